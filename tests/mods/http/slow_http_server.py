#!/usr/bin/env python3
"""Slow HTTP server for the HTTP client tests: stalls, trickles and held requests.

Binds 127.0.0.1 on a port of its own choosing and prints "port N" once it listens.
Paths:
  /stall-headers      read the request, never answer
  /stall-body         send headers and a few body bytes, then stall
  /trickle?n=N&ms=M   send N body bytes, one every M milliseconds
  /hold/NAME          answer only once /release/NAME (or /release-all) was asked
  /release/NAME       let the held request NAME answer
  /release-all        let every held request answer, now and later
  /stats              "active=A max=M seen=NAME,NAME,..." of the held requests
  /big?n=N            N body bytes (i % 251) in one answer
  /redirect-http?to=PORT  redirect to http://127.0.0.1:PORT/auth/
  /redirect?to=URL    redirect to URL, whatever its scheme
  /endless            a body without length that never ends (until the client goes)
  /announce?n=N       headers announcing N body bytes, a few bytes, then a stall
"""
import socket
import sys
import threading
import time
from urllib.parse import urlsplit, parse_qs

lock = threading.Condition()
active = 0
max_active = 0
seen = []
released = set()
release_all = False


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    line = data.split(b"\r\n", 1)[0].decode("latin-1")
    parts = line.split(" ")
    return parts[1] if len(parts) >= 2 else "/"


def answer(conn, body, status="200 OK", extra=""):
    head = "HTTP/1.1 %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\nConnection: close\r\n%s\r\n" % (
        status, len(body), extra)
    conn.sendall(head.encode("latin-1") + body)


def stall(conn):
    # Keep the connection open until the client goes away.
    conn.settimeout(None)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def hold(conn, name):
    global active, max_active
    with lock:
        active += 1
        max_active = max(max_active, active)
        seen.append(name)
        lock.notify_all()
        deadline = time.monotonic() + 60
        while not release_all and name not in released and time.monotonic() < deadline:
            lock.wait(0.5)
        active -= 1
    answer(conn, ("held " + name).encode())


def handle(conn):
    global release_all
    try:
        target = read_request(conn)
        if target is None:
            return
        url = urlsplit(target)
        query = parse_qs(url.query)
        path = url.path
        if path == "/stall-headers":
            stall(conn)
        elif path == "/stall-body":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nabc")
            stall(conn)
        elif path == "/trickle":
            n = int(query.get("n", ["10"])[0])
            ms = int(query.get("ms", ["100"])[0])
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
            for i in range(n):
                time.sleep(ms / 1000.0)
                conn.sendall(bytes([i % 251]))
        elif path.startswith("/hold/"):
            hold(conn, path[len("/hold/"):])
        elif path.startswith("/release/"):
            with lock:
                released.add(path[len("/release/"):])
                lock.notify_all()
            answer(conn, b"released")
        elif path == "/release-all":
            with lock:
                release_all = True
                lock.notify_all()
            answer(conn, b"released")
        elif path == "/stats":
            with lock:
                text = "active=%d max=%d seen=%s" % (active, max_active, ",".join(seen))
            answer(conn, text.encode())
        elif path == "/big":
            n = int(query.get("n", ["0"])[0])
            answer(conn, bytes(i % 251 for i in range(n)))
        elif path == "/redirect":
            answer(conn, b"", "302 Found", "Location: %s\r\n" % query.get("to", ["/"])[0])
        elif path == "/endless":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n")
            block = bytes(i % 251 for i in range(65536))
            while True:
                conn.sendall(block)
        elif path == "/announce":
            n = int(query.get("n", ["0"])[0])
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\nabc" % n)
            stall(conn)
        elif path == "/redirect-http":
            port = int(query.get("to", ["80"])[0])
            answer(conn, b"", "302 Found", "Location: http://127.0.0.1:%d/auth/\r\n" % port)
        else:
            answer(conn, b"not found", "404 Not Found")
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    print("port %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
