#!/usr/bin/env python3
"""Wake-ups and CPU of the client at rest (a benchmark, not a test).

Starts the client on a private Xvfb with a fresh data folder and no conference, waits until
its main window ("VORLAN") is visible and it has settled (5 s), then counts for a while (30 s
by default) the context switches of all its threads (voluntary and involuntary, from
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
import signal
import subprocess
import sys
import tempfile
import time

REFERENCE = "for comparison: other desktop conferencing clients at rest 17-49 wake-ups a second"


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
    server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="vorlan-bench-")
    runtime = os.path.join(folder, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=runtime,
               NO_AT_BRIDGE="1")
    try:
        process = subprocess.Popen([client], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not window_visible(display, process.pid):
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the main window did not appear")
            time.sleep(0.05)
        time.sleep(5)
        before, cpu_before, started = thread_switches(process.pid), cpu_seconds(process.pid), time.monotonic()
        time.sleep(seconds)
        after, cpu_after, ended = thread_switches(process.pid), cpu_seconds(process.pid), time.monotonic()
        elapsed = ended - started
        per_name = collections.Counter()
        for tid, (name, count) in after.items():
            per_name[name] += count - before.get(tid, (name, 0))[1]
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        return {"perThread": {name: count / elapsed for name, count in per_name.items()},
                "wakeupsPerS": sum(per_name.values()) / elapsed,
                "cpuPct": 100.0 * (cpu_after - cpu_before) / elapsed, "threads": len(after)}
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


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
