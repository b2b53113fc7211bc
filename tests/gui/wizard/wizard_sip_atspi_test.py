"""Guards the first-run wizard's SIP account page for another provider's account, with the
client in an X session of its own and a kamailio registrar on loopback: "I already own a SIP
account of another provider." leads to "Configure a SIP account"; the field with the keyboard
is explained in the notice under the form; the advanced settings unfold; a port out of range
keeps Next disabled even after the address is typed again; Test login with a wrong password
shows the login error and the failure image, with the right one kamailio takes the
registration, "Registration successful" opens and the success image shows; Next then goes on
without another login and Finish stores the account. The page's support and manual buttons
hand their addresses (os=linux, the language code) to the browser (a recording xdg-open on the
PATH). Where the system settings name no account service, the SIP choice page offers creating and
importing a contact address disabled and has "I don't want to use SIP." chosen. Screenshots are
kept."""

import os
import re
import subprocess
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
import sip_peers
import wizard_walk
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def text(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(text(key))


def retype(widget, value):
    """Replaces the field's text through the keyboard; a password field shows one bullet per
    character."""
    atspi.focus(widget)
    atspi.wait_until(lambda: atspi.is_focused(widget) or None, what="the focus in the field")
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "20", value], check=True, timeout=60)
    hidden = atspi.role(widget) == "password text"
    atspi.wait_until(lambda: (len(atspi.text_of(widget)) == len(value) if hidden else atspi.text_of(widget) == value)
                     or None, what="the typed text in the field")


def login_state(client):
    """The account state the status image beside "Test login" shows (from the widget dump)."""
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == "loginState" and window.get("shown") and "state" in window:
            return window["state"]
    return None


class WizardSipAccountTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-wizard-sip-")
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        tools = os.path.join(self.folder.name, "tools")
        os.makedirs(tools)
        self.opened = os.path.join(self.folder.name, "opened")
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % self.opened)
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8",
                    "PATH": tools + os.pathsep + os.environ["PATH"]}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def opened_urls(self):
        try:
            with open(self.opened) as urls:
                return urls.read().split()
        except FileNotFoundError:
            return []

    def open_wizard(self, client):
        client.find(atspi.WINDOW, "VORLAN")
        entry = client.find("menu item", text("Start Configuration &Wizard").replace("&", ""), showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the wizard entry enabled")
        atspi.press(entry)
        return client.find(atspi.WINDOW, wizard_walk.TITLE)

    def test_other_provider_test_login_fails_then_registers_and_finish_stores_it(self):
        with sip_peers.Kamailio(self.folder.name, {"alice": "secret"}) as registrar, \
                atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            wizard = self.open_wizard(client)
            wizard_walk.choose(wizard_walk.to_sip_choice(wizard, profiles.FORENAME, profiles.SURNAME))
            wizard_walk.choose(atspi.find(wizard, "radio button",
                                          shown("I already own a SIP account of another provider.")))
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "To configure a SIP account of an alternatively provider please enter your SIP address and\n"
                "alternatively your password. Further data you can configure in advanced settings."))
            next_button = atspi.find(wizard, "push button", shown("Next"))

            # The support and manual buttons open their pages of the support site.
            for tip, page in (("Open support dialog", "support"), ("Show user manual", "manual")):
                atspi.press(atspi.find(wizard, "push button", shown(tip)))
                atspi.wait_until(lambda: any(page + ".php" in url for url in self.opened_urls()) or None,
                                 what="the %s page handed to the browser" % page)
            for url in self.opened_urls():
                self.assertRegex(url, r"^https://[^/]+/(support|manual)\.php\?current=\d+&line=20&os=linux&lang=en"
                                      r"&ver=0$")

            # The field with the keyboard is explained under the form.
            address = atspi.find(wizard, "text", shown("SIP address: "))
            retype(address, "alice@127.0.0.1")
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "Please enter your SIP address here, that you have got from your SIP provider."))
            password = atspi.find(wizard, "password text", shown("Password: "))
            retype(password, "wrong")
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "Please enter the password here, which you have entered at creation of your SIP account."))

            # The advanced settings unfold; a port out of range holds Next back, whichever field
            # is typed last.
            atspi.press(atspi.find(wizard, "push button", shown("Show advanced SIP settings")))
            port = atspi.find(wizard, "text", shown("SIP Port: "))
            atspi.find(wizard, "push button", shown("Hide advanced SIP settings"))
            retype(port, "65536")
            atspi.wait_until(lambda: not atspi.is_enabled(next_button) or None, what="Next disabled by the port")
            retype(address, "alice@127.0.0.1")
            self.assertFalse(atspi.is_enabled(next_button), "an address typed after a bad port enabled Next")
            retype(port, str(registrar.port))
            atspi.wait_until(lambda: atspi.is_enabled(next_button) or None, what="Next enabled by a valid port")
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_sip_provider.png"))

            # A wrong password: the login error and the failure image.
            test = atspi.find(wizard, "push button", shown("Test login"))
            atspi.wait_until(lambda: atspi.is_enabled(test) or None, what="Test login enabled")
            atspi.click(test)
            error = client.find(atspi.WINDOW, atspi.shown_as(text("Login error (no. %d)").replace("%d", "6401")))
            atspi.press(atspi.find(error, "push button", text("OK")))
            atspi.wait_until(lambda: login_state(client) == 6 or None, what="the failure image")
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_sip_login_failed.png"))

            # The right one: kamailio takes the registration, the page says so.
            retype(password, "secret")
            self.assertEqual(login_state(client), 5, "a changed password keeps the old result")
            atspi.wait_until(lambda: atspi.is_enabled(test) or None, what="Test login enabled again")
            atspi.click(test)
            registrar.wait_for_line("SAVED user=alice")
            success = client.find(atspi.WINDOW, shown("Registration successful"))
            atspi.press(atspi.find(success, "push button", text("OK")))
            atspi.wait_until(lambda: login_state(client) == 4 or None, what="the success image")
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_sip_login_success.png"))
            registrations = registrar.count_lines("SAVED user=alice")

            # Next after a successful test stores the account without another login.
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "Audio configuration is needed to configure your microphone (input)\nand playback (output) audio "
                "devices."))
            self.assertEqual(registrar.count_lines("SAVED user=alice"), registrations)
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped("video intro 2"))
            wizard_walk.forward(wizard)
            wizard_walk.forward(wizard, key="Finish")
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "0")
        self.assertEqual(profiles.stored(self.data, "gui/sip/activated"), "1")
        with open(profiles.profile_path(self.data), encoding="utf-8") as profile:
            content = profile.read()
        self.assertIn("address=sip:alice@127.0.0.1", content)
        self.assertIn("port=%d" % registrar.port, content)
        self.assertNotIn("secret", content)

    def test_without_an_account_service_the_choice_page_offers_what_can_succeed(self):
        # System settings that name no account service, as the landed build has them.
        system_ini = os.path.join(self.folder.name, "system.ini")
        with open(system_ini, "w", encoding="utf-8") as settings:
            settings.write("kiosk-mode=0\n")
        self.env["VORLAN_SYSTEM_INI"] = system_ini
        with atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            wizard = self.open_wizard(client)
            no_sip = wizard_walk.to_sip_choice(wizard, profiles.FORENAME, profiles.SURNAME)
            atspi.wait_until(lambda: atspi.is_checked(no_sip) or None, what="\"I don't want to use SIP.\" chosen")
            for key in ("I want to create a VORLAN contact address.", "I already own a VORLAN contact address."):
                radio = atspi.find(wizard, "radio button", shown(key))
                self.assertFalse(atspi.is_enabled(radio), key)
                self.assertFalse(atspi.is_checked(radio), key)
            self.assertTrue(atspi.is_enabled(atspi.find(wizard, "radio button",
                                                        shown("I already own a SIP account of another provider."))))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_sip_choice_without_service.png"))
            # The choice made leads on to the audio page.
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "Audio configuration is needed to configure your microphone (input)\nand playback (output) audio "
                "devices."))
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            self.assertEqual(client_window.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
