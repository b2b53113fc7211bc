"""A test case with the client under test on a data folder of its own (English, a reserved UDP
port): started with further options, its profile file read back, quit as a user does.

    class MyWindowTest(client_case.ClientCase):
        FOLDER_PREFIX = "vorlan-mywindow-"

        def test_something(self):
            with self.start() as client:
                ...
                self.assertEqual(self.quit(client), 0, client.stderr())
"""

import os
import tempfile
import unittest

import atspi
import client_window
import nodes

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def menu_item(client, name):
    """A menu entry of the client by its text, shown or not."""
    return client.find(("menu item", "radio menu item", "check menu item"), name, showing=False)


class ClientCase(unittest.TestCase):
    """self.data is the client's XDG_DATA_HOME, self.port its UDP port, self.env its environment
    (a test's setUp may add to it), self.profile the first profile's file."""

    FOLDER_PREFIX = "vorlan-client-"

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix=self.FOLDER_PREFIX)
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        self.profile = os.path.join(self.data, "vorlan", "vorlan_config.ini")
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self, *options, env=None):
        """The client on the test's port with further command-line options (and environment
        entries), once its main window is there."""
        client = atspi.Program([CLIENT, "--port", str(self.port)] + list(options), env=dict(self.env, **(env or {})))
        client.find(atspi.WINDOW, "VORLAN")
        return client

    def stored(self, key, file="/vorlan_config.ini"):
        """The value of the key (the last part of its name) in a settings file of the data folder
        (the first profile's by default), or None."""
        try:
            with open(os.path.join(self.data, "vorlan") + file, encoding="utf-8") as lines:
                for line in lines:
                    if line.startswith(key + "="):
                        return line.rstrip("\n").split("=", 1)[1]
        except FileNotFoundError:
            return None
        return None

    def profile_text(self):
        """The first profile's file as text ("" before the client wrote it)."""
        try:
            with open(self.profile, encoding="utf-8", errors="replace") as content:
                return content.read()
        except FileNotFoundError:
            return ""

    def quit(self, client, language="en"):
        """Ctrl+Q in the main window, every question on the way answered Yes; the exit code."""
        return client_window.quit(client, language)
