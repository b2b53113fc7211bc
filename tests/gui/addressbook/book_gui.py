"""What the address book's, group, book and profile GUI tests share: a fresh data folder with
its files, the client's quit, typing into fields, menu entries and the lists of the widget dump."""

import glob
import os
import subprocess
import tempfile

import atspi
import nodes
import pyatspi
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def text(key):
    return table_text("en", key)


def label(key):
    """The accessible name of a labelled field: its label without the colon and blanks."""
    return text(key).rstrip(": ")


def plain(key):
    """A menu entry's text as AT-SPI names it: without the mnemonic and the shortcut."""
    return text(key).split("\t")[0].replace("&", "")


class DataFolder:
    """A fresh XDG data folder; the client's files lie in its "vorlan" folder."""

    def __init__(self, prefix="vorlan-books-"):
        self.folder = tempfile.TemporaryDirectory(prefix=prefix)
        self.data = os.path.join(self.folder.name, "data")
        self.root = os.path.join(self.data, "vorlan")
        self.port = nodes.reserve_udp_port()
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def cleanup(self):
        self.folder.cleanup()

    def path(self, relative):
        return os.path.join(self.root, relative.lstrip("/"))

    def read(self, relative):
        with open(self.path(relative), encoding="utf-8") as file:
            return file.read()

    def write(self, relative, content):
        os.makedirs(os.path.dirname(self.path(relative)), exist_ok=True)
        with open(self.path(relative), "w", encoding="utf-8") as file:
            file.write(content)

    def books(self):
        return sorted(glob.glob(os.path.join(self.root, "contacts", "*.xml")))

    def start(self):
        return atspi.Program([CLIENT, "--port", str(self.port)], env=self.env)


def book_with(contacts):
    """An address book file with the contacts (forename, host address) as ids 1, 2, ..."""
    parts = ['<?xml version="1.0" encoding="utf-8"?>', "<addressbook>",
             "  <contact_number>%d</contact_number>" % len(contacts), "  <group_number>3</group_number>"]
    for number, (forename, address) in enumerate(contacts, 1):
        host, _, port = address.partition(":")
        parts += ["  <contact>", "    <ID>%d</ID>" % number, "    <surname></surname>",
                  "    <forename>%s</forename>" % forename, "    <nickname></nickname>",
                  "    <sip_address></sip_address>", "    <host_address>%s</host_address>" % host,
                  "    <port>%s</port>" % port, "  </contact>"]
    parts += ["</addressbook>", ""]
    return "\n".join(parts)


def quit_client(client):
    # Ctrl+Q is the main window's: another window (a video window) may have the keyboard.
    window = atspi.wait_until(lambda: next((w for w in atspi.x_windows(client.pid)
                                            if atspi.x_window_name(w) == "VORLAN"), None),
                              what="the main window")
    subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], timeout=30)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], timeout=30)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True, timeout=30)
    for _ in range(2):
        boxes = atspi.wait_until(
            lambda: client.find_all(atspi.WINDOW, atspi.shown_as(text("Quit System"))) or None,
            what="the question on quitting")
        atspi.press(atspi.find(boxes[0], "push button", text("Yes")))
        try:
            return client.wait_exit(timeout_s=10)
        except atspi.GuiTimeout:
            continue
    return client.wait_exit()


def focus(field):
    atspi.focus(field)
    atspi.wait_until(lambda: atspi.is_focused(field) or None, what="the focus in the field")


def type_into(field, value):
    focus(field)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "20", value], check=True, timeout=60)
    atspi.wait_until(lambda: atspi.text_of(field) == value or None, what="the typed text %r" % value)


def press_entry(root, key):
    """Presses the enabled menu entry of a key (shown or not)."""
    entries = atspi.wait_until(
        lambda: [item for item in atspi.find_all(root, "menu item", plain(key), showing=False)
                 if atspi.is_enabled(item)] or None,
        what="the entry %r enabled" % plain(key))
    atspi.press(entries[0])


def dumped(client, name):
    """The widget dump's record of the window with this name, or None."""
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == name:
            return window
    return None


def rows(client, name):
    found = dumped(client, name)
    return found.get("rows") if found else None


def items(client, name):
    found = dumped(client, name)
    return found.get("items") if found else None


def click_at(acc, x, y, button=pyatspi.MOUSE_B1C):
    extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    across = extents.width // 3 if x is None else x
    pyatspi.Registry.generateMouseEvent(extents.x + across, extents.y + y, button)


def close_waiting(client):
    """Closes the list of invitations waiting for answers that an invitation opens."""
    dialog = client.find(atspi.WINDOW, text("Waiting for invitation responses"))
    atspi.press(atspi.find(dialog, "push button", text("Close")))
    atspi.wait_gone(client.app(), atspi.WINDOW, text("Waiting for invitation responses"))
