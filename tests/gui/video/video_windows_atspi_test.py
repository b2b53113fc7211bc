"""Guards the video windows in the client, with real vorlan-node peers sending the test camera's
pictures over loopback and the client in an X session of its own: with three members in the
conference every member's window appears at its place in the row beside the preview, none
overlapping another, and shows that member's pictures (the test camera's frame counter, read
from a screenshot of the window, advances); the client's own shown-windows list asks for all
three; a leaving member's window goes and the next joiner takes its place; closing a member's
window takes the member off the list, and that member stops sending the client video. The
"Video windows" menu lays the windows out in a column and makes them small, and a window moved
by hand goes back to its place with "Arrange again"; a window's Ctrl+3 makes it large and
Ctrl+W closes it; "Hide all participants" takes every member off the client's list and "Show
all participants" asks for them again; quitting with the windows open ends cleanly. Hidden in
the tray (a click on the tray icon), the program takes its video windows along and stops asking
for the members' video; back from the tray, they show the members' pictures again. Screenshots
are kept."""

import os
import subprocess
import unittest

import atspi
import client_case
from client_case import ARTEFACTS, CLIENT
import nodes
from text_tables import table_text
from video_frames import video_windows, window_counter, x_geometry, x_window_of

SCREEN = (1280, 1024)
VIDEO_NODE = ["--video-in", "test", "--auto-answer", "accept"]


def shown(key):
    return atspi.shown_as(table_text("en", key))


MENU_ITEMS = ("menu item", "radio menu item", "check menu item")


def menu_entry(client, key):
    return client.find(MENU_ITEMS, table_text("en", key).split("\t")[0].replace("&", ""), showing=False)


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def sends_video_to(node, member_id):
    node.send("qos-status")
    return member_id in node.wait_for("QosStatus")["videoTo"]


class VideoWindowsTest(client_case.ClientCase):
    FOLDER_PREFIX = "vorlan-video-"

    def quit(self, client):
        """Ctrl+Q in the main window, the questions answered Yes (the conference is left first)."""
        main = atspi.wait_until(lambda: next((w for w in atspi.x_windows(client.pid)
                                              if atspi.x_window_name(w) == "VORLAN"), None), what="the main window")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(main)], check=False, timeout=30)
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

    def conference(self, client, founder, joiners):
        """The founder node invites the client (which accepts) and then each joiner."""
        founder.send("invite 127.0.0.1:%d" % self.port)
        dialog = client.find(atspi.WINDOW, shown("Incoming invitation"))
        atspi.press(atspi.find(dialog, "push button", table_text("en", "Accept")))
        founder.wait_for("GcpJoinConfirmEvent")
        for joiner in joiners:
            founder.send("invite " + joiner.address())
            joiner.wait_for("GcpJoinConfirmEvent")

    def client_id(self, node, node_ids):
        """The member that is none of the nodes."""
        members = node.members()
        return next(m["id"] for m in members["members"] if m["id"] not in node_ids)

    def own_id(self, node):
        return node.members()["ownId"]

    def wait_windows(self, client, ids, what):
        """The dump's video windows once each member of ids has a shown window drawing pictures."""
        def ready():
            windows = video_windows(client)
            shown_ids = {user for user, window in windows.items() if user != 0 and window.get("shown")}
            if shown_ids != set(ids):
                return None
            if any(windows[user]["panel"].get("pictures", 0) < 2 for user in ids):
                return None
            return windows
        return atspi.wait_until(ready, timeout_s=120, what=what)

    def shown_list_items(self, node, client_id):
        node.send("list-dump")
        lists = node.wait_for("Lists")["lists"]
        return next((entry["items"] for entry in lists if entry["kind"] == 8 and entry["name"] == str(client_id)), None)

    def test_each_members_window_shows_its_pictures_in_its_place_and_follows_leaving_and_closing(self):
        with self.start() as client, nodes.Node(VIDEO_NODE) as first, nodes.Node(VIDEO_NODE) as second, \
                nodes.Node(VIDEO_NODE) as third, nodes.Node(VIDEO_NODE) as fourth:
            self.conference(client, first, [second, third])
            ids = [self.own_id(node) for node in (first, second, third)]
            windows = self.wait_windows(client, ids, "three member windows with pictures")
            atspi.screenshot(os.path.join(ARTEFACTS, "video_three_members.png"))

            # In a row from the top left beside the preview, inside the screen, none overlapping.
            preview = windows[0]
            self.assertTrue(preview["shown"], preview)
            self.assertEqual(preview["rect"][:2], [0, 0], preview)
            rects = [preview["rect"]] + [windows[user]["rect"] for user in ids]
            for index, rect in enumerate(rects):
                x, y, width, height = rect
                self.assertTrue(0 <= x and x + width <= SCREEN[0] and 0 <= y and y + height <= SCREEN[1], rects)
                for other in rects[:index]:
                    self.assertFalse(overlap(rect, other), rects)
            self.assertEqual([rect[1] for rect in rects], [0, 0, 0, 0], rects)
            self.assertEqual(sorted(rect[0] for rect in rects), [rect[0] for rect in rects], rects)

            # Each window shows its member's camera: the frame counter advances.
            for user in ids:
                xid = x_window_of(client, windows[user]["rect"])
                picture = windows[user]["panel"]["picture"]
                self.assertEqual(windows[user]["panel"]["still"], "", windows[user])
                before = window_counter(xid, picture)
                atspi.wait_until(lambda: window_counter(xid, picture) > before, timeout_s=60,
                                 what="member %d's frame counter advancing from %d" % (user, before))

            # The client's own list asks for all three.
            client_id = self.client_id(first, ids)
            atspi.wait_until(lambda: self.shown_list_items(second, client_id) == 3, what="three on the client's list")

            # The last member leaves: its window goes; the next joiner takes its place.
            place = windows[ids[2]]["rect"]
            third.send("leave")
            atspi.wait_until(lambda: ids[2] not in video_windows(client), timeout_s=120,
                             what="the leaver's window gone")
            first.send("invite " + fourth.address())
            fourth.wait_for("GcpJoinConfirmEvent")
            joiner = self.own_id(fourth)
            windows = self.wait_windows(client, [ids[0], ids[1], joiner], "the joiner's window with pictures")
            self.assertEqual(windows[joiner]["rect"], place, windows[joiner])

            # Closing the first member's window takes it off the client's list, and that member
            # no longer sends the client its video.
            atspi.wait_until(lambda: sends_video_to(first, client_id), what="the first member sending the client video")
            atspi.request_close(x_window_of(client, windows[ids[0]]["rect"]))
            atspi.wait_until(lambda: not video_windows(client)[ids[0]]["shown"] or None, what="the window hidden")
            atspi.wait_until(lambda: self.shown_list_items(second, client_id) == 2, what="two on the client's list")
            atspi.wait_until(lambda: not sends_video_to(first, client_id), timeout_s=60,
                             what="the first member no longer sending the client video")
            atspi.screenshot(os.path.join(ARTEFACTS, "video_window_closed.png"))
            client.kill()

    def test_the_menu_lays_the_windows_out_in_a_column_small_and_arrange_again_puts_a_moved_one_back(self):
        with self.start() as client, nodes.Node(VIDEO_NODE) as first, nodes.Node(VIDEO_NODE) as second:
            self.conference(client, first, [second])
            ids = [self.own_id(node) for node in (first, second)]
            self.wait_windows(client, ids, "two member windows with pictures")

            atspi.press(menu_entry(client, "Layout in columns"))
            atspi.press(menu_entry(client, "Small video windows"))

            def column():
                windows = video_windows(client)
                rects = [windows[0]["rect"]] + [windows[user]["rect"] for user in ids]
                if any(rect[2:] != rects[0][2:] for rect in rects) or rects[0][2] > 200:
                    return None
                if [rect[0] for rect in rects] != [0, 0, 0]:
                    return None
                return rects
            rects = atspi.wait_until(column, what="the windows small in one column")
            self.assertEqual([rect[1] for rect in rects], [0, rects[0][3], 2 * rects[0][3]], rects)
            atspi.screenshot(os.path.join(ARTEFACTS, "video_small_column.png"))

            # Moved by hand, the window leaves the arrangement; Arrange again puts it back.
            windows = video_windows(client)
            xid = x_window_of(client, windows[ids[1]]["rect"])
            subprocess.run(["xdotool", "windowmove", "--sync", str(xid), "600", "500"], check=False, timeout=30)
            atspi.wait_until(lambda: video_windows(client)[ids[1]]["rect"][:2] == [600, 500] or None,
                             what="the window moved")
            self.assertFalse(video_windows(client)[ids[1]]["inLayout"])
            atspi.press(menu_entry(client, "Arrange again\tCtrl+Y"))
            atspi.wait_until(lambda: video_windows(client)[ids[1]]["rect"] == rects[2] or None,
                             what="the moved window back in its place")
            self.assertTrue(video_windows(client)[ids[1]]["inLayout"])

            # The window's own shortcuts: Ctrl+3 makes it large, Ctrl+W closes it.
            windows = video_windows(client)
            xid = x_window_of(client, windows[ids[0]]["rect"])
            subprocess.run(["xdotool", "windowfocus", "--sync", str(xid)], check=False, timeout=30)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+3"], check=True, timeout=30)
            atspi.wait_until(lambda: video_windows(client)[ids[0]]["rect"][2:] == [640, 480] or None,
                             what="the window large after Ctrl+3")
            xid = x_window_of(client, video_windows(client)[ids[0]]["rect"])
            subprocess.run(["xdotool", "windowfocus", "--sync", str(xid)], check=False, timeout=30)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=30)
            atspi.wait_until(lambda: not video_windows(client)[ids[0]]["shown"] or None,
                             what="the window closed by Ctrl+W")
            atspi.press(menu_entry(client, "Show All Participants"))
            self.wait_windows(client, ids, "both member windows shown again")

            # Hide all participants takes every member off the client's list; Show all asks again.
            client_id = self.client_id(first, ids)
            atspi.wait_until(lambda: self.shown_list_items(second, client_id) == 2, what="two on the client's list")
            atspi.press(menu_entry(client, "Hide All Participants"))
            atspi.wait_until(lambda: not any(video_windows(client)[user]["shown"] for user in ids) or None,
                             what="the member windows hidden")
            atspi.wait_until(lambda: self.shown_list_items(second, client_id) == 0, what="the client's list emptied")
            atspi.press(menu_entry(client, "Show All Participants"))
            self.wait_windows(client, ids, "the member windows back")
            atspi.wait_until(lambda: self.shown_list_items(second, client_id) == 2, what="both asked for again")
            # Quitting with the windows open ends the program cleanly.
            self.assertEqual(self.quit(client), 0, client.stderr())

    def tray_icon(self, client):
        """The middle of the tray icon's window in the session's tray host (at the screen's top
        right)."""
        def lookup():
            found = subprocess.run(["xdotool", "search", "--name", "^vorlan$"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, timeout=30).stdout.split()
            for xid in found:
                x, y, width, height = x_geometry(xid)
                if 16 <= width <= 48 and 16 <= height <= 48 and y < 48 and x > SCREEN[0] - 200:
                    return (x + width // 2, y + height // 2)
            return None
        return atspi.wait_until(lookup, what="the tray icon")

    def click_at(self, point):
        subprocess.run(["xdotool", "mousemove", "--sync", str(point[0]), str(point[1]), "click", "1"], check=True,
                       timeout=30)

    def test_the_windows_go_into_the_tray_with_the_program_and_come_back_with_it(self):
        with self.start() as client, nodes.Node(VIDEO_NODE) as first:
            atspi.wait_until(lambda: client.dump().get("trayIcon") is True or None, what="the tray icon")
            self.conference(client, first, [])
            member = self.own_id(first)
            self.wait_windows(client, [member], "the member's window with pictures")
            client_id = self.client_id(first, [member])
            atspi.wait_until(lambda: sends_video_to(first, client_id), what="the member sending the client video")

            icon = self.tray_icon(client)
            self.click_at(icon)
            hint = client.find(atspi.WINDOW, shown("Information"))
            atspi.press(atspi.find(hint, "push button", table_text("en", "OK")))
            atspi.wait_until(lambda: not any(w["shown"] for w in video_windows(client).values()) or None,
                             what="every video window hidden with the program")
            atspi.wait_until(lambda: self.shown_list_items(first, client_id) == 0, what="the client's list emptied")
            atspi.wait_until(lambda: not sends_video_to(first, client_id), timeout_s=60,
                             what="the member no longer sending the client video")
            atspi.screenshot(os.path.join(ARTEFACTS, "video_in_tray.png"))

            before = video_windows(client)[member]["panel"]["pictures"]
            self.click_at(icon)
            atspi.wait_until(lambda: video_windows(client)[member]["shown"] or None, what="the window back")
            self.assertTrue(video_windows(client)[0]["shown"], "the preview back")
            atspi.wait_until(lambda: self.shown_list_items(first, client_id) == 1, what="the member asked for again")
            atspi.wait_until(lambda: video_windows(client)[member]["panel"]["pictures"] > before + 2 or None,
                             timeout_s=60, what="the member's pictures drawn again")
            client.kill()


if __name__ == "__main__":
    unittest.main()
