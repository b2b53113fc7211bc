#!/usr/bin/python3
"""The client showing three incoming 320x240 streams: the GUI thread's CPU and how late its main
loop runs a 20 ms timer while they play (a benchmark, not a test).

Starts the client and three vorlan-node peers sending the built-in test camera (320x240, 15
frames a second) in one conference on loopback, waits until all three member windows show
pictures, then measures for a while (30 s by default): the CPU time of the client's GUI thread
(the process's main thread, /proc/PID/task/PID/stat) and of the whole process, the pictures
each window drew, and the lateness of a 20 ms timer in the main loop (the client's test-hook
probe, VORLAN_LOOP_PROBE=1, read through the widget dump): median, 99th percentile, largest.
The window stays responsive while p99 is under 20 ms. Prints one JSON line last.

Runs in the GUI tests' X session (it accepts the invitation through the accessibility bus),
with a client built with -DVORLAN_TEST_HOOKS=ON (a release build for figures worth quoting):

    tests/support/gui/run_in_x_session bench/gui/video/three_streams_bench.py \\
        --bin build/release-hooks/bin [--seconds 30]
"""
import argparse
import json
import os
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support", "gui"))


def cpu_seconds(path):
    with open(path) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "test", "bin"))
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()
    os.environ["VORLAN_BIN_DIR"] = args.bin
    import atspi  # noqa: E402 (after the binary folder is set)
    import nodes  # noqa: E402
    import profiles  # noqa: E402

    folder = tempfile.TemporaryDirectory(prefix="vorlan-bench-")
    port = nodes.reserve_udp_port()
    env = {"XDG_DATA_HOME": os.path.join(folder.name, "data"), "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8",
           "VORLAN_LOOP_PROBE": "1"}
    # Links wide enough for every stream's full rate (the default profile's 128 kbit/s upload
    # would give each stream a frame a second).
    link = "[gui/network]\nuser_upload=3000\nuser_download=10000\n"
    peer_profile = os.path.join(folder.name, "peer.ini")
    with open(peer_profile, "w") as text:
        text.write(link)
    # The client's profile: names and wizard done, no profile question at start (the test
    # kit's configured profile), with those links.
    profiles.write_configured(os.path.join(folder.name, "data"),
                              extra={"gui/network/user_upload": "3000", "gui/network/user_download": "10000"})
    peer = ["--video-in", "test", "--auto-answer", "accept", "--profile", peer_profile]
    with atspi.Program([os.path.join(args.bin, "vorlan"), "--port", str(port)], env=env) as client, \
            nodes.Node(peer) as first, nodes.Node(peer) as second, nodes.Node(peer) as third:
        client.find(atspi.WINDOW, "VORLAN")
        first.send("invite 127.0.0.1:%d" % port)
        dialog = client.find(atspi.WINDOW, atspi.shown_as("Incoming invitation"))
        atspi.press(atspi.find(dialog, "push button", "Accept"))
        first.wait_for("GcpJoinConfirmEvent")
        for joiner in (second, third):
            first.send("invite " + joiner.address())
            joiner.wait_for("GcpJoinConfirmEvent")
        ids = [node.members()["ownId"] for node in (first, second, third)]

        stale = {}

        def pictures(dump):
            drawn = {}
            for window in atspi.windows_in_dump(dump, "wxPanel"):
                if window.get("name") == "Video" and window.get("user") in ids:
                    drawn[window["user"]] = window.get("pictures", 0)
                    stale[window["user"]] = window.get("stale", 0)
            return drawn

        atspi.wait_until(lambda: (lambda drawn: len(drawn) == 3 and min(drawn.values()) > 10)(pictures(client.dump())),
                         timeout_s=120, what="three windows drawing pictures")
        time.sleep(3)
        main_thread = "/proc/%d/task/%d/stat" % (client.pid, client.pid)
        process = "/proc/%d/stat" % client.pid
        start = client.dump()  # also starts the probe's samples afresh
        gui_before, all_before, began = cpu_seconds(main_thread), cpu_seconds(process), time.monotonic()
        time.sleep(args.seconds)
        gui_after, all_after, ended = cpu_seconds(main_thread), cpu_seconds(process), time.monotonic()
        end = client.dump()
        first.send("video-status")
        status = first.wait_for("VideoStatus")
        first.send("qos-status")
        qos = first.wait_for("QosStatus")
        elapsed = ended - began
        lateness = end.get("loopLateness")
        if lateness is None:
            sys.exit("the client has no loop probe (build it with -DVORLAN_TEST_HOOKS=ON)")
        before, after = pictures(start), pictures(end)
        fps = {str(user): round((after[user] - before.get(user, 0)) / elapsed, 1) for user in after}
        print("a sender: encoder %s frames/s at %s bit/s; QoS video %s bit/s to %s"
              % (status.get("encoderFrameRate"), status.get("encoderBitRate"), qos.get("videoBps"), qos.get("videoTo")))
        print("dropped as too old: %s" % stale)
        print("GUI thread %.1f %% of a core, process %.1f %%; pictures a second per window %s"
              % (100 * (gui_after - gui_before) / elapsed, 100 * (all_after - all_before) / elapsed, fps))
        print("20 ms timer lateness: median %.2f ms, p99 %.2f ms, max %.2f ms over %d samples"
              % (lateness["p50Ms"], lateness["p99Ms"], lateness["maxMs"], lateness["samples"]))
        print(json.dumps({"guiThreadCpuPct": round(100 * (gui_after - gui_before) / elapsed, 2),
                          "processCpuPct": round(100 * (all_after - all_before) / elapsed, 2),
                          "picturesPerS": fps, "latenessP50Ms": lateness["p50Ms"],
                          "latenessP99Ms": lateness["p99Ms"], "latenessMaxMs": lateness["maxMs"],
                          "samples": lateness["samples"], "seconds": round(elapsed, 1)}))
        client.kill()


if __name__ == "__main__":
    main()
