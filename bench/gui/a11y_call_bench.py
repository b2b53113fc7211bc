#!/usr/bin/python3
"""What a screen reader meets during a four-member call with video (a benchmark, not a test): the
median time of a fixed AT-SPI query at rest and during the call, the change events the client
announces on the accessibility bus a second (by kind and by source), and the client's memory
(RSS) at two points of the call.

Starts the client and three vorlan-node peers sending the built-in test camera in one conference
on loopback. At rest (the main window up, no conference) and again during the call (every member
window drawing pictures) it times a walk of the client's whole accessible tree (every object's
role, name, states, place and children, as a screen reader's review does) and counts the change events for a
while; it reads the client's RSS at minute 2 and at minute 6 of the call (--rss-at). The goal: the
query's median in the call at most 3x its median at rest, the memory at most 16 MB more at the
second point than at the first. Prints one JSON line last.

Runs in the GUI tests' X session, with a client built with -DVORLAN_TEST_HOOKS=ON (a release
build for figures worth quoting):

    tests/support/gui/run_in_x_session --tray bench/gui/a11y_call_bench.py --bin build/release/bin \\
        [--queries 7] [--events-seconds 10] [--rss-at 2,6] [--own-camera]

For development a short run: --rss-at 0.5,1.5 --queries 3.
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support", "gui"))


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--queries", type=int, default=7, help="timed walks at rest and in the call")
    parser.add_argument("--events-seconds", type=float, default=10.0)
    parser.add_argument("--own-camera", action="store_true",
                        help="the client captures the test camera too (its preview and its own video run)")
    parser.add_argument("--rss-at", default="2,6", help="minutes of the call at which the RSS is read")
    args = parser.parse_args()
    os.environ["VORLAN_BIN_DIR"] = args.bin
    import atspi  # noqa: E402 (after the binary folder is set)
    import nodes  # noqa: E402
    import profiles  # noqa: E402
    import pyatspi  # noqa: E402
    import video_call  # noqa: E402

    rss_at = [float(minute) * 60 for minute in args.rss_at.split(",")]

    def walk(app):
        """Seconds for one walk of the tree, and the objects met."""
        began = time.monotonic()
        count = 0
        for acc in atspi.descendants(app):
            try:
                atspi.role(acc)
                atspi.name(acc)
                atspi.states(acc)
                acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            except Exception:
                pass
            count += 1
        return time.monotonic() - began, count

    def timed_walks(app):
        results = [walk(app) for _ in range(args.queries)]
        return statistics.median(seconds for seconds, _ in results), max(count for _, count in results)

    folder = tempfile.TemporaryDirectory(prefix="vorlan-bench-")
    port = nodes.reserve_udp_port()
    env = {"XDG_DATA_HOME": os.path.join(folder.name, "data"), "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
    # Links wide enough for every stream's full rate.
    link = "[gui/network]\nuser_upload=3000\nuser_download=10000\n"
    peer_profile = os.path.join(folder.name, "peer.ini")
    with open(peer_profile, "w") as text:
        text.write(link)
    settings = {"gui/network/user_upload": "3000", "gui/network/user_download": "10000"}
    if args.own_camera:
        settings["gui/video/input_device_name"] = "Test camera"
    profiles.write_configured(env["XDG_DATA_HOME"], extra=settings)
    peer = video_call.VIDEO_NODE + ["--profile", peer_profile]
    with atspi.Program([os.path.join(args.bin, "vorlan"), "--port", str(port)], env=env) as client, \
            nodes.Node(peer) as first, nodes.Node(peer) as second, nodes.Node(peer) as third:
        client.find(atspi.WINDOW, "VORLAN")
        app = client.app()
        time.sleep(2)
        # A listener such as a screen reader's stays on the bus all along: without one the
        # client's bridge announces nothing.
        with atspi.EventCounter(client.pid) as counter:
            time.sleep(args.events_seconds)
            rest_median, rest_objects = timed_walks(app)
            rest_events = counter.result()
        rest_rss = rss_mb(client.pid)
        print("at rest: walk median %.3f s over %d objects, %.1f events/s, RSS %.1f MB"
              % (rest_median, rest_objects, rest_events["total"] / rest_events["seconds"], rest_rss), flush=True)

        with atspi.EventCounter(client.pid) as counter:
            ids, call_began = video_call.join(client, port, first, [second, third])
            video_call.wait_drawing(client, ids)
            drawn_at = time.monotonic()
            print("in the call: all windows drawing after %.1f s" % (drawn_at - call_began), flush=True)
            # The steady state: what the client announces a second once every window draws and
            # the pop-ups of the joins have closed by themselves.
            video_call.wait_join_popups_closed(client)
            steady = atspi.count_events(client.pid, args.events_seconds)
            steady_per_s = steady["total"] / steady["seconds"]
            print("steady state: %.1f events/s; kinds %s" % (steady_per_s, steady["kinds"]), flush=True)
            for source, count in list(steady["sources"].items())[:15]:
                print("  %7d  %s" % (count, source))
            call_median, call_objects = timed_walks(app)
            print("in the call: walk median %.3f s over %d objects" % (call_median, call_objects), flush=True)

            rss = []
            for at in rss_at:
                wait = call_began + at - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                rss.append(rss_mb(client.pid))
                print("RSS at minute %.1f of the call: %.1f MB" % (at / 60, rss[-1]), flush=True)
            late_median, _ = timed_walks(app)
            print("late in the call: walk median %.3f s" % late_median, flush=True)
            call_events = counter.result(timeout_s=600)
        per_s = call_events["total"] / call_events["seconds"]
        print("in the call: %.1f events/s; kinds %s" % (per_s, call_events["kinds"]), flush=True)
        for source, count in list(call_events["sources"].items())[:20]:
            print("  %7d  %s" % (count, source))
        print(json.dumps({"restWalkMedianS": round(rest_median, 4), "callWalkMedianS": round(call_median, 4),
                          "lateCallWalkMedianS": round(late_median, 4),
                          "ratio": round(max(call_median, late_median) / rest_median, 2),
                          "restObjects": rest_objects, "callObjects": call_objects,
                          "restEventsPerS": round(rest_events["total"] / rest_events["seconds"], 1),
                          "callEventsPerS": round(per_s, 1), "steadyEventsPerS": round(steady_per_s, 1),
                          "restRssMb": round(rest_rss, 1), "callRssMb": [round(value, 1) for value in rss],
                          "rssAtMinutes": [at / 60 for at in rss_at],
                          "rssGrowthMb": round(rss[-1] - rss[0], 1)}))
        client.kill()


if __name__ == "__main__":
    main()
