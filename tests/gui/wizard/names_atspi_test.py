"""Guards the names question at start-up: a client whose profile has no forename or surname
(its first-run wizard finished) asks for them with "OK" disabled until both fields hold a
valid name; the names typed through the keyboard and OK are stored in the profile (read
after the program ended) and the main window stays; Cancel ends the program, leaving the names empty. Screenshots are kept."""

import os
import subprocess
import tempfile
import unittest

import atspi
import client_window
import profiles
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def shown(key):
    return atspi.shown_as(table_text("en", key))


class NamesQuestionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-names-")
        self.data = os.path.join(self.folder.name, "data")
        profiles.write_configured(self.data, forename="", surname="")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self):
        client = atspi.Program([CLIENT], env=self.env)
        client.find(atspi.WINDOW, "VORLAN")
        return client, client.find(atspi.WINDOW, shown("Forename or surname missing"))

    def type_into(self, field, text):
        atspi.focus(field)
        atspi.wait_until(lambda: atspi.is_focused(field) or None, what="the focus in the field")
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=60)
        atspi.wait_until(lambda: atspi.text_of(field) == text or None, what="the typed name %r" % text)

    def test_names_typed_and_ok_are_stored(self):
        with self.start()[0] as client:
            dialog = client.find(atspi.WINDOW, shown("Forename or surname missing"))
            ok = atspi.find(dialog, "push button", table_text("en", "OK"))
            self.assertFalse(atspi.is_enabled(ok), "OK waits for both names")
            forename, surname = atspi.find_all(dialog, "text")[:2]
            self.type_into(forename, "Ada")
            self.assertFalse(atspi.is_enabled(ok), "one name is not enough")
            self.type_into(surname, "Lovelace")
            atspi.wait_until(lambda: atspi.is_enabled(ok) or None, what="OK enabled by both names")
            atspi.screenshot(os.path.join(ARTEFACTS, "names_question.png"))
            atspi.press(ok)
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Forename or surname missing"))
            client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")
        self.assertEqual(profiles.stored(self.data, "user_info/surname"), "Lovelace")

    def test_cancel_ends_the_program(self):
        client, dialog = self.start()
        with client:
            atspi.click(atspi.find(dialog, "push button", table_text("en", "Cancel")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertIn(profiles.stored(self.data, "user_info/forename"), ("", None))


if __name__ == "__main__":
    unittest.main()
