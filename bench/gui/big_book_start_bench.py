#!/usr/bin/python3
"""Start of the client with a large address book where accessibility is on (a benchmark, not
a test).

Writes an address book of N contacts (surname, forename, host address) into a fresh data folder
with a configured profile, starts the client with the accessibility bridge on, and measures
from the process start: the visible main window ("VORLAN"), and the first answer of an
AT-SPI query of the main window once its Contacts tab holds every contact (read from the
widget dump of a test-hook build). It does so for an empty book and for N contacts, and prints
the ratio of the two against the goal: a start with 16,000 contacts at most 3 times a start
with an empty book. The client's resident memory (VmRSS) at that point is printed too.

    tests/support/gui/run_in_x_session bench/gui/big_book_start_bench.py \
        [--client build/release/bin/vorlan] [--contacts 16000] [--runs 3]

Without an X session of its own (no VORLAN_X_SESSION_DIR) it starts itself in one. Use a
release build configured with -DVORLAN_TEST_HOOKS=ON (the dump); --contacts 2000 is a quick run.
The last line is one JSON object with the medians.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUPPORT = os.path.join(ROOT, "tests", "support", "gui")
sys.path.insert(0, SUPPORT)
import bench_session  # noqa: E402

GOAL_RATIO = 3.0
REFERENCE = "for comparison, before the virtual lists and the one-pass sort (same machine, 3 runs): " \
            "16,000 contacts listed after 13.5 s at 145 MiB, an empty book 0.34 s at 78 MiB (ratio 39.6)"


def book_text(count):
    """An address book file of count host contacts, ids 1..count."""
    parts = ['<?xml version="1.0" encoding="utf-8"?>', "<addressbook>",
             "  <contact_number>%d</contact_number>" % count, "  <group_number>3</group_number>"]
    for number in range(1, count + 1):
        parts += ["  <contact>", "    <ID>%d</ID>" % number, "    <surname>Surname %05d</surname>" % number,
                  "    <forename>Forename %d</forename>" % number, "    <nickname></nickname>",
                  "    <sip_address></sip_address>",
                  "    <host_address>10.%d.%d.%d</host_address>" % (number >> 16, (number >> 8) & 255, number & 255),
                  "    <port>5530</port>", "  </contact>"]
    parts += ["</addressbook>", ""]
    return "\n".join(parts)


def write_book(count):
    def prepare(data):
        folder = os.path.join(data, "vorlan", "contacts")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, "addressbook.xml"), "w", encoding="utf-8") as book:
            book.write(book_text(count))
    return prepare


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def buddy_rows(session, dump_path):
    """The rows of the Contacts tab in the client's widget dump (SIGUSR2), or None."""
    import atspi
    try:
        os.unlink(dump_path)
    except FileNotFoundError:
        pass
    session.process.send_signal(signal.SIGUSR2)
    deadline = time.monotonic() + 600
    while not os.path.exists(dump_path):
        if session.process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("no widget dump (a build without VORLAN_TEST_HOOKS?)")
        time.sleep(0.01)
    while True:
        try:
            with open(dump_path, encoding="utf-8") as dump:
                windows = atspi.windows_in_dump(json.load(dump))
            break
        except ValueError:  # still being written
            time.sleep(0.01)
    for window in windows:
        if window.get("name") == "buddyList":
            return window.get("count", len(window.get("rows") or []))
    return None


def run_once(client, contacts):
    import atspi
    import nodes
    port = nodes.reserve_udp_port()
    dumps = tempfile.TemporaryDirectory(prefix="vorlan-bench-dump-")
    dump_path = os.path.join(dumps.name, "dump.json")
    with dumps, bench_session.ClientSession(client, {"VORLAN_GUI_DUMP": dump_path, "VORLAN_TEST_CAMERA": "1"}, accessibility=True,
                                            prepare=write_book(contacts), args=["--port", str(port)]) as session:
        visible_s = session.wait_for_main_window(timeout_s=900)
        # The Contacts tab is filled once the book has loaded: wait until it holds every contact.
        deadline = time.monotonic() + 900
        while True:
            rows = buddy_rows(session, dump_path)
            if rows is not None and rows >= contacts:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("the Contacts tab never held %d contacts (%s)" % (contacts, rows))
            time.sleep(0.05)
        app = atspi.application(session.process.pid, timeout_s=900)
        frame = atspi.wait_until(lambda: atspi.find_all(app, "frame", "VORLAN"), timeout_s=900,
                                 what="the main window on the accessibility bus")[0]
        _ = frame.childCount
        answered_s = time.monotonic() - session.started
        return {"visibleS": visible_s, "answeredS": answered_s, "rssMiB": rss_mib(session.process.pid)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "release", "bin", "vorlan"))
    parser.add_argument("--contacts", type=int, default=16000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if not os.environ.get("VORLAN_X_SESSION_DIR"):
        session = os.path.join(SUPPORT, "run_in_x_session")
        os.execv(session, [session, "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    if not os.access(args.client, os.X_OK):
        sys.exit("no client at %s (build it first)" % args.client)
    summary = {"contacts": args.contacts}
    for label, count in (("empty", 0), ("big", args.contacts)):
        runs = [run_once(args.client, count) for _ in range(args.runs)]
        for number, run in enumerate(runs, 1):
            print("%5d contacts run %d: main window after %.3f s, answering with every contact listed "
                  "after %.3f s, VmRSS %.1f MiB" % (count, number, run["visibleS"], run["answeredS"], run["rssMiB"]),
                  flush=True)
        summary[label] = {key: round(statistics.median(run[key] for run in runs), 3)
                          for key in ("visibleS", "answeredS", "rssMiB")}
    ratio = summary["big"]["answeredS"] / max(summary["empty"]["answeredS"], 1e-6)
    summary["ratio"] = round(ratio, 2)
    summary["goalRatio"] = GOAL_RATIO
    summary["met"] = ratio <= GOAL_RATIO
    print("%d contacts against an empty book: %.2f times (goal at most %.1f): %s"
          % (args.contacts, ratio, GOAL_RATIO, "met" if summary["met"] else "NOT met"))
    print(REFERENCE)
    print(json.dumps(summary))


if __name__ == "__main__":
    main()
