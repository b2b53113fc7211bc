"""Guards the conference in the client's window, with real vorlan-node peers on loopback and the
client in an X session of its own: a node inviting the client whose profile accepts
automatically brings the window into the conference (the pane and the status bar say "In
conference", both members listed) and the node lists two members, and quitting then asks first;
without automatic accept the invitation dialog names the inviter with the time left, and Decline
answers with reason 1, and the program quits cleanly with one invitation shown and another
queued; Ctrl+I opens the invite dialog, and an address typed there invites a
node, which joins and receives the founder's six lists in their order; Leave, or the last peer
leaving, ends the conference; the fourth member disables Invite and a leave enables it; a node
rejecting with a code puts that reason into the waiting list, and a waiting invitation is
withdrawn from it; an invitation to the own address shows the "Invitation
Error" box and starts nothing; the history file holds the joins; while an address is being
looked up by a resolver that never answers the window keeps answering. Screenshots are kept."""

import glob
import os
import re
import subprocess
import unittest

import atspi
import client_case
from client_case import ARTEFACTS, CLIENT
import nodes
from widgets import children_named
from text_tables import table_text

UNANSWERED_HOST = "never-answers.invalid"


def shown(key):
    """A key's English text as the table holds it, as a pattern with its blanks."""
    return atspi.shown_as(table_text("en", key))


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=30).stdout.decode()


def main_window(client):
    def lookup():
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(client.pid), "--name", "^VORLAN$"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        ids = found.stdout.split()
        return ids[0].decode() if ids else None
    return atspi.wait_until(lookup, what="the visible main window")


def menu_item(client, name):
    return client.find("menu item", name, showing=False)


def in_dump(client, klass=None, name=None):
    for window in atspi.windows_in_dump(client.dump(), klass):
        if name is None or window.get("name") == name:
            return window
    return None


def status_fields(client):
    window = in_dump(client, "wxStatusBar")
    return window["fields"] if window else []


def members_shown(client):
    """The names of the member rows in the conference pane."""
    window = in_dump(client, name="conferenceMembers")
    rows = children_named(window, "memberRow") if window else []
    return [children_named(row, "memberName")[0].get("label") for row in rows]


def waiting_rows(client):
    window = in_dump(client, name="waitingList")
    return window.get("rows", []) if window else []


class ConferenceWindowTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-conference-"

    def setUp(self):
        super().setUp()
        self.env["VORLAN_TEST_UNANSWERED_HOST"] = UNANSWERED_HOST

    def quit(self, client):
        """Ctrl+Q; a running conference is left first when the program asks."""
        window = main_window(client)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=30)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True, timeout=30)
        for _ in range(2):
            boxes = atspi.wait_until(lambda: client.find_all(atspi.WINDOW, shown("Leave Conference")) +
                                     client.find_all(atspi.WINDOW, shown("Quit System")) or None,
                                     what="a question on quitting")
            atspi.press(atspi.find(boxes[0], "push button", table_text("en", "Yes")))
            try:
                return client.wait_exit(timeout_s=10)
            except atspi.GuiTimeout:
                continue
        return client.wait_exit()

    def set_profile(self, key, value):
        """Writes a setting into the profile that the first start wrote."""
        profile = os.path.join(self.data, "vorlan", "vorlan_config.ini")
        with open(profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        changed = [("%s=%s" % (key, value) if line.startswith(key + "=") else line) for line in lines]
        self.assertNotEqual(lines, changed, "the profile holds " + key)
        with open(profile, "w", encoding="utf-8") as text:
            text.write("\n".join(changed))

    def log_mentions(self, *parts):
        """Whether a line of the client's log file holds all the parts."""
        for path in glob.glob(os.path.join(self.data, "vorlan", "log", "*.txt")):
            with open(path, encoding="utf-8", errors="replace") as text:
                if any(all(part in line for part in parts) for line in text):
                    return True
        return False

    def invite_by_dialog(self, client, address):
        window = main_window(client)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=30)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+i"], check=True, timeout=30)
        dialog = client.find(atspi.WINDOW, shown("Create invitation"))
        field = atspi.find(dialog, "text")
        atspi.focus(field)
        field.queryEditableText().setTextContents(address)
        atspi.wait_until(lambda: atspi.text_of(field) == address, what="the typed address")
        atspi.screenshot(os.path.join(ARTEFACTS, "conference_invite_dialog.png"))
        atspi.click(atspi.find(dialog, "push button", table_text("en", "Invite")))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Create invitation"))

    def test_a_node_invites_the_client_that_accepts_automatically(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.set_profile("auto_accept_invitation", "1")
        with nodes.Node() as node, self.start() as client:
            atspi.find(client.app(), "label", table_text("en", "Not in conference"))
            node.send("invite 127.0.0.1:%d" % self.port)
            node.wait_for("GcpJoinConfirmEvent")
            atspi.find(client.app(), "label", table_text("en", "In conference"))
            atspi.wait_until(lambda: len(members_shown(client)) == 2 or None, what="two members in the pane")
            self.assertIn("In conference", status_fields(client))
            self.assertEqual(len(atspi.wait_until(
                lambda: (lambda m: m if len(m["members"]) == 2 else None)(node.members()),
                what="two members at the node")["members"]), 2)
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_in_conference.png"))
            # Quitting during the conference asks first whether to leave it.
            window = main_window(client)
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=30)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True, timeout=30)
            box = client.find(atspi.WINDOW, shown("Leave Conference"))
            atspi.press(atspi.find(box, "push button", table_text("en", "No")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Leave Conference"))
            self.assertIsNone(client.process.poll(), "No keeps the program and the conference")
            self.assertIn("In conference", status_fields(client))
            self.assertEqual(self.quit(client), 0, client.stderr())
            node.wait_for("GcpLeaveNotificationEvent")
        histories = glob.glob(os.path.join(self.data, "vorlan", "history", "conference_*.hst"))
        self.assertEqual(len(histories), 1, histories)
        with open(histories[0], encoding="utf-8") as text:
            history = text.read()
        self.assertEqual(history.count(" joined conference\n"), 2, history)
        self.assertTrue(history.endswith("End of conference\n"), history)

    def test_an_invitation_asks_and_decline_answers_with_reason_one(self):
        with nodes.Node() as node, self.start() as client:
            node.send("invite 127.0.0.1:%d" % self.port)
            dialog = client.find(atspi.WINDOW, shown("Incoming invitation"))
            atspi.find(dialog, "label", re.compile(r"\(127\.0\.0\.1:%d\)" % node.port))
            atspi.find(dialog, "label", re.compile(re.escape(table_text("en", "Remaining time:")) + r" \d+ s"))
            for key in ("Accept", "Decline", "Ignore"):
                atspi.find(dialog, "push button", table_text("en", key))
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_incoming_invitation.png"))
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Decline")))
            refused = node.wait_for("GcpJoinRefuseEvent")
            self.assertEqual(refused["code"], 1, refused)
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Incoming invitation"))
            self.assertEqual(len(node.members()["members"]), 0)
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_quitting_with_two_invitations_waiting_for_an_answer(self):
        with nodes.Node() as first, nodes.Node() as second, self.start() as client:
            first.send("invite 127.0.0.1:%d" % self.port)
            client.find(atspi.WINDOW, shown("Incoming invitation"))
            second.send("invite 127.0.0.1:%d" % self.port)
            atspi.wait_until(lambda: self.log_mentions("invitation ", "from " + second.address()) or None,
                             what="the second invitation at the client")
            # The program ends cleanly with the dialog open and a second invitation queued.
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_ctrl_i_invites_a_node_which_joins(self):
        with nodes.Node(["--auto-answer", "accept"]) as node, self.start() as client:
            self.invite_by_dialog(client, node.address())
            node.wait_for("GcpJoinConfirmEvent")
            atspi.find(client.app(), "label", table_text("en", "In conference"))
            atspi.wait_until(lambda: len(members_shown(client)) == 2 or None, what="two members in the pane")
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_invited_a_node.png"))
            # The client founded the conference: its six lists reach the node in their order
            # (audio permission, video permission, video off, mode, speakers, leaders), beside
            # the client's own shown-windows list (kind 8) that every member keeps.
            # The members' LAN-neighbour lists (kind 11) may come too, as ICE finds them.
            founders = (7, 6, 9, 1, 4, 3)

            def kinds():
                node.send("list-dump")
                found = [entry["kind"] for entry in node.wait_for("Lists")["lists"]]
                return found if 8 in found and len([k for k in found if k in founders]) >= 6 else None
            found = atspi.wait_until(kinds, what="the founder's lists at the node")
            self.assertEqual([kind for kind in found if kind in founders], [7, 6, 9, 1, 4, 3])
            self.assertEqual(found.count(8), 1, found)
            # Leave from the menu: back to "Not in conference", and Leave is off again.
            leave = menu_item(client, table_text("en", "&Leave Conference").replace("&", ""))
            atspi.wait_until(lambda: atspi.is_enabled(leave) or None, what="Leave enabled")
            atspi.press(leave)
            atspi.find(client.app(), "label", table_text("en", "Not in conference"), timeout_s=120)
            node.wait_for("GcpLeaveNotificationEvent")
            atspi.wait_until(lambda: not atspi.is_enabled(leave) or None, what="Leave disabled")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_the_last_peer_leaving_ends_the_conference(self):
        with nodes.Node(["--auto-answer", "accept"]) as node, self.start() as client:
            self.invite_by_dialog(client, node.address())
            node.wait_for("GcpJoinConfirmEvent")
            atspi.find(client.app(), "label", table_text("en", "In conference"))
            node.send("leave")
            atspi.find(client.app(), "label", table_text("en", "Not in conference"), timeout_s=120)
            self.assertIn("Not in conference", status_fields(client))
            self.assertEqual(self.quit(client), 0, client.stderr())
    def test_the_fourth_member_disables_invite_and_a_leave_enables_it(self):
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.set_profile("auto_accept_invitation", "1")
        with nodes.Node() as first, nodes.Node(["--auto-answer", "accept"]) as second, \
                nodes.Node(["--auto-answer", "accept"]) as third, self.start() as client:
            invite = menu_item(client, "Invite participant...")
            self.assertTrue(atspi.is_enabled(invite))
            first.send("invite 127.0.0.1:%d" % self.port)
            first.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: len(members_shown(client)) == 2 or None, what="two members in the pane")
            for joiner in (second, third):
                first.send("invite " + joiner.address())
                joiner.wait_for("GcpJoinConfirmEvent")
            atspi.wait_until(lambda: len(members_shown(client)) == 4 or None, what="four members in the pane")
            atspi.wait_until(lambda: not atspi.is_enabled(invite) or None, what="Invite disabled")
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_four_members.png"))
            third.send("leave")
            atspi.wait_until(lambda: len(members_shown(client)) == 3 or None, what="three members in the pane")
            atspi.wait_until(lambda: atspi.is_enabled(invite) or None, what="Invite enabled again")
            self.assertEqual(self.quit(client), 0, client.stderr())


    def test_a_rejection_shows_its_reason_in_the_waiting_list(self):
        with nodes.Node(["--auto-answer", "reject:42"]) as node, self.start() as client:
            self.invite_by_dialog(client, node.address())
            client.find(atspi.WINDOW, shown("Waiting for invitation responses"))
            rows = atspi.wait_until(lambda: (lambda r: r if r and "(42)" in " ".join(r[0]) else None)(
                waiting_rows(client)), what="the answer in the waiting list")
            self.assertIn(node.address(), " ".join(rows[0]))
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_waiting_list.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_waiting_invitation_is_withdrawn_from_the_waiting_list(self):
        with nodes.Node() as node, self.start() as client:
            self.invite_by_dialog(client, node.address())
            node.wait_for("GcpJoinIndicationEvent")
            dialog = client.find(atspi.WINDOW, shown("Waiting for invitation responses"))
            atspi.wait_until(lambda: (lambda r: r if r and table_text("en", "Waiting") in r[0] else None)(
                waiting_rows(client)), what="the invitee waiting")
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Abort invitation")))
            node.wait_for("GcpJoinAbortEvent")
            atspi.wait_until(lambda: (lambda r: r if r and table_text("en", "Aborted invitation") in r[0] else None)(
                waiting_rows(client)), what="the invitation shown withdrawn")
            self.assertEqual(len(node.members()["members"]), 0)
            self.assertIn("Not in conference", status_fields(client))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_an_invitation_to_the_own_address_is_refused(self):
        with self.start() as client:
            self.invite_by_dialog(client, "127.0.0.1:%d" % self.port)
            box = client.find(atspi.WINDOW, shown("Invitation Error"))
            atspi.find(box, "label", table_text("en", "You cannot send an invitation to yourself!"))
            atspi.screenshot(os.path.join(ARTEFACTS, "conference_self_invitation.png"))
            atspi.press(atspi.find(box, "push button", table_text("en", "OK")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Invitation Error"))
            self.assertFalse(client.find_all(atspi.WINDOW, shown("Waiting for invitation responses")),
                             "nothing was sent, so nothing waits")
            self.assertIn("Not in conference", status_fields(client))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_the_window_answers_while_a_lookup_never_ends(self):
        with self.start() as client:
            self.invite_by_dialog(client, UNANSWERED_HOST + ":5531")
            # The look-up hangs on its own thread: the window still reads back and reacts.
            atspi.find(client.app(), "label", table_text("en", "Not in conference"), timeout_s=10)
            self.assertTrue(status_fields(client))
            self.invite_by_dialog(client, "127.0.0.1:%d" % self.port)
            client.find(atspi.WINDOW, shown("Invitation Error"), timeout_s=20)
            atspi.press(atspi.find(client.find(atspi.WINDOW, shown("Invitation Error")), "push button", table_text("en", "OK")))
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
