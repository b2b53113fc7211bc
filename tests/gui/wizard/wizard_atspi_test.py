"""Guards the first-run wizard window, run from the main window's "Start wizard..." entry:
the introduction's language list switches the whole wizard at once (Deutsch, then English
again); Next walks the network page (bandwidth list), the user profile page with the stored
names, the SIP choice ("I don't want to use SIP." leads straight to the audio page), the
audio and video pages to the last page, whose forward button reads "Finish"; Finish stores the
pages' settings and clears gui/wizard/started. A run cancelled on the network page stores that
page as resume point and marks the wizard as started. Screenshots are kept."""

import os
import re
import tempfile
import unittest

import atspi
import client_window
import profiles
import wizard_walk
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def shown(key, language="en"):
    return atspi.shown_as(table_text(language, key))


def wrapped(key):
    """A pattern for a table text that the page wraps at its width (line breaks for blanks)."""
    return re.compile(r"^\s*" + r"\s+".join(re.escape(word) for word in table_text("en", key).split()) + r"\s*$")


class WizardWindowTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-wizard-")
        self.data = os.path.join(self.folder.name, "data")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def open_wizard(self, client):
        client.find(atspi.WINDOW, "VORLAN")
        entry = client.find("menu item", table_text("en", "Start Configuration &Wizard").replace("&", ""),
                            showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the wizard entry enabled")
        atspi.press(entry)
        return client.find(atspi.WINDOW, shown("Configuration Wizard"))

    def forward(self, wizard, language="en", key="Next"):
        button = atspi.find(wizard, "push button", shown(key, language))
        atspi.wait_until(lambda: atspi.is_enabled(button) or None, what="%s enabled" % key)
        atspi.press(button)

    def test_next_through_every_page_and_finish(self):
        with atspi.Program([CLIENT], env=self.env) as client:
            wizard = self.open_wizard(client)
            atspi.find(wizard, "label", shown("Select your preferred language: "))
            # Deutsch switches the wizard at once; English switches it back.
            languages = atspi.find(wizard, "combo box")
            atspi.press(atspi.find(languages, "menu item", "Deutsch", showing=False))
            wizard = client.find(atspi.WINDOW, shown("Configuration Wizard", "de"))
            atspi.find(wizard, "push button", shown("Next", "de"))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_introduction_german.png"))
            atspi.press(atspi.find(atspi.find(wizard, "combo box"), "menu item", "English", showing=False))
            wizard = client.find(atspi.WINDOW, shown("Configuration Wizard"))
            self.forward(wizard)
            # The network page lists the line types with the stored values' row.
            atspi.find(wizard, "label", shown("DSL Types: "))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network.png"))
            self.forward(wizard)
            # The user profile page holds the stored names.
            forename = atspi.find(wizard, "text", shown("Forename: "))
            self.assertEqual(atspi.text_of(forename), profiles.FORENAME)
            self.forward(wizard)
            no_sip = atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
            wizard_walk.choose(no_sip)
            self.forward(wizard)
            atspi.find(wizard, "label", wrapped("Audio configuration is needed to configure your microphone "
                                                "(input)\nand playback (output) audio devices."))
            self.forward(wizard)
            atspi.find(wizard, "label", wrapped("video intro 2"))
            self.forward(wizard)
            atspi.find(wizard, "label", wrapped("last wizard page text"))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_last_page.png"))
            self.forward(wizard, key="Finish")
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Configuration Wizard"))
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "0")
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "8")
        self.assertEqual(profiles.stored(self.data, "gui/sip/activated"), "0")
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), profiles.FORENAME)

    def test_cancel_on_the_network_page_keeps_it_as_resume_point(self):
        with atspi.Program([CLIENT], env=self.env) as client:
            wizard = self.open_wizard(client)
            self.forward(wizard)
            atspi.find(wizard, "label", shown("DSL Types: "))
            atspi.press(atspi.find(wizard, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Configuration Wizard"))
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "1")


class StartupWizardTest(unittest.TestCase):
    """A fresh data folder: the start runs the wizard in place of the main window; Finish
    gives the main window, a run ended by "Quit VORLAN" ends the program and the next start
    resumes on the page it was left on."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-startup-wizard-")
        self.data = os.path.join(self.folder.name, "data")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self):
        client = atspi.Program([CLIENT], env=self.env, fresh_profile=True)
        wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
        self.assertEqual(client.find_all(atspi.WINDOW, "VORLAN"), [],
                         "the main window shows while the start-up wizard runs")
        return client, wizard

    def quit_from(self, client, wizard):
        atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
        question = client.find(atspi.WINDOW, shown("Abort wizard?"))
        atspi.click(atspi.find(question, "push button", shown("Quit VORLAN")))
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_finish_shows_the_main_window(self):
        client, wizard = self.start()
        with client:
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_at_start.png"))
            wizard_walk.finish(wizard, "Ada", "Lovelace")
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "0")
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")
        self.assertEqual(profiles.stored(self.data, "user_info/surname"), "Lovelace")

    def test_quit_on_a_middle_page_ends_the_program_and_the_next_start_resumes_there(self):
        client, wizard = self.start()
        with client:
            wizard_walk.to_sip_choice(wizard, "Ada", "Lovelace")
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            question = client.find(atspi.WINDOW, shown("Abort wizard?"))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_abort_at_start.png"))
            # "Continue wizard" keeps it open on the same page.
            atspi.click(atspi.find(question, "push button", shown("Continue wizard")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Abort wizard?"))
            atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "4")
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")
        client, wizard = self.start()
        with client:
            atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_resumed_at_start.png"))
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "4")


if __name__ == "__main__":
    unittest.main()
