"""A client on a private Xvfb for the GUI benchmarks (bench/gui): no accessibility bus, a
fresh data folder with a configured profile (profiles.write_configured), and the wait for the
visible main window.

    with bench_session.ClientSession(client, extra_env) as session:
        session.wait_for_main_window()
        ... read /proc/<session.process.pid> ...

With accessibility=True the client runs on the X session it is started in (run_in_x_session:
its display and its accessibility bus) with the accessibility bridge on; prepare(data) writes
more files into the data folder before the client starts; args are the client's options.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import profiles

MAIN_WINDOW = "^VORLAN$"


def start_xvfb():
    """An Xvfb server on a free display: (process, ":<n>")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def window_visible(display, pid):
    result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", MAIN_WINDOW],
                            env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    return result.returncode == 0 and result.stdout.strip() != b""


class ClientSession:
    """The client started on its own display with a configured profile; ended (SIGTERM) and
    cleaned up on leaving."""

    def __init__(self, client, env=None, settings=None, accessibility=False, prepare=None, args=()):
        """settings: further "group/key": value pairs of the profile; accessibility: the client
        runs in the calling X session with its accessibility bus; prepare(data) is called on
        the data folder before the start; args are the client's arguments."""
        if accessibility:
            self.server, self.display = None, os.environ["DISPLAY"]
        else:
            self.server, self.display = start_xvfb()
        self.folder = tempfile.mkdtemp(prefix="vorlan-bench-")
        data = os.path.join(self.folder, "data")
        profiles.write_configured(data, extra=settings)
        if prepare:
            prepare(data)
        full_env = dict(os.environ, DISPLAY=self.display, XDG_DATA_HOME=data)
        if not accessibility:
            runtime = os.path.join(self.folder, "run")
            os.mkdir(runtime, 0o700)
            full_env.update(XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
        full_env.pop("GDK_GL", None)
        full_env.update(env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([client] + list(args), env=full_env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def wait_for_main_window(self, poll_s=0.005, timeout_s=60):
        """Seconds from the start to the visible main window."""
        deadline = self.started + timeout_s
        while not window_visible(self.display, self.process.pid):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the main window did not appear")
            time.sleep(poll_s)
        return time.monotonic() - self.started

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            self.stop()
        finally:
            if self.server is not None:
                self.server.terminate()
                self.server.wait()
            shutil.rmtree(self.folder, ignore_errors=True)
        return False
