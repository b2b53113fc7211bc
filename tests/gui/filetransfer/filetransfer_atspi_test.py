"""Guards file transfer in the client's window with a real vorlan-node peer on loopback: a node's
offer raises the file-transfer window with the offer dialog, and Receive... (the save path given
to the test build) stores the file exact, pops up "File received" and lists the row as the widget
dump reads it; after "Deutsch" the window's title, captions and columns are German and the window
is wide enough for every column of its grids; Add File (the test build's open path) and "Select
all" with Offer in the recipient dialog reach the node, which stores the file with the same
sha256, and the client pops up "File sent". During a download Leave asks whether to break the
transfer (No stays), and the node's withdrawal shows its message while the user's existing file
at the target stays as it was. Screenshots are kept."""

import hashlib
import os
import re
import subprocess
import unittest

import atspi
import client_case
import nodes
from client_case import ARTEFACTS
from text_tables import table_text



def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def md5(path):
    digest = hashlib.md5()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def grid(client, name):
    """The columns and rows of the file-transfer grid of that (translated) name, from the dump."""
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == name and "rows" in window:
            return window["columns"], window["rows"]
    return None, None


def grid_window(client, name):
    """The dump's entry of the file-transfer grid of that (translated) name."""
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == name and "columnWidths" in window:
            return window
    return None


def frame_title(client, key_text):
    for window in atspi.windows_in_dump(client.dump(), "wxFrame"):
        if window.get("name") == "frame" and window.get("title") == key_text:
            return window
    return None


def shows_label(client, text):
    return any(window.get("label", "").strip() == text.strip() and window.get("shown")
               for window in atspi.windows_in_dump(client.dump()))


def menu_item(client, text):
    return client.find(("menu item", "radio menu item", "check menu item"), text.replace("&", ""), showing=False)


class FileTransferWindowTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-filetransfer-"

    def setUp(self):
        super().setUp()
        self.target = os.path.join(self.folder.name, "received.bin")
        self.env["VORLAN_TEST_SAVE_PATH"] = self.target
        self.source = os.path.join(self.folder.name, "offered.bin")
        with open(self.source, "wb") as data:
            data.write(os.urandom(300000))

    def join(self, node, client):
        node.send("invite 127.0.0.1:%d" % self.port)
        node.wait_for("GcpJoinConfirmEvent")
        atspi.find(client.app(), "label", table_text("en", "In conference"))

    def set_auto_accept(self):
        with open(self.profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        lines = [("auto_accept_invitation=1" if line.startswith("auto_accept_invitation=") else line)
                 for line in lines]
        with open(self.profile, "w", encoding="utf-8") as text:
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
            atspi.wait_until(lambda: shows_label(client, table_text("en", "File received")) or None,
                             what="the File received pop-up")
            received = table_text("en", "Offers to me")
            rows = atspi.wait_until(
                lambda: (lambda c, r: r if r and r[0][2] == table_text("en", "Completed") else None)(
                    *grid(client, received)), what="the completed row")
            self.assertEqual(rows[0][:4], ["offered.bin", "293.0 kB", table_text("en", "Completed"), "100.0%"])
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_window.png"))

            # A language switch renames the window, its captions, its columns and its states.
            atspi.press(menu_item(client, "Deutsch"))
            german = table_text("de", "Offers to me")
            atspi.wait_until(lambda: frame_title(client, table_text("de", "File Transfer")),
                             what="the German title")
            columns, rows = atspi.wait_until(lambda: (lambda c, r: (c, r) if r else None)(*grid(client, german)),
                                             what="the German grid")
            self.assertEqual(columns, [table_text("de", key) for key in (
                "Name", "Size", "State", "Progress", "Sources", "Download Rate", "Uploads", "Upload Rate")])
            self.assertEqual(rows[0][2], table_text("de", "Completed"))
            # The German columns are wider, and the window makes room for all of them.
            for name in (german, table_text("de", "My offers")):
                shown = grid_window(client, name)
                self.assertLessEqual(sum(shown["columnWidths"]), shown["clientSize"][0],
                                     "%s cuts its last column: %s" % (name, shown))
            self.assertGreaterEqual(frame_title(client, table_text("de", "File Transfer"))["rect"][2],
                                    sum(grid_window(client, german)["columnWidths"]))
            self.assertTrue(shows_label(client, table_text("de", "My offers")))
            self.assertTrue(shows_label(client, german))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_window_de.png"))

    def test_leave_asks_and_a_withdrawn_download_keeps_the_existing_file(self):
        with open(self.target, "wb") as data:
            data.write(b"the user's own file\n" * 1000)
        before = sha256(self.target)
        large = os.path.join(self.folder.name, "large.bin")
        with open(large, "wb") as data:
            for _ in range(256):
                data.write(os.urandom(1 << 20))
        self.first_start()
        with nodes.Node() as node, self.start() as client:
            self.join(node, client)
            node.send("offer %s all" % large)
            dialog = client.find(atspi.WINDOW, table_text("en", "File offer"))
            # Receive... opens the question modally: a mouse click, which returns at once.
            atspi.click(atspi.find(dialog, "push button", table_text("en", "Receive...")))
            question = client.find(atspi.WINDOW, table_text("en", "Resume File"))
            atspi.press(atspi.find(question, "push button", table_text("en", "Overwrite")))
            received = table_text("en", "Offers to me")

            def downloading():
                _, rows = grid(client, received)
                if not rows or not rows[0][3].endswith("%"):
                    return None
                return rows[0] if 0.0 < float(rows[0][3].rstrip("%")) < 100.0 else None

            row = atspi.wait_until(downloading, what="the download under way")
            self.assertEqual(row[0], "large.bin")
            self.assertEqual(row[2], table_text("en", "Downloading"))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_downloading.png"))
            # The node keeps sending while the client is asked: a member stopped for that long
            # would be excluded for silence. 256 MB take minutes on loopback, so the download is
            # still unfinished when the node withdraws the file.
            # Conference > Leave conference by keyboard in the main window (the question
            # is modal, so the entry is not pressed through the accessibility bus).
            subprocess.run(["xdotool", "windowfocus", "--sync", client.main_window_id()], check=False, timeout=30)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+c"], check=True, timeout=30)
            atspi.find(client.app(), "menu item", table_text("en", "&Leave Conference").replace("&", ""))
            subprocess.run(["xdotool", "key", "--clearmodifiers", "l"], check=True, timeout=30)
            box = client.find(atspi.WINDOW, atspi.shown_as(table_text("en", "Leave Conference")))
            atspi.find(box, "label", re.compile(re.escape("Some files are currently")))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_leave_question.png"))
            atspi.press(atspi.find(box, "push button", table_text("en", "No")))
            atspi.wait_gone(client.app(), atspi.WINDOW, atspi.shown_as(table_text("en", "Leave Conference")))
            _, rows = grid(client, received)
            self.assertEqual(rows[0][2], table_text("en", "Downloading"))
            node.send("cancel %s" % md5(large))
            box = client.find(atspi.WINDOW, table_text("en", "File transfer cancelled"))
            withdrawn = table_text("en", "Sharing of %s was retreated by %s\nbefore file transfer finished.\n\n"
                                         "The stored file\n    %s\nis not complete.")
            parts = [re.escape(part) for part in withdrawn.split("%s")]
            # The file's name, the node's name (as the member list shows it) and the target.
            atspi.find(box, "label", re.compile(parts[0] + re.escape("large.bin") + parts[1] + ".*" + parts[2] +
                                                re.escape(self.target) + parts[3], re.DOTALL))
            atspi.screenshot(os.path.join(ARTEFACTS, "filetransfer_withdrawn.png"))
            self.assertEqual(sha256(self.target), before)
            atspi.press(atspi.find(box, "push button", table_text("en", "OK")))
            _, rows = grid(client, received)
            self.assertEqual(rows[0][2], table_text("en", "Cancelled"))
            self.assertEqual(sha256(self.target), before)
            atspi.find(client.app(), "label", table_text("en", "In conference"))
            self.assertEqual(len(node.members()["members"]), 2)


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
            atspi.wait_until(lambda: shows_label(client, table_text("en", "File sent")) or None,
                             what="the File sent pop-up")


if __name__ == "__main__":
    unittest.main()
