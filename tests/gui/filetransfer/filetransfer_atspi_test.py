"""Guards file transfer in the client's window with a real vorlan-node peer on loopback: a node's
offer raises the file-transfer window with the offer dialog, and Receive... (the save path given
to the test build) stores the file exact; Add File (the test build's open path) and "Select all" with
Offer in the recipient dialog reach the node, which stores the file with the same sha256.
Screenshots are kept."""

import hashlib
import os
import subprocess
import tempfile
import unittest

import atspi
import nodes
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


class FileTransferWindowTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-filetransfer-")
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        self.target = os.path.join(self.folder.name, "received.bin")
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8",
                    "VORLAN_TEST_SAVE_PATH": self.target}
        self.source = os.path.join(self.folder.name, "offered.bin")
        with open(self.source, "wb") as data:
            data.write(os.urandom(300000))
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self):
        client = atspi.Program([CLIENT, "--port", str(self.port)], env=self.env)
        client.find(atspi.WINDOW, "VORLAN")
        return client

    def join(self, node, client):
        node.send("invite 127.0.0.1:%d" % self.port)
        node.wait_for("GcpJoinConfirmEvent")
        atspi.find(client.app(), "label", table_text("en", "In conference"))

    def set_auto_accept(self):
        profile = os.path.join(self.data, "vorlan", "vorlan_config.ini")
        with open(profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        lines = [("auto_accept_invitation=1" if line.startswith("auto_accept_invitation=") else line)
                 for line in lines]
        with open(profile, "w", encoding="utf-8") as text:
            text.write("\n".join(lines))

    def first_start(self):
        with self.start() as client:
            client.process.terminate()
            client.wait_exit()
        self.set_auto_accept()

    def test_an_offer_is_received_exact(self):
        self.first_start()
        with nodes.Node() as node, self.start() as client:
            self.join(node, client)
            node.send("offer %s all" % self.source)
            dialog = client.find(atspi.WINDOW, table_text("en", "File offer"))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_offer_dialog.png"))
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Receive...")))
            atspi.wait_until(lambda: os.path.exists(self.target) and sha256(self.target) == sha256(self.source)
                             or None, what="the received file, exact")
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_window.png"))


    def test_add_file_and_select_recipients_reach_the_node(self):
        self.env["VORLAN_TEST_OPEN_PATH"] = self.source
        self.first_start()
        with nodes.Node() as node, self.start() as client:
            self.join(node, client)
            entry = client.find("menu item", table_text("en", "&File Transfer").replace("&", ""), showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="File Transfer enabled")
            atspi.press(entry)
            window = client.find(atspi.WINDOW, table_text("en", "File Transfer"))
            atspi.press(atspi.find(window, "push button", table_text("en", "Add File")))
            dialog = client.find(atspi.WINDOW, table_text("en", "Select Recipients"))
            atspi.press(atspi.find(dialog, "check box", table_text("en", "Select all")))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_recipients.png"))
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Offer")))
            offered = node.wait_for("FtmFileOfferedEvent")
            folder = os.path.join(self.folder.name, "node")
            os.makedirs(folder)
            node.send("accept-offer %s %s" % (offered["fileId"], folder))
            received = node.wait_for("FileReceived", timeout_s=120)
            self.assertEqual(received["sha256"], sha256(self.source))


if __name__ == "__main__":
    unittest.main()
