"""Guards the conference log window, with the client in an X session of its own and real
vorlan-node peers on loopback: Extras > History, opened from the keyboard, shows the running log
in a read-only text named "Conference log" that has the keyboard focus; the invitation sent,
the conference's start lines and each member joining appear in it as they happen ("[HH:MM:SS]
text"), a node that joins later adds its line to the open window, leaving adds "End of
conference", and Escape closes the window. Screenshots are kept."""

import os
import re
import tempfile
import unittest

import atspi
import client_window
import nodes
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
ENTRY = r"^\[\d\d:\d\d:\d\d\]  "


def shown(key):
    return atspi.shown_as(table_text("en", key))


def entries(text, pattern):
    return [line for line in text.split("\n") if re.search(ENTRY + pattern, line)]


class ConferenceLogWindowTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-conference-log-")
        self.port = nodes.reserve_udp_port()
        self.env = {"XDG_DATA_HOME": os.path.join(self.folder.name, "data"), "LANG": "en_US.UTF-8",
                    "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def quit(self, client):
        return client_window.quit(client)

    def invite_by_dialog(self, client, address):
        client_window.keys(client, "ctrl+i")
        dialog = client.find(atspi.WINDOW, shown("Create invitation"))
        field = atspi.find(dialog, "text")
        atspi.focus(field)
        field.queryEditableText().setTextContents(address)
        atspi.wait_until(lambda: atspi.text_of(field) == address, what="the typed address")
        atspi.click(atspi.find(dialog, "push button", table_text("en", "Invite")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create invitation"))

    def test_the_log_window_follows_the_conference(self):
        with nodes.Node(["--auto-answer", "accept"], forename="Ann") as first, \
                nodes.Node(["--auto-answer", "accept"], forename="Bob") as second, \
                atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            client.find(atspi.WINDOW, "VORLAN")
            # Extras > History from the keyboard.
            client_window.keys(client, "alt+x")
            client.find("menu item", table_text("en", "&History").replace("&", ""))
            client_window.keys(client, "h")
            window = client.find(atspi.WINDOW, shown("Conference Log"))
            log = atspi.find(window, "text", table_text("en", "Conference Log"))
            atspi.wait_until(lambda: atspi.is_focused(log) or None, what="the log text focused")
            self.assertNotIn("editable", [str(state) for state in log.getState().getStates()],
                             "the log is read-only")

            self.invite_by_dialog(client, first.address())
            first.wait_for("GcpJoinConfirmEvent")
            text = atspi.wait_until(lambda: (lambda t: t if len(entries(t, r".+ joined conference$")) == 2 else None)(
                atspi.text_of(log)), what="two members joined in the log")
            self.assertTrue(entries(text, re.escape("Sent invitation to " + first.address()) + "$"), text)
            self.assertIn(table_text("en", "Conference title: ").strip(), text)

            # A node that joins later adds its line to the open window.
            first.send("invite " + second.address())
            second.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: len(entries(atspi.text_of(log), r".+ joined conference$")) == 3 or None,
                             what="the third member's line in the log")
            waiting = client.find(atspi.WINDOW, shown("Waiting for invitation responses"))
            atspi.press(atspi.find(waiting, "push button", table_text("en", "Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Waiting for invitation responses"))
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_log_window.png"))

            # Leaving ends the log; Escape closes the window.
            for node in (first, second):
                node.send("leave")
            atspi.find(client.app(), "label", table_text("en", "Not in conference"), timeout_s=120)
            text = atspi.wait_until(lambda: (lambda t: t if "End of conference" in t else None)(atspi.text_of(log)),
                                    what="the end of the conference in the log")
            self.assertTrue(text.rstrip("\n").endswith("End of conference"), text)
            atspi.focus(log)
            atspi.key("Escape")
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Conference Log"))
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
