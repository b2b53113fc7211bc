"""Headless peers and ports for the GUI tests: vorlan-node processes on 127.0.0.1 that a test
drives by command lines and whose JSON lines it waits for, and UDP ports reserved as the C++
test support reserves them (below the ephemeral range, each taken by a lock file in
/tmp/vorlan-test-ports, free now), for a client started with --port.

    with nodes.Node(["--auto-answer", "accept"]) as node:
        node.send("invite 127.0.0.1:%d" % port)
        node.wait_for("GcpJoinConfirmEvent")
"""

import fcntl
import json
import os
import queue
import random
import socket
import subprocess
import tempfile
import threading
import time

import atspi

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
LOCK_FOLDER = "/tmp/vorlan-test-ports"
_held_locks = []


def _ephemeral_start():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as text:
            low = int(text.read().split()[0])
            if low > 21000:
                return low
    except (OSError, ValueError, IndexError):
        pass
    return 32768


def reserve_udp_port():
    """A UDP port for a program that must be told one: locked for this process, free now."""
    os.makedirs(LOCK_FOLDER, mode=0o1777, exist_ok=True)
    high = _ephemeral_start() - 1
    for _ in range(500):
        port = random.randint(20000, high)
        handle = open(os.path.join(LOCK_FOLDER, str(port)), "a+")
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            handle.close()
            continue
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.bind(("0.0.0.0", port))
        except OSError:
            handle.close()
            continue
        finally:
            probe.close()
        _held_locks.append(handle)
        return port
    raise AssertionError("no free UDP port")


class Node:
    """A vorlan-node with a data folder of its own; its JSON lines are kept in order. With a
    forename (and a surname) it runs on a profile that carries those names (--profile), as a
    peer the client shows by name."""

    def __init__(self, args=None, port=None, forename=None, surname=None):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-node-")
        args = list(args or [])
        if forename is not None:
            profile = os.path.join(self.folder.name, "profile.ini")
            with open(profile, "w", encoding="utf-8") as text:
                text.write("[user_info]\nforename=%s\n" % forename)
                if surname is not None:
                    text.write("surname=%s\n" % surname)
            args += ["--profile", profile]
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(self.folder.name, "data")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.folder.name, "run")
        env["VORLAN_TEST_CAMERA"] = "1"  # "--video-in test" captures the built-in test camera
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.port_arg = port if port is not None else reserve_udp_port()
        command = [os.path.join(BIN, "vorlan-node"), "--port", str(self.port_arg)] + args
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.kept = []
        self.errors = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        ready = self.wait_for(None, lambda line: line.get("ready"), what="its ready line")
        self.port = ready["port"]

    def _read(self):
        for text in self.process.stdout:
            try:
                self.lines.put(json.loads(text))
            except ValueError:
                pass
        self.lines.put(None)

    def _read_errors(self):
        for text in self.process.stderr:
            self.errors.append(text)

    def address(self):
        return "127.0.0.1:%d" % self.port

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def wait_for(self, event, match=None, timeout_s=atspi.DEFAULT_TIMEOUT_S, what=None):
        """The oldest line not yet taken of the event (any line for None) that matches."""
        for index, line in enumerate(self.kept):
            if (event is None or line.get("event") == event) and (match is None or match(line)):
                del self.kept[index]
                return line
        deadline = time.monotonic() + timeout_s
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise atspi.GuiTimeout("node: no %s within %d s; kept %s; stderr %s" % (
                    what or event, timeout_s, self.kept[-10:], "".join(self.errors[-20:])))
            try:
                line = self.lines.get(timeout=min(left, 0.5))
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("node ended while waiting for %s: %s" % (what or event, "".join(self.errors[-30:])))
            if (event is None or line.get("event") == event) and (match is None or match(line)):
                return line
            self.kept.append(line)

    def members(self):
        self.send("members")
        return self.wait_for("Members")

    def quit(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
            except OSError:
                pass
            try:
                return self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                return self.process.wait()
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.quit()
        self.folder.cleanup()
