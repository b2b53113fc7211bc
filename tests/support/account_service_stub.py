#!/usr/bin/python3
"""A stand-in for the account service, for tests: HTTPS on 127.0.0.1 that accepts only clients
with a certificate of the given CA, answers POSTs to /request/create_account,
/request/import_account and /request/suggest_username as the plan file says, and appends
every request to the log file as one JSON line: {"path", "body" (the raw body, latin-1),
"fields" (the decoded form fields, byte-exact as latin-1 texts)}.

The plan (JSON) maps an operation ("create_account", ...) to a list of answers used in turn
(the last one again once the list is used up):
  {"returncode": 441}                      the answer with that code and no body
  {"returncode": 200, "body": {"username": "alice", "domain": "...", ...}}
                                           "username" may be a list (suggestions)
  {"close": true}                          closes the connection without an answer
  {"endless": true}                        a body without length that never ends
  {"returncode": 200, "pad": N}            the answer followed by N blanks (its length announced)
The plan file is read at every request, so a test may change it between requests.

    account_service_stub.py --cert C --key K --ca CA --plan PLAN --log LOG
prints "PORT <n>" once it listens (on a port of its own choosing)."""

import argparse
import http.server
import json
import ssl
import sys
import threading
import urllib.parse
from xml.sax.saxutils import escape

OPERATIONS = ("create_account", "import_account", "suggest_username")


def decode_form(body):
    """The fields of an application/x-www-form-urlencoded body, each value as its bytes (latin-1)."""
    fields = {}
    for pair in body.split(b"&"):
        name, _, value = pair.partition(b"=")
        name = urllib.parse.unquote_to_bytes(name.replace(b"+", b" ")).decode("latin-1")
        fields[name] = urllib.parse.unquote_to_bytes(value.replace(b"+", b" ")).decode("latin-1")
    return fields


def answer_xml(cookie, answer):
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?><response>",
             "<cookie>%s</cookie>" % escape(cookie),
             "<returncode text=\"%s\">%d</returncode>" % (escape(answer.get("text", "")), answer["returncode"])]
    body = answer.get("body")
    if body is not None:
        parts.append("<body>")
        for name, value in body.items():
            for item in value if isinstance(value, list) else [value]:
                parts.append("<%s>%s</%s>" % (name, escape(str(item)), name))
        parts.append("</body>")
    parts.append("</response>")
    return "".join(parts).encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    lock = threading.Lock()
    used = {}

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if 0 <= length <= 65536 else b""
        fields = decode_form(body)
        operation = self.path.rsplit("/", 1)[-1]
        with Handler.lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path, "body": body.decode("latin-1"), "fields": fields}) + "\n")
            with open(self.server.plan_path, encoding="utf-8") as text:
                plan = json.load(text).get(operation, [{"returncode": 500}])
            index = Handler.used.get(operation, 0)
            Handler.used[operation] = index + 1
            answer = plan[min(index, len(plan) - 1)]
        if operation not in OPERATIONS or answer.get("close"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if answer.get("endless"):
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            self.send_header("Connection", "close")
            self.end_headers()
            block = b" " * 65536
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                return
        data = answer_xml(fields.get("cookie", ""), answer) + b" " * int(answer.get("pad", 0))
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=UTF-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--cert", "--key", "--ca", "--plan", "--log"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.load_verify_locations(args.ca)
    context.verify_mode = ssl.CERT_REQUIRED  # a client without the service's certificate is refused
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.plan_path = args.plan
    server.log_path = args.log
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
