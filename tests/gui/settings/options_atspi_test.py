"""Guards the options window in the client's window with a real vorlan-node peer on loopback:
the main window's "Options..." entry opens it with the active profile in its caption band, the
page tools, OK, Apply and Cancel; picking "Reject automatically" on the General page enables
Apply, Apply stores the behaviour in the profile and disables Apply again, and a node's
invitation is then refused with reason 1; the close box hides the window keeping an unapplied
choice (Apply stays enabled), and Cancel puts the stored choice back; on the Language page
"Deutsch" enables Apply without changing a text, and Apply stores it and switches the menus;
in kiosk mode Apply and OK leave the profile's bytes as they were. The tray box applied takes
the tray icon away and brings it back at once; "[HH:MM:SS]" applied on the Chat page gives a
node's next chat line that prefix; a page made to refuse (a test-hook build) is shown with its
message and leaves the profile's bytes as they were, also those of the pages before it; the
Audio page opens on its "Advanced" tab with the audio settings views, a change there enables
Apply and Cancel takes it back. Screenshots are kept."""

import os
import re
import unittest

import atspi
import nodes
import options_case
from client_case import ARTEFACTS, menu_item
from text_tables import table_text


def shown(key):
    return atspi.shown_as(table_text("en", key))


def log_text(client):
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == "chatLog":
            return window.get("value", "")
    return ""


def recipients(client):
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == "comboBox":
            return window.get("items", [])
    return []


class OptionsWindowTest(options_case.OptionsCase):
    def test_reject_automatically_applied_refuses_a_nodes_invitation(self):
        with nodes.Node() as node, self.start() as client:
            window = self.open_options(client)
            atspi.find(window, "label", table_text("en", "Active profile: "))
            for key in ("OK", "Apply", "Cancel"):
                atspi.find(window, "push button", table_text("en", key))
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            self.assertFalse(atspi.is_enabled(apply_button), "nothing changed yet")
            reject = atspi.find(window, "radio button", table_text("en", "Reject automatically"))
            atspi.click(reject)
            atspi.wait_until(lambda: atspi.is_checked(reject) or None, what="Reject automatically checked")
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the change")
            self.assertNotEqual(self.stored("auto_accept_invitation"), "3", "nothing is written before Apply")
            atspi.press(apply_button)
            atspi.wait_until(lambda: not atspi.is_enabled(apply_button) or None, what="Apply disabled after applying")
            atspi.wait_until(lambda: self.stored("auto_accept_invitation") == "3" or None,
                             what="the profile holding the rejecting behaviour")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_general_reject.png"))

            node.send("invite 127.0.0.1:%d" % self.port)
            refused = node.wait_for("GcpJoinRefuseEvent")
            self.assertEqual(refused["code"], 1, refused)
            self.assertEqual(client.find_all(atspi.WINDOW, shown("Incoming invitation")), [])
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.assertEqual(self.stored("auto_accept_invitation"), "3")

    def test_close_box_keeps_an_unapplied_choice_and_cancel_restores(self):
        with self.start() as client:
            window = self.open_options(client)
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            accept = atspi.find(window, "radio button", table_text("en", "Accept automatically"))
            atspi.click(accept)
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the change")
            client.close_window(table_text("en", "Options"))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            window = self.open_options(client)
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            accept = atspi.find(window, "radio button", table_text("en", "Accept automatically"))
            self.assertTrue(atspi.is_enabled(apply_button), "the close box keeps the unapplied change")
            self.assertTrue(atspi.is_checked(accept))
            atspi.press(atspi.find(window, "push button", table_text("en", "Cancel")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            window = self.open_options(client)
            ask = atspi.find(window, "radio button", table_text("en", "Ask on invitations"))
            atspi.wait_until(lambda: atspi.is_checked(ask) or None, what="the stored behaviour back after Cancel")
            self.assertFalse(atspi.is_enabled(atspi.find(window, "push button", table_text("en", "Apply"))))
            atspi.screenshot(os.path.join(ARTEFACTS, "options_after_cancel.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.assertEqual(self.stored("auto_accept_invitation"), "0")

    def test_language_page_switches_the_menus_on_apply(self):
        with self.start() as client:
            window = self.open_options(client)
            tool = atspi.find(window, None, table_text("en", "Language"))
            atspi.click(tool)
            german = atspi.find(window, "table cell", "Deutsch")
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            atspi.click(german)
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the choice")
            self.assertTrue(menu_item(client, "Quit application"), "no text changes before Apply")
            self.assertNotEqual(self.stored("index"), "1")
            atspi.press(apply_button)
            menu_item(client, "Anwendung beenden")
            atspi.wait_until(lambda: self.stored("index") == "1" or None, what="the profile holding German")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_language_german.png"))
            self.assertEqual(self.quit(client, "de"), 0, client.stderr())

    def test_kiosk_mode_apply_and_ok_leave_the_profile_unchanged(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        with open(self.profile, "rb") as stored:
            before = stored.read()
        with self.start("--kiosk-mode") as client:
            window = self.open_options(client)
            reject = atspi.find(window, "radio button", table_text("en", "Reject automatically"))
            atspi.click(reject)
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the change")
            atspi.press(apply_button)
            atspi.press(atspi.find(window, "push button", table_text("en", "OK")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            self.assertEqual(self.quit(client), 0, client.stderr())
        with open(self.profile, "rb") as stored:
            self.assertEqual(stored.read(), before)

    def test_tray_box_applied_takes_the_icon_away_and_back(self):
        with self.start() as client:
            atspi.wait_until(lambda: client.dump().get("trayIcon") is True or None, what="the tray icon at start")
            window = self.open_options(client)
            tray = atspi.find(window, "check box", table_text("en", "Display VORLAN in system tray"))
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            for wanted in (False, True):
                atspi.click(tray)
                atspi.wait_until(lambda: atspi.is_checked(tray) == wanted or None, what="the tray box toggled")
                atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled")
                self.assertIs(client.dump().get("trayIcon"), not wanted, "nothing changes before Apply")
                atspi.press(apply_button)
                atspi.wait_until(lambda: client.dump().get("trayIcon") is wanted or None,
                                 what="the tray icon %s" % ("back" if wanted else "gone"))
                atspi.wait_until(lambda: self.stored("show_system_tray") == ("1" if wanted else "0") or None,
                                 what="the profile holding the tray flag")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_chat_prefix_applied_gives_the_next_line_its_form(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        with open(self.profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        with open(self.profile, "w", encoding="utf-8") as text:
            text.write("\n".join("auto_accept_invitation=1" if line.startswith("auto_accept_invitation=") else line
                                 for line in lines))
        named = os.path.join(self.folder.name, "node.ini")
        with open(named, "w", encoding="utf-8") as text:
            text.write("[user_info]\nforename=Zoe\n")
        with nodes.Node(["--profile", named]) as node, self.start() as client:
            node.send("invite 127.0.0.1:%d" % self.port)
            node.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: len(recipients(client)) == 3 or None,
                             what="All, the node and Disabled in the chat's recipient box")
            node.send("chat alpha")
            atspi.wait_until(lambda: log_text(client).rstrip("\n").endswith("Zoe: alpha") or None,
                             what="the node's first line in the log")
            last = log_text(client).rstrip("\n").split("\n")[-1]
            self.assertRegex(last, r"^\[\d\d:\d\d\] ", "the stored form [HH:MM] first")
            window = self.open_options(client)
            self.open_page(window, "Chat")
            seconds = atspi.find(window, "radio button", table_text("en", "[HH:MM:SS]"))
            atspi.click(seconds)
            atspi.wait_until(lambda: atspi.is_checked(seconds) or None, what="[HH:MM:SS] checked")
            atspi.press(atspi.find(window, "push button", table_text("en", "Apply")))
            atspi.wait_until(lambda: self.stored("message_prefix_index") == "2" or None,
                             what="the profile holding the prefix form")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_chat_prefix.png"))
            node.send("chat omega")
            atspi.wait_until(lambda: log_text(client).rstrip("\n").endswith("Zoe: omega") or None,
                             what="the node's second line in the log")
            last = log_text(client).rstrip("\n").split("\n")[-1]
            self.assertRegex(last, r"^\[\d\d:\d\d:\d\d\] ", last)
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_audio_page_hosts_the_audio_views(self):
        with self.start() as client:
            window = self.open_options(client)
            self.open_page(window, "Audio")
            advanced = atspi.find(window, "page tab", table_text("en", "Advanced"))
            atspi.wait_until(lambda: atspi.states(advanced).contains(atspi.pyatspi.STATE_SELECTED) or None,
                             what="the Advanced tab shown first")
            mute = atspi.find(window, "check box", table_text("en", "Mute playback"))
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            self.assertFalse(atspi.is_enabled(apply_button))
            was = atspi.is_checked(mute)
            atspi.click(mute)
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the audio view")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_audio.png"))
            atspi.press(atspi.find(window, "push button", table_text("en", "Cancel")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            window = self.open_options(client)
            mute = atspi.find(window, "check box", table_text("en", "Mute playback"))
            atspi.wait_until(lambda: atspi.is_checked(mute) == was or None, what="Cancel taking the change back")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_refusing_page_leaves_the_profile_unchanged(self):
        refusing = {"VORLAN_TEST_REFUSE_PAGE": "Notification Settings"}
        with self.start(env=refusing) as client:
            window = self.open_options(client)
            with open(self.profile, "rb") as stored:
                before = stored.read()
            atspi.click(atspi.find(window, "radio button", table_text("en", "Reject automatically")))
            self.open_page(window, "Notifications")
            master = atspi.find(window, "check box", table_text("en", "Enable sound notification"))
            atspi.click(master)
            atspi.wait_until(lambda: not atspi.is_checked(master) or None, what="the sound master off")
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            self.open_page(window, "General")
            # A click, not the accessible action: the refusal's message runs a modal loop.
            atspi.click(apply_button)
            refusal = atspi.wait_until(
                lambda: [w for w in client.find_all(atspi.WINDOW)
                         if atspi.find_all(w, "label", table_text("en", "Invalid port"))] or None,
                what="the refusal's message")[0]
            atspi.screenshot(os.path.join(ARTEFACTS, "options_refusing_page.png"))
            atspi.press(atspi.find(refusal, "push button", table_text("en", "OK")))
            self.assertTrue(atspi.find(window, "check box", table_text("en", "Enable sound notification")),
                            "the refusing page is shown")
            self.assertTrue(atspi.is_enabled(apply_button), "the changes stay pending")
            with open(self.profile, "rb") as stored:
                self.assertEqual(stored.read(), before)
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
