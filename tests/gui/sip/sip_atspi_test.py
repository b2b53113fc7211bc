"""Guards the SIP account from the window, with the client in an X session of its own and real
servers on loopback: on the options window's User account page, Test login with the address and
password of a kamailio user registers (kamailio's location table takes it), the success box
opens and the status bar says "... is logged in"; a wrong password shows "Login error (no. 6401)"
once and the status bar says "... erroneous"; Apply stores the account (the password not in
clear). Through the account-service stand-in (HTTPS with client-certificate verification), Import
stores and registers the account it returns, and its password reaches the service byte-exact
("%", "&", "+" and "="); a creation refused with 441 shows "(no. 2441)" and "Adapt input" keeps
the dialog; a creation the service leaves unanswered is a failure, not a success. Screenshots
are kept."""

import os
import subprocess
import unittest

import atspi
import options_case
import sip_peers
from client_case import ARTEFACTS
from text_tables import table_text

PASSWORD = "p%a&b+c=d"


def text(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(text(key))


def field(key):
    """A field's accessible name: its label's text without the colon."""
    return text(key).rstrip(" :")


def caption(key, number):
    return atspi.shown_as(text(key).replace("%d", str(number)))


def type_into(widget, value):
    atspi.focus(widget)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "20", value], check=True, timeout=60)
    # A password field shows one bullet for each character.
    hidden = atspi.role(widget) == "password text"
    atspi.wait_until(lambda: (len(atspi.text_of(widget)) == len(value) if hidden else atspi.text_of(widget) == value)
                     or None, what="the typed text in the field")


class SipAccountTest(options_case.OptionsCase):
    FOLDER_PREFIX = "vorlan-sip-"

    def contact_field(self, client):
        for window in atspi.windows_in_dump(client.dump(), "wxStatusBar"):
            fields = window.get("fields", [])
            if len(fields) > 3:
                return fields[3]
        return None

    def wait_contact(self, client, expected):
        return atspi.wait_until(lambda: self.contact_field(client) == expected or None,
                                what="the status bar saying " + expected)

    def open_account_tab(self, client, tab):
        """The Options window on its User account page, with that tab raised."""
        window = self.open_options(client)
        self.open_page(window, "User account")
        self.sip_tab(window, tab)
        return window

    def login_fields(self, window, registrar_port, password):
        login = atspi.find(window, "check box", text("Login contact address"))
        if not atspi.is_checked(login):
            atspi.click(login)
            atspi.wait_until(lambda: atspi.is_checked(login) or None, what="Login contact address checked")
        type_into(atspi.find(window, "text", field("SIP address: ")), "alice@127.0.0.1")
        type_into(atspi.find(window, "password text", field("Password: ")), password)
        self.sip_tab(window, "Advanced")
        type_into(atspi.find(window, "text", field("SIP Port: ")), str(registrar_port))
        self.sip_tab(window, "Contact address")

    @staticmethod
    def sip_tab(window, key):
        """Raises a tab of the User account page (other pages have tabs of the same name)."""
        tabs = atspi.find(window, "page tab", text("User information"), showing=False).parent
        atspi.click(atspi.find(tabs, "page tab", text(key), showing=False))

    def test_login_from_the_page_registers_and_a_wrong_password_shows_its_error_once(self):
        folder = self.folder.name
        with sip_peers.Kamailio(folder, {"alice": "secret"}) as registrar, self.start() as client:
            window = self.open_account_tab(client, "Contact address")
            self.login_fields(window, registrar.port, "wrong")
            test = atspi.find(window, "push button", text("Test login"))
            atspi.wait_until(lambda: atspi.is_enabled(test) or None, what="Test login enabled")
            atspi.click(test)
            box = client.find(atspi.WINDOW, caption("Login error (no. %d)", 6401))
            atspi.screenshot(os.path.join(ARTEFACTS, "sip_login_error.png"))
            self.wait_contact(client, text("%s erroneous").replace("%s", "alice@127.0.0.1"))
            self.assertEqual(len(client.find_all(atspi.WINDOW, caption("Login error (no. %d)", 6401))), 1)
            atspi.press(atspi.find(box, "push button", text("OK")))
            atspi.wait_gone(client.app(), atspi.WINDOW, caption("Login error (no. %d)", 6401))

            type_into(atspi.find(window, "password text", field("Password: ")), "secret")
            atspi.wait_until(lambda: atspi.is_enabled(test) or None, what="Test login enabled again")
            atspi.click(test)
            registrar.wait_for_line("SAVED user=alice")
            success = client.find(atspi.WINDOW, shown("Registration successful"))
            self.wait_contact(client, text("%s logged in").replace("%s", "alice@127.0.0.1"))
            atspi.screenshot(os.path.join(ARTEFACTS, "sip_login_success.png"))
            atspi.press(atspi.find(success, "push button", text("OK")))

            atspi.press(atspi.find(window, "push button", text("Apply")))
            atspi.wait_until(lambda: "address=sip:alice@127.0.0.1" in self.profile_text() or None,
                             what="the account in the profile")
            self.assertNotIn("secret", self.profile_text())
            self.assertNotIn("secret", client.stdout() + client.stderr())
            self.assertNotIn("wrong", client.stdout() + client.stderr())

    def test_import_and_create_through_the_account_service(self):
        folder = self.folder.name
        with sip_peers.Kamailio(folder, {"alice": PASSWORD}) as registrar:
            account = {"username": "alice", "authid": "alice", "domain": "127.0.0.1", "registrar": "127.0.0.1",
                       "port": registrar.port, "expires": 600}
            plan = {"import_account": [{"returncode": 200, "body": account}],
                    "create_account": [{"returncode": 441}, {"close": True}, {"returncode": 200, "body": account}],
                    "suggest_username": [{"returncode": 200,
                                          "body": {"username": ["ann.lee", "ann_l"], "domain": "127.0.0.1"}}]}
            with sip_peers.AccountService(folder, plan) as service:
                self.env["VORLAN_SYSTEM_INI"] = service.system_ini
                with self.start() as client:
                    self.import_account(client, service, registrar)
                    self.suggested(client)
                    self.create_refused(client, service)
                    self.create_accepted(client, service, registrar)

    def import_account(self, client, service, registrar):
        window = self.open_account_tab(client, "Contact address")
        atspi.click(atspi.find(window, "push button", text("Import")))
        dialog = client.find(atspi.WINDOW, shown("Import VORLAN contact address"))
        type_into(atspi.find(dialog, "text", field("Username: ")), "Alice")
        type_into(atspi.find(dialog, "password text", field("Password: ")), PASSWORD)
        import_button = atspi.find(dialog, "push button", text("Import"))
        atspi.wait_until(lambda: atspi.is_enabled(import_button) or None, what="Import enabled")
        atspi.click(import_button)
        box = client.find(atspi.WINDOW, shown("Successful account import"))
        registrar.wait_for_line("SAVED user=alice")
        atspi.screenshot(os.path.join(ARTEFACTS, "sip_import_success.png"))
        atspi.press(atspi.find(box, "push button", text("OK")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Import VORLAN contact address"))
        self.wait_contact(client, text("%s logged in").replace("%s", "alice@127.0.0.1"))
        request = service.requests()[0]
        self.assertEqual(request["path"], "/request/import_account")
        self.assertEqual(request["fields"]["username"], "alice")
        self.assertEqual(request["fields"]["password"], PASSWORD)
        self.assertEqual(sorted(request["fields"]), ["cookie", "password", "username", "version"])

    def fill_creation(self, client, name):
        window = client.find("frame", shown("Options"))
        atspi.click(atspi.find(window, "push button", text("Create")))
        dialog = client.find(atspi.WINDOW, shown("Create VORLAN contact address"))
        type_into(atspi.find(dialog, "text", field("Desired username: ")), name)
        type_into(atspi.find(dialog, "password text", field("Desired password: ")), PASSWORD)
        type_into(atspi.find(dialog, "password text", field("Password confirmation: ")), PASSWORD)
        type_into(atspi.find(dialog, "text", field("Available E-Mail: ")), "ann@example.org")
        create = atspi.find(dialog, "push button", text("Create"))
        atspi.wait_until(lambda: atspi.is_enabled(create) or None, what="Create enabled")
        return dialog, create

    def suggested(self, client):
        """Suggest offers the service's names in a menu; the one picked fills the user-name field."""
        window = client.find("frame", shown("Options"))
        atspi.click(atspi.find(window, "push button", text("Create")))
        dialog = client.find(atspi.WINDOW, shown("Create VORLAN contact address"))
        atspi.click(atspi.find(dialog, "push button", text("Suggest")))
        item = client.find("menu item", "ann_l")
        atspi.screenshot(os.path.join(ARTEFACTS, "sip_suggestions.png"))
        atspi.press(item)
        name = atspi.find(dialog, "text", field("Desired username: "))
        atspi.wait_until(lambda: atspi.text_of(name) == "ann_l" or None, what="the picked name in the field")
        atspi.press(atspi.find(dialog, "push button", text("Cancel")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create VORLAN contact address"))

    def create_accepted(self, client, service, registrar):
        saved = registrar.count_lines("SAVED user=alice")
        dialog, create = self.fill_creation(client, "Alice")
        atspi.click(create)
        box = client.find(atspi.WINDOW, shown("Successful account creation"))
        atspi.wait_until(lambda: registrar.count_lines("SAVED user=alice") > saved or None,
                         what="the created account registered at kamailio")
        atspi.screenshot(os.path.join(ARTEFACTS, "sip_create_success.png"))
        atspi.press(atspi.find(box, "push button", text("OK")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create VORLAN contact address"))
        created = [r for r in service.requests() if r["path"] == "/request/create_account"]
        self.assertEqual(created[-1]["fields"]["username"], "alice")
        self.assertEqual(created[-1]["fields"]["password"], PASSWORD)
        self.assertEqual(created[-1]["fields"]["email"], "ann@example.org")
        self.wait_contact(client, text("%s logged in").replace("%s", "alice@127.0.0.1"))

    def create_refused(self, client, service):
        dialog, create = self.fill_creation(client, "taken.name")
        atspi.click(create)
        box = client.find(atspi.WINDOW, caption("Account creation failed (no. %d)", 2441))
        atspi.screenshot(os.path.join(ARTEFACTS, "sip_create_refused.png"))
        atspi.press(atspi.find(box, "push button", text("Adapt input")))
        dialog = client.find(atspi.WINDOW, shown("Create VORLAN contact address"))
        self.assertEqual(atspi.text_of(atspi.find(dialog, "text", field("Desired username: "))), "taken.name")
        # The service now leaves the request unanswered: a failure, never a created account.
        atspi.click(create)
        box = client.find(atspi.WINDOW, caption("Account creation failed (no. %d)", 4052))
        atspi.press(atspi.find(box, "push button", text("Cancel creation")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create VORLAN contact address"))
        created = [r for r in service.requests() if r["path"] == "/request/create_account"]
        self.assertEqual(len(created), 2)
        self.assertEqual(created[0]["fields"]["password"], PASSWORD)
        self.assertEqual(created[0]["fields"]["username"], "taken.name")
        self.assertEqual(self.contact_field(client), text("%s logged in").replace("%s", "alice@127.0.0.1"))


if __name__ == "__main__":
    unittest.main()
