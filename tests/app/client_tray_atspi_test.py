"""Guards the client's tray icon as a user meets it, on the real program in an X session of its
own with a tray host: the icon appears in the tray; its menu's "Hide program" shows the hint
(whose cleared "Remind me again" is obeyed), hides the main window and turns into "Show
program", which brings the window back; a click on the icon hides and shows the program; the
menu's "Quit program" asks and quits. With "Start VORLAN in system tray" set in the profile the
program starts in the tray and its icon brings it up. A click on the icon while the hide hint is
open is held back (no second hint over the first), so answering the hint hides the program, the
icon still brings it back and a termination signal ends it cleanly. Closing the window asks
whether to hide or quit with the focus on "Cancel", and Escape answers Cancel. A screenshot with the open
tray menu is kept."""

import glob
import os
import re
import signal
import subprocess
import tempfile
import unittest

import atspi

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=30).stdout


def main_window_id():
    """The X window of the main window, shown or not: the largest window titled exactly "VORLAN"
    (the search ignores case; the toolkit keeps smaller helper windows named "vorlan")."""
    def titled(window):
        info = x("xwininfo", "-id", window)
        found = re.search(r'Window id: \S+ "VORLAN"\n(?:.*\n)*?\s*Width: (\d+)', info)
        return int(found.group(1)) if found else 0

    def lookup():
        ids = [window for window in x("xdotool", "search", "--name", "^VORLAN$").split() if titled(window)]
        return max(ids, key=titled) if ids else None
    return atspi.wait_until(lookup, what="the main window")


def is_mapped(window):
    return "IsViewable" in x("xwininfo", "-id", window)


def tray_icon_centre():
    """Where the client's icon sits in the tray host's panel, once it is there."""
    def lookup():
        panels = x("xdotool", "search", "--name", "^panel$").split()
        for panel in panels:
            tree = x("xwininfo", "-id", panel, "-tree")
            for line in tree.splitlines():
                found = re.search(r'"vorlan".*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
                if found:
                    width, height, left, top = (int(v) for v in found.groups())
                    return (left + width // 2, top + height // 2)
        return None
    return atspi.wait_until(lookup, what="the tray icon in the tray")


def click_icon(button):
    left, top = tray_icon_centre()
    subprocess.run(["xdotool", "mousemove", str(left), str(top), "click", str(button)], check=True, timeout=30)


def log_text(data):
    """The client's log so far (its data folder's log files)."""
    text = ""
    for path in sorted(glob.glob(os.path.join(data, "vorlan", "log", "*.txt"))):
        with open(path, encoding="utf-8", errors="replace") as log:
            text += log.read()
    return text


class TrayTest(unittest.TestCase):
    def test_tray_menu_and_click_hide_and_show_the_program(self):
        os.makedirs(ARTEFACTS, exist_ok=True)
        with tempfile.TemporaryDirectory(prefix="vorlan-tray-") as data, \
                atspi.Program([CLIENT], env={"XDG_DATA_HOME": data, "LANG": "en_US.UTF-8",
                                             "LC_ALL": "en_US.UTF-8"}) as client:
            client.find(atspi.WINDOW, "VORLAN")
            window = main_window_id()
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown")

            # The menu names the state; hiding first explains how to come back.
            click_icon(3)
            hide = client.find("menu item", "Hide program")
            client.find("menu item", "Quit program")
            atspi.screenshot(os.path.join(ARTEFACTS, "tray_menu.png"))
            atspi.click(hide)
            hint = client.find(atspi.WINDOW, "Information")
            remind = atspi.find(hint, "check box", "Remind me again")
            atspi.press(remind)
            atspi.wait_until(lambda: not atspi.is_checked(remind), what="the box cleared")
            atspi.press(atspi.find(hint, "push button", "OK"))
            atspi.wait_until(lambda: not is_mapped(window), what="the main window hidden")

            click_icon(3)
            atspi.press(client.find("menu item", "Show program"))
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown again")

            # A click on the icon toggles, without the hint now.
            click_icon(1)
            atspi.wait_until(lambda: not is_mapped(window), what="the main window hidden by a click")
            self.assertFalse(client.find_all(atspi.WINDOW, "Information"))
            click_icon(1)
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown by a click")

            click_icon(3)
            atspi.click(client.find("menu item", "Quit program"))
            box = client.find(atspi.WINDOW, "Quit application")
            atspi.press(atspi.find(box, "push button", "Yes"))
            self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_click_while_the_hide_hint_is_open_is_held_back(self):
        with tempfile.TemporaryDirectory(prefix="vorlan-tray-") as data, \
                atspi.Program([CLIENT], env={"XDG_DATA_HOME": data, "LANG": "en_US.UTF-8",
                                             "LC_ALL": "en_US.UTF-8"}) as client:
            client.find(atspi.WINDOW, "VORLAN")
            window = main_window_id()
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown")
            click_icon(1)
            hint = client.find(atspi.WINDOW, "Information")
            click_icon(1)
            atspi.wait_until(lambda: "held back while a modal dialog is open" in log_text(data),
                             what="the second click held back")
            self.assertEqual(len(client.find_all(atspi.WINDOW, "Information")), 1)
            # Answered as a screen reader does.
            atspi.press(atspi.find(hint, "push button", "OK"))
            atspi.wait_until(lambda: not is_mapped(window), what="the main window hidden")
            self.assertFalse(client.find_all(atspi.WINDOW, "Information"))
            click_icon(1)
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown by a click")
            client.process.send_signal(signal.SIGTERM)
            self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_close_question_starts_on_cancel_and_escape_cancels(self):
        with tempfile.TemporaryDirectory(prefix="vorlan-tray-") as data, \
                atspi.Program([CLIENT], env={"XDG_DATA_HOME": data, "LANG": "en_US.UTF-8",
                                             "LC_ALL": "en_US.UTF-8"}) as client:
            client.find(atspi.WINDOW, "VORLAN")
            window = main_window_id()
            atspi.wait_until(lambda: is_mapped(window), what="the main window shown")
            tray_icon_centre()  # the question is asked only with the icon in the tray
            client.close_window("VORLAN")
            # The question is titled "VORLAN" as the main window is: found by its buttons.
            quit_button = client.find("push button", "Quit")
            cancel = client.find("push button", atspi.shown_as("Cancel"))
            # The session has no window manager: the question (titled with the product's name)
            # gets the keyboard as one would give it, and its first focus shows.
            def question_windows():
                return [w for w in x("xdotool", "search", "--onlyvisible", "--name", "^VORLAN").split()
                        if int(w) != int(window) and re.search(r'Window id: \S+ "VORLAN', x("xwininfo", "-id", w))]

            # More than one window may carry the title while the question maps: each is given
            # the keyboard in turn until Cancel, where the question's focus starts, has it.
            def cancel_focused():
                for candidate in question_windows():
                    x("xdotool", "windowfocus", "--sync", candidate)
                    if atspi.is_focused(cancel):
                        return True
                return None
            atspi.wait_until(cancel_focused, what="the focus on Cancel")
            self.assertFalse(atspi.is_focused(quit_button))
            atspi.key("Escape")
            atspi.wait_gone(client.app(), "push button", "Quit")
            self.assertTrue(is_mapped(window))
            self.assertIsNone(client.process.poll())
            client.process.send_signal(signal.SIGTERM)
            self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_start_in_the_tray(self):
        env = {"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        with tempfile.TemporaryDirectory(prefix="vorlan-tray-") as data:
            env["XDG_DATA_HOME"] = data
            # The first start writes the profile.
            with atspi.Program([CLIENT], env=env) as client:
                client.find(atspi.WINDOW, "VORLAN")
                client.process.send_signal(signal.SIGTERM)
                self.assertEqual(client.wait_exit(), 0, client.stderr())
            profile = os.path.join(data, "vorlan", "vorlan_config.ini")
            with open(profile, encoding="utf-8") as text:
                settings = text.read()
            self.assertIn("minimize_system=0", settings)
            with open(profile, "w", encoding="utf-8") as text:
                text.write(settings.replace("minimize_system=0", "minimize_system=1"))

            with atspi.Program([CLIENT], env=env) as client:
                window = main_window_id()
                # The program is in the tray once its icon's menu offers to show it.
                def offers_show():
                    click_icon(3)
                    item = atspi.wait_until(lambda: next(iter(
                        client.find_all("menu item", "Show program") + client.find_all("menu item", "Hide program")),
                        None), what="the tray menu")
                    if atspi.name(item) == "Show program":
                        return item
                    atspi.key("Escape")
                    atspi.wait_gone(client.app(), "menu item", "Hide program")
                    return None
                show = atspi.wait_until(offers_show, what="the program in the tray")
                self.assertFalse(is_mapped(window))
                self.assertFalse(client.find_all(atspi.WINDOW, "Information"))  # no hint at the start
                atspi.press(show)
                atspi.wait_until(lambda: is_mapped(window), what="the main window shown from the tray")
                client.process.send_signal(signal.SIGTERM)
                self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
