#!/usr/bin/env python3
"""Wake-ups and CPU of the client at rest (a benchmark, not a test).

Starts the client on a private Xvfb with a fresh data folder holding a configured profile
(tests/support/gui/bench_session.py) and no conference, waits until its main window
("VORLAN") is visible and it has settled (5 s), then counts for a while (30 s by default) the
context switches of all its threads (voluntary and involuntary, from
/proc/PID/task/*/status: each one is a thread that went to sleep and was woken, or was put
off the processor) and its CPU time (utime + stime of /proc/PID/stat). Prints one line per
thread name with its switches per second, then one JSON object with the totals.

    bench/gui/idle_wakeups.py [--client build/release/bin/vorlan] [--seconds 30] [--runs 1]

Needs Xvfb and xdotool.
"""
import argparse
import collections
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "support", "gui"))
import bench_session  # noqa: E402

REFERENCE = "for comparison: other desktop conferencing clients at rest 17-49 wake-ups a second"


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


def run_once(client, seconds):
    with bench_session.ClientSession(client) as session:
        pid = session.process.pid
        session.wait_for_main_window(poll_s=0.05)
        time.sleep(5)
        before, cpu_before, started = thread_switches(pid), cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        after, cpu_after, ended = thread_switches(pid), cpu_seconds(pid), time.monotonic()
        elapsed = ended - started
        per_name = collections.Counter()
        for tid, (name, count) in after.items():
            per_name[name] += count - before.get(tid, (name, 0))[1]
        return {"perThread": {name: count / elapsed for name, count in per_name.items()},
                "wakeupsPerS": sum(per_name.values()) / elapsed,
                "cpuPct": 100.0 * (cpu_after - cpu_before) / elapsed, "threads": len(after)}


def main():
    parser = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--client", default=os.path.join(root, "build", "release", "bin", "vorlan"))
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    if not os.access(args.client, os.X_OK):
        sys.exit("no client at %s (build it first)" % args.client)
    runs = []
    for number in range(1, args.runs + 1):
        run = run_once(args.client, args.seconds)
        runs.append(run)
        print("run %d: %.1f wake-ups/s, CPU %.2f %% over %.0f s, %d threads"
              % (number, run["wakeupsPerS"], run["cpuPct"], args.seconds, run["threads"]))
        for name, rate in sorted(run["perThread"].items(), key=lambda item: -item[1]):
            if rate >= 0.05:
                print("    %-16s %7.1f /s" % (name, rate))
    print(REFERENCE)
    print(json.dumps({"wakeupsPerS": round(min(r["wakeupsPerS"] for r in runs), 1),
                      "cpuPct": round(min(r["cpuPct"] for r in runs), 2), "seconds": args.seconds}))


if __name__ == "__main__":
    main()
