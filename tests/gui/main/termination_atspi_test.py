"""Guards the client's end from its modal states and the modal windows' running outside the
handlers that ask for them: SIGTERM while the save dialog of a node's file offer is open (the
toolkit's file dialog), while the first-run wizard's connection check runs (its Next pressed
through the accessibility bus; Next pressed again under the check's window runs no second
check) and while a kiosk start's "not configured" notice is shown ends the client within the
deadline with exit code 0, its profile written anew (not in kiosk mode); the start-up wizard
walked by accessible presses alone, Next on the network page included, reaches the main
window; a second Invite while the invitation dialog is open opens no second dialog (the tool
bar is insensitive under it), and once it is cancelled the main window's commands work and the
client quits."""

import os
import signal
import socket
import tempfile
import time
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
# From the signal to the process's end: the modules' staged stop takes a few seconds under the
# sanitizers on a loaded machine; a client caught in a modal loop never ends.
TERM_DEADLINE_S = 30


def shown(key):
    return atspi.shown_as(table_text("en", key))


def silent_udp_address():
    """A loopback UDP address where nothing answers (a STUN server that never replies): the
    socket stays bound, and so nobody else takes its port, while the test runs."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    return sock, "127.0.0.1:%d" % sock.getsockname()[1]


class TerminationCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-termination-")
        self.data = os.path.join(self.folder.name, "data")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        self.port = nodes.reserve_udp_port()
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def profile_file(self):
        return profiles.profile_path(self.data)

    def terminate(self, client, expect_profile=True):
        """SIGTERM; the exit code within the deadline. With expect_profile, the profile file is
        removed first and must be there again afterwards (written on the way out)."""
        if expect_profile:
            os.remove(self.profile_file())
        os.kill(client.pid, signal.SIGTERM)
        started = time.monotonic()
        code = client.wait_exit(TERM_DEADLINE_S)
        self.assertEqual(code, 0, client.stderr())
        self.assertLess(time.monotonic() - started, TERM_DEADLINE_S)
        if expect_profile:
            self.assertTrue(os.path.exists(self.profile_file()), "the profile was not written on the way out")
        return code


class FileOfferTerminationTest(TerminationCase):
    def test_sigterm_while_the_offer_save_dialog_is_open(self):
        profiles.write_configured(self.data, extra={"gui/general/mainwindow/auto_accept_invitation": "1"})
        source = os.path.join(self.folder.name, "offered.bin")
        with open(source, "wb") as data:
            data.write(os.urandom(20000))
        with nodes.Node() as node, atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            client.find(atspi.WINDOW, "VORLAN")
            node.send("invite 127.0.0.1:%d" % self.port)
            node.wait_for("GcpJoinConfirmEvent")
            node.send("offer %s all" % source)
            offer = client.find(atspi.WINDOW, table_text("en", "File offer"))
            # Receive... runs the toolkit's save dialog modally once its press has returned: a
            # screen reader's press comes back at once.
            atspi.press(atspi.find(offer, "push button", table_text("en", "Receive...")))
            client.find("file chooser", table_text("en", "Offered file save as"))
            atspi.screenshot(os.path.join(ARTEFACTS, "termination_save_dialog.png"))
            self.terminate(client)


class WizardTerminationTest(TerminationCase):
    """A first start whose wizard is pending, the STUN list on an address that never answers,
    so that the connection check waits."""

    def setUp(self):
        super().setUp()
        self.silent, address = silent_udp_address()
        profiles.write_pending(self.data, {"ice/network/stun_server_count": "1",
                                           "ice/network/stun_server0": address})

    def tearDown(self):
        self.silent.close()
        super().tearDown()

    def start(self):
        client = atspi.Program([CLIENT, "--port", str(self.port), "--no-update-check"], env=self.env,
                               fresh_profile=True)
        if profiles.asks_for_profile(self.data):
            wizard_walk.answer_profile_selection(client)
        return client, client.find(atspi.WINDOW, wizard_walk.TITLE)

    def test_sigterm_while_the_connection_check_runs(self):
        client, wizard = self.start()
        with client:
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", shown("DSL Types: "))
            # Pressed through the accessibility bus: the check runs after the press has returned.
            wizard_walk.forward(wizard)
            waiting = client.find(atspi.WINDOW, wizard_walk.CHECK_TITLE, timeout_s=wizard_walk.CHECK_TIMEOUT_S)
            atspi.find(waiting, "push button", shown("Skip"))
            # Next pressed again under the check's window (the bus passes the toolkit's grab):
            # no second check. The widget dump is answered from the main loop, after the press.
            atspi.press(atspi.find(wizard, "push button", shown("Next"), showing=False))
            client.dump()
            self.assertEqual(len(client.find_all(atspi.WINDOW, wizard_walk.CHECK_TITLE)), 1)
            self.terminate(client)
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "1")


class KioskTerminationTest(TerminationCase):
    def test_sigterm_while_the_kiosk_notice_is_shown(self):
        # Without names: the names question would follow the notice.
        profiles.write_pending(self.data)
        client = atspi.Program([CLIENT, "--port", str(self.port), "--no-update-check", "--kiosk-mode"],
                               env=self.env, fresh_profile=True)
        with client:
            first_line = table_text("en", "VORLAN is not configured well.\n\nPlease contact the administrator to "
                                          "do so.").split("\n")[0]

            def notice():
                for window in client.find_all(atspi.WINDOW, "VORLAN"):
                    if any((atspi.name(label) or "").startswith(first_line) for label in atspi.find_all(window, "label")):
                        return window
                return None
            atspi.wait_until(notice, what="the kiosk notice")
            # Kiosk mode writes no settings.
            self.terminate(client, expect_profile=False)


class PressedWizardTest(TerminationCase):
    def test_the_start_up_wizard_walked_by_presses_reaches_the_main_window(self):
        with stun_server.StunServer() as stun:
            profiles.write_pending(self.data, stun.profile_keys())
            client = atspi.Program([CLIENT, "--port", str(self.port), "--no-update-check"], env=self.env,
                                   fresh_profile=True)
            with client:
                if profiles.asks_for_profile(self.data):
                    wizard_walk.answer_profile_selection(client)
                wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
                wizard_walk.forward(wizard)
                atspi.find(wizard, "label", shown("DSL Types: "))
                # Next on the network page, pressed while stund is held: the press returns while
                # the check still waits (its window is up), not once the check has ended.
                stun.pause()
                try:
                    wizard_walk.forward(wizard)
                    waiting = client.find(atspi.WINDOW, wizard_walk.CHECK_TITLE)
                    atspi.find(waiting, "push button", shown("Skip"))
                finally:
                    stun.resume()
                forename = atspi.find(wizard, "text", shown("Forename: "), timeout_s=wizard_walk.CHECK_TIMEOUT_S)
                atspi.type_into(forename, "Ada")
                atspi.type_into(atspi.find(wizard, "text", shown("Surname: ")), "Lovelace")
                wizard_walk.forward(wizard)
                no_sip = atspi.find(wizard, "radio button", shown("I don't want to use SIP."))
                wizard_walk.choose(no_sip)
                wizard_walk.forward(wizard)
                atspi.find(wizard, "label", wizard_walk.wrapped(
                    "Audio configuration is needed to configure your microphone (input)\nand playback (output) "
                    "audio devices."))
                wizard_walk.forward(wizard)
                atspi.find(wizard, "label", wizard_walk.wrapped("video intro 2"))
                wizard_walk.forward(wizard)
                atspi.find(wizard, "label", wizard_walk.wrapped("last wizard page text"))
                wizard_walk.forward(wizard, key="Finish")
                atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
                client.find(atspi.WINDOW, "VORLAN")
                self.assertEqual(client_window.quit(client), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/started"), "0")


class SecondInviteTest(TerminationCase):
    def test_a_second_invite_opens_no_second_dialog_and_the_client_still_quits(self):
        profiles.write_configured(self.data)
        with atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            invite = atspi.find(main, "push button", shown("Invite"))
            atspi.wait_until(lambda: atspi.is_enabled(invite) or None, what="Invite enabled")
            # Pressed through the accessibility bus: the press returns, the dialog comes after.
            atspi.press(invite)
            dialog = client.find(atspi.WINDOW, shown("Create invitation"))
            atspi.wait_until(lambda: not atspi.is_enabled(invite) or None, what="Invite insensitive under the dialog")
            atspi.press(invite)
            client_window.keys(client, "ctrl+i")
            # The widget dump is answered from the main loop: the presses were handled before.
            client.dump()
            self.assertEqual(len(client.find_all(atspi.WINDOW, shown("Create invitation"))), 1)
            atspi.press(atspi.find(dialog, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create invitation"))
            atspi.wait_until(lambda: atspi.is_enabled(invite) or None, what="Invite sensitive again")
            # The main window's commands work again: the invitation dialog once more.
            atspi.press(invite)
            dialog = client.find(atspi.WINDOW, shown("Create invitation"))
            atspi.press(atspi.find(dialog, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create invitation"))
            self.assertEqual(client_window.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
