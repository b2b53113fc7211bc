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
import tempfile
import unittest

import atspi
import nodes
import profiles
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")

BOOK = "Book"
# The two profiles: name, settings file in the data folder, the invitation behaviour stored
# (0 ask, 3 reject automatically).
PROFILES = [("One", "/vorlan_config.ini", "0"), ("Two", "/two_config.ini", "3")]
INVITATION_KEY = "auto_accept_invitation"


def text(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(text(key))


def display_name(profile):
    return "%s (%s)" % (profile, BOOK)


class ProfileFolder:
    """A data folder with config.ini listing the two profiles on one address book, One active
    and no question at start-up, and each profile's settings file with names and the first-run
    wizard finished."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-switch-")
        self.data = os.path.join(self.folder.name, "data")
        self.root = os.path.join(self.data, "vorlan")
        profiles.write_config_ini(self.data, profiles.config_ini_text([(name, file) for name, file, _ in PROFILES],
                                                                      active=1, ask=False, book_name=BOOK))
        for name, file, invitation in PROFILES:
            profiles.write_configured(self.data, surname=name, file=file,
                                      extra={"gui/general/mainwindow/" + INVITATION_KEY: invitation})

    def cleanup(self):
        self.folder.cleanup()

    def path(self, relative):
        return os.path.join(self.root, relative.lstrip("/"))

    def read(self, relative):
        with open(self.path(relative), encoding="utf-8") as file:
            return file.read()

    def active_profile(self):
        return profiles.read_config_ini(self.data).get("top", "active_profile", fallback=None)

    def stored(self, file, key):
        for line in self.read(file).split("\n"):
            if line.startswith(key + "="):
                return line.split("=", 1)[1]
        return None


def press_menu_entry(client, key):
    """Presses the main window's enabled menu entry of a key (shown or not)."""
    plain = text(key).split("\t")[0].replace("&", "")
    entries = atspi.wait_until(
        lambda: [item for item in client.find_all("menu item", plain, showing=False) if atspi.is_enabled(item)]
        or None, what="the entry %r enabled" % plain)
    atspi.press(entries[0])


def dumped(client, name=None, label=None):
    """The widget dump's records of the windows with this name or label."""
    return [window for window in atspi.windows_in_dump(client.dump())
            if (name is None or window.get("name") == name) and (label is None or window.get("label") == label)]


def caption_shows(client, profile):
    return bool(dumped(client, label=display_name(profile)))


def extents(acc):
    box = acc.queryComponent().getExtents(atspi.pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def type_into(field, value):
    atspi.click(field)
    atspi.wait_until(lambda: atspi.is_focused(field) or None, what="the focus in the field")
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "30", value], check=True, timeout=60)
    atspi.wait_until(lambda: atspi.text_of(field) == value or None, what="%r typed" % value)


def window_with_label(client, start):
    """A top-level window of the client holding a label that starts with the text."""
    for window in client.find_all(atspi.WINDOW):
        for label in atspi.find_all(window, "label"):
            if (atspi.name(label) or "").startswith(start):
                return window
    return None


def quit_client(client):
    """Ctrl+Q in the main window, the question on quitting answered Yes."""
    main = client.main_window_id()
    subprocess.run(["xdotool", "windowactivate", "--sync", main], check=False, timeout=30)
    subprocess.run(["xdotool", "windowfocus", "--sync", main], check=False, timeout=30)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True, timeout=30)
    box = atspi.wait_until(lambda: client.find_all(atspi.WINDOW, shown("Quit System")) or None,
                           what="the question on quitting")[0]
    atspi.press(atspi.find(box, "push button", text("Yes")))
    return client.wait_exit()


# answer: the button of the question; switched: whether Two is active afterwards.
CASES = [
    ("Yes", False),
    ("No", True),
    ("Cancel", False),
]


class ProfileSwitchTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARTEFACTS, exist_ok=True)

    def test_an_answer_to_the_unsaved_changes_question_decides_the_switch(self):
        for answer, switched in CASES:
            with self.subTest(answer=answer):
                folder = ProfileFolder()
                try:
                    self.run_case(folder, answer, switched)
                finally:
                    folder.cleanup()

    def run_case(self, folder, answer, switched):
        port = nodes.reserve_udp_port()
        env = {"XDG_DATA_HOME": folder.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        with atspi.Program([CLIENT, "--port", str(port), "--no-update-check"], env=env) as client:
            client.find(atspi.WINDOW, "VORLAN")

            # Two changes in the options window, neither applied: a valid one on the General
            # page and a local port out of range on the network page.
            press_menu_entry(client, "Options...")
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
            press_menu_entry(client, "Manage profiles...")
            manage = client.find(atspi.WINDOW, text("Manage profiles"))
            profile_list = dumped(client, "profileList")[0]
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
            atspi.wait_until(lambda: [w.get("selected") for w in dumped(client, "profileList")] == [[1]] or None,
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
                refusal = atspi.wait_until(lambda: window_with_label(client, refused[:20]),
                                           what="the invalid port's message")
                atspi.screenshot(os.path.join(ARTEFACTS, "profile_switch_refused.png"))
                atspi.press(atspi.find(refusal, "push button", text("OK")))
                atspi.wait_until(lambda: not window_with_label(client, refused[:20]) or None,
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
