"""Guards the address book window in the client: opened from the main window's Address book
entry, Ctrl+N opens the contact dialog, the first name and the address typed through the
accessibility bus with the host-address flag ticked, Save writes the contact into the book's
XML file; a click on a column header stores the sorting column in the profile (on disk within 2 s,
without an exit, and still there after SIGKILL); the contact
selected in the list and deleted with Yes is gone from the file; the arrow keys move through the
groups list; Ctrl+W hides the window; a host
contact invited from the window reaches a vorlan-node peer. Screenshots are kept."""

import glob
import os
import re
import subprocess
import unittest

import atspi
import client_case
from client_case import ARTEFACTS, CLIENT
import pyatspi
import nodes
from text_tables import table_text


def label(key):
    """The accessible name of a labelled field: its label without the colon and blanks."""
    return table_text("en", key).rstrip(": ")


class AddressBookWindowTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-contacts-"

    def book_text(self):
        texts = []
        for path in sorted(glob.glob(os.path.join(self.data, "vorlan", "contacts", "*.xml"))):
            with open(path, encoding="utf-8") as book:
                texts.append(book.read())
        return "\n".join(texts)

    def focus(self, field):
        atspi.focus(field)
        atspi.wait_until(lambda: atspi.is_focused(field) or None, what="the focus in the field")

    def contacts_list(self, client):
        for window in atspi.windows_in_dump(client.dump()):
            if window.get("name") == "contactsList":
                return window
        return None

    def contact_rows(self, client):
        found = self.contacts_list(client)
        return found.get("rows") if found else None

    def selected_rows(self, client):
        found = self.contacts_list(client)
        return found.get("selected") if found else None

    def selected_groups(self, client):
        for window in atspi.windows_in_dump(client.dump()):
            if window.get("name") == "groupsList":
                return window.get("selected")
        return None

    def profile_text(self):
        with open(os.path.join(self.data, "vorlan", "vorlan_config.ini"), encoding="utf-8") as profile:
            return profile.read()

    def click_first_row(self, window):
        """Clicks the list's first row (below its header) with the mouse, as a user does."""
        self.click_list(window, None, 34)

    def click_list(self, window, x, y):
        """Clicks the contacts list at x, y from its top left corner (x None: a third across)."""
        lists = [acc for acc in atspi.find_all(window, None, table_text("en", "Contacts"))
                 if atspi.role(acc) not in ("menu", "menu item")]
        self.assertTrue(lists, atspi.tree(window))
        extents = lists[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        across = extents.width // 3 if x is None else x
        pyatspi.Registry.generateMouseEvent(extents.x + across, extents.y + y, pyatspi.MOUSE_B1C)

    def type_into(self, field, text):
        self.focus(field)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=60)
        atspi.wait_until(lambda: atspi.text_of(field) == text or None, what="the typed text %r" % text)

    def open_and_add(self, client, address):
        """Opens the address book from the main window and adds a contact "Ann" at the host
        address; returns the window and its search field."""
        client.find(atspi.WINDOW, "VORLAN")
        entry = atspi.wait_until(
            lambda: [item for item in client.find_all("menu item", table_text("en", "&Address Book").replace("&", ""),
                                                      showing=False) if atspi.is_enabled(item)] or None,
            what="the Address book entry enabled")
        atspi.press(entry[0])
        window = client.find(atspi.WINDOW, table_text("en", "Address Book"))
        search = atspi.find(window, "text", "Search")
        self.focus(search)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+n"], check=True, timeout=30)

        dialog = client.find(atspi.WINDOW, table_text("en", "Add New Contact"))
        self.type_into(atspi.find(dialog, "text", label("Forename: ")), "Ann")
        self.type_into(atspi.find(dialog, "text", label("Address: ")), address)
        flag = atspi.find(dialog, "check box", table_text("en", "is a computer"))
        atspi.press(flag)
        atspi.wait_until(lambda: atspi.is_checked(flag) or None, what="the host-address flag ticked")
        atspi.screenshot(os.path.join(ARTEFACTS, "contact_dialog.png"))
        atspi.press(atspi.find(dialog, "push button", table_text("en", "Save")))
        atspi.wait_gone(client.app(), atspi.WINDOW, table_text("en", "Add New Contact"))
        atspi.wait_until(lambda: "<forename>Ann</forename>" in self.book_text() or None,
                         what="the contact in the book's file")
        atspi.wait_until(lambda: self.contact_rows(client) == [["", "Ann", address]] or None,
                         what="the contact's row in the list")
        return window, search

    def test_add_and_delete_a_contact(self):
        address = "127.0.0.1:%d" % nodes.reserve_udp_port()
        with atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            window, search = self.open_and_add(client, address)
            text = self.book_text()
            self.assertIn("<host_address>127.0.0.1</host_address>", text)
            self.assertIn("<port>%s</port>" % address.split(":")[1], text)
            atspi.screenshot(os.path.join(ARTEFACTS, "address_book_one_contact.png"))

            # A click on the First name header is stored in the profile (on the disk at the end).
            self.click_list(window, 150 + 50, 10)

            # Select the row with the keyboard and delete it; the question is answered Yes.
            self.click_first_row(window)
            atspi.wait_until(lambda: self.selected_rows(client) == [0] or None, what="the contact's row selected")

            # The arrow keys move through the groups list (Delete alone is the list's own key).
            groups = [acc for acc in atspi.find_all(window, None, table_text("en", "Groups"))
                      if atspi.role(acc) not in ("menu", "menu item")]
            self.assertTrue(groups, atspi.tree(window))
            extents = groups[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 3, extents.y + 34, pyatspi.MOUSE_B1C)
            first = atspi.wait_until(lambda: self.selected_groups(client), what="a group selected")
            atspi.key("Down")
            atspi.wait_until(lambda: (self.selected_groups(client) or first) != first or None,
                             what="the next group selected by the Down key")
            atspi.key("Up")
            atspi.wait_until(lambda: self.selected_groups(client) == first or None,
                             what="the first group selected again by the Up key")

            self.click_first_row(window)
            atspi.wait_until(lambda: self.selected_rows(client) == [0] or None, what="the contact's row selected")
            atspi.key("Delete")
            question = client.find(atspi.WINDOW, table_text("en", "Delete contact"))
            atspi.screenshot(os.path.join(ARTEFACTS, "address_book_delete_question.png"))
            atspi.click(atspi.find(question, "push button", table_text("en", "Yes")))
            atspi.wait_until(lambda: "<forename>Ann</forename>" not in self.book_text() or None,
                             what="the contact gone from the book's file")

            # Ctrl+W hides the window.
            atspi.wait_until(lambda: self.contact_rows(client) == [] or None, what="the row gone from the list")
            self.focus(search)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=30)
            atspi.wait_gone(client.app(), atspi.WINDOW, table_text("en", "Address Book"))
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.assertRegex(self.profile_text(), r"(?m)^(gui/general/addressbook/)?ordered_column=1$")

    def test_a_column_header_click_is_on_disk_at_once_and_survives_a_kill(self):
        """The sorting column a header click chose is in the profile file within 2 s of the
        click, without an exit, and still there (the file whole) after SIGKILL."""
        book = os.path.join(self.data, "vorlan", "contacts", "addressbook.xml")
        os.makedirs(os.path.dirname(book), mode=0o700, exist_ok=True)
        contacts = "".join("<contact><ID>%d</ID><surname>%s</surname><forename>%s</forename>"
                           "<host_address>127.0.0.%d</host_address><port>5530</port></contact>" % row
                           for row in ((1, "Alpha", "Zed", 1), (2, "Beta", "Ann", 2)))
        with open(book, "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0" encoding="utf-8"?>\n<addressbook>%s</addressbook>\n' % contacts)
        ordered = r"(?m)^(gui/general/addressbook/)?ordered_column=1$"
        client = atspi.Program([CLIENT, "--port", str(self.port)], env=self.env)
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            entry = atspi.wait_until(
                lambda: [item for item in client.find_all("menu item",
                                                          table_text("en", "&Address Book").replace("&", ""),
                                                          showing=False) if atspi.is_enabled(item)] or None,
                what="the Address book entry enabled")
            atspi.press(entry[0])
            window = client.find(atspi.WINDOW, table_text("en", "Address Book"))
            atspi.wait_until(lambda: [row[1] for row in self.contact_rows(client) or []] == ["Zed", "Ann"] or None,
                             what="the contacts in surname order")
            self.assertNotRegex(self.profile_text(), ordered)
            # The First name header: the rows are sorted by it once the click was handled.
            self.click_list(window, 150 + 50, 10)
            atspi.wait_until(lambda: [row[1] for row in self.contact_rows(client) or []] == ["Ann", "Zed"] or None,
                             what="the contacts in first-name order")
            atspi.wait_until(lambda: re.search(ordered, self.profile_text()) or None, 2,
                             "the sorting column in the profile file")
            client.kill()
        text = self.profile_text()
        self.assertRegex(text, ordered)
        self.assertIn("forename=Tess", text)  # the file is whole

    def test_a_large_book_keeps_the_selection_through_keys_and_a_sort(self):
        """A book of 400 contacts: every row is listed in surname order, the Down key moves the
        selection to the next row, a header click sorts by first name with the selected contact
        still selected in its new row, and Delete asks about that contact."""
        count = 400
        book = os.path.join(self.data, "vorlan", "contacts", "addressbook.xml")
        os.makedirs(os.path.dirname(book), mode=0o700, exist_ok=True)
        # Surnames upwards, first names downwards: the two orders are each other's reverse.
        contacts = "".join("<contact><ID>%d</ID><surname>S%03d</surname><forename>F%03d</forename>"
                           "<host_address>127.0.%d.%d</host_address><port>5530</port></contact>"
                           % (n + 1, n, count - 1 - n, n // 200, n % 200 + 1) for n in range(count))
        with open(book, "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0" encoding="utf-8"?>\n<addressbook>%s</addressbook>\n' % contacts)
        with atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            client.find(atspi.WINDOW, "VORLAN")
            entry = atspi.wait_until(
                lambda: [item for item in client.find_all("menu item",
                                                          table_text("en", "&Address Book").replace("&", ""),
                                                          showing=False) if atspi.is_enabled(item)] or None,
                what="the Address book entry enabled")
            atspi.press(entry[0])
            window = client.find(atspi.WINDOW, table_text("en", "Address Book"))
            surnames = ["S%03d" % n for n in range(count)]
            atspi.wait_until(lambda: [row[0] for row in self.contact_rows(client) or []] == surnames or None,
                             what="every contact in surname order")
            self.click_first_row(window)
            atspi.wait_until(lambda: self.selected_rows(client) == [0] or None, what="the first row selected")
            atspi.key("Down")
            atspi.wait_until(lambda: self.selected_rows(client) == [1] or None,
                             what="the second row selected by the Down key")
            # The First name header: S001 (F398) is the second row from the end afterwards.
            self.click_list(window, 150 + 50, 10)
            atspi.wait_until(lambda: [row[1] for row in self.contact_rows(client) or []][:2] == ["F000", "F001"]
                             or None, what="the contacts in first-name order")
            atspi.wait_until(lambda: self.selected_rows(client) == [count - 2] or None,
                             what="the selected contact selected in its new row")
            self.assertEqual(self.contact_rows(client)[count - 2][0], "S001")
            atspi.key("Delete")
            question = client.find(atspi.WINDOW, table_text("en", "Delete contact"))
            atspi.click(atspi.find(question, "push button", table_text("en", "Yes")))
            atspi.wait_until(lambda: "<surname>S001</surname>" not in self.book_text() or None,
                             what="the selected contact gone from the book's file")
            atspi.wait_until(lambda: len(self.contact_rows(client) or []) == count - 1 or None,
                             what="its row gone from the list")
            self.assertNotIn("S001", [row[0] for row in self.contact_rows(client)])
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_invite_a_contact(self):
        with nodes.Node() as node, atspi.Program([CLIENT, "--port", str(self.port)], env=self.env) as client:
            window, _ = self.open_and_add(client, node.address())
            self.click_first_row(window)
            atspi.wait_until(lambda: self.selected_rows(client) == [0] or None, what="the contact's row selected")
            atspi.press(atspi.find(window, "menu item", table_text("en", "Invite"), showing=False))
            node.wait_for("GcpJoinIndicationEvent")
            atspi.screenshot(os.path.join(ARTEFACTS, "address_book_invited.png"))


if __name__ == "__main__":
    unittest.main()
