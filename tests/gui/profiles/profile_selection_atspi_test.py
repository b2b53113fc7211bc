"""Guards the start-up profile selection and the options window's way to the profile manager,
in the client on a prepared data folder with two profiles, Home and Work:
- with the question on, the start shows "Select a profile" listing both; Work chosen with OK is
  the active profile (config.ini, the options window's caption) and "Ask again on next startup"
  unticked is stored, so that the next start asks nothing and loads Work;
- the list answers the keyboard (Down, Enter);
- Cancel ends the program without loading a profile, and so does a termination signal;
- a profile whose settings file is gone: the message "File does not exist", then the selection
  again; the first profile's fixed file, when gone, is made anew (empty, so its wizard runs);
- "New profile..." runs the first-run wizard for the new profile: cancelled, the profile goes and
  the selection shows again; finished, the new profile is active and the wizard does not run a
  second time;
- kiosk mode never asks: the stored active profile loads;
- the options window's "Manage profiles..." opens "Manage profiles", whose check box stores the
  question. Screenshots are kept."""

import glob
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "addressbook"))

import atspi  # noqa: E402
import profiles  # noqa: E402
import wizard_walk  # noqa: E402
from book_gui import ARTEFACTS, CLIENT, DataFolder, dumped, plain, press_entry, quit_client, text, type_into  # noqa: E402

BOOK = text("Address book") + "1"
HOME = "Home (%s)" % BOOK
WORK = "Work (%s)" % BOOK
SELECT = wizard_walk.SELECT_PROFILE_TITLE


class ProfileSelectionTest(unittest.TestCase):
    def setUp(self):
        self.folder = DataFolder(prefix="vorlan-select-")
        profiles.write_config_ini(self.folder.data, profiles.config_ini_text(
            [("Home", "/vorlan_config.ini"), ("Work", "/profile/profile2.ini")], active=1, ask=True))
        profiles.write_configured(self.folder.data, forename="Hanna", surname="Home")
        profiles.write_configured(self.folder.data, forename="Walter", surname="Work", file="/profile/profile2.ini")

    def tearDown(self):
        self.folder.cleanup()

    def ini(self):
        return profiles.read_config_ini(self.folder.data)

    def active_name(self):
        ini = self.ini()
        return ini.get("profile%s" % ini.get("top", "active_profile", fallback=""), "profile_name", fallback=None)

    def listed(self):
        ini = self.ini()
        count = ini.getint("top", "profile_number", fallback=0)
        ids = [ini.get("top", "id%d" % n, fallback=None) for n in range(1, count + 1)]
        return [ini.get("profile%s" % id_, "profile_name", fallback=None) for id_ in ids if id_]

    def selection(self, client):
        dialog = client.find(atspi.WINDOW, SELECT)
        self.assertEqual(client.find_all(atspi.WINDOW, "VORLAN"), [], "the main window shows before the choice")
        return dialog

    def log(self):
        """The client's log files (the log goes to standard error only when no file can be written)."""
        text_of = ""
        for name in sorted(glob.glob(os.path.join(self.folder.root, "log", "log_*.txt"))):
            with open(name, encoding="utf-8", errors="replace") as log:
                text_of += log.read()
        return text_of

    def open_options(self, client, main):
        press_entry(main, "&Options")
        return client.find(atspi.WINDOW, text("Options"))

    def wait_caption(self, client, label):
        atspi.wait_until(lambda: [w for w in atspi.windows_in_dump(client.dump()) if w.get("label") == label] or None,
                         what="the options window's caption naming %r" % label)

    def test_chosen_profile_loaded_and_the_question_switched_off(self):
        with self.folder.start() as client:
            dialog = self.selection(client)
            entries = wizard_walk.profile_entries(dialog)
            self.assertEqual([name for name, _ in entries], [HOME, WORK])
            ask = atspi.find(dialog, "check box", text("Ask again on next startup"))
            self.assertTrue(atspi.is_checked(ask))
            atspi.press(ask)
            atspi.wait_until(lambda: not atspi.is_checked(ask) or None, what="the question unticked")
            atspi.screenshot(os.path.join(ARTEFACTS, "select_profile.png"))
            self.assertEqual(wizard_walk.answer_profile_selection(client, WORK), [HOME, WORK])

            main = client.find(atspi.WINDOW, "VORLAN")
            self.open_options(client, main)
            self.wait_caption(client, WORK)
            atspi.screenshot(os.path.join(ARTEFACTS, "select_profile_options_caption.png"))
            client.close_window(text("Options"))
            self.assertEqual(quit_client(client), 0, client.stderr())
        ini = self.ini()
        self.assertEqual(ini.get("top", "active_profile"), "2")
        self.assertEqual(ini.get("top", "ask_for_profile_on_startup"), "0")

        # The next start asks nothing and loads Work.
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(client.find_all(atspi.WINDOW, SELECT), [])
            self.open_options(client, main)
            self.wait_caption(client, WORK)
            client.close_window(text("Options"))
            self.assertEqual(client.find_all(atspi.WINDOW, SELECT), [])
            self.assertEqual(quit_client(client), 0, client.stderr())
        self.assertEqual(self.ini().get("top", "active_profile"), "2")

    def test_choice_by_keyboard(self):
        with self.folder.start() as client:
            dialog = self.selection(client)
            entries = dict(wizard_walk.profile_entries(dialog))
            table = entries[HOME].parent
            # The list has the keyboard: Down moves to Work, Enter loads it.
            atspi.focus(table)
            atspi.wait_until(lambda: atspi.is_focused(table) or None, what="the focus in the profile list")
            atspi.key("Down")
            selected = atspi.pyatspi.STATE_SELECTED
            atspi.wait_until(lambda: atspi.states(entries[WORK]).contains(selected) or None, what="Work selected")
            atspi.key("Return")
            atspi.wait_gone(client.app(), atspi.WINDOW, SELECT)
            main = client.find(atspi.WINDOW, "VORLAN")
            self.open_options(client, main)
            self.wait_caption(client, WORK)
            client.close_window(text("Options"))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_cancel_ends_the_program_without_a_profile(self):
        with self.folder.start() as client:
            dialog = self.selection(client)
            atspi.press(atspi.find(dialog, "push button", text("Cancel")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertIn("profile selection: cancelled", self.log())
        self.assertIn("no profile could be loaded", self.log())
        self.assertEqual(self.listed(), ["Home", "Work"])
        self.assertEqual(self.active_name(), "Home")

    def test_termination_signal_while_asking_ends_the_program(self):
        with self.folder.start() as client:
            self.selection(client)
            os.kill(client.pid, signal.SIGTERM)
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertIn("profile selection: cancelled", self.log())
        self.assertEqual(self.listed(), ["Home", "Work"])
        self.assertEqual(self.active_name(), "Home")

    def test_profile_without_its_settings_file_asks_again(self):
        os.remove(self.folder.path("profile/profile2.ini"))
        with self.folder.start() as client:
            self.selection(client)
            wizard_walk.answer_profile_selection(client, WORK)
            box = client.find(atspi.WINDOW, atspi.shown_as(text("File does not exist")))
            atspi.screenshot(os.path.join(ARTEFACTS, "select_profile_file_missing.png"))
            atspi.press(atspi.find(box, "push button", text("OK")))
            # The selection once more; Home loads.
            self.assertEqual(wizard_walk.answer_profile_selection(client, HOME), [HOME, WORK])
            main = client.find(atspi.WINDOW, "VORLAN")
            self.open_options(client, main)
            self.wait_caption(client, HOME)
            client.close_window(text("Options"))
            self.assertEqual(quit_client(client), 0, client.stderr())
        self.assertEqual(self.active_name(), "Home")
        self.assertFalse(os.path.exists(self.folder.path("profile/profile2.ini")))

    def test_first_profile_file_made_anew_runs_its_wizard(self):
        os.remove(self.folder.path("vorlan_config.ini"))
        with self.folder.start() as client:
            self.selection(client)
            wizard_walk.answer_profile_selection(client, HOME)
            # An empty settings file: the profile's first-run wizard is pending.
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            self.assertTrue(os.path.isfile(self.folder.path("vorlan_config.ini")))
            self.assertEqual(client.find_all(atspi.WINDOW, "VORLAN"), [])
            atspi.click(atspi.find(wizard, "push button", text("Cancel")))
            question = client.find(atspi.WINDOW, atspi.shown_as(text("Abort wizard?")))
            atspi.click(atspi.find(question, "push button", text("Quit VORLAN")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(profiles.stored(self.folder.data, "gui/wizard/started"), "1")

    def test_new_profile_runs_its_wizard_and_a_cancelled_one_is_removed(self):
        with self.folder.start() as client:
            for finish in (False, True):
                dialog = self.selection(client)
                self.assertEqual([name for name, _ in wizard_walk.profile_entries(dialog)], [HOME, WORK])
                atspi.click(atspi.find(dialog, "push button", text("New profile...")))
                create = client.find(atspi.WINDOW, text("Create new profile"))
                type_into(atspi.find(create, "text", "Profile name"), "Travel")
                # The creation dialog is modal: its OK is clicked rather than pressed.
                atspi.click(atspi.find(create, "push button", text("OK")))
                atspi.wait_gone(client.app(), atspi.WINDOW, text("Create new profile"))
                wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
                self.assertEqual(client.find_all(atspi.WINDOW, SELECT), [])
                if finish:
                    wizard_walk.finish(wizard, "Tina", "Traveller")
                    break
                wizard_walk.abort_removing_profile(
                    client, wizard, os.path.join(ARTEFACTS, "select_profile_new_wizard_abort.png"))
                # The selection again, without the removed profile and its settings file.
                atspi.wait_until(lambda: self.listed() == ["Home", "Work"] or None, what="Travel removed")
                self.assertFalse(os.path.exists(self.folder.path("profile/profile3.ini")))
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            main = client.find(atspi.WINDOW, "VORLAN")
            # The wizard finished for Travel does not run again at the end of the start.
            self.assertEqual(client.find_all(atspi.WINDOW, wizard_walk.TITLE), [])
            self.open_options(client, main)
            self.wait_caption(client, "Travel (%s)" % BOOK)
            client.close_window(text("Options"))
            self.assertEqual(client.find_all(atspi.WINDOW, wizard_walk.TITLE), [])
            self.assertEqual(quit_client(client), 0, client.stderr())
        self.assertEqual(self.listed(), ["Home", "Work", "Travel"])
        self.assertEqual(self.active_name(), "Travel")
        self.assertIn("profile selection: the new profile's wizard was finished", self.log())
        self.assertNotIn("start-up wizard: ", self.log())

    def test_kiosk_mode_asks_nothing(self):
        with atspi.Program([CLIENT, "--port", str(self.folder.port), "--kiosk-mode"], env=self.folder.env) as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(client.find_all(atspi.WINDOW, SELECT), [])
            self.open_options(client, main)
            self.wait_caption(client, HOME)
            self.assertEqual(client.find_all(atspi.WINDOW, SELECT), [])
            client.close_window(text("Options"))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_options_window_opens_the_profile_manager(self):
        profiles.write_config_ini(self.folder.data, profiles.config_ini_text(
            [("Home", "/vorlan_config.ini"), ("Work", "/profile/profile2.ini")], active=1, ask=False))
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            options = self.open_options(client, main)
            self.wait_caption(client, HOME)
            manage = atspi.find(options, "push button", plain("Manage profiles..."))
            atspi.wait_until(lambda: atspi.is_enabled(manage) or None, what="Manage profiles... enabled")
            atspi.press(manage)
            dialog = client.find(atspi.WINDOW, text("Manage profiles"))
            atspi.screenshot(os.path.join(ARTEFACTS, "options_manage_profiles.png"))
            atspi.wait_until(lambda: dumped(client, "profileList") or None, what="the profile list in the dump")
            self.assertEqual([row[0] for row in dumped(client, "profileList").get("rows")], [HOME, WORK])
            ask = atspi.find(dialog, "check box", text("Ask which profile to load on startup"))
            self.assertFalse(atspi.is_checked(ask))
            atspi.press(ask)
            atspi.wait_until(lambda: atspi.is_checked(ask) or None, what="the question ticked")
            atspi.press(atspi.find(dialog, "push button", text("Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Manage profiles"))
            client.close_window(text("Options"))
            self.assertEqual(quit_client(client), 0, client.stderr())
        self.assertEqual(self.ini().get("top", "ask_for_profile_on_startup"), "1")
        # The next start asks again.
        with self.folder.start() as client:
            dialog = self.selection(client)
            atspi.press(atspi.find(dialog, "push button", text("Cancel")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
