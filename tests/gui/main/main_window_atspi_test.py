"""Guards the main window as a user and a screen reader meet it, on the real client in an X
session of its own: the menu bar reads back in English through the accessibility bus with its
entries, disabled where their windows do not exist yet (Leave outside a conference), and after "Deutsch" is chosen in the
language menu the menus, the pane captions and the status bar read in German (a screenshot of
the window in each language is kept) and still in German after a restart; Ctrl+Q asks, and Yes
quits with the layout saved, so a moved and resized window comes back at its place and size
after a restart. A screen reader finds every quick-settings tool by its tool tip, the panes and
the tools pane's pages by their captions, and the status bar's fields, in English and German."""

import json
import os
import re
import subprocess
import tempfile
import unittest

import atspi

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")

ENGLISH_MENUS = ["Conference", "Extras", "Video windows", "Settings", "?"]
GERMAN_MENUS = ["Konferenz", "Extras", "Videofenster", "Einstellungen", "?"]


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=30).stdout.decode()


def main_window_id(client):
    """The X window of the client's main window, once it is visible."""
    def lookup():
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(client.pid), "--name",
                                 "^VORLAN$"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        ids = result.stdout.split()
        return ids[0].decode() if ids else None
    return atspi.wait_until(lookup, what="the visible main window")


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def menu_titles(client):
    bar = client.find("menu bar")
    return [atspi.name(bar.getChildAtIndex(i)) for i in range(bar.childCount)]


def menu_item(client, name):
    return client.find(("menu item", "radio menu item", "check menu item"), name, showing=False)


def status_fields(client):
    for window in atspi.windows_in_dump(client.dump()):
        if "fields" in window:
            return window["fields"]
    return None


def pane_captions(client):
    for window in atspi.windows_in_dump(client.dump()):
        if "panes" in window:
            return {pane["name"]: pane["caption"] for pane in window["panes"]}
    return None


class MainWindowTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-main-window-")
        self.env = {"XDG_DATA_HOME": os.path.join(self.folder.name, "data")}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self):
        return atspi.Program([CLIENT], env=self.env)

    def test_menus_read_back_and_switch_to_german(self):
        with self.start() as client:
            frame = client.find("frame", "VORLAN")
            atspi.wait_until(lambda: menu_titles(client) == ENGLISH_MENUS,
                             what="the English menus (%s)" % menu_titles(client))
            quit_entry = menu_item(client, "Quit application")
            self.assertTrue(atspi.is_enabled(quit_entry))
            self.assertTrue(atspi.is_enabled(menu_item(client, "Invite participant...")))
            self.assertFalse(atspi.is_enabled(menu_item(client, "Leave conference")))
            self.assertTrue(atspi.is_enabled(menu_item(client, "Options...")))
            self.assertTrue(atspi.is_enabled(menu_item(client, "Chat")))
            self.assertTrue(atspi.is_checked(menu_item(client, "English")))
            self.assertIn("Not in conference", status_fields(client))
            self.assertEqual(pane_captions(client)["conference_control"], "Conference control")
            atspi.screenshot(os.path.join(ARTEFACTS, "main_window_en.png"))

            atspi.press(menu_item(client, "Deutsch"))
            atspi.wait_until(lambda: menu_titles(client) == GERMAN_MENUS,
                             what="the German menus (%s)" % menu_titles(client))
            self.assertTrue(atspi.is_enabled(menu_item(client, "Anwendung beenden")))
            self.assertTrue(atspi.is_enabled(menu_item(client, "Teilnehmer einladen...")))
            self.assertFalse(atspi.is_enabled(menu_item(client, "Konferenz verlassen")))
            self.assertTrue(atspi.is_checked(menu_item(client, "Deutsch")))
            self.assertEqual(atspi.name(frame), "VORLAN")
            self.assertIn("Nicht in einer Konferenz", status_fields(client))
            captions = pane_captions(client)
            self.assertEqual(captions["conference_control"], "Konferenzsteuerung")
            self.assertEqual(captions["tools"], "Werkzeuge")
            atspi.screenshot(os.path.join(ARTEFACTS, "main_window_de.png"))

    def test_ctrl_q_asks_and_yes_quits_keeping_the_layout(self):
        placed = (37, 41, 711, 533)
        with self.start() as client:
            client.find("frame", "VORLAN")
            window = main_window_id(client)
            xdotool("windowsize", window, str(placed[2]), str(placed[3]))
            xdotool("windowmove", window, str(placed[0]), str(placed[1]))
            atspi.wait_until(lambda: geometry(window) == placed, what="the window at %s" % (placed,))
            xdotool("windowfocus", "--sync", window, "key", "ctrl+q")
            question = client.find(atspi.WINDOW, "Quit application")
            atspi.press(atspi.find(question, "push button", "Yes"))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        with self.start() as client:
            client.find("frame", "VORLAN")
            window = main_window_id(client)
            atspi.wait_until(lambda: geometry(window) == placed,
                             what="the window back at %s (it is at %s)" % (placed, geometry(window)))
            # No answer ("No") keeps the program running.
            xdotool("windowfocus", "--sync", window, "key", "ctrl+q")
            question = client.find(atspi.WINDOW, "Quit application")
            atspi.press(atspi.find(question, "push button", "No"))
            atspi.wait_gone(client.app(), atspi.WINDOW, "Quit application")
            self.assertIsNone(client.process.poll())
            self.assertTrue(atspi.is_showing(client.find("frame", "VORLAN")))

    def test_screen_reader_names_of_tools_panes_and_status_fields(self):
        names = {
            "en": [(("toggle button",), "Mute microphone"), (("toggle button",), "Mute playback"),
                   (("toggle button",), "Disable video transfer"),
                   (("push button",), "Hide video windows of new joining members"),
                   (("push button",), "Change behavior at invitations"),
                   (("panel",), "Conference control"), (("panel",), "Chat"), (("panel",), "Contacts"),
                   (("panel",), "Quick Dial"), (("panel",), "Events")],
            "de": [(("toggle button",), "Mikrofon stummschalten"), (("panel",), "Konferenzsteuerung"),
                   (("panel",), "Schnellwahl"), (("panel",), "Ereignisse")],
        }
        status = {"en": ["Not in conference", "No contact address"],
                  "de": ["Nicht in einer Konferenz", "Keine Kontaktadresse"]}
        with self.start() as client:
            atspi.wait_until(lambda: menu_titles(client) == ENGLISH_MENUS, what="the English menus")
            for language in ("en", "de"):
                if language == "de":
                    atspi.press(menu_item(client, "Deutsch"))
                    atspi.wait_until(lambda: menu_titles(client) == GERMAN_MENUS, what="the German menus")
                for roles, text in names[language]:
                    with self.subTest(language=language, name=text):
                        client.find(roles, text, showing=False)  # the hidden tab pages too
                fields = status[language]
                bar = client.find("panel", re.compile(re.escape(fields[0]) + r" \| .*" + re.escape(fields[1])))
                self.assertEqual(atspi.name(bar).split(" | "), [f for f in status_fields(client) if f])

    def test_chosen_language_is_kept_in_the_profile(self):
        with self.start() as client:
            atspi.wait_until(lambda: menu_titles(client) == ENGLISH_MENUS, what="the English menus")
            atspi.press(menu_item(client, "Deutsch"))
            atspi.wait_until(lambda: menu_titles(client) == GERMAN_MENUS, what="the German menus")
            xdotool("windowfocus", "--sync", main_window_id(client), "key", "ctrl+q")
            question = client.find(atspi.WINDOW, "Anwendung beenden")
            atspi.press(atspi.find(question, "push button", "Ja"))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        with self.start() as client:
            atspi.wait_until(lambda: menu_titles(client) == GERMAN_MENUS,
                             what="the German menus after a restart (%s)" % menu_titles(client))
            self.assertTrue(atspi.is_checked(menu_item(client, "Deutsch")))

if __name__ == "__main__":
    unittest.main()
