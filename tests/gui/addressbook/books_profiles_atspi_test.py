"""Guards the group, address book and profile windows in the client on a fresh data folder: a
group "Friends" made in the group dialog with two contacts moved into it by keyboard is in the
book's XML; duplicating the active book gives a byte-identical new file listed in config.ini, and
removing it deletes both; a new profile "Work" made in "Manage profiles" is active (config.ini's
active profile, the options window's caption), the "Active profile" submenu lists it and takes
the first profile back, and removing "Work" deletes its settings file; a config.ini whose book
names another file of the data folder leaves that file untouched. The contacts list's sorted
column header shows the arrow of its direction (widget dump); an open contact dialog follows a
switch to German. Screenshots are kept."""

import configparser
import filecmp
import os
import re
import subprocess
import unittest

import atspi
import profiles
import pyatspi
import wizard_walk
from text_tables import table_text
from book_gui import (ARTEFACTS, DataFolder, book_with, click_at, dumped, focus, press_entry,
                      quit_client, rows, text, type_into)


def config_ini(folder):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.read_string("[top]\n" + folder.read("config.ini"))
    return parser


def listed_books(folder):
    """The files of the books config.ini lists (its counted ids; the file may keep older records)."""
    ini = config_ini(folder)
    count = ini.getint("address_books", "address_book_number", fallback=0)
    ids = [ini.get("address_books", "id%d" % n, fallback=None) for n in range(1, count + 1)]
    return sorted(ini.get("address_books/address_book%s" % id_, "file", fallback="") for id_ in ids if id_)



class BooksAndProfilesTest(unittest.TestCase):
    def setUp(self):
        self.folder = DataFolder()

    def tearDown(self):
        self.folder.cleanup()

    def scroll_pane(self, root, name):
        found = [acc for acc in atspi.find_all(root, None, name) if atspi.role(acc) in ("scroll pane", "table", "list")]
        self.assertTrue(found, atspi.tree(root))
        return found[0]

    def answer(self, client, caption, button):
        box = client.find(atspi.WINDOW, text(caption))
        atspi.screenshot(os.path.join(ARTEFACTS, "books_%s.png" % re.sub(r"\W+", "_", caption).strip("_")))
        atspi.press(atspi.find(box, "push button", text(button)))
        atspi.wait_gone(client.app(), atspi.WINDOW, text(caption))

    def test_a_group_with_two_members(self):
        self.folder.write("contacts/addressbook.xml", book_with([("Anna", "127.0.0.1:5601"), ("Bert", "127.0.0.1:5602")]))
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "&Address Book")
            window = client.find(atspi.WINDOW, text("Address Book"))
            press_entry(window, "&Add Group")
            dialog = client.find(atspi.WINDOW, text("Edit group"))
            type_into(atspi.find(dialog, "text", "Group name"), "Friends")
            name = atspi.find(dialog, "text", "Group name")
            for moved in (1, 2):
                # By keyboard: from the name field Tab reaches the group choice's entry and
                # button, then the candidates; Home selects the first, Enter moves it.
                focus(name)
                for key in ("Tab", "Tab", "Tab", "Home", "Return"):
                    atspi.key(key)
                atspi.wait_until(lambda: len(rows(client, "groupMembers") or []) == moved or None,
                                 what="%d members" % moved)
            self.assertEqual(rows(client, "groupCandidates"), [])
            atspi.screenshot(os.path.join(ARTEFACTS, "group_dialog_friends.png"))
            atspi.press(atspi.find(dialog, "push button", text("Save")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Edit group"))
            atspi.wait_until(lambda: "<group_name>Friends</group_name>" in self.folder.read("contacts/addressbook.xml")
                             or None, what="the group in the book's file")
            book = self.folder.read("contacts/addressbook.xml")
            group = re.search(r"<group_name>Friends</group_name>\s*<assigned_contacts>(.*?)</assigned_contacts>",
                              book, re.S)
            self.assertIsNotNone(group, book)
            self.assertEqual(sorted(re.findall(r"<contact_id>(\d+)</contact_id>", group.group(1))), ["1", "2"])
            # The window lists the group, selected, with its two contacts.
            atspi.wait_until(lambda: (rows(client, "groupsList") or [])[-1:] == [["Friends"]] or None,
                             what="the group's row")
            atspi.wait_until(lambda: len(rows(client, "contactsList") or []) == 2 or None, what="its contacts")
            atspi.screenshot(os.path.join(ARTEFACTS, "address_book_friends.png"))
            focus(atspi.find(window, "text", "Search"))
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=30)
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Address Book"))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def contacts_list(self, window):
        found = [acc for acc in atspi.find_all(window, None, text("Contacts"))
                 if atspi.role(acc) not in ("menu", "menu item", "push button")]
        self.assertTrue(found, atspi.tree(window))
        return found[0]

    def test_the_sorted_columns_header_shows_the_arrow_of_its_direction(self):
        self.folder.write("contacts/addressbook.xml", book_with([("Bert", "127.0.0.1:5602"), ("Anna", "127.0.0.1:5601")]))
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "&Address Book")
            window = client.find(atspi.WINDOW, text("Address Book"))

            def shown_sorting():
                found = dumped(client, "contactsList") or {}
                return found.get("columnImages"), [row[1] for row in found.get("rows", [])]

            # Image 1 is "sort_asc", 0 "sort_desc"; the surnames are empty, so the rows keep
            # their place under the ascending surname arrow.
            atspi.wait_until(lambda: shown_sorting()[0] == [1, -1, -1] and len(shown_sorting()[1]) == 2 or None,
                             what="two rows under the surname's ascending arrow")
            # A click on the Forename header sorts by it upwards, a second one downwards (20 pixels
            # aside, so that the two are not taken for a double click).
            for x, images, order in ((150 + 50, [-1, 1, -1], ["Anna", "Bert"]), (150 + 70, [-1, 0, -1], ["Bert", "Anna"])):
                click_at(self.contacts_list(window), x, 10)
                atspi.wait_until(lambda: shown_sorting() == (images, order) or None,
                                 what="the Forename header's arrow %r over %r" % (images, order))
                atspi.screenshot(os.path.join(ARTEFACTS, "books_sort_arrow_%d.png" % images[1]))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_the_contact_dialog_follows_a_language_switch(self):
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "&Address Book")
            window = client.find(atspi.WINDOW, text("Address Book"))
            press_entry(window, "&Add Contact\tCtrl+N")
            dialog = client.find(atspi.WINDOW, text("Add New Contact"))
            type_into(atspi.find(dialog, "text", text("Forename: ").rstrip(": ")), "Anna")
            atspi.press(client.find("radio menu item", "Deutsch", showing=False))

            def german(key):
                return table_text("de", key)

            dialog = client.find(atspi.WINDOW, german("Add New Contact"))
            for role, key in (("push button", "Save"), ("push button", "Cancel"), ("page tab", "Private"),
                              ("label", "Forename: "), ("check box", "is a computer")):
                atspi.find(dialog, role, atspi.shown_as(german(key)))
            forename = atspi.find(dialog, "text", german("Forename: ").rstrip(": "))
            self.assertEqual(atspi.text_of(forename), "Anna", "the typed text stays")
            atspi.screenshot(os.path.join(ARTEFACTS, "books_contact_dialog_german.png"))
            atspi.press(atspi.find(dialog, "push button", german("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, german("Add New Contact"))
            atspi.press(client.find("radio menu item", "English", showing=False))
            client.find("menu item", text("&Address Book").replace("&", ""), showing=False)
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_duplicate_and_remove_a_book(self):
        self.folder.write("contacts/addressbook.xml", book_with([("Anna", "127.0.0.1:5601")]))
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "Manage address books...")
            dialog = client.find(atspi.WINDOW, text("Manage address books"))
            # The active book comes selected.
            atspi.wait_until(lambda: dumped(client, "bookList").get("selected") == [0] or None,
                             what="the active book selected")
            atspi.press(atspi.find(dialog, "push button", text("Duplicate")))
            atspi.wait_until(lambda: len(listed_books(self.folder)) == 2 or None, what="two books in config.ini")
            books = listed_books(self.folder)
            self.assertIn("/contacts/addressbook.xml", books)
            copy = [book for book in books if book != "/contacts/addressbook.xml"][0]
            self.assertRegex(copy, r"^/contacts/addressbook\d+\.xml$")
            self.assertTrue(filecmp.cmp(self.folder.path("contacts/addressbook.xml"), self.folder.path(copy),
                                        shallow=False))
            atspi.wait_until(lambda: dumped(client, "bookList").get("selected") == [1] or None,
                             what="the copy selected")
            atspi.screenshot(os.path.join(ARTEFACTS, "manage_books_two.png"))

            atspi.press(atspi.find(dialog, "push button", text("Remove")))
            self.answer(client, "Delete address book?", "Yes")
            atspi.wait_until(lambda: len(listed_books(self.folder)) == 1 or None, what="one book in config.ini")
            self.assertFalse(os.path.exists(self.folder.path(copy)))
            self.assertTrue(os.path.exists(self.folder.path("contacts/addressbook.xml")))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_new_profile_activated_and_removed(self):
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "Manage profiles...")
            dialog = client.find(atspi.WINDOW, text("Manage profiles"))
            atspi.press(atspi.find(dialog, "push button", text("New")))
            create = client.find(atspi.WINDOW, text("Create new profile"))
            type_into(atspi.find(create, "text", "Profile name"), "Work")
            atspi.screenshot(os.path.join(ARTEFACTS, "create_profile.png"))
            # OK activates the new profile, which runs its first-run wizard (modally, so the
            # button is clicked rather than pressed); finished, the profile stays.
            atspi.click(atspi.find(create, "push button", text("OK")))
            wizard_walk.finish(client.find(atspi.WINDOW, wizard_walk.TITLE), "Wendy", "Worker")
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Create new profile"))

            def active_name():
                ini = config_ini(self.folder)
                active = ini.get("top", "active_profile", fallback="")
                return ini.get("profile%s" % active, "profile_name", fallback=None)
            atspi.wait_until(lambda: active_name() == "Work" or None, what="Work active in config.ini")
            work_file = config_ini(self.folder).get("profile%s" % config_ini(self.folder).get("top", "active_profile"),
                                                    "file")
            self.assertTrue(os.path.exists(self.folder.path(work_file)), work_file)
            entries = [atspi.name(item) for item in atspi.find_all(main, "radio menu item", None, showing=False)]
            self.assertIn("Work (%s)" % (text("Address book") + "1"), entries)

            # The options window names the active profile in its caption band.
            press_entry(main, "&Options")
            atspi.wait_until(lambda: [w for w in atspi.windows_in_dump(client.dump())
                                      if w.get("label") == "Work (%s1)" % text("Address book")] or None,
                             what="the options window's profile caption")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_work_profile.png"))
            client.close_window(text("Options"))

            # The submenu takes the first profile back.
            # The submenu is refilled when the profiles change: its entries are looked for
            # until they are there again.
            first = atspi.wait_until(
                lambda: [item for item in atspi.find_all(main, "radio menu item", None, showing=False)
                         if atspi.name(item).startswith(text("Profile") + "1")] or None,
                what="Profile1 in the Active profile submenu")
            atspi.press(first[0])
            atspi.wait_until(lambda: active_name() == text("Profile") + "1" or None, what="Profile1 active again")

            # Work shares the book with Profile1: removing it asks only about the profile.
            # Work, made here, is still selected.
            atspi.wait_until(lambda: dumped(client, "profileList").get("selected") == [1] or None,
                             what="Work selected")
            atspi.press(atspi.find(dialog, "push button", text("Remove")))
            self.answer(client, "Delete profile?", "Yes")
            atspi.wait_until(lambda: not os.path.exists(self.folder.path(work_file)) or None,
                             what="Work's settings file gone")
            self.assertEqual(config_ini(self.folder).get("top", "profile_number"), "1")
            atspi.press(atspi.find(dialog, "push button", text("Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Manage profiles"))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_new_profile_whose_wizard_is_cancelled_is_removed(self):
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "Manage profiles...")
            dialog = client.find(atspi.WINDOW, text("Manage profiles"))
            atspi.press(atspi.find(dialog, "push button", text("New")))
            create = client.find(atspi.WINDOW, text("Create new profile"))
            type_into(atspi.find(create, "text", "Profile name"), "Work")
            atspi.click(atspi.find(create, "push button", text("OK")))
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            wizard_walk.abort_removing_profile(client, wizard, os.path.join(ARTEFACTS, "new_profile_wizard_abort.png"))

            # Back on the first profile, and Work is gone from config.ini with its file.
            def rolled_back():
                ini = config_ini(self.folder)
                active = ini.get("profile%s" % ini.get("top", "active_profile", fallback=""), "profile_name",
                                 fallback=None)
                return ini.get("top", "profile_number", fallback="") == "1" and active == text("Profile") + "1"
            atspi.wait_until(lambda: rolled_back() or None, what="the new profile removed and the first one active")
            self.assertEqual(sorted(name for name in os.listdir(self.folder.root) if name.endswith(".ini")),
                             ["config.ini", "vorlan_config.ini"])
            atspi.press(atspi.find(dialog, "push button", text("Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Manage profiles"))
            self.assertEqual(quit_client(client), 0, client.stderr())

    def test_crafted_book_path_leaves_its_file(self):
        notes = "these are my notes, not an address book\n"
        self.folder.write("notes.xml", notes)
        # The profile has names and a finished wizard, so that no start-up question comes first.
        profiles.write_configured(self.folder.data)
        self.folder.write("contacts/addressbook2.xml", book_with([("Anna", "127.0.0.1:5601")]))
        self.folder.write("config.ini", "\n".join([
            "profile_number=1", "ask_for_profile_on_startup=0", "active_profile=1", "id1=1", "[profile1]",
            "profile_name=One", "file=/vorlan_config.ini", "id=1", "address_book_id=1", "[address_books]",
            "address_book_number=2", "id1=1", "id2=2", "[address_books/address_book1]", "name=Crafted",
            "file=/notes.xml", "[address_books/address_book2]", "name=Real", "file=/contacts/addressbook2.xml", ""]))
        with self.folder.start() as client:
            main = client.find(atspi.WINDOW, "VORLAN")
            press_entry(main, "&Address Book")
            window = client.find(atspi.WINDOW, text("Address Book"))
            # The crafted book is left out: the profile gets the real one.
            atspi.wait_until(lambda: rows(client, "contactsList") == [["", "Anna", "127.0.0.1:5601"]] or None,
                             what="the real book's contact")
            focus(atspi.find(window, "text", "Search"))
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=30)
            atspi.wait_gone(client.app(), atspi.WINDOW, text("Address Book"))
            self.assertEqual(quit_client(client), 0, client.stderr())
        self.assertEqual(self.folder.read("notes.xml"), notes)
        self.assertFalse([name for name in os.listdir(self.folder.root) if name.startswith("notes.xml.")])
        self.assertEqual(listed_books(self.folder), ["/contacts/addressbook2.xml"])


if __name__ == "__main__":
    unittest.main()
