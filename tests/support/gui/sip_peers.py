"""SIP and account-service peers for the GUI tests, on loopback: a kamailio registrar with
digest authentication (users and passwords given), which logs "SAVED user=<name>" once it has
put a registration into its location table, and the account-service stand-in
(tests/support/account_service_stub.py) over HTTPS with client-certificate verification,
with a CA, server and client certificates made by openssl for the test, and the system
settings file that points a client at it (VORLAN_SYSTEM_INI in test-hook builds).

    with sip_peers.Kamailio(folder, {"alice": "secret"}) as registrar:
        registrar.wait_for_line("SAVED user=alice")
    with sip_peers.AccountService(folder, plan) as service:
        env["VORLAN_SYSTEM_INI"] = service.system_ini
        service.requests()   # every request so far, as the stub logged it
"""

import json
import os
import socket
import subprocess
import time

import atspi
import nodes

SOURCE = os.environ.get("VORLAN_SOURCE_DIR", ".")
KAMAILIO_MODULES = "/usr/lib/x86_64-linux-gnu/kamailio/modules/"

_CONFIG = """#!KAMAILIO
debug=2
log_stderror=yes
children=1
disable_tcp=yes
auto_aliases=no
listen=udp:127.0.0.1:%(port)d
alias="127.0.0.1:%(port)d"
alias="127.0.0.1"
mpath="%(modules)s"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
modparam("usrloc", "db_mode", 0)
modparam("auth", "nonce_expire", 300)
request_route {
    if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
    if (is_method("REGISTER")) {
        xlog("L_NOTICE", "REGISTER user=$fU auth=$au\\n");
        $var(pw) = "";
%(passwords)s
        if (!pv_www_authenticate("$td", "$var(pw)", "0")) { www_challenge("$td", "1"); exit; }
        if (save("location")) { xlog("L_NOTICE", "SAVED user=$fU\\n"); } else { sl_reply_error(); }
        exit;
    }
    sl_send_reply("405", "Method Not Allowed");
}
"""


def _probe(port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.settimeout(0.2)
    try:
        probe.bind(("127.0.0.1", 0))
        request = ("OPTIONS sip:127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bKprobe%d;rport\r\n"
                   "From: <sip:probe@127.0.0.1>;tag=1\r\nTo: <sip:probe@127.0.0.1>\r\nCall-ID: probe%d@127.0.0.1\r\n"
                   "CSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"
                   % (port, probe.getsockname()[1], time.monotonic_ns(), time.monotonic_ns()))
        probe.sendto(request.encode(), ("127.0.0.1", port))
        return probe.recvfrom(4096)[0].startswith(b"SIP/2.0")
    except OSError:
        return False
    finally:
        probe.close()


class Kamailio:
    def __init__(self, folder, users):
        self.folder = folder
        self.users = users
        self.port = 0
        self.process = None
        self.log_path = os.path.join(folder, "kamailio.log")

    def __enter__(self):
        passwords = "\n".join('        if ($au == "%s") $var(pw) = "%s";' % user for user in self.users.items())
        for _ in range(3):
            self.port = nodes.reserve_udp_port()
            config = os.path.join(self.folder, "kamailio.cfg")
            with open(config, "w") as text:
                text.write(_CONFIG % {"port": self.port, "modules": KAMAILIO_MODULES, "passwords": passwords})
            log = open(self.log_path, "w")
            self.process = subprocess.Popen(
                ["/usr/sbin/kamailio", "-DD", "-E", "-f", config, "-w", self.folder, "-Y", self.folder, "-P",
                 os.path.join(self.folder, "kamailio.pid"), "-m", "32", "-M", "8"],
                stdout=log, stderr=subprocess.STDOUT)
            log.close()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and self.process.poll() is None:
                if _probe(self.port):
                    return self
            self.stop()
        raise RuntimeError("kamailio did not start: " + self.log())

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as text:
                return text.read()
        except OSError:
            return ""

    def count_lines(self, *texts):
        return sum(1 for line in self.log().splitlines() if all(text in line for text in texts))

    def wait_for_line(self, *texts):
        return atspi.wait_until(lambda: self.count_lines(*texts) or None, what="kamailio logging " + " ".join(texts))


def _openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)


class AccountService:
    """The stand-in with certificates of its own; plan as account_service_stub.py reads it."""

    def __init__(self, folder, plan, domain="example.org"):
        self.folder = folder
        self.plan_path = os.path.join(folder, "plan.json")
        self.log_path = os.path.join(folder, "requests.log")
        self.system_ini = os.path.join(folder, "system.ini")
        self.domain = domain
        self.process = None
        self.port = 0
        self.set_plan(plan)

    def set_plan(self, plan):
        with open(self.plan_path + ".tmp", "w") as text:
            json.dump(plan, text)
        os.replace(self.plan_path + ".tmp", self.plan_path)

    def _certificates(self):
        f = lambda name: os.path.join(self.folder, name)
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f("ca.key"), "-out", f("ca.pem"),
                 "-days", "2", "-subj", "/CN=Vorlan test account CA")
        with open(f("server.ext"), "w") as text:
            text.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        for name in ("server", "client"):
            _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f(name + ".key"), "-out", f(name + ".csr"),
                     "-subj", "/CN=" + ("127.0.0.1" if name == "server" else "vorlan client"))
            extra = ["-extfile", f("server.ext")] if name == "server" else []
            _openssl("x509", "-req", "-in", f(name + ".csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"),
                     "-CAcreateserial", "-out", f(name + ".pem"), "-days", "2", *extra)
        os.chmod(f("client.key"), 0o600)
        return f

    def __enter__(self):
        f = self._certificates()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tests/support/account_service_stub.py"), "--cert",
             f("server.pem"), "--key", f("server.key"), "--ca", f("ca.pem"), "--plan", self.plan_path, "--log",
             self.log_path], stdout=subprocess.PIPE, stderr=open(f("stub.err"), "w"), text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            raise RuntimeError("the account service stand-in did not start")
        self.port = int(line.split()[1])
        with open(self.system_ini, "w") as text:
            text.write("account-service-url=https://127.0.0.1:%d\n" % self.port)
            text.write("account-service-ca=%s\n" % f("ca.pem"))
            text.write("account-service-certificate=%s\n" % f("client.pem"))
            text.write("account-service-key=%s\n" % f("client.key"))
            text.write("sip-default-domain=%s\n" % self.domain)
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(10)
            self.process = None

    def requests(self):
        try:
            with open(self.log_path, encoding="utf-8") as text:
                return [json.loads(line) for line in text if line.strip()]
        except FileNotFoundError:
            return []
