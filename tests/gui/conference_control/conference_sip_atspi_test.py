"""Guards the answer to a SIP call in the waiting list, with the client in an X session of its
own: a contact of the address book with a SIP address, chosen in the invite dialog, is called
through the real SIP module; without a registered account the module ends the call at once, and
the waiting list shows the reason instead of waiting for ever, and the event log names the
contact with it. Screenshots are kept."""

import os
import re
import subprocess
import unittest

import atspi
import client_case
from client_case import ARTEFACTS, CLIENT
from text_tables import table_text

BOOK = """<?xml version="1.0" encoding="utf-8"?>
<addressbook>
  <contact_number>1</contact_number>
  <group_number>0</group_number>
  <contact>
    <ID>41</ID>
    <surname></surname>
    <forename></forename>
    <nickname>bob</nickname>
    <sip_address>sip:bob@example.org</sip_address>
    <host_address></host_address>
    <port></port>
  </contact>
</addressbook>
"""


def shown(key):
    return atspi.shown_as(table_text("en", key))


def main_window(client):
    def lookup():
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(client.pid), "--name", "^VORLAN$"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        ids = found.stdout.split()
        return ids[0].decode() if ids else None
    return atspi.wait_until(lookup, what="the visible main window")


def keys(window, *names):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=30)
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=30)


def waiting_rows(client):
    for window in atspi.windows_in_dump(client.dump()):
        if window.get("name") == "waitingList":
            return window.get("rows", [])
    return []


class SipAnswerTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-conference-sip-"

    def quit(self, client):
        keys(main_window(client), "ctrl+q")
        box = client.find(atspi.WINDOW, shown("Quit System"))
        atspi.press(atspi.find(box, "push button", table_text("en", "Yes")))
        return client.wait_exit()

    def test_an_unregistered_call_shows_its_reason(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        # The first start named the address book's file in config.ini (relative to the data folder).
        with open(os.path.join(self.data, "vorlan", "config.ini"), encoding="utf-8") as config:
            files = [f for f in re.findall(r"^file=(.+)$", config.read(), re.MULTILINE) if f.endswith(".xml")]
        self.assertEqual(len(files), 1, files)
        books = [os.path.join(self.data, "vorlan") + "/" + files[0].strip().lstrip("/")]
        os.makedirs(os.path.dirname(books[0]), exist_ok=True)
        with open(books[0], "w", encoding="utf-8") as book:
            book.write(BOOK)
        with self.start() as client:
            keys(main_window(client), "ctrl+i")
            dialog = client.find(atspi.WINDOW, shown("Create invitation"))
            choice = atspi.find(dialog, "combo box")
            atspi.press(atspi.find(choice, "menu item", "bob", showing=False))
            field = atspi.find(dialog, "text")
            atspi.wait_until(lambda: atspi.text_of(field) == "sip:bob@example.org" or None,
                             what="the contact's SIP address")
            atspi.click(atspi.find(dialog, "push button", table_text("en", "Invite")))
            client.find(atspi.WINDOW, shown("Waiting for invitation responses"))
            reason = table_text("en", "You have to configure a user account to invite a participant by his "
                                      "contact address.")
            rows = atspi.wait_until(lambda: (lambda r: r if r and reason in " ".join(r[0]) else None)(
                waiting_rows(client)), what="the reason in the waiting list")
            self.assertIn("sip:bob@example.org", " ".join(rows[0]))
            # The event log says whose call failed and why.
            line = table_text("en", "Error during sip invitation of ") + "bob - " + reason

            def event_lines():
                for window in atspi.windows_in_dump(client.dump()):
                    if window.get("name") == "eventLog":
                        return window.get("value", "").split("\n")
                return []
            atspi.wait_until(lambda: any(l.endswith("]  " + line) for l in event_lines()) or None,
                             what="the failed call in the event log")
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_sip_answer.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
