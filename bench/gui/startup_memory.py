#!/usr/bin/env python3
"""Start-up time and idle memory of the client (a benchmark, not a test).

Starts the client on a private Xvfb with a fresh data folder, measures the time from the
process start to its visible main window ("VORLAN"), waits until it has been idle for a
while (10 s by default) and reads its resident memory (VmRSS) and its anonymous memory
(smaps_rollup "Anonymous") from /proc. Each run is made twice: once as the client starts by
itself (GTK's OpenGL probe switched off by the client) and once with the probe allowed
(GDK_GL set empty), and whether a GL driver was mapped is reported for each.

    bench/gui/startup_memory.py [--client build/release/bin/vorlan] [--runs 3] [--idle-s 10]

Needs Xvfb and xdotool. Use a release build: a sanitizer build's memory says nothing.
The last line is one JSON object with the medians.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REFERENCE = "for comparison: this client with an empty window 0.2-0.3 s and 104 MB; other desktop " \
            "conferencing clients 1.0-1.6 s and 230-270 MB"
GL_LIBRARIES = ("libGLX_mesa", "swrast_dri", "libgallium", "llvmpipe", "libLLVM", "libGL.so", "libEGL")


def start_xvfb():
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
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^VORLAN$"],
                            env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    return result.returncode == 0 and result.stdout.strip() != b""


def memory_kib(pid):
    rss = anonymous = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            if line.startswith("Anonymous:"):
                anonymous = int(line.split()[1])
    return rss, anonymous


def gl_mapped(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return any(name in line for line in maps for name in GL_LIBRARIES)


def run_once(client, idle_s, allow_gl_probe):
    server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="vorlan-bench-")
    runtime = os.path.join(folder, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=runtime,
               NO_AT_BRIDGE="1")
    env.pop("GDK_GL", None)
    if allow_gl_probe:
        env["GDK_GL"] = ""
    try:
        started = time.monotonic()
        process = subprocess.Popen([client], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = started + 60
        while not window_visible(display, process.pid):
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the main window did not appear")
            time.sleep(0.005)
        visible_s = time.monotonic() - started
        time.sleep(idle_s)
        rss, anonymous = memory_kib(process.pid)
        gl = gl_mapped(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        return {"visibleS": visible_s, "rssMiB": rss / 1024.0, "anonMiB": anonymous / 1024.0, "glMapped": gl}
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--client", default=os.path.join(root, "build", "release", "bin", "vorlan"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-s", type=float, default=10.0)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    if not os.access(args.client, os.X_OK):
        sys.exit("no client at %s (build it first)" % args.client)
    summary = {}
    for label, allow in (("glProbeOff", False), ("glProbeAllowed", True)):
        runs = [run_once(args.client, args.idle_s, allow) for _ in range(args.runs)]
        for number, run in enumerate(runs, 1):
            print("%-15s run %d: visible after %.3f s, idle VmRSS %.1f MiB, anonymous %.1f MiB, GL driver %s"
                  % (label, number, run["visibleS"], run["rssMiB"], run["anonMiB"],
                     "mapped" if run["glMapped"] else "not mapped"))
        summary[label] = {
            "visibleS": round(statistics.median(r["visibleS"] for r in runs), 3),
            "rssMiB": round(statistics.median(r["rssMiB"] for r in runs), 1),
            "anonMiB": round(statistics.median(r["anonMiB"] for r in runs), 1),
            "glMapped": any(r["glMapped"] for r in runs),
        }
    print(REFERENCE)
    print(json.dumps(summary))


if __name__ == "__main__":
    main()
