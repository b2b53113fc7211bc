"""A local update service for the GUI tests: nginx on 127.0.0.1 over HTTPS with a certificate of
a test CA made at test time, serving the files a test puts into it, and its access log with each
request's port, method and address (query included). A publisher key pair signs what it serves
as the program's signature check expects (a raw Ed25519 signature in "<file>.sig").

    with update_service.UpdateService() as service:
        service.put("/svc/updatechecker.php", b"line=20\\n...")
        service.url("/svc")        # https://127.0.0.1:<port>/svc
        service.ca_file            # the CA the client must be told
        service.sign(path)         # writes path + ".sig" with the test key
"""

import os
import shutil
import socket
import subprocess
import tempfile

import atspi


def _free_tcp_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def _run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


class UpdateService:
    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="vorlan-update-service-")
        self.folder = self._folder.name
        self.www = os.path.join(self.folder, "www")
        os.makedirs(self.www)
        self._make_keys()
        self._process = None
        self._start()

    def _make_keys(self):
        keys = self.folder
        _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Vorlan test CA",
              "-keyout", "ca.key", "-out", "ca.pem"], keys)
        _run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key",
              "-out", "server.csr"], keys)
        with open(os.path.join(keys, "san.ext"), "w") as ext:
            ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        _run(["openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
              "-days", "2", "-extfile", "san.ext", "-out", "server.pem"], keys)
        _run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", "publisher.key"], keys)
        _run(["openssl", "pkey", "-in", "publisher.key", "-pubout", "-out", "publisher.pem"], keys)
        self.ca_file = os.path.join(keys, "ca.pem")
        self.public_key = os.path.join(keys, "publisher.pem")
        self._private_key = os.path.join(keys, "publisher.key")

    def _start(self):
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self.port = _free_tcp_port()
        self.access_log = os.path.join(self.folder, "access.log")
        conf = os.path.join(self.folder, "nginx.conf")
        temp = {name: os.path.join(self.folder, name) for name in ("body", "proxy", "fastcgi", "uwsgi", "scgi")}
        with open(conf, "w") as text:
            text.write("daemon off;\nmaster_process off;\npid %s;\nerror_log %s info;\n"
                       "events { worker_connections 64; }\nhttp {\n"
                       "  log_format vorlan '$server_port $request_method $request_uri';\n"
                       "  access_log %s vorlan;\n"
                       "  client_body_temp_path %s;\n  proxy_temp_path %s;\n  fastcgi_temp_path %s;\n"
                       "  uwsgi_temp_path %s;\n  scgi_temp_path %s;\n"
                       "  server { listen 127.0.0.1:%d ssl;\n    ssl_certificate %s;\n"
                       "    ssl_certificate_key %s;\n    location / { root %s; default_type text/plain; } }\n}\n"
                       % (os.path.join(self.folder, "nginx.pid"), os.path.join(self.folder, "error.log"),
                          self.access_log, temp["body"], temp["proxy"], temp["fastcgi"], temp["uwsgi"],
                          temp["scgi"], self.port, os.path.join(self.folder, "server.pem"),
                          os.path.join(self.folder, "server.key"), self.www))
        self._process = subprocess.Popen([nginx, "-c", conf, "-p", self.folder], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)

        def listening():
            if self._process.poll() is not None:
                raise AssertionError("nginx ended at once: %s" % self.error_log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                return None
        atspi.wait_until(listening, what="nginx listening on %d" % self.port)

    def url(self, path):
        return "https://127.0.0.1:%d%s" % (self.port, path)

    def put(self, path, data):
        target = os.path.join(self.www, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(data)
        return target

    def sign(self, path):
        """Writes path + ".sig": the publisher's raw Ed25519 signature over the file."""
        _run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", self._private_key, "-in", path, "-out",
              path + ".sig"], self.folder)

    def log(self):
        try:
            with open(self.access_log, encoding="utf-8", errors="replace") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def error_log(self):
        try:
            with open(os.path.join(self.folder, "error.log"), encoding="utf-8", errors="replace") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def stop(self):
        if self._process is not None and self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self._folder.cleanup()
        return False
