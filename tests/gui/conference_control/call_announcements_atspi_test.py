"""Guards what the client announces on the accessibility bus during a call with video, with a
listener such as a screen reader's on the bus (atspi.EventCounter) and three vorlan-node peers
sending the test camera: once every member's window draws pictures, the client announces
(almost) nothing while nothing changes; and when a member leaves, the rows of the members who
stay do not announce their unchanged names and tool tips again (their names, descriptions and
buttons are set only when they change)."""

import os
import tempfile
import time
import unittest

import atspi
import nodes
import video_call
from video_call import VIDEO_NODE
from video_frames import video_windows

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
CLIENT = os.path.join(BIN, "vorlan")
# At steady state nothing the client shows changes but the pictures, which are drawn, not
# announced; a few events a second leave room for a clock or a meter that does change.
MAX_STEADY_EVENTS_PER_S = 2.0
ROW_ROLES = ("panel", "push button", "label", "icon", "filler")
RENAMING = ("object:property-change:accessible-name", "object:property-change:accessible-description")


def renamed_sources(counts, who):
    """The sources among counts of a row part of the member who that announced a new name or
    description."""
    found = []
    for source, count in counts["sources"].items():
        role_name, _, rest = source.partition(" '")
        kind = source.rsplit(" ", 1)[1]
        if role_name in ROW_ROLES and kind in RENAMING and who in rest:
            found.append((source, count))
    return found


class CallAnnouncementsTest(unittest.TestCase):
    def test_a_steady_call_announces_nothing_and_a_leaving_member_leaves_the_other_rows_unannounced(self):
        folder = tempfile.TemporaryDirectory(prefix="vorlan-a11y-")
        port = nodes.reserve_udp_port()
        env = {"XDG_DATA_HOME": os.path.join(folder.name, "data"), "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        with folder, atspi.Program([CLIENT, "--port", str(port)], env=env) as client, \
                nodes.Node(VIDEO_NODE, forename="Anna") as first, nodes.Node(VIDEO_NODE, forename="Bert") as second, \
                nodes.Node(VIDEO_NODE, forename="Cora") as third:
            client.find(atspi.WINDOW, "VORLAN")
            with atspi.EventCounter(client.pid):
                ids, _ = video_call.join(client, port, first, [second, third])
                video_call.wait_drawing(client, ids)
                for name in ("Anna", "Bert", "Cora"):
                    client.find("label", name)

                # The pop-ups of the joins close by themselves; then the steady state: the pictures
                # go on, nothing else changes.
                video_call.wait_join_popups_closed(client)
                steady = atspi.count_events(client.pid, 10)
                self.assertLessEqual(steady["total"] / steady["seconds"], MAX_STEADY_EVENTS_PER_S, steady)
                self.assertGreater(video_windows(client)[ids[0]]["panel"]["pictures"], 20)

                # Bert leaves: his row goes; Cora's row moves up a place, Anna's stays.
                with atspi.EventCounter(client.pid) as counter:
                    second.send("leave")
                    atspi.wait_gone(client.app(), "label", "Bert")
                    time.sleep(3)  # the announcements that follow the removal arrive
                    leaving = counter.result()
                self.assertEqual(renamed_sources(leaving, "Cora") + renamed_sources(leaving, "Anna"), [], leaving)
            client.kill()


if __name__ == "__main__":
    unittest.main()
