"""Guards the chat window in the client with real vorlan-node peers on loopback: a node's line
ends the client's log as "<name>: text"; a line typed into the client's input with "<" and tags
and sent with the send key (Ctrl+S) reaches every node with each "<" doubled and shows in the
log exactly as typed; a private line reaches only its addressee; a member's leave adds its
notice; the recipient box lists "All", the members and "Disabled". The log and the box are read
through the widget dump. Screenshots are kept."""

import os
import subprocess
import unittest

import atspi
import client_case
from client_case import ARTEFACTS, CLIENT
import pyatspi
import nodes
from text_tables import table_text


def in_dump(client, name):
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == name:
            return window
    return None


def log_text(client):
    window = in_dump(client, "chatLog")
    return window.get("value", "") if window else ""


def log_ends_with(client, text):
    return atspi.wait_until(lambda: log_text(client).endswith(text) or None,
                            what="the chat log ending with %r" % text)


def own_name(node):
    members = node.members()
    for member in members["members"]:
        if member["id"] == members["ownId"]:
            return member["name"], member["id"]
    raise AssertionError("the node lists itself: %s" % members)


class ChatWindowTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-chat-"

    def set_profile(self, key, value):
        profile = self.profile
        with open(profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        changed = [("%s=%s" % (key, value) if line.startswith(key + "=") else line) for line in lines]
        self.assertNotEqual(lines, changed, "the profile holds " + key)
        with open(profile, "w", encoding="utf-8") as text:
            text.write("\n".join(changed))

    def input_field(self, client):
        def editable():
            for field in client.find_all("text"):
                if atspi.states(field).contains(pyatspi.STATE_EDITABLE):
                    return field
            return None
        return atspi.wait_until(editable, what="the chat input")

    def type_and_send(self, client, text):
        field = self.input_field(client)
        atspi.focus(field)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=60)
        atspi.wait_until(lambda: atspi.text_of(field) == text or None, what="the typed chat text")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], check=True, timeout=30)
        atspi.wait_until(lambda: atspi.text_of(field) == "" or None, what="the input cleared by the send")

    def test_chat_with_two_nodes(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.set_profile("auto_accept_invitation", "1")
        with nodes.Node(forename="Zo\u00eb") as first, \
                nodes.Node(["--auto-answer", "accept"], forename="Bob") as second, \
                self.start() as client:
            first.send("invite 127.0.0.1:%d" % self.port)
            first.wait_for("GcpJoinConfirmEvent")
            first.send("invite " + second.address())
            second.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: len(first.members()["members"]) == 3 or None, what="three members")
            first_name, second_name = "Zo\u00eb", "Bob"
            second_id = own_name(second)[1]
            atspi.wait_until(lambda: (lambda box: box and len(box.get("items", [])) == 4 or None)(
                in_dump(client, "comboBox")), what="All, two members and Disabled in the recipient box")
            box = in_dump(client, "comboBox")
            self.assertEqual(box["items"][0], table_text("en", "All"))
            self.assertEqual(sorted(box["items"][1:3]), sorted([first_name, second_name]))
            self.assertEqual(box["items"][3], table_text("en", "Disabled"))

            # A node's public line ends the client's log with its name.
            first.send("chat hello")
            log_ends_with(client, "%s: hello" % first_name)

            # Typed with "<" and tags, sent with Ctrl+S: doubled on the way, shown as typed.
            typed = "a < b <i>x</i>"
            self.type_and_send(client, typed)
            sent = typed.replace("<", "<<")
            for node in (first, second):
                line = node.wait_for("ChatLine", lambda l: l.get("text") == sent, what="the client's line")
                self.assertEqual(line["to"], -1, line)
            log_ends_with(client, ": " + typed)
            atspi.screenshot(os.path.join(ARTEFACTS, "chat_lines.png"))

            # A private line from a node reaches only its addressee and is marked there.
            first.send("chat-to %d secret" % second_id)
            second.wait_for("ChatLine", lambda l: l.get("text") == "secret", what="the private line")
            first.send("chat after")
            log_ends_with(client, "%s: after" % first_name)
            self.assertNotIn("secret", log_text(client))
            second.wait_for("ChatLine", lambda l: l.get("text") == "after", what="the public line after it")

            # A leave adds its notice and the box loses the member.
            second.send("leave")
            log_ends_with(client, "*** " + table_text("en", "%s left.").replace("%s", second_name))
            atspi.wait_until(lambda: (lambda box: box and len(box.get("items", [])) == 3 or None)(
                in_dump(client, "comboBox")), what="the leaver gone from the recipient box")
            atspi.screenshot(os.path.join(ARTEFACTS, "chat_after_leave.png"))

            # The log keeps the last 1000 lines: six lines are shown, and after 1000 more the
            # six are gone and the view starts with the first new one, every line whole.
            self.assertEqual(len(log_text(client).split("\n")), 6)
            for batch in range(0, 1000, 50):
                for number in range(batch, batch + 50):
                    first.send("chat n%04d" % number)
                log_ends_with(client, "%s: n%04d" % (first_name, batch + 49))
            lines = log_text(client).split("\n")
            self.assertEqual(len(lines), 1000, lines[:3])
            self.assertEqual([line.endswith("%s: n%04d" % (first_name, n)) for n, line in enumerate(lines)],
                             [True] * 1000, lines[:3])
            atspi.screenshot(os.path.join(ARTEFACTS, "chat_full_log.png"))
            # The burst opened one new-message pop-up, not one per line.
            popups = [w for w in client.dump().get("windows", [])
                      if w.get("shown") and w.get("title") != "VORLAN"]
            self.assertLessEqual(len(popups), 4, [w.get("title") for w in popups])
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
