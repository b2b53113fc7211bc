"""Guards the main window's event log ("Events" tab) and the names the conference windows show,
with the client in an X session of its own and real vorlan-node peers on loopback: inviting an
address-book contact logs "Sent invitation to" with the contact's display name, the founded
conference logs its members, a member who joins later is logged and named in the waiting list
by his own display name (not his address), every member's tool tip gives the group size the
client counts (4: nodes and client announce it), a change of the display-name rule in Options
renames the member rows, a member's leave is logged by his name, and the status bar's notice
of the last member who came or went is gone once the conference has ended; a member's chat
line is logged with his name. An invitation that the user declines, and one that he ignores,
are logged with the incoming invitation's line, and each stops the ringing; an invitation the
user withdraws is logged. The tray icon's tool tip says whether the user is in a conference. Each line of the
log is dated. Screenshots are kept."""

import glob
import os
import re
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
import pyatspi
from text_tables import table_text
from widgets import children_named, in_dump, status_fields

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
DATED = r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]  "
OWN = ("Cleo", profiles.SURNAME)


def text(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(text(key))


def event_lines(client):
    window = in_dump(client, name="eventLog")
    value = window.get("value", "") if window else ""
    return [line for line in value.split("\n") if line]


def wait_line(client, line, what):
    """Waits for a dated line of the event log that reads line (after its date); all lines."""
    pattern = re.compile(DATED + re.escape(line) + "$")
    try:
        return atspi.wait_until(lambda: (lambda lines: lines if any(pattern.match(l) for l in lines) else None)(
            event_lines(client)), what=what)
    except atspi.GuiTimeout as error:
        raise atspi.GuiTimeout("%s: %r not among %r" % (error, line, event_lines(client)))


def rows(client):
    pane = in_dump(client, name="conferenceMembers")
    found = []
    for row in children_named(pane, "memberRow") if pane else []:
        found.append({"name": children_named(row, "memberName")[0].get("label"),
                      "toolTip": row.get("tooltip", "")})
    return found


def waiting_rows(client):
    window = in_dump(client, name="waitingList")
    return window.get("rows", []) if window else []


def book_with_contact(forename, surname, address):
    host, _, port = address.partition(":")
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>', "<addressbook>", "  <contact_number>1</contact_number>",
        "  <group_number>3</group_number>", "  <contact>", "    <ID>1</ID>", "    <surname>%s</surname>" % surname,
        "    <forename>%s</forename>" % forename, "    <nickname></nickname>", "    <sip_address></sip_address>",
        "    <host_address>%s</host_address>" % host, "    <port>%s</port>" % port, "  </contact>",
        "</addressbook>", ""])


class EventLogTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-event-log-")
        self.addCleanup(self.folder.cleanup)
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        profiles.write_configured(self.data, forename=OWN[0], surname=OWN[1])
        os.makedirs(ARTEFACTS, exist_ok=True)

    def start(self):
        client = atspi.Program([CLIENT, "--port", str(self.port)],
                               env={"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"})
        client.find(atspi.WINDOW, "VORLAN")
        return client

    def log_mentions(self, part):
        count = 0
        for path in glob.glob(os.path.join(self.data, "vorlan", "log", "*.txt")):
            with open(path, encoding="utf-8", errors="replace") as log:
                count += sum(1 for line in log if part in line)
        return count

    def invite_first_contact(self, client):
        """Address Book: the first contact's row clicked, then its Invite entry."""
        entry = atspi.wait_until(
            lambda: [item for item in client.find_all("menu item", text("&Address Book").replace("&", ""),
                                                      showing=False) if atspi.is_enabled(item)] or None,
            what="the Address book entry enabled")
        atspi.press(entry[0])
        window = client.find(atspi.WINDOW, text("Address Book"))
        lists = atspi.wait_until(lambda: [acc for acc in atspi.find_all(window, None, text("Contacts"))
                                          if atspi.role(acc) not in ("menu", "menu item")] or None,
                                 what="the contacts list")
        extents = lists[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 3, extents.y + 34, pyatspi.MOUSE_B1C)
        atspi.wait_until(lambda: (in_dump(client, name="contactsList") or {}).get("selected") == [0] or None,
                         what="the contact's row selected")
        atspi.press(atspi.find(window, "menu item", text("Invite"), showing=False))

    def invite_by_dialog(self, client, address):
        client_window.keys(client, "ctrl+i")
        dialog = client.find(atspi.WINDOW, shown("Create invitation"))
        field = atspi.find(dialog, "text")
        atspi.focus(field)
        field.queryEditableText().setTextContents(address)
        atspi.wait_until(lambda: atspi.text_of(field) == address, what="the typed address")
        atspi.click(atspi.find(dialog, "push button", text("Invite")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create invitation"))

    def choose_surname_first(self, client):
        """Options > User account: "Surname, forename", then OK."""
        entry = client.find("menu item", "Options...", showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
        atspi.press(entry)
        window = client.find("frame", shown("Options"))
        atspi.click(atspi.find(window, None, text("User account")))
        rule = atspi.find(window, "radio button", text("Surname, forename"))
        atspi.press(rule)
        atspi.wait_until(lambda: atspi.is_checked(rule) or None, what="Surname, forename checked")
        atspi.press(atspi.find(window, "push button", text("OK")))
        atspi.wait_gone(client.app(), "frame", shown("Options"))

    def test_invitations_joins_names_and_leaves(self):
        with nodes.Node(["--auto-answer", "accept"], forename="Ann", surname="Lee") as ann, \
                nodes.Node(["--auto-answer", "accept"], forename="Bob", surname="Kim") as bob:
            contacts = os.path.join(self.data, "vorlan", "contacts")
            os.makedirs(contacts, exist_ok=True)
            with open(os.path.join(contacts, "addressbook.xml"), "w", encoding="utf-8") as book:
                book.write(book_with_contact("Ann", "Lee", ann.address()))
            with self.start() as client:
                # The tab's text is named for screen readers.
                atspi.find(client.app(), "scroll pane", text("Events"), showing=False)
                self.invite_first_contact(client)
                wait_line(client, text("Sent invitation to %s").replace("%s", "Ann Lee"), "the sent invitation")
                ann.wait_for("GcpJoinConfirmEvent")
                wait_line(client, text("Init conference\n").strip() + " " + text("Members: ") +
                          "%s %s, Ann Lee" % OWN, "the founded conference with its members")

                # A chat line of Ann's is logged with her name.
                ann.send("chat hello")
                wait_line(client, text("Received chat message from %s").replace("%s", "Ann Lee"), "Ann's chat line")

                # Bob, invited by his address, joins: the waiting list and the log name him.
                self.invite_by_dialog(client, bob.address())
                bob.wait_for("GcpJoinConfirmEvent")
                wait_line(client, text("New conference member: ") + "Bob Kim", "Bob's join")
                waiting = atspi.wait_until(lambda: (lambda r: r if r and r[0][0] == "Bob Kim" else None)(
                    waiting_rows(client)), what="the waiting list naming Bob")
                self.assertEqual(waiting[0][1], bob.address(), waiting)
                atspi.screenshot(os.path.join(ARTEFACTS, "event_log_waiting_list.png"))
                atspi.press(atspi.find(client.find(atspi.WINDOW, shown("Waiting for invitation responses")),
                                       "push button", text("Close")))

                # The tray's tool tip says the user is in a conference.
                self.assertTrue(client.dump().get("trayToolTip", "").endswith("\n" + text("In conference")),
                                client.dump().get("trayToolTip"))

                # Every member announces 4 and the tool tip says so.
                shown_rows = atspi.wait_until(lambda: (lambda r: r if len(r) == 3 else None)(rows(client)),
                                              what="three member rows")
                for row in shown_rows:
                    self.assertIn("\n\n %s4\n" % text("Maximal group size: "), row["toolTip"], row)

                # The display-name rule changes: the rows follow.
                self.choose_surname_first(client)
                atspi.wait_until(lambda: sorted(r["name"] for r in rows(client)) ==
                                 sorted(["Lee, Ann", "Kim, Bob", "%s, %s" % (OWN[1], OWN[0])]) or None,
                                 what="the rows named surname first")
                atspi.screenshot(os.path.join(ARTEFACTS, "event_log_rows_renamed.png"))

                ann.send("leave")
                wait_line(client, text("%s has left conference").replace("%s", "Lee, Ann"), "Ann's leave")
                atspi.wait_until(lambda: any(field.startswith("Lee, Ann") for field in status_fields(client)) or None,
                                 what="the status bar's notice of Ann's leave")
                # The last peer leaves: the conference ends, and with it the notice.
                bob.send("leave")
                lines = wait_line(client, text("I have left conference"), "the own leave")
                atspi.wait_until(lambda: text("Not in conference") in status_fields(client) or None,
                                 what="not in conference")
                fields = atspi.wait_until(lambda: (lambda f: f if len(f) > 1 and f[1] == "" else None)(
                    status_fields(client)), what="the member notice cleared")
                self.assertNotIn("Kim, Bob", " ".join(fields))
                for line in lines:
                    self.assertRegex(line, DATED, lines)
                atspi.wait_until(lambda: client.dump().get("trayToolTip", "").endswith("\n" + text("Not in conference"))
                                 or None, what="the tray's tool tip out of the conference")
                atspi.screenshot(os.path.join(ARTEFACTS, "event_log_after_conference.png"))
                self.assertEqual(client_window.quit(client), 0, client.stderr())

    def test_declined_and_ignored_invitations(self):
        with nodes.Node(forename="Ann", surname="Lee") as ann, self.start() as client:
            for answer, line in (("Decline", "Reject invitation;"), ("Ignore", "Ignore invitation")):
                stopped = self.log_mentions("the ringing is stopped")
                ann.send("invite 127.0.0.1:%d" % self.port)
                dialog = client.find(atspi.WINDOW, shown("Incoming invitation"))
                wait_line(client, text("Incoming invitation from %s (%s). Group size: %d").replace(
                    "%s", "Ann Lee", 1).replace("%s", ann.address(), 1).replace("%d", "2"), "the incoming line")
                atspi.press(atspi.find(dialog, "push button", text(answer)))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Incoming invitation"))
                wait_line(client, text(line), "the %s line" % answer)
                atspi.wait_until(lambda: self.log_mentions("the ringing is stopped") > stopped or None,
                                 what="the ringing stopped after %s" % answer)
                if answer == "Decline":
                    self.assertEqual(ann.wait_for("GcpJoinRefuseEvent")["code"], 1)
                else:
                    ann.send("withdraw")
                self.assertTrue(client.dump().get("trayToolTip", "").endswith("\n" + text("Not in conference")))
            atspi.screenshot(os.path.join(ARTEFACTS, "event_log_declined_ignored.png"))

            # Accepted: the ringing stops as well, and the tray's tool tip follows the answer.
            stopped = self.log_mentions("the ringing is stopped")
            ann.send("invite 127.0.0.1:%d" % self.port)
            dialog = client.find(atspi.WINDOW, shown("Incoming invitation"))
            atspi.press(atspi.find(dialog, "push button", text("Accept")))
            ann.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: self.log_mentions("the ringing is stopped") > stopped or None,
                             what="the ringing stopped after Accept")
            atspi.wait_until(lambda: client.dump().get("trayToolTip", "").endswith("\n" + text("In conference"))
                             or None, what="the tray's tool tip in the conference")
            wait_line(client, text("I have accepted invitation\n") + text("Members: ") + "Ann Lee, %s %s" % OWN,
                      "the accepted invitation with its members")
            self.assertEqual(client_window.quit(client), 0, client.stderr())

    def test_a_withdrawn_invitation_is_logged(self):
        with nodes.Node(forename="Ann", surname="Lee") as ann, self.start() as client:
            self.invite_by_dialog(client, ann.address())
            wait_line(client, text("Sent invitation to %s").replace("%s", ann.address()), "the sent invitation")
            ann.wait_for("GcpJoinIndicationEvent")
            waiting = client.find(atspi.WINDOW, shown("Waiting for invitation responses"))
            atspi.press(atspi.find(waiting, "push button", shown("Abort invitation")))
            wait_line(client, text("Abort invitation to %s").replace("%s", ann.address()).strip(),
                      "the aborted invitation")
            ann.wait_for("GcpJoinAbortEvent")
            self.assertEqual(client_window.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
