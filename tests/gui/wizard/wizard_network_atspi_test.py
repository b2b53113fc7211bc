"""Guards the first-run wizard's network page with its "Advanced" and "Proxy" dialogs and the
socket of a wizard at start-up: a fresh wizard leaves the socket closed on the introduction and
network pages, also while the dialogs are used; a port and a STUN server changed in "Advanced"
and an HTTP proxy set in "Proxy" (reached by Tab and opened by the space key) are stored by their
OK (the profile file holds them once the wizard ends); an invalid port there is told in the
page's "Invalid port" box and the stored port kept; Next runs the connection check, which opens the socket on the port chosen in the dialog
(the stored port stays free). Cancel in a dialog drops what it held ("Use random port" toggled
on and cancelled is stored off again, a typed proxy host is not stored, Escape closes like
Cancel), reopening shows the stored values, and cancelling the wizard on the network page keeps
what an OK stored with the network page as resume point. The "DSL Types" list is read by a
screen reader, row by row, and its arrow, Home and End keys choose the bandwidth that Next stores. A wizard resumed past the network page
has its socket open on the stored port, and so has a kiosk-mode start, where the pending wizard
does not run. Run from the menu of a configured client, the dialog's OK
leaves the open socket where the options window put it, and the check moves it to the port the
dialog stored. Screenshots are kept."""

import os
import subprocess
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
import stun_server
import wizard_walk
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def shown(key):
    return atspi.shown_as(table_text("en", key))


def shown_in(language, key):
    return atspi.shown_as(table_text(language, key))


def field_name(key):
    """The accessible name of a field labelled by the key ("Use Port: " names "Use Port")."""
    return table_text("en", key).strip().rstrip(":").strip()


def bound_udp_ports():
    """The local ports of every UDP socket of this network namespace."""
    ports = set()
    with open("/proc/net/udp", encoding="ascii") as table:
        next(table)
        for line in table:
            ports.add(int(line.split()[1].split(":")[1], 16))
    return ports


class NetworkPageCase(unittest.TestCase):
    """A client started on a data folder of its own whose profile has the wizard pending, its
    STUN list on a loopback stund and its port stored in the profile (no --port, so that the
    port chosen in the wizard is the one the socket opens on)."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-wizard-network-")
        self.data = os.path.join(self.folder.name, "data")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        self.stored_port = nodes.reserve_udp_port()
        self.chosen_port = nodes.reserve_udp_port()
        self.stun = stun_server.StunServer()
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.stun.stop()
        self.folder.cleanup()

    def write_profile(self, extra=None):
        values = dict(self.stun.profile_keys())
        values["gui/network/default_port"] = str(self.stored_port)
        values.update(extra or {})
        profiles.write_pending(self.data, values)

    def start(self):
        client = atspi.Program([CLIENT, "--no-update-check"], env=self.env, fresh_profile=True)
        return client, client.find(atspi.WINDOW, wizard_walk.TITLE)

    def stored(self, key):
        return profiles.stored(self.data, key)

    def assert_socket_closed(self):
        bound = bound_udp_ports()
        self.assertNotIn(self.stored_port, bound, "the socket is open on the stored port")
        self.assertNotIn(self.chosen_port, bound, "the socket is open on the chosen port")

    def to_network_page(self, wizard):
        atspi.find(wizard, "label", shown("Select your preferred language: "))
        wizard_walk.forward(wizard)
        atspi.find(wizard, "label", shown("DSL Types: "))

    def open_dialog(self, client, wizard, button_key, title_key):
        # Clicked: the dialog's modal loop holds back the answer to an accessible press.
        atspi.click(atspi.find(wizard, "push button", shown(button_key)))
        return client.find(atspi.WINDOW, shown(title_key))

    def close_dialog(self, client, dialog, button_key, title_key):
        atspi.click(atspi.find(dialog, "push button", shown(button_key)))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown(title_key))

    def retype(self, field, text):
        """Replaces the field's text by keys, as a user does."""
        atspi.click(field)
        atspi.wait_until(lambda: atspi.is_focused(field) or None, what="the focus in the field")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
        if text:
            subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, timeout=60)
        atspi.wait_until(lambda: atspi.text_of(field) == text or None, what="%r typed" % text)

    def quit_from(self, client, wizard):
        atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
        question = client.find(atspi.WINDOW, shown("Abort wizard?"))
        atspi.click(atspi.find(question, "push button", shown("Quit VORLAN")))
        self.assertEqual(client.wait_exit(), 0, client.stderr())


class NetworkDialogsTest(NetworkPageCase):
    def test_the_dialogs_values_are_stored_and_the_check_opens_the_chosen_port(self):
        self.write_profile()
        proxy_port = str(nodes.reserve_udp_port())
        client, wizard = self.start()
        with client:
            self.to_network_page(wizard)

            # "Advanced": the stored port shown; a new port and a STUN server put first.
            advanced = self.open_dialog(client, wizard, "Advanced", "Advanced Network Settings")
            port = atspi.find(advanced, "text", field_name("Use Port: "))
            self.assertEqual(atspi.text_of(port), str(self.stored_port))
            self.retype(port, str(self.chosen_port))
            self.retype(atspi.find(advanced, "text", table_text("en", "Add")), self.stun.second_address)
            atspi.click(atspi.find(advanced, "push button", shown("Add")))
            atspi.find(advanced, None, self.stun.second_address)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network_advanced.png"))
            self.close_dialog(client, advanced, "OK", "Advanced Network Settings")

            # "Proxy" by keyboard: Tab from the upload field passes "Advanced" to "Proxy",
            # whose space key opens the dialog.
            upload = atspi.find(wizard, "text", shown("Upload: "))
            atspi.click(upload)
            atspi.wait_until(lambda: atspi.is_focused(upload) or None, what="the focus in the upload field")
            for key in ("Advanced", "Proxy"):
                button = atspi.find(wizard, "push button", shown(key))
                atspi.key("Tab")
                atspi.wait_until(lambda: atspi.is_focused(button) or None, what="the focus on %r" % key)
            atspi.key("space")
            proxy = client.find(atspi.WINDOW, shown(" Proxy Settings "))
            self.retype(atspi.find(proxy, "text", field_name("HTTP-Proxy: ")), "127.0.0.1")
            self.retype(atspi.find(proxy, "text", field_name("HTTP-Proxy: ") + " " + field_name("Port: ")),
                        proxy_port)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network_proxy.png"))
            self.close_dialog(client, proxy, "OK", " Proxy Settings ")

            # Neither the start nor the dialogs opened the socket of the wizard's first pages.
            self.assert_socket_closed()

            # Next: the connection check opens it, on the port chosen in the dialog.
            wizard_walk.past_network_check(wizard)
            atspi.find(wizard, "text", shown("Forename: "))
            atspi.wait_until(lambda: self.chosen_port in bound_udp_ports() or None,
                             what="the socket open on the chosen port")
            self.assertNotIn(self.stored_port, bound_udp_ports())
            self.quit_from(client, wizard)
        # The profile file is written when the wizard ends.
        self.assertEqual(self.stored("gui/wizard/page_index"), "3")
        self.assertEqual(self.stored("gui/network/default_port"), str(self.chosen_port))
        self.assertEqual(self.stored("ice/network/stun_server_count"), "2")
        self.assertEqual(self.stored("ice/network/stun_server0"), self.stun.second_address)
        self.assertEqual(self.stored("ice/network/stun_server1"), self.stun.address)
        self.assertEqual(self.stored("gui/network/http_proxy_address"), "127.0.0.1")
        self.assertEqual(self.stored("gui/network/http_proxy_port"), proxy_port)
        self.assertEqual(self.stored("gui/network/use_proxy"), "1")

    def test_an_invalid_port_in_a_dialog_is_told_and_the_stored_port_kept(self):
        self.write_profile()
        client, wizard = self.start()
        with client:
            self.to_network_page(wizard)
            message = table_text("en", "You have edited an invalid port.\nUse original port now.").split("\n")[0]
            for button_key, title_key, field, bad, kept in (
                    ("Advanced", "Advanced Network Settings", field_name("Use Port: "), "70000", str(self.stored_port)),
                    ("Proxy", " Proxy Settings ", field_name("HTTP-Proxy: ") + " " + field_name("Port: "), "0",
                     "3128")):
                dialog = self.open_dialog(client, wizard, button_key, title_key)
                self.retype(atspi.find(dialog, "text", field), bad)
                atspi.click(atspi.find(dialog, "push button", shown("OK")))
                box = client.find(atspi.WINDOW, shown("Invalid port"))
                self.assertTrue([label for label in atspi.find_all(box, "label")
                                 if (atspi.name(label) or "").startswith(message)], atspi.tree(box))
                atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network_invalid_port_%s.png" % button_key.lower()))
                atspi.click(atspi.find(box, "push button", shown("OK")))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown(title_key))
                dialog = self.open_dialog(client, wizard, button_key, title_key)
                self.assertEqual(atspi.text_of(atspi.find(dialog, "text", field)), kept, button_key)
                self.close_dialog(client, dialog, "Cancel", title_key)
            self.quit_from(client, wizard)

    def test_cancel_drops_what_a_dialog_held_and_the_wizard_cancel_keeps_what_ok_stored(self):
        self.write_profile()
        client, wizard = self.start()
        with client:
            self.to_network_page(wizard)
            advanced = self.open_dialog(client, wizard, "Advanced", "Advanced Network Settings")
            self.retype(atspi.find(advanced, "text", field_name("Use Port: ")), str(self.chosen_port))
            self.close_dialog(client, advanced, "OK", "Advanced Network Settings")

            # Reopened, it shows what OK stored. "Use random port" is stored the moment it is
            # ticked; Cancel stores it off again and keeps the chosen port.
            advanced = self.open_dialog(client, wizard, "Advanced", "Advanced Network Settings")
            port = atspi.find(advanced, "text", field_name("Use Port: "))
            self.assertEqual(atspi.text_of(port), str(self.chosen_port))
            random_port = atspi.find(advanced, "check box", shown("Use random port"))
            self.assertFalse(atspi.is_checked(random_port))
            atspi.click(random_port)
            atspi.wait_until(lambda: atspi.is_checked(random_port) or None, what="random port ticked")
            atspi.wait_until(lambda: atspi.text_of(port) != str(self.chosen_port) or None,
                             what="a random port shown")
            self.close_dialog(client, advanced, "Cancel", "Advanced Network Settings")
            advanced = self.open_dialog(client, wizard, "Advanced", "Advanced Network Settings")
            random_port = atspi.find(advanced, "check box", shown("Use random port"))
            self.assertFalse(atspi.is_checked(random_port))
            self.assertEqual(atspi.text_of(atspi.find(advanced, "text", field_name("Use Port: "))),
                             str(self.chosen_port))
            self.close_dialog(client, advanced, "Cancel", "Advanced Network Settings")

            # A proxy host typed and cancelled is not stored; reopened, the field is empty
            # again, and Escape closes the dialog as Cancel does.
            proxy = self.open_dialog(client, wizard, "Proxy", " Proxy Settings ")
            self.retype(atspi.find(proxy, "text", field_name("HTTP-Proxy: ")), "127.0.0.9")
            self.close_dialog(client, proxy, "Cancel", " Proxy Settings ")
            proxy = self.open_dialog(client, wizard, "Proxy", " Proxy Settings ")
            host = atspi.find(proxy, "text", field_name("HTTP-Proxy: "))
            self.assertEqual(atspi.text_of(host), "")
            self.retype(host, "127.0.0.9")
            atspi.key("Escape")
            atspi.wait_gone(client.app(), atspi.WINDOW, shown(" Proxy Settings "))
            proxy = self.open_dialog(client, wizard, "Proxy", " Proxy Settings ")
            self.assertEqual(atspi.text_of(atspi.find(proxy, "text", field_name("HTTP-Proxy: "))), "")
            self.close_dialog(client, proxy, "Cancel", " Proxy Settings ")

            # Cancelling the wizard applies the page: the stored port stays, nothing is opened.
            self.assert_socket_closed()
            self.quit_from(client, wizard)
        self.assertEqual(self.stored("gui/wizard/started"), "1")
        self.assertEqual(self.stored("gui/wizard/page_index"), "1")
        self.assertEqual(self.stored("gui/network/default_port"), str(self.chosen_port))
        self.assertNotEqual(self.stored("gui/network/random_port"), "1")
        self.assertNotEqual(self.stored("gui/network/http_proxy_address"), "127.0.0.9")
        self.assertNotEqual(self.stored("gui/network/use_proxy"), "1")

    def test_the_buttons_and_dialogs_follow_a_language_switch(self):
        self.write_profile()
        client, wizard = self.start()
        with client:
            atspi.find(wizard, "label", shown("Select your preferred language: "))
            atspi.press(atspi.find(atspi.find(wizard, "combo box"), "menu item", "Deutsch", showing=False))
            wizard = client.find(atspi.WINDOW, shown_in("de", "Configuration Wizard"))
            atspi.press(atspi.find(wizard, "push button", shown_in("de", "Next")))
            # The dialogs were made in English with the page; shown now, they speak German.
            for button, title, check in (("Advanced", "Advanced Network Settings", ("check box", "Use random port")),
                                         ("Proxy", " Proxy Settings ", ("label", "HTTP-Proxy: "))):
                atspi.click(atspi.find(wizard, "push button", shown_in("de", button)))
                dialog = client.find(atspi.WINDOW, shown_in("de", title))
                atspi.find(dialog, "label", shown_in("de", "Please fill out the following text fields."))
                atspi.find(dialog, check[0], shown_in("de", check[1]))
                atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network_%s_german.png" % button.lower()))
                atspi.click(atspi.find(dialog, "push button", shown_in("de", "Cancel")))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown_in("de", title))
            atspi.click(atspi.find(wizard, "push button", shown_in("de", "Cancel")))
            question = client.find(atspi.WINDOW, shown_in("de", "Abort wizard?"))
            atspi.click(atspi.find(question, "push button", shown_in("de", "Quit VORLAN")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(self.stored("gui/wizard/page_index"), "1")


# The rows of "DSL Types" in order, and keys typed into the list with the row each one selects and
# the download and upload (kbit/s) the page then shows.
DSL_TYPES = ["DSL light", "DSL 1000", "DSL 2000", "DSL 2000+", "DSL 3000", "DSL 6000", "DSL 16000",
             table_text("en", "User defined")]
DSL_KEYS = [
    (("Down",), "DSL 2000", "2048", "192"),
    (("Home",), "DSL light", "384", "64"),
    (("End", "Up"), "DSL 16000", "16384", "1024"),
]


class DslTypesTest(NetworkPageCase):
    def test_the_dsl_types_are_read_and_chosen_by_keys(self):
        self.write_profile()
        client, wizard = self.start()
        with client:
            self.to_network_page(wizard)
            # A screen reader reaches the list by its name (on the list's scrolled frame, as the
            # toolkit gives it) and reads its rows.
            types = atspi.find(atspi.find(wizard, "scroll pane", shown("DSL Types: ")), ("table", "list"))
            cells = atspi.wait_until(lambda: atspi.find_all(types, ("table cell", "list item")) or None,
                                     what="the rows of DSL Types")
            cells = sorted(cells, key=lambda cell: cell.getIndexInParent())
            self.assertEqual([atspi.name(cell) for cell in cells], DSL_TYPES)
            by_name = {atspi.name(cell): cell for cell in cells}
            download = atspi.find(wizard, "text", shown("Download: "))
            upload = atspi.find(wizard, "text", shown("Upload: "))

            def selected(row):
                return atspi.states(by_name[row]).contains(atspi.pyatspi.STATE_SELECTED)

            # The stored 1024/128 kbit/s are the preset "DSL 1000".
            atspi.wait_until(lambda: selected("DSL 1000") or None, what="DSL 1000 selected")
            # Reached by keyboard: Shift+Tab from the download field.
            atspi.click(download)
            atspi.wait_until(lambda: atspi.is_focused(download) or None, what="the focus in the download field")
            subprocess.run(["xdotool", "key", "--clearmodifiers", "shift+Tab"], check=True, timeout=30)
            atspi.wait_until(lambda: atspi.is_focused(types) or None, what="the focus in DSL Types")
            for keys, row, down, up in DSL_KEYS:
                with self.subTest(keys=keys):
                    for key in keys:
                        atspi.key(key)
                    atspi.wait_until(lambda: selected(row) or None, what="%s selected by %s" % (row, keys))
                    atspi.wait_until(lambda: (atspi.text_of(download), atspi.text_of(upload)) == (down, up) or None,
                                     what="%s/%s kbit/s shown for %s" % (down, up, row))
                    self.assertEqual([name for name in DSL_TYPES if selected(name)], [row])
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_network_dsl_types.png"))
            wizard_walk.past_network_check(wizard)
            atspi.find(wizard, "text", shown("Forename: "))
            self.quit_from(client, wizard)
        self.assertEqual(self.stored("gui/network/dsl_selection"), "6")
        self.assertEqual(self.stored("gui/network/user_download"), "16384")
        self.assertEqual(self.stored("gui/network/user_upload"), "1024")


class ResumedWizardSocketTest(NetworkPageCase):
    def test_a_wizard_resumed_past_the_network_page_has_its_socket_open(self):
        # The user profile page and the audio page: the switch opened the socket on the
        # stored port before the wizard showed.
        for index, sign in (("3", ("text", shown("Forename: "))),
                            ("6", ("label", wizard_walk.wrapped(
                                "Audio configuration is needed to configure your microphone (input)\nand "
                                "playback (output) audio devices.")))):
            with self.subTest(page_index=index):
                self.write_profile({"gui/wizard/page_index": index, "user_info/forename": "Ada",
                                    "user_info/surname": "Lovelace"})
                client, wizard = self.start()
                with client:
                    atspi.find(wizard, *sign)
                    atspi.wait_until(lambda: self.stored_port in bound_udp_ports() or None,
                                     what="the socket open on the stored port")
                    self.quit_from(client, wizard)
                self.assertEqual(self.stored("gui/wizard/page_index"), index)

    def test_in_kiosk_mode_a_pending_wizard_does_not_run_and_the_socket_opens_at_once(self):
        self.write_profile({"user_info/forename": "Ada", "user_info/surname": "Lovelace"})
        client = atspi.Program([CLIENT, "--no-update-check", "--kiosk-mode"], env=self.env, fresh_profile=True)
        with client:
            first_line = table_text("en", "VORLAN is not configured well.\n\nPlease contact the administrator to do so."
                                    ).split("\n")[0]

            def notice_window():
                for window in client.find_all(atspi.WINDOW, "VORLAN"):
                    if any((atspi.name(label) or "").startswith(first_line)
                           for label in atspi.find_all(window, "label")):
                        return window
                return None
            notice = atspi.wait_until(notice_window, what="the notice that the profile is not configured")
            atspi.wait_until(lambda: self.stored_port in bound_udp_ports() or None,
                             what="the socket open on the stored port")
            self.assertEqual(client.find_all(atspi.WINDOW, wizard_walk.TITLE), [])
            atspi.press(atspi.find(notice, "push button", shown("OK")))
            self.assertEqual(client_window.quit(client), 0, client.stderr())


class MenuWizardSocketTest(NetworkPageCase):
    """The wizard run from the menu of a configured client whose socket is open."""

    def test_the_dialog_leaves_the_open_socket_and_the_check_moves_it_to_the_chosen_port(self):
        profiles.write_configured(self.data, extra=dict(
            self.stun.profile_keys(), **{"gui/network/default_port": str(self.stored_port)}))
        applied_port = nodes.reserve_udp_port()
        client = atspi.Program([CLIENT, "--no-update-check"], env=self.env, fresh_profile=True)
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            atspi.wait_until(lambda: self.stored_port in bound_udp_ports() or None,
                             what="the socket open on the stored port")
            # The options window's Advanced tab moves the socket at once.
            entry = client.find(("menu item", "radio menu item", "check menu item"), "Options...", showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
            atspi.press(entry)
            options = client.find("frame", shown("Options"))
            atspi.click(atspi.find(options, None, shown(" Network ")))
            atspi.click(atspi.find(options, "page tab", table_text("en", "Advanced")))
            self.retype(atspi.find(options, "text", field_name("Use Port: ")), str(applied_port))
            atspi.click(atspi.find(options, "push button", table_text("en", "OK")))
            atspi.wait_until(lambda: applied_port in bound_udp_ports() or None,
                             what="the socket moved to the applied port")

            entry = client.find("menu item", table_text("en", "Start Configuration &Wizard").replace("&", ""),
                                showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the wizard entry enabled")
            atspi.press(entry)
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            self.to_network_page(wizard)
            advanced = self.open_dialog(client, wizard, "Advanced", "Advanced Network Settings")
            port = atspi.find(advanced, "text", field_name("Use Port: "))
            self.assertEqual(atspi.text_of(port), str(applied_port))
            self.retype(port, str(self.chosen_port))
            self.close_dialog(client, advanced, "OK", "Advanced Network Settings")
            # OK leaves the socket where it is ...
            bound = bound_udp_ports()
            self.assertIn(applied_port, bound)
            self.assertNotIn(self.chosen_port, bound)
            # ... and the check after Next opens it on the port the dialog stored.
            wizard_walk.past_network_check(wizard)
            atspi.find(wizard, "text", shown("Forename: "))
            atspi.wait_until(lambda: self.chosen_port in bound_udp_ports() and applied_port not in bound_udp_ports()
                             or None, what="the socket moved to the chosen port")
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(self.stored("gui/network/default_port"), str(self.chosen_port))


if __name__ == "__main__":
    unittest.main()
