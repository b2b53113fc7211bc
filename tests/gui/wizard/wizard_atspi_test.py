"""Guards the first-run wizard window, run from the main window's "Start wizard..." entry:
the introduction's language list switches the whole wizard at once (Deutsch, then English
again); Next walks the network page (bandwidth list) and its connection check against a
loopback STUN server, the user profile page with the stored names, the SIP choice ("I don't
want to use SIP." leads straight to the audio page), the audio and video pages to the last
page, whose forward button reads "Finish"; Finish stores the pages' settings and clears
gui/wizard/started. A run cancelled on the network page stores that page as resume point and
marks the wizard as started. At start-up: a fresh data folder runs the wizard in place of the
main window (its check, without a STUN server, names the restricted connection and "Continue
wizard" goes on, "Change settings" stays on the network page); the network page's Next shows
the check's waiting window, whose "Back" stays on the network page and which ends by itself
against a loopback stund, and the user profile page follows; with an update service
offering a newer build the check leads to the update page with "Install update now" ticked,
Back returns to the network page, a ticked Next hands over to the update controller (its
licence cancelled keeps the update page) and an unticked Next goes on to the user profile page;
the licence accepted, the hand-over ends the wizard unfinished and the program, and the new
build resumes the wizard on the user profile page. Each step of a first run is on disk when the
next page shows (the page index, the names, config.ini), so a run killed on the SIP choice page
resumes there. Screenshots are kept."""

import ctypes
import os
import re
import shutil
import signal
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
import stun_server
import update_service
import wizard_walk
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
# This build's number, as the update service is told it.
OWN_BUILD = 2787
PR_SET_CHILD_SUBREAPER = 36


# The one profile of a first start, as the start-up selection lists it.
FIRST_PROFILE = "%s1 (%s1)" % (table_text("en", "Profile"), table_text("en", "Address book"))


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
        self.stun = stun_server.StunServer()
        profiles.write_configured(self.data, extra=self.stun.profile_keys())
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.stun.stop()
        self.folder.cleanup()

    def start(self):
        return atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)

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
        with self.start() as client:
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
            # The check passes against the loopback STUN server: no result window.
            self.assertEqual(wizard_walk.past_network_check(wizard).problems, [])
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
        with self.start() as client:
            wizard = self.open_wizard(client)
            self.forward(wizard)
            atspi.find(wizard, "label", shown("DSL Types: "))
            atspi.press(atspi.find(wizard, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Configuration Wizard"))
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "1")


class StartupWizardCase(unittest.TestCase):
    """A client started on its own data folder, which runs the wizard at start-up."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-startup-wizard-")
        self.data = os.path.join(self.folder.name, "data")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        self.port = nodes.reserve_udp_port()
        self.stun = None
        self.stray = []
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        for pid in self.stray:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        if self.stun is not None:
            self.stun.stop()
        self.folder.cleanup()

    def seed_with_stun_server(self):
        """A first start whose profile names only a loopback STUN server (wizard pending)."""
        self.stun = stun_server.StunServer()
        profiles.write_pending(self.data, self.stun.profile_keys())

    def start(self, *options, program=CLIENT):
        # A first start (and one after it, with the question left on) asks for the profile first.
        asks = profiles.asks_for_profile(self.data)
        client = atspi.Program([program, "--port", str(self.port)] + list(options), env=self.env,
                               fresh_profile=True)
        if asks:
            try:
                self.assertEqual(wizard_walk.answer_profile_selection(client), [FIRST_PROFILE])
            except BaseException:
                client.kill()
                raise
        wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
        self.assertEqual(client.find_all(atspi.WINDOW, "VORLAN"), [],
                         "the main window shows while the start-up wizard runs")
        return client, wizard

    def quit_from(self, client, wizard):
        atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
        question = client.find(atspi.WINDOW, shown("Abort wizard?"))
        atspi.click(atspi.find(question, "push button", shown("Quit VORLAN")))
        self.assertEqual(client.wait_exit(), 0, client.stderr())


    def answer_check(self, client, wizard, key, screenshot=None):
        """Next on the network page, and the button of that key in the check's window (the
        waiting or the result window): the wizard stays on the network page."""
        atspi.find(wizard, "label", shown("DSL Types: "))
        atspi.click(atspi.find(wizard, "push button", shown("Next")))

        def button():
            for window in client.find_all(atspi.WINDOW, wizard_walk.CHECK_TITLE):
                found = atspi.find_all(window, "push button", shown(key))
                if found:
                    return found[0]
            return None
        found = atspi.wait_until(button, wizard_walk.CHECK_TIMEOUT_S, "%r in the check's window" % key)
        if screenshot:
            atspi.screenshot(screenshot)
        atspi.press(found)
        atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.CHECK_TITLE)
        atspi.find(wizard, "label", shown("DSL Types: "))
        self.assertEqual(atspi.find_all(wizard, "text", shown("Forename: ")), [])


class StartupWizardTest(StartupWizardCase):
    """A fresh data folder: the start runs the wizard in place of the main window; Finish
    gives the main window, a run ended by "Quit VORLAN" ends the program and the next start
    resumes on the page it was left on."""

    def test_finish_shows_the_main_window(self):
        client, wizard = self.start()
        with client:
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_at_start.png"))
            # A fresh profile of a test build has no STUN server: the check names the
            # restricted connection. "Change settings" stays on the network page; the next
            # check's "Continue wizard" goes on to the user profile page.
            wizard_walk.forward(wizard)
            self.answer_check(client, wizard, "Change settings", os.path.join(ARTEFACTS, "wizard_check_result.png"))
            seen = wizard_walk.past_network_check(wizard)
            restricted = table_text("en", "NetworkCheckErrorStun").split("\n")[0]
            self.assertTrue([text for text in seen.problems if restricted in text], seen.problems)
            no_sip = wizard_walk.names_to_sip_choice(wizard, "Ada", "Lovelace")
            wizard_walk.finish_from_sip_choice(wizard, no_sip)
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "0")
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")
        self.assertEqual(profiles.stored(self.data, "user_info/surname"), "Lovelace")

    def test_quit_on_a_middle_page_ends_the_program_and_the_next_start_resumes_there(self):
        self.seed_with_stun_server()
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

    def test_a_killed_first_run_resumes_on_its_page(self):
        """A fresh data folder: each step of the wizard is on disk when the next page shows (the
        page index in the profile, config.ini naming the profile), so a first run killed on the
        SIP choice page resumes there, with the names it stored."""
        client, wizard = self.start()
        with client:
            atspi.find(wizard, "label", shown("Select your preferred language: "))
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", shown("DSL Types: "))
            atspi.wait_until(lambda: profiles.stored(self.data, "gui/wizard/page_index") == "1" or None,
                             what="the network page's index on disk")
            atspi.wait_until(lambda: os.path.exists(profiles.config_ini_path(self.data)) or None,
                             what="config.ini on disk")
            self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
            wizard_walk.past_network_check(wizard)
            atspi.wait_until(lambda: profiles.stored(self.data, "gui/wizard/page_index") == "3" or None,
                             what="the user profile page's index on disk")
            wizard_walk.names_to_sip_choice(wizard, "Ada", "Lovelace")
            atspi.wait_until(lambda: profiles.stored(self.data, "gui/wizard/page_index") == "4" or None,
                             what="the SIP choice page's index on disk")
            self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")
            self.assertEqual(profiles.read_config_ini(self.data).get("profile1", "file"), "/vorlan_config.ini")
            client.kill()
        client, wizard = self.start()
        with client:
            atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "user_info/forename"), "Ada")

    def resumed_on_sip_choice(self, wizard, selected_key, keep_offered):
        """The wizard of a start resumed on the SIP choice page: the radio button of selected_key
        checked, "I don't want to change my settings." offered only after a SIP choice was
        stored, and Back enabled there, although the run started on that page; the Back button."""
        selected = atspi.find(wizard, "radio button", shown(selected_key))
        atspi.wait_until(lambda: atspi.is_checked(selected) or None, what="%r selected" % selected_key)
        keep = atspi.find_all(wizard, "radio button", shown("I don't want to change my settings."))
        self.assertEqual(bool(keep), keep_offered)
        for key in ("I don't want to use SIP.", "I want to create a VORLAN contact address.",
                    "I don't want to change my settings."):
            if key != selected_key:
                for other in atspi.find_all(wizard, "radio button", shown(key)):
                    self.assertFalse(atspi.is_checked(other), key)
        back = atspi.find(wizard, "push button", shown("Back"))
        atspi.wait_until(lambda: atspi.is_enabled(back) or None, what="Back enabled on the resumed page")
        return back

    def test_a_run_resumed_on_the_sip_choice_page_shows_the_stored_choice_and_goes_back(self):
        self.seed_with_stun_server()
        # An account service named (never reached): creating a contact address is offered first.
        system_ini = os.path.join(self.folder.name, "system.ini")
        with open(system_ini, "w", encoding="utf-8") as settings:
            settings.write("account-service-url=https://127.0.0.1:9\n")
        self.env["VORLAN_SYSTEM_INI"] = system_ini
        client, wizard = self.start()
        with client:
            wizard_walk.choose(wizard_walk.to_sip_choice(wizard, "Ada", "Lovelace"))
            self.quit_from(client, wizard)
        # Cancel on the SIP choice page reverts the choice not yet applied.
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "4")
        self.assertNotEqual(profiles.stored(self.data, "gui/sip/activated"), "0")

        # Nothing was chosen yet: "create" is selected; Back goes to the user profile page with
        # the stored names, and Next returns to the SIP choice page. "I don't want to use SIP."
        # applied leads to the audio page, whose Back returns to the SIP choice page.
        client, wizard = self.start()
        with client:
            back = self.resumed_on_sip_choice(wizard, "I want to create a VORLAN contact address.", False)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_resumed_on_sip_choice.png"))
            atspi.press(back)
            forename = atspi.find(wizard, "text", shown("Forename: "))
            self.assertEqual(atspi.text_of(forename), "Ada")
            self.assertTrue(atspi.is_enabled(atspi.find(wizard, "push button", shown("Back"))))
            no_sip = wizard_walk.names_to_sip_choice(wizard, "Ada", "Lovelace")
            wizard_walk.choose(no_sip)
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped(
                "Audio configuration is needed to configure your microphone (input)\nand playback (output) audio "
                "devices."))
            atspi.press(atspi.find(wizard, "push button", shown("Back")))
            atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
            # Back on the page the run started on, shown again.
            atspi.wait_until(lambda: atspi.is_enabled(back) or None, what="Back enabled on the SIP choice page")
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "4")
        self.assertEqual(profiles.stored(self.data, "gui/sip/activated"), "0")

        # SIP switched off and stored: the page offers to keep that setting; Back goes to the
        # user profile page, which is then stored as the resume point.
        client, wizard = self.start()
        with client:
            back = self.resumed_on_sip_choice(wizard, "I don't want to change my settings.", True)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_resumed_keep_settings.png"))
            atspi.press(back)
            atspi.find(wizard, "text", shown("Forename: "))
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "3")


class ConnectionCheckWizardTest(StartupWizardCase):
    """The network page's Next runs the connection check against loopback servers: the
    waiting window, then the page that follows; an offered update leads to the update page."""

    def setUp(self):
        super().setUp()
        self.seed_with_stun_server()

    def test_the_check_shows_its_waiting_window_and_goes_on_to_the_user_profile_page(self):
        client, wizard = self.start("--no-update-check")
        with client:
            # The waiting window's "Back" stays on the network page. stund is held meanwhile:
            # on loopback it answers at once, and the check's window could close (after its
            # shortest showing) before a loaded machine's accessibility tree lists it.
            wizard_walk.forward(wizard)
            self.stun.pause()
            try:
                self.answer_check(client, wizard, "Back")
            finally:
                self.stun.resume()
            # Held again until the waiting window is seen, then let go: the check passes.
            self.stun.pause()
            try:
                seen = wizard_walk.past_network_check(wizard, os.path.join(ARTEFACTS, "wizard_connection_check.png"),
                                                      on_waiting=self.stun.resume)
            finally:
                self.stun.resume()
            self.assertTrue(seen.waited, "no waiting window")
            # stund answered the address search and the NAT type test: nothing to report.
            self.assertEqual(seen.problems, [])
            atspi.find(wizard, "text", shown("Forename: "))
            self.assertEqual(atspi.find_all(wizard, "label", shown("A new program version of VORLAN is available!")),
                             [])
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_after_check.png"))
            # Back from the user profile page returns to the network page.
            atspi.press(atspi.find(wizard, "push button", shown("Back")))
            atspi.find(wizard, "label", shown("DSL Types: "))
            self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "1")

    def offer_update(self, service, build=b"the next build", signed=False):
        """The service offers the next build, installable from here (licence and program file)."""
        binary = service.put("/files/vorlan", build)
        if signed:
            service.sign(binary)
        service.put("/files/license.txt", b"The licence of the test build.\n")
        links = "binary=%s\nlicensetext=%s\n" % (service.url("/files/vorlan"), service.url("/files/license.txt"))
        service.put("/svc/updatechecker.php",
                    ("line=20\nos=linux\nbuild=%d\nname=VORLAN 1.5.%d\ndate=2026-12-29\n%s"
                     % (OWN_BUILD + 1, OWN_BUILD + 1, links)).encode())
        system_ini = os.path.join(self.folder.name, "system.ini")
        with open(system_ini, "w", encoding="utf-8") as text:
            text.write("update-public-key=%s\nupdate-service=%s\nupdate-ca-file=%s\n"
                       % (service.public_key, service.url("/svc"), service.ca_file))
        self.env["VORLAN_SYSTEM_INI"] = system_ini

    def window_holding(self, client, role, name):
        """The top-level window that shows an object of the role and name, once there is one."""
        def lookup():
            return next((window for window in client.find_all(atspi.WINDOW)
                         if atspi.find_all(window, role, name)), None)
        return atspi.wait_until(lookup, timeout_s=90, what="a window with %s %r" % (role, name))

    def test_an_offered_update_leads_to_the_update_page(self):
        with update_service.UpdateService() as service:
            self.offer_update(service)
            client, wizard = self.start()
            with client:
                self.assertEqual(wizard_walk.through_network(wizard).problems, [])
                self.assertIn("updatechecker.php", service.log())
                atspi.find(wizard, "label", shown("A new program version of VORLAN is available!"))
                atspi.find(wizard, "label", "VORLAN 1.5.%d" % (OWN_BUILD + 1))
                install = atspi.find(wizard, "check box", shown("Install update now"))
                self.assertTrue(atspi.is_checked(install))
                atspi.screenshot(os.path.join(ARTEFACTS, "wizard_update_page.png"))

                # Back returns to the network page; its Next checks again.
                atspi.press(atspi.find(wizard, "push button", shown("Back")))
                atspi.find(wizard, "label", shown("DSL Types: "))
                self.assertEqual(wizard_walk.past_network_check(wizard).problems, [])
                install = atspi.find(wizard, "check box", shown("Install update now"))
                self.assertTrue(atspi.is_checked(install))

                # Ticked, Next hands over to the update controller; its licence cancelled,
                # the installation is refused and the update page stays.
                atspi.click(atspi.find(wizard, "push button", shown("Next")))
                accept = table_text("en", "I have read and accepted all terms of the license agreement.")
                licence = self.window_holding(client, "radio button", accept)
                atspi.screenshot(os.path.join(ARTEFACTS, "wizard_update_licence.png"))
                atspi.press(atspi.find(licence, "push button", shown("Cancel")))
                atspi.wait_until(lambda: not client.find_all("radio button", accept) or None,
                                 what="the licence gone")
                atspi.find(wizard, "label", shown("A new program version of VORLAN is available!"))

                # Not ticked, Next goes on to the user profile page.
                atspi.press(install)
                atspi.wait_until(lambda: not atspi.is_checked(install) or None, what="the box cleared")
                wizard_walk.forward(wizard)
                atspi.find(wizard, "text", shown("Forename: "))
                self.quit_from(client, wizard)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "3")


    def test_an_accepted_installation_ends_the_wizard_and_the_new_build_resumes_it(self):
        # The new build is started by the old one; it becomes this process's child when the old ends.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        installed = os.path.join(self.folder.name, "install", "vorlan")
        os.makedirs(os.path.dirname(installed))
        shutil.copy2(CLIENT, installed)
        with open(installed, "rb") as program:
            new_build = program.read() + b"second build"
        with update_service.UpdateService() as service:
            self.offer_update(service, new_build, signed=True)
            client, wizard = self.start(program=installed)
            with client:
                self.assertEqual(wizard_walk.through_network(wizard).problems, [])
                self.assertTrue(atspi.is_checked(atspi.find(wizard, "check box", shown("Install update now"))))
                atspi.click(atspi.find(wizard, "push button", shown("Next")))
                accept = table_text("en", "I have read and accepted all terms of the license agreement.")
                licence = self.window_holding(client, "radio button", accept)
                atspi.press(atspi.find(licence, "radio button", accept))
                install = atspi.find(licence, "push button", shown("Install"))
                atspi.wait_until(lambda: atspi.is_enabled(install) or None, what="Install enabled")
                atspi.click(install)
                # The hand-over ends the wizard unfinished and the old program.
                self.assertEqual(client.wait_exit(timeout_s=120), 0, client.stderr())
            self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")
            self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "3")

            def resumed():
                for app in atspi.applications():
                    try:
                        if app.get_process_id() == client.pid:
                            continue
                        for window in atspi.find_all(app, atspi.WINDOW, wizard_walk.TITLE):
                            if atspi.find_all(window, "text", shown("Forename: ")):
                                return app
                    except Exception:
                        continue
                return None
            app = atspi.wait_until(resumed, timeout_s=120, what="the new build's wizard on the user profile page")
            self.stray.append(app.get_process_id())
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_resumed_after_update.png"))
        with open(installed, "rb") as program:
            self.assertEqual(program.read(), new_build)


if __name__ == "__main__":
    unittest.main()
