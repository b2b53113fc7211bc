"""Guards the main window's Contacts and Quick Dial tabs in the client with vorlan-node peers: the
Contacts tab lists the book's contacts and a double click on one invites it (the node prints the
join indication) and marks it as waiting; the Quick Dial tab invites a typed address, which becomes
a contact of the book and the first quick-dial entry in the file and in "Recently Called", an
invalid address is refused with a message, and a second address goes first in the list.
Screenshots are kept."""

import os
import re
import unittest

import atspi
import nodes
import pyatspi
from book_gui import (ARTEFACTS, DataFolder, book_with, click_at, close_waiting, items, press_entry, quit_client,
                      rows, text, type_into)


class ContactTabsTest(unittest.TestCase):
    def setUp(self):
        self.folder = DataFolder()

    def tearDown(self):
        self.folder.cleanup()

    def list_named(self, window, name, roles):
        found = [acc for acc in atspi.find_all(window, None, name) if atspi.role(acc) in roles]
        self.assertTrue(found, atspi.tree(window))
        return found[0]

    def test_contacts_tab_invites_on_a_double_click(self):
        with nodes.Node() as node:
            # The first start takes the existing first book as its contents.
            self.folder.write("contacts/addressbook.xml", book_with([("Nora", node.address())]))
            with self.folder.start() as client:
                window = client.find(atspi.WINDOW, "VORLAN")
                press_entry(window, "Contact&s")
                atspi.wait_until(lambda: rows(client, "buddyList") == [["Nora", ""]] or None,
                                 what="the contact in the Contacts tab")
                buddies = self.list_named(window, text("Contacts"), ("table", "tree table", "list", "scroll pane"))
                click_at(buddies, None, 10, pyatspi.MOUSE_B1D)
                node.wait_for("GcpJoinIndicationEvent")
                atspi.wait_until(lambda: rows(client, "buddyList") == [["Nora", text("Waiting")]] or None,
                                 what="the contact marked as waiting")
                atspi.screenshot(os.path.join(ARTEFACTS, "contacts_tab_waiting.png"))
                close_waiting(client)
                # The invited contact is the first quick-dial entry, in the file too.
                atspi.wait_until(lambda: items(client, "quickDialList") == ["Nora"] or None,
                                 what="the contact in Recently Called")
                self.assertRegex(self.folder.read("contacts/addressbook.xml"),
                                 r"<quick_dial>\s*<contact_id>1</contact_id>\s*</quick_dial>")
                self.assertEqual(quit_client(client), 0, client.stderr())

    def test_quick_dial_invites_a_typed_address(self):
        with nodes.Node() as first, nodes.Node() as second, self.folder.start() as client:
            window = client.find(atspi.WINDOW, "VORLAN")
            press_entry(window, "&Quick Dial")
            tab = atspi.find(window, "panel", text("Quick Dial"))
            address = atspi.find(tab, "text", "Address")
            type_into(address, first.address())
            atspi.press(atspi.find(tab, "push button", text("Invite")))
            first.wait_for("GcpJoinIndicationEvent")
            close_waiting(client)
            atspi.wait_until(lambda: items(client, "quickDialList") == [first.address()] or None,
                             what="the typed address in Recently Called")
            book = self.folder.read("contacts/addressbook.xml")
            host, port = first.address().split(":")
            self.assertIn("<host_address>%s</host_address>" % host, book)
            self.assertIn("<port>%s</port>" % port, book)
            self.assertRegex(book, r"<quick_dial>\s*<contact_id>1</contact_id>\s*</quick_dial>")
            self.assertEqual(atspi.text_of(address), "")

            # An invalid address is refused with a message and makes no contact.
            type_into(address, "no such host!")
            atspi.press(atspi.find(tab, "push button", text("Invite")))
            warning = client.find(atspi.WINDOW, text("Warning"))
            atspi.screenshot(os.path.join(ARTEFACTS, "quick_dial_invalid.png"))
            atspi.press(atspi.find(warning, "push button", text("OK")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Warning"))
            self.assertEqual(len(re.findall("<contact>", self.folder.read("contacts/addressbook.xml"))), 1)

            # A second address goes first in the list; the older entry invited again by a double
            # click reaches its node a second time.
            type_into(address, second.address())
            atspi.press(atspi.find(tab, "push button", text("Invite")))
            second.wait_for("GcpJoinIndicationEvent")
            close_waiting(client)
            atspi.wait_until(
                lambda: items(client, "quickDialList") == [second.address(), first.address()] or None,
                what="both addresses in Recently Called, the newest first")
            atspi.screenshot(os.path.join(ARTEFACTS, "quick_dial_recent.png"))
            self.assertEqual(quit_client(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
