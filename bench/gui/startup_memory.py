#!/usr/bin/env python3
"""Start-up time and idle memory of the client (a benchmark, not a test).

Starts the client on a private Xvfb with a fresh data folder holding a configured profile
(tests/support/gui/bench_session.py), measures the time from the process start to its
visible main window ("VORLAN"), waits until it has been idle for a while (10 s by default)
and reads its resident memory (VmRSS) and its anonymous memory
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
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "support", "gui"))
import bench_session  # noqa: E402

REFERENCE = "for comparison: this client with an empty window 0.2-0.3 s and 104 MB; other desktop " \
            "conferencing clients 1.0-1.6 s and 230-270 MB"
GL_LIBRARIES = ("libGLX_mesa", "swrast_dri", "libgallium", "llvmpipe", "libLLVM", "libGL.so", "libEGL")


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
    # A machine without a camera tells so once; the profile has shown that notice already, so
    # that it does not hold the start up.
    with bench_session.ClientSession(client, {"GDK_GL": ""} if allow_gl_probe else None,
                                     settings={"gui/video/last_error": "-7"}) as session:
        visible_s = session.wait_for_main_window()
        time.sleep(idle_s)
        rss, anonymous = memory_kib(session.process.pid)
        gl = gl_mapped(session.process.pid)
        return {"visibleS": visible_s, "rssMiB": rss / 1024.0, "anonMiB": anonymous / 1024.0, "glMapped": gl}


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
