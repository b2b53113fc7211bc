"""Guards quitting the client as a user does it, on the real program in an X session of its own:
Ctrl+Q asks "Do you really want to quit VORLAN?" in the interface's language (the shortcut is the
window's own, so it works in German too, whose menu label names "Strg + Q"); No keeps the program
running, Yes quits it with exit code 0; a cleared "Ask me again" is kept in the profile, so the
next start quits on Ctrl+Q without asking."""

import os
import subprocess
import tempfile
import unittest

import atspi
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
CLIENT = os.path.join(BIN, "vorlan")
QUESTION = "If you quit VORLAN you will not be\nreachable for other VORLAN users.\n\nDo you really want to quit VORLAN?"


def main_window_id():
    """The X window of the client's main window, once it is on the screen."""
    def lookup():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VORLAN$"],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None
    return atspi.wait_until(lookup, what="the main window on the screen")


def press_keys(window, keys):
    """Gives the window the keyboard focus and types the key combination (xdotool's words)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=30)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=30)


class QuitTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.TemporaryDirectory(prefix="vorlan-quit-")

    def tearDown(self):
        self.data.cleanup()

    def start(self, language):
        env = {"XDG_DATA_HOME": self.data.name, "LANG": language, "LC_ALL": language}
        return atspi.Program([CLIENT], env=env)

    def ask(self, client, code):
        """Ctrl+Q on the main window; the question that comes up."""
        client.find(atspi.WINDOW, "VORLAN")
        press_keys(main_window_id(), "ctrl+q")
        box = client.find(atspi.WINDOW, atspi.shown_as(table_text(code, "Quit System")))
        atspi.find(box, "label", table_text(code, QUESTION))
        return box

    def test_ctrl_q_asks_no_stays_yes_quits(self):
        for language, code in (("de_DE.UTF-8", "de"), ("en_US.UTF-8", "en")):
            with self.subTest(language=code), self.start(language) as client:
                box = self.ask(client, code)
                atspi.press(atspi.find(box, "push button", table_text(code, "No")))
                atspi.wait_gone(client.app(), atspi.WINDOW, atspi.shown_as(table_text(code, "Quit System")))
                self.assertIsNone(client.process.poll(), "No must keep the program running")
                # Still there and still asking.
                box = self.ask(client, code)
                atspi.press(atspi.find(box, "push button", table_text(code, "Yes")))
                self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_cleared_ask_again_is_kept_for_the_next_start(self):
        with self.start("en_US.UTF-8") as client:
            box = self.ask(client, "en")
            ask_again = atspi.find(box, "check box", "Ask me again")
            self.assertTrue(atspi.is_checked(ask_again))
            atspi.press(ask_again)
            atspi.wait_until(lambda: not atspi.is_checked(ask_again), what="the box cleared")
            atspi.press(atspi.find(box, "push button", "Yes"))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        with self.start("en_US.UTF-8") as client:
            client.find(atspi.WINDOW, "VORLAN")
            press_keys(main_window_id(), "ctrl+q")
            self.assertEqual(client.wait_exit(), 0, client.stderr())
            self.assertFalse(client.find_all(atspi.WINDOW, "Quit application"))


if __name__ == "__main__":
    unittest.main()
