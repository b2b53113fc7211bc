"""Guards a switch of profile in "Manage profiles" while the options window holds changes not
yet applied, in the client with two prepared profiles ("One" active, "Two" storing "Reject
automatically"): with "Accept automatically" picked and the network page's local port out of
range, both unapplied, Activate on "Two" asks "Unsaved changes in active profile" naming "One".
Yes applies the options, whose network page refuses the port: the refusal is shown and the
switch does not happen (config.ini's active profile, the options caption band, the pending
changes and One's settings file stay). No switches without saving (config.ini names Two, the
caption band shows it, the options window shows Two's values with nothing pending, One's file
never got the change). Cancel stays with everything pending. Screenshots are kept."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "addressbook"))

import atspi  # noqa: E402
import profiles  # noqa: E402
from book_gui import ARTEFACTS, CLIENT, DataFolder, dumped, press_entry, quit_client, text, type_into  # noqa: E402

BOOK = "Book"
# The two profiles: name, settings file in the data folder, the invitation behaviour stored
# (0 ask, 3 reject automatically).
PROFILES = [("One", "/vorlan_config.ini", "0"), ("Two", "/two_config.ini", "3")]
INVITATION_KEY = "auto_accept_invitation"


def shown(key):
    return atspi.shown_as(text(key))


def display_name(profile):
    return "%s (%s)" % (profile, BOOK)


class ProfileFolder(DataFolder):
    """A data folder with config.ini listing the two profiles on one address book, One active
    and no question at start-up, and each profile's settings file with names and the first-run
    wizard finished."""

    def __init__(self):
        super().__init__(prefix="vorlan-switch-")
        profiles.write_config_ini(self.data, profiles.config_ini_text([(name, file) for name, file, _ in PROFILES],
                                                                      active=1, ask=False, book_name=BOOK))
        for name, file, invitation in PROFILES:
            profiles.write_configured(self.data, surname=name, file=file,
                                      extra={"gui/general/mainwindow/" + INVITATION_KEY: invitation})

    def active_profile(self):
        return profiles.read_config_ini(self.data).get("top", "active_profile", fallback=None)

    def stored(self, file, key):
        for line in self.read(file).split("\n"):
            if line.startswith(key + "="):
                return line.split("=", 1)[1]
        return None


def caption_shows(client, profile):
    """Whether the options window's caption band names the profile (a label of the widget dump)."""
    return any(window.get("label") == display_name(profile) for window in atspi.windows_in_dump(client.dump()))


def extents(acc):
    box = acc.queryComponent().getExtents(atspi.pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


# answer: the button of the question; switched: whether Two is active afterwards.
CASES = [
    ("Yes", False),
    ("No", True),
    ("Cancel", False),
]


class ProfileSwitchTest(unittest.TestCase):
    def test_an_answer_to_the_unsaved_changes_question_decides_the_switch(self):
        for answer, switched in CASES:
            with self.subTest(answer=answer):
                folder = ProfileFolder()
                try:
                    self.run_case(folder, answer, switched)
                finally:
                    folder.cleanup()

    def run_case(self, folder, answer, switched):
        port = folder.port
        with atspi.Program([CLIENT, "--port", str(port), "--no-update-check"], env=folder.env) as client:
            client.find(atspi.WINDOW, "VORLAN")

            # Two changes in the options window, neither applied: a valid one on the General
            # page and a local port out of range on the network page.
            press_entry(client.app(), "Options...")
            options = client.find("frame", shown("Options"))
            atspi.wait_until(lambda: caption_shows(client, "One") or None, what="One in the caption band")
            accept = atspi.find(options, "radio button", text("Accept automatically"))
            atspi.click(accept)
            atspi.wait_until(lambda: atspi.is_checked(accept) or None, what="Accept automatically checked")
            atspi.click(atspi.find(options, None, atspi.shown_as(text(" Network "))))
            atspi.click(atspi.find(options, "page tab", text("Advanced")))
            port_field = atspi.find(options, "text", text("Use Port: ").rstrip(": "))
            type_into(port_field, "0")
            apply_button = atspi.find(options, "push button", text("Apply"))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the changes")
            one_before = folder.read(PROFILES[0][1])

            # Manage profiles from the main menu: Two selected, Activate.
            press_entry(client.app(), "Manage profiles...")
            manage = client.find(atspi.WINDOW, text("Manage profiles"))
            profile_list = dumped(client, "profileList")
            self.assertEqual(profile_list["rows"], [[display_name("One")], [display_name("Two")]], profile_list)
            # By keyboard: Shift+Tab from the check box below reaches the list, End selects
            # the last entry.
            ask = atspi.find(manage, "check box", text("Ask which profile to load on startup"))
            atspi.focus(ask)
            atspi.wait_until(lambda: atspi.is_focused(ask) or None, what="the focus in the check box")
            subprocess.run(["xdotool", "key", "--clearmodifiers", "shift+Tab"], check=True, timeout=30)
            profiles_pane = atspi.find(manage, "scroll pane", text("Profiles"))
            atspi.wait_until(lambda: any(atspi.is_focused(acc) for acc in atspi.descendants(profiles_pane)) or None,
                             what="the focus in the list")
            subprocess.run(["xdotool", "key", "--clearmodifiers", "End"], check=True, timeout=30)
            atspi.wait_until(lambda: (dumped(client, "profileList") or {}).get("selected") == [1] or None,
                             what="Two selected")
            activate = atspi.find(manage, "push button", text("Activate"))
            # The button column fits above the Close row, none cut off.
            edit_box = extents(atspi.find(manage, "push button", text("Edit...")))
            close_box = extents(atspi.find(manage, "push button", text("Close")))
            self.assertGreaterEqual(extents(activate)[3], 20, "Activate at its full height")
            self.assertLessEqual(edit_box[1] + edit_box[3], close_box[1], "Edit... above the Close row")
            atspi.wait_until(lambda: atspi.is_enabled(activate) or None, what="Activate enabled")
            # A click, not the accessible action: the question runs a modal loop.
            atspi.click(activate)
            question = client.find(atspi.WINDOW, shown("Unsaved changes in active profile"))
            asked = text("There are unsaved changes in profile \"%s\".\nDo you want to save this profile?")
            atspi.find(question, "label", asked.replace("%s", "One"))
            atspi.screenshot(os.path.join(ARTEFACTS, "profile_switch_question.png"))
            atspi.click(atspi.find(question, "push button", text(answer)))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Unsaved changes in active profile"))

            if answer == "Yes":
                # The apply is refused on the network page, which says so; the switch waits.
                refused = text("You have edited an invalid port.\nUse original port now.")
                refusal = atspi.wait_until(lambda: client.window_with_label(refused[:20]),
                                           what="the invalid port's message")
                atspi.screenshot(os.path.join(ARTEFACTS, "profile_switch_refused.png"))
                atspi.press(atspi.find(refusal, "push button", text("OK")))
                atspi.wait_until(lambda: not client.window_with_label(refused[:20]) or None,
                                 what="the message closed")

            if switched:
                atspi.wait_until(lambda: folder.active_profile() == "2" or None, what="Two active in config.ini")
                atspi.wait_until(lambda: caption_shows(client, "Two") or None, what="Two in the caption band")
                # The options window shows Two's values, nothing pending; One's file never got
                # the dropped change.
                reject = atspi.find(options, "radio button", text("Reject automatically"), showing=False)
                atspi.wait_until(lambda: atspi.is_checked(reject) or None, what="Two's stored behaviour shown")
                atspi.wait_until(lambda: not atspi.is_enabled(apply_button) or None, what="nothing pending")
                self.assertEqual(atspi.text_of(port_field), str(port))
                self.assertEqual(folder.stored(PROFILES[0][1], INVITATION_KEY), "0")
                self.assertEqual(folder.stored(PROFILES[1][1], INVITATION_KEY), "3")
            else:
                # A dump is answered by the GUI thread once the Activate handler has returned.
                self.assertTrue(caption_shows(client, "One"), "the caption band still names One")
                self.assertFalse(caption_shows(client, "Two"))
                self.assertEqual(folder.active_profile(), "1")
                self.assertTrue(atspi.is_enabled(apply_button), "the changes stay pending")
                self.assertTrue(atspi.is_checked(atspi.find(options, "radio button", text("Accept automatically"),
                                                            showing=False)))
                # The refusal put the port in use back in the field; Cancel left the typed one.
                self.assertEqual(atspi.text_of(port_field), str(port) if answer == "Yes" else "0")
                self.assertEqual(folder.read(PROFILES[0][1]), one_before, "One's settings file unchanged")
            atspi.screenshot(os.path.join(ARTEFACTS, "profile_switch_%s.png" % answer.lower()))
            atspi.press(atspi.find(manage, "push button", text("Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Manage profiles"))
            self.assertEqual(quit_client(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
