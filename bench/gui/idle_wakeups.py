#!/usr/bin/env python3
"""Wake-ups and CPU of the client at rest (a benchmark, not a test).

Starts the client on a private Xvfb with a fresh data folder holding a configured profile
(tests/support/gui/bench_session.py) and no conference, waits until its main window
("VORLAN") is visible and it has settled (5 s), then counts for a while (30 s by default) the
context switches of all its threads (voluntary and involuntary, from
/proc/PID/task/*/status: each one is a thread that went to sleep and was woken, or was put
off the processor) and its CPU time (utime + stime of /proc/PID/stat). Prints one line per
thread name with its switches per second, then one JSON object with the totals.

With --node it measures an idle vorlan-node the same way (a fresh data folder, a free port, no
conference, standard input held open), after its ready line and the same settling time.

    bench/gui/idle_wakeups.py [--client build/release/bin/vorlan] [--seconds 30] [--runs 1]
    bench/gui/idle_wakeups.py --node [build/release/bin/vorlan-node] [--seconds 30] [--runs 1]

Needs Xvfb and xdotool (not for --node).
"""
import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "support", "gui"))
import bench_session  # noqa: E402

REFERENCE = "for comparison: other desktop conferencing clients at rest 17-49 wake-ups a second"
NODE_REFERENCE = "goal for an idle node: at most 10 wake-ups a second"


def thread_switches(pid):
    """Context switches per thread id: (name, count)."""
    switches = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        name, count = "?", 0
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as status:
                for line in status:
                    if line.startswith("Name:"):
                        name = line.split(None, 1)[1].strip()
                    elif line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        count += int(line.split()[1])
        except OSError:
            continue  # the thread ended
        switches[tid] = (name, count)
    return switches


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(pid, seconds):
    """Context switches of every thread of pid and its CPU over seconds."""
    time.sleep(5)
    before, cpu_before, started = thread_switches(pid), cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    after, cpu_after, ended = thread_switches(pid), cpu_seconds(pid), time.monotonic()
    elapsed = ended - started
    per_name = collections.Counter()
    threads = collections.Counter(name for name, _ in after.values())
    for tid, (name, count) in after.items():
        label = name if threads[name] == 1 else "%s (%d threads)" % (name, threads[name])
        per_name[label] += count - before.get(tid, (name, 0))[1]
    # A thread that ended during the count is missed (its figures go with it).
    return {"perThread": {name: count / elapsed for name, count in per_name.items()},
            "wakeupsPerS": sum(per_name.values()) / elapsed,
            "cpuPct": 100.0 * (cpu_after - cpu_before) / elapsed, "threads": len(after)}


# A machine without a camera: the profile already had its "No video device" notice, as a
# user's does after the first start, so that no message box waits on the screen.
CLIENT_SETTINGS = {"gui/video/last_error": "-7"}


def run_client(client, seconds):
    with bench_session.ClientSession(client, settings=CLIENT_SETTINGS) as session:
        session.wait_for_main_window(poll_s=0.05)
        return measure(session.process.pid, seconds)


def run_node(node, seconds):
    folder = tempfile.mkdtemp(prefix="vorlan-node-bench-")
    try:
        env = dict(os.environ, XDG_DATA_HOME=folder)
        process = subprocess.Popen([node, "--port", "0"], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            line = process.stdout.readline()
            if '"ready":true' not in line:
                raise RuntimeError("the node did not report ready: %r" % line)
            return measure(process.pid, seconds)
        finally:
            try:
                process.stdin.write("quit\n")
                process.stdin.close()
                process.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                process.kill()
                process.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--client", default=os.path.join(root, "build", "release", "bin", "vorlan"))
    parser.add_argument("--node", nargs="?", const=os.path.join(root, "build", "release", "bin", "vorlan-node"),
                        help="measure an idle vorlan-node in place of the client")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    program = args.node or args.client
    if not args.node:
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                sys.exit("%s is needed" % tool)
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s (build it first)" % program)
    runs = []
    for number in range(1, args.runs + 1):
        run = run_node(program, args.seconds) if args.node else run_client(program, args.seconds)
        runs.append(run)
        print("run %d: %.1f wake-ups/s, CPU %.2f %% over %.0f s, %d threads"
              % (number, run["wakeupsPerS"], run["cpuPct"], args.seconds, run["threads"]))
        for name, rate in sorted(run["perThread"].items(), key=lambda item: -item[1]):
            if rate >= 0.05:
                print("    %-28s %7.1f /s" % (name, rate))
    print(NODE_REFERENCE if args.node else REFERENCE)
    print(json.dumps({"wakeupsPerS": round(min(r["wakeupsPerS"] for r in runs), 1),
                      "cpuPct": round(min(r["cpuPct"] for r in runs), 2), "seconds": args.seconds}))


if __name__ == "__main__":
    main()
