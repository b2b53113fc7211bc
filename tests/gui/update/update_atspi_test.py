"""Guards the update road in the client's window against a local update service (nginx over HTTPS
with a test CA) serving a newer build of the program, signed with a test publisher key: "Check for
updates" asks the service with the build, product line, platform and language as its log shows
and offers the build with its version, date and note; Install now..., the licence accepted and
the download verified hand over to the new build: the old process ends, the installed program
file is the new build and the new process says "Update successful". A build whose signature does
not verify is refused with the error box, deleted and never started; an answer for another
product line ("line=205") offers nothing. At start-up the client checks by itself and shows the
offer, but not with --no-update-check; --get-update-info names the very address that check asks.
Screenshots are kept."""

import ctypes
import os
import re
import shutil
import signal
import tempfile
import unittest

import atspi
import nodes
import update_service
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
OWN_BUILD = 2787
PR_SET_CHILD_SUBREAPER = 36


def en(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(en(key))


def wrapped(text, blank_for=None):
    """A pattern of a text as a label wraps it: any white space where it has some; blank_for
    (a placeholder in it) stands for one word of any characters."""
    words = [r"\S+" if word == blank_for else re.escape(word) for word in text.split()]
    return re.compile(r"^\s*" + r"\s+".join(words) + r"\s*$")


class UpdateTest(unittest.TestCase):
    def setUp(self):
        # The replaced program is the copy's child; it becomes this process's child when the copy ends.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-update-")
        self.service = update_service.UpdateService()
        self.data = os.path.join(self.folder.name, "data")
        self.installed = os.path.join(self.folder.name, "install", "vorlan")
        os.makedirs(os.path.dirname(self.installed))
        shutil.copy2(os.path.join(BIN, "vorlan"), self.installed)
        with open(self.installed, "rb") as program:
            self.old_bytes = program.read()
        self.new_bytes = self.old_bytes + b"second build"
        self.binary = self.service.put("/files/vorlan", self.new_bytes)
        self.service.put("/files/license.txt", b"The licence of the test build.\n")
        self.system_ini = os.path.join(self.folder.name, "system.ini")
        with open(self.system_ini, "w") as text:
            text.write("update-public-key=%s\nupdate-service=%s\nupdate-ca-file=%s\n"
                       % (self.service.public_key, self.service.url("/svc"), self.service.ca_file))
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8",
                    "VORLAN_SYSTEM_INI": self.system_ini}
        self.stray = []
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        for pid in self.stray:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.service.__exit__(None, None, None)
        self.folder.cleanup()

    def answer(self, line="20", build=OWN_BUILD + 1):
        links = "binary=%s\nlicensetext=%s\ninfo=%s\n" % (self.service.url("/files/vorlan"),
                                                            self.service.url("/files/license.txt"),
                                                            self.service.url("/changes.html"))
        self.service.put("/svc/updatechecker.php",
                         ("line=%s\nos=linux\nbuild=%d\nname=VORLAN 1.5.%d\ndate=2026-12-29\n%s"
                          "note=\"Faster file transfer\"\n" % (line, build, build, links)).encode())

    def start(self, *options):
        client = atspi.Program([self.installed, "--port", str(nodes.reserve_udp_port())] + list(options),
                               env=self.env)
        client.find(atspi.WINDOW, "VORLAN")
        return client

    def check_from_menu(self, client):
        entry = client.find("menu item", en("Check for &updates").replace("&", ""), showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="Check for updates enabled")
        atspi.press(entry)

    def install(self, client):
        """Install now..., then the licence accepted and Install."""
        offer = client.find(atspi.WINDOW, shown("Check for updates ..."))
        atspi.find(offer, "label", "VORLAN 1.5.%d" % (OWN_BUILD + 1))
        atspi.find(offer, "label", "2026-12-29")
        notes = [w.get("value") for w in atspi.windows_in_dump(client.dump()) if w.get("name") == "note"]
        self.assertEqual(notes, ["Faster file transfer"])
        atspi.screenshot(os.path.join(ARTEFACTS, "update_offer.png"))
        atspi.click(atspi.find(offer, "push button", en("Install now...")))
        # The licence arrives behind the "Update" waiting window, in a window of the same title.
        accept = client.find("radio button", en("I have read and accepted all terms of the license agreement."),
                             timeout_s=90)
        install = client.find("push button", en("Install"))
        self.assertFalse(atspi.is_enabled(install))
        atspi.press(accept)
        atspi.wait_until(lambda: atspi.is_enabled(install) or None, what="Install enabled")
        atspi.screenshot(os.path.join(ARTEFACTS, "update_licence.png"))
        # Looked up again: the accessible found before the radio button was pressed may be
        # stale by now on a loaded machine.
        atspi.click(client.find("push button", en("Install")))

    def test_check_offers_the_newer_build_and_install_hands_over(self):
        self.service.sign(self.binary)
        self.answer()
        client = self.start()
        with client:
            self.check_from_menu(client)
            query = "GET /svc/updatechecker.php?current=%d&line=20&os=linux&lang=en&ver=0" % OWN_BUILD
            atspi.wait_until(lambda: query in self.service.log() or None, what="the check's query in the log")
            self.install(client)
            self.assertEqual(client.wait_exit(timeout_s=120), 0, client.stderr())

        def success_app():
            for app in atspi.applications():
                try:
                    if app.get_process_id() != client.pid and atspi.find_all(app, "label", shown("Update successful")):
                        return app
                except Exception:
                    continue
            return None
        app = atspi.wait_until(success_app, timeout_s=120, what="the new build's Update successful box")
        self.stray.append(app.get_process_id())
        atspi.find(app, "label", wrapped(en("VORLAN was updated to version %s successfully."), "%s"))
        atspi.screenshot(os.path.join(ARTEFACTS, "update_successful.png"))
        with open(self.installed, "rb") as program:
            self.assertEqual(program.read(), self.new_bytes)
        self.assertTrue(os.access(self.installed, os.X_OK))
        copy = os.path.join(self.data, "vorlan", "update", "selvane_opal_1.5.1.20.%d" % OWN_BUILD, "vorlan")
        atspi.wait_until(lambda: not os.path.exists(copy) or None, what="the downloaded copy removed")

    def test_a_build_with_a_bad_signature_is_deleted_and_never_started(self):
        self.service.sign(self.binary)
        # Changed after signing.
        self.service.put("/files/vorlan", self.new_bytes + b"x")
        self.answer()
        folder = os.path.join(self.data, "vorlan", "update", "selvane_opal_1.5.1.20.%d" % OWN_BUILD)
        with self.start() as client:
            self.check_from_menu(client)
            self.install(client)
            box = client.find(atspi.WINDOW, shown("Error"), timeout_s=120)
            atspi.find(box, "label", wrapped(en("LoadUpdateFailedError")))
            atspi.screenshot(os.path.join(ARTEFACTS, "update_bad_signature.png"))
            self.assertFalse(os.path.exists(os.path.join(folder, "vorlan")))
            self.assertEqual(os.stat(os.path.join(self.data, "vorlan", "update")).st_mode & 0o777, 0o700)
            atspi.press(atspi.find(box, "push button", en("OK")))
            self.assertIsNone(client.process.poll(), "the program keeps running")
            with open(self.installed, "rb") as program:
                self.assertEqual(program.read(), self.old_bytes)

    def test_an_answer_for_another_product_line_offers_nothing(self):
        self.answer(line="205", build=OWN_BUILD + 100)
        # Without the start-up check of its own: a menu check while that one runs is dropped (and
        # the start-up check reports nothing), so the menu's answer would depend on which came first.
        with self.start("--no-update-check") as client:
            self.check_from_menu(client)
            box = client.find(atspi.WINDOW, shown("Check for updates ..."))
            atspi.find(box, "label", re.compile(re.escape(en("This is the current version."))))
            atspi.screenshot(os.path.join(ARTEFACTS, "update_current.png"))
            self.assertEqual(atspi.find_all(client.app(), "push button", en("Install now...")), [])
            atspi.press(atspi.find(box, "push button", en("OK")))


    def queries(self):
        return self.service.log().count("GET /svc/updatechecker.php?")

    def test_the_start_up_check_offers_by_itself_but_not_with_no_update_check(self):
        self.answer()
        with self.start() as client:
            client.find(atspi.WINDOW, shown("Check for updates ..."))
            atspi.screenshot(os.path.join(ARTEFACTS, "update_offer_at_start.png"))
            self.assertEqual(self.queries(), 1)
        self.answer(line="205")
        with self.start("--no-update-check") as client:
            # Two checks from the menu; none of its own.
            for done in (1, 2):
                self.check_from_menu(client)
                box = client.find(atspi.WINDOW, shown("Check for updates ..."))
                atspi.press(atspi.find(box, "push button", en("OK")))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Check for updates ..."))
                self.assertEqual(self.queries(), 1 + done)

    def test_get_update_info_names_the_address_the_check_asks(self):
        """--get-update-info and the start-up check take the service from the same system settings."""
        self.answer()
        with self.start() as client:
            client.find(atspi.WINDOW, shown("Check for updates ..."))
        asked = [line.split(" ", 2)[2] for line in self.service.log().splitlines()
                 if " GET /svc/updatechecker.php?" in line]
        self.assertEqual(len(asked), 1, self.service.log())
        with atspi.Program([self.installed, "--get-update-info", "-"], env=self.env) as info:
            self.assertEqual(info.wait_exit(), 255, info.stderr())
            lines = info.stdout().splitlines()
        self.assertEqual(lines[0], "url=https://127.0.0.1:%d%s" % (self.service.port, asked[0]))
        self.assertEqual(lines[1:], ["build=%d" % OWN_BUILD, "line=20", "os=linux", "lang=en"])


if __name__ == "__main__":
    unittest.main()
