"""Guards the conference pane's member rows in the client with real vorlan-node peers on
loopback: a row appears for each member who joins and goes with his leave, named as his
profile says in the colour of the 30-entry chat table (the own row bold); a row's tool tip
holds the member's names, version, maximal group size, upload and download capacity and
features; a node announcing a microphone and a camera changes its row's audio and video
images at once; a click selects a row only once the founder's leader list makes the own
member the conference leader (the media images of the rows are hidden then) (the header then shows the leader's role), and a second click
deselects it; a chat line from a node sets the status bar's "New message" mark, which typing
into the chat input ends. At the window's own size the pane's header shows its state line whole
("Not in conference", then "In conference"), in English and in German, whose texts are the
longest. Rows are read through the widget dump and the accessibility bus.
Screenshots are kept."""

import os
import re
import subprocess
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
import pyatspi
from text_tables import table_text
from widgets import children_named, in_dump, status_fields

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
OWN_NAME = "Cleo " + profiles.SURNAME

# The chat colours by user id modulo 30 (grey for id 0).
CHAT_COLOURS = [
    (107, 76, 114), (0, 0, 255), (0, 132, 190), (191, 0, 0), (133, 133, 0), (158, 0, 190),
    (191, 134, 77), (0, 57, 0), (150, 114, 130), (8, 191, 8), (0, 93, 133), (191, 99, 8),
    (63, 0, 76), (123, 183, 123), (96, 0, 48), (114, 191, 171), (190, 0, 190), (0, 95, 190),
    (120, 141, 57), (114, 128, 172), (115, 0, 0), (120, 120, 79), (191, 45, 142), (136, 99, 63),
    (98, 159, 185), (255, 0, 0), (0, 38, 76), (180, 136, 189), (0, 255, 255), (128, 62, 95)]
SELECTED = "#8CC8FF"
LOCALES = {"en": "en_US", "de": "de_DE"}


def colour_of(user_id):
    red, green, blue = CHAT_COLOURS[user_id % 30] if user_id else (96, 96, 96)
    return "#%02X%02X%02X" % (red, green, blue)


def rows(client):
    """The member rows as the pane shows them: name, colour, bold, tool tip, images, background."""
    pane = in_dump(client, name="conferenceMembers")
    found = []
    for row in children_named(pane, "memberRow") if pane else []:
        name = children_named(row, "memberName")[0]
        found.append({
            "name": name.get("label"), "colour": name.get("foreground"), "bold": name.get("bold"),
            "toolTip": row.get("tooltip", ""), "background": row.get("background"),
            "role": children_named(row, "memberRole")[0].get("label"),
            "audio": children_named(row, "memberAudio")[0].get("label"),
            "video": children_named(row, "memberVideo")[0].get("label"),
            "mediaShown": children_named(row, "memberMedia")[0].get("shown")})
    return found


def wait_rows(client, condition, what):
    return atspi.wait_until(lambda: (lambda r: r if condition(r) else None)(rows(client)), what=what)


def member_ids(node):
    """{name: id} of the node's members, and the node's own id."""
    members = node.members()
    return {m["name"]: m["id"] for m in members["members"]}, members["ownId"]


class MemberListTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-members-")
        self.addCleanup(self.folder.cleanup)
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        # Invitations are accepted at once.
        profiles.write_configured(self.data, forename="Cleo",
                                  extra={"gui/general/mainwindow/auto_accept_invitation": "1"})
        os.makedirs(ARTEFACTS, exist_ok=True)

    def start(self, language="en"):
        client = atspi.Program([CLIENT, "--port", str(self.port)],
                               env={"XDG_DATA_HOME": self.data, "LANG": "%s.UTF-8" % LOCALES[language],
                                    "LC_ALL": "%s.UTF-8" % LOCALES[language]})
        client.find(atspi.WINDOW, "VORLAN")
        return client

    def quit(self, client, language="en"):
        self.assertEqual(client_window.quit(client, language), 0, client.stderr())

    def node_with_link(self, forename, upload, download, args):
        """A node whose profile names its user and its link's capacities."""
        path = os.path.join(self.folder.name, forename + ".ini")
        with open(path, "w", encoding="utf-8") as text:
            text.write("[user_info]\nforename=%s\n[gui/network]\nuser_upload=%d\nuser_download=%d\n" % (
                forename, upload, download))
        return nodes.Node(list(args) + ["--profile", path])

    def test_rows_follow_joins_leaves_and_capabilities(self):
        with nodes.Node(forename="Zo\u00eb") as first, \
                self.node_with_link("Bob", 700, 3000, ["--auto-answer", "accept"]) as second, \
                self.start() as client:
            first.send("invite 127.0.0.1:%d" % self.port)
            first.wait_for("GcpJoinConfirmEvent")
            wait_rows(client, lambda r: len(r) == 2, "two rows")
            first.send("invite " + second.address())
            second.wait_for("GcpJoinConfirmEvent")
            shown = wait_rows(client, lambda r: len(r) == 3, "three rows")
            ids, _ = member_ids(first)
            self.assertEqual(sorted(row["name"] for row in shown), sorted([OWN_NAME, "Zo\u00eb", "Bob"]))
            for row in shown:
                self.assertEqual(row["colour"], colour_of(ids[row["name"]]), row)
                self.assertEqual(row["bold"], row["name"] == OWN_NAME, row)
            # The rows are labels on the accessibility bus too.
            atspi.find(client.app(), "label", "Bob")
            atspi.screenshot(os.path.join(ARTEFACTS, "member_list_three_members.png"))

            # Bob's tool tip: his name, version, group size, his capacities and his features.
            bob = next(row for row in shown if row["name"] == "Bob")
            tip = bob["toolTip"]
            self.assertTrue(tip.startswith(" Bob "), tip)
            self.assertRegex(tip, r"\n\n %s\S" % re.escape(table_text("en", "Version: ")))
            self.assertRegex(tip, r"\n\n %s\d+\n" % re.escape(table_text("en", "Maximal group size: ")))
            self.assertIn("\n %s700\n %s3000\n" % (table_text("en", "Maximal upload: "),
                                                   table_text("en", "Maximal download: ")), tip)
            self.assertIn(table_text("en", "- File transfer"), tip)
            self.assertEqual((bob["audio"], bob["video"]), ("audio_not_available_16", "video_not_available_16"))

            # Bob announces a microphone and a camera: his row shows both at once.
            second.send("qos-media 3")
            wait_rows(client, lambda r: any(row["name"] == "Bob" and row["audio"] == "audio_available_16" and
                                            row["video"] == "video_available_16" for row in r),
                      "Bob's row with audio and video")

            # Bob's role button is named for screen readers by what it does and whose it is.
            atspi.find(client.app(), "push button", table_text("en", "Show or hide video of conference member") + ": Bob")

            # Bob leaves: his row goes, the others keep theirs.
            second.send("leave")
            shown = wait_rows(client, lambda r: len(r) == 2, "two rows after the leave")
            self.assertEqual(sorted(row["name"] for row in shown), sorted([OWN_NAME, "Zo\u00eb"]))
            atspi.screenshot(os.path.join(ARTEFACTS, "member_list_after_leave.png"))
            self.quit(client)

    def test_the_header_shows_its_whole_state_line(self):
        for language, index in (("en", 0), ("de", 1)):
            with self.subTest(language=language):
                profiles.write_configured(self.data, forename="Cleo",
                                          extra={"gui/general/mainwindow/auto_accept_invitation": "1",
                                                 "gui/language/index": str(index)})
                with nodes.Node(forename="Zo\u00eb") as node, self.start(language) as client:
                    def state_line(key):
                        line = in_dump(client, name="conferenceState")
                        return line if line and line.get("label") == table_text(language, key) else None
                    line = atspi.wait_until(lambda: state_line("Not in conference"), what="the state line")
                    self.assertFalse(line["clipped"], line)
                    node.send("invite 127.0.0.1:%d" % self.port)
                    node.wait_for("GcpJoinConfirmEvent")
                    line = atspi.wait_until(lambda: state_line("In conference"), what="in conference")
                    self.assertFalse(line["clipped"], line)
                    atspi.screenshot(os.path.join(ARTEFACTS, "member_list_header_%s.png" % language))
                    self.quit(client, language)

    def test_only_the_conference_leader_selects_rows(self):
        with nodes.Node(forename="Zo\u00eb") as founder, self.start() as client:
            founder.send("invite 127.0.0.1:%d" % self.port)
            founder.wait_for("GcpJoinConfirmEvent")
            wait_rows(client, lambda r: len(r) == 2, "two rows")
            ids, founder_id = member_ids(founder)
            client_id = ids[OWN_NAME]
            name_label = atspi.find(client.app(), "label", "Zo\u00eb")

            # Without rights a click selects nothing.
            atspi.click(name_label)
            atspi.find(client.app(), "label", "Zo\u00eb")
            shown = rows(client)
            self.assertNotIn(SELECTED, [row["background"] for row in shown])
            self.assertTrue(all(row["mediaShown"] for row in shown), shown)

            # The founder (a node has no window, so it makes the leader list itself) puts the
            # client at the head of that list: the client leads.
            founder.send("list-create 3 leaders")

            def leader_list():
                founder.send("list-dump")
                lists = [entry for entry in founder.wait_for("Lists")["lists"] if entry["kind"] == 3]
                return lists[0]["id"] if lists else None
            founder.send("list-insert-id %d 0 %d" % (atspi.wait_until(leader_list, what="the leader list"),
                                                     client_id))
            wait_rows(client, lambda r: any(row["name"] == OWN_NAME and row["role"] == "moderator_16" for row in r),
                      "the own row with the leader's role")
            # The leader's rows hide their media images.
            wait_rows(client, lambda r: not any(row["mediaShown"] for row in r), "media images hidden")
            atspi.click(name_label)
            wait_rows(client, lambda r: any(row["name"] == "Zo\u00eb" and row["background"] == SELECTED
                                            for row in r), "the founder's row selected")
            atspi.screenshot(os.path.join(ARTEFACTS, "member_list_selected.png"))
            atspi.click(name_label)
            wait_rows(client, lambda r: not any(row["background"] == SELECTED for row in r), "no row selected")
            self.assertNotEqual(founder_id, client_id)
            self.quit(client)

    def test_a_chat_line_marks_the_chat_unread_until_the_user_types(self):
        with nodes.Node(forename="Zo\u00eb") as node, self.start() as client:
            node.send("invite 127.0.0.1:%d" % self.port)
            node.wait_for("GcpJoinConfirmEvent")
            wait_rows(client, lambda r: len(r) == 2, "two rows")
            mark = table_text("en", "New message")
            self.assertNotIn(mark, status_fields(client))
            node.send("chat hello")
            atspi.wait_until(lambda: mark in status_fields(client) or None, what="the unread mark")
            atspi.screenshot(os.path.join(ARTEFACTS, "member_list_unread_chat.png"))

            def editable():
                for field in client.find_all("text"):
                    if atspi.states(field).contains(pyatspi.STATE_EDITABLE):
                        return field
                return None
            field = atspi.wait_until(editable, what="the chat input")
            atspi.focus(field)
            subprocess.run(["xdotool", "type", "--delay", "20", "ok"], check=True, timeout=60)
            atspi.wait_until(lambda: mark not in status_fields(client) or None, what="the mark gone")
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], check=True, timeout=30)
            node.wait_for("ChatLine", lambda line: line.get("text") == "ok", what="the typed line")
            # Ctrl+Q does not reach the main window once the chat input has had the focus; the
            # program ends with the test.


if __name__ == "__main__":
    unittest.main()
