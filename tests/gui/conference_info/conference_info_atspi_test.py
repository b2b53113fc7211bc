"""Guards the About box and the conference information window in the client, in an X session of
its own: About shows the product, "Version: " with the version, the code name "Oru", the build
date, and "View license" hands the licence address (os=linux, the language code) to the browser
(a recording xdg-open on the PATH) while the box stays open; with a vorlan-node peer that sends
audio from a fed microphone and video from the test camera, the information window's grid shows
the peer by its name with its audio and, once the peer's video window asks for its pictures, its
video kbit/s and frame rate, all above 0, with a totals row; the duration advances. Screenshots
are kept."""

import math
import os
import re
import struct
import subprocess
import tempfile
import unittest
import wave

import atspi
import nodes
from sound import SoundDevices
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
RATE = 48000


def shown(key):
    return atspi.shown_as(table_text("en", key))


def menu_item(client, name):
    return client.find("menu item", name, showing=False)


def in_dump(client, klass=None, name=None):
    for window in atspi.windows_in_dump(client.dump(), klass):
        if name is None or window.get("name") == name:
            return window
    return None


def write_speech_like_wav(path, seconds=20):
    """Mono 16-bit at 48 kHz: a warbling tone in bursts, which the voice coder does not take for silence."""
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = bytearray()
        for i in range(RATE * seconds):
            t = i / RATE
            level = 0.5 + 0.5 * math.sin(2 * math.pi * 3 * t)
            value = int(9000 * level * math.sin(2 * math.pi * (300 + 200 * math.sin(2 * math.pi * 5 * t)) * t))
            frames += struct.pack("<h", value)
        out.writeframes(bytes(frames))


class ConferenceInfoTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-info-")
        self.data = os.path.join(self.folder.name, "data")
        self.port = nodes.reserve_udp_port()
        self.env = {"XDG_DATA_HOME": self.data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def start(self, extra_args=(), env=None):
        full_env = dict(self.env)
        full_env.update(env or {})
        client = atspi.Program([CLIENT, "--port", str(self.port)] + list(extra_args), env=full_env)
        # With sound devices present and none stored in the profile yet, the first start offers a
        # silence calibration before the main window; the test declines it by closing the box.
        offer = table_text("en", "Audio configuration")
        first = atspi.wait_until(lambda: client.find_all(atspi.WINDOW, "VORLAN") +
                                 client.find_all(atspi.WINDOW, offer) or None, what="the main window")
        if atspi.name(first[0]) == offer:
            for window in atspi.x_windows(client.pid):
                if atspi.x_window_name(window) == offer:
                    atspi.request_close(window)
            client.find(atspi.WINDOW, "VORLAN")
        return client

    def test_about_shows_the_version_and_hands_the_licence_address_to_the_browser(self):
        tools = os.path.join(self.folder.name, "tools")
        os.makedirs(tools)
        opened = os.path.join(self.folder.name, "opened")
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % opened)
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        with self.start(env={"PATH": tools + os.pathsep + os.environ["PATH"]}) as client:
            about = menu_item(client, table_text("en", "&About").replace("&", ""))
            atspi.wait_until(lambda: atspi.is_enabled(about) or None, what="About enabled")
            atspi.press(about)
            box = client.find(atspi.WINDOW, shown("Informations"))
            atspi.find(box, "label", table_text("en", "Version: "))
            atspi.find(box, "label", re.compile(r"^A\d+\.\d+\.\d+\.20\.\d+$"))
            atspi.find(box, "label", "Oru")
            atspi.find(box, "label", re.compile(re.escape(table_text("en", "Build date: %s").replace("%s", "")) +
                                                r"[A-Z][a-z]{2} [ \d]\d \d{4}$"))
            atspi.find(box, "label", table_text("en", "Copyrights"))
            atspi.screenshot(os.path.join(ARTEFACTS, "about_dialog.png"))
            atspi.press(atspi.find(box, "push button", table_text("en", "View license")))
            urls = atspi.wait_until(lambda: os.path.exists(opened) and open(opened).read().split() or None,
                                    what="the browser started")
            self.assertEqual(len(urls), 1, urls)
            self.assertRegex(urls[0], r"^https://[^/]+/license\.php\?current=\d+&line=20&os=linux&lang=en&ver=0$")
            # The box stays open; Close ends it.
            atspi.press(atspi.find(box, "push button", table_text("en", "Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Informations"))
            client.kill()

    def test_the_information_window_shows_the_peers_media_rates_and_a_running_duration(self):
        sound = SoundDevices(os.path.join(self.folder.name, "sound"), ["mic", "spk", "cspk"])
        try:
            wav = os.path.join(self.folder.name, "voice.wav")
            write_speech_like_wav(wav)
            sound.feed("mic", wav)
            os.environ.update(sound.env)
            named = os.path.join(self.folder.name, "node.ini")
            with open(named, "w", encoding="utf-8") as profile:
                profile.write("[user_info]\nforename=Zoe\n")
            with self.start(env=sound.env) as client, \
                    nodes.Node(["--auto-answer", "accept", "--audio-in", "mic_in", "--audio-out", "spk_out",
                                "--video-in", "test", "--profile", named]) as node:
                # The node invites the client, which accepts in the invitation dialog.
                entry = menu_item(client, table_text("en", "Information and Statistics").replace("&", ""))
                atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the entry enabled")
                node.send("invite 127.0.0.1:%d" % self.port)
                dialog = client.find(atspi.WINDOW, shown("Incoming invitation"))
                atspi.press(atspi.find(dialog, "push button", table_text("en", "Accept")))
                node.wait_for("GcpJoinConfirmEvent")
                atspi.find(client.app(), "label", table_text("en", "In conference"))
                atspi.press(entry)
                window = client.find(atspi.WINDOW, shown("Conference Information and Statistics"))

                def grid():
                    found = in_dump(client, "wxGrid", "grid")
                    rows = found.get("rows", []) if found else []
                    if len(rows) < 3 or not rows[0][2] or not rows[-1][0]:
                        return None
                    return rows
                rows = atspi.wait_until(grid, timeout_s=90, what="the peer's audio in the grid")
                self.assertGreater(int(rows[0][2]), 0, rows)
                self.assertEqual(rows[0][0], "Zoe", rows)
                self.assertEqual(rows[-1][0], table_text("en", "Total:"), rows)

                # The peer's video window asks for its pictures: its video kbit/s ("%d") and its
                # frame rate ("%3.1f") fill, the total is audio plus video, the totals row adds it.
                def video():
                    rows = grid()
                    if not rows or not rows[0][3] or not rows[0][4]:
                        return None
                    return rows
                rows = atspi.wait_until(video, timeout_s=120, what="the peer's video in the grid")
                self.assertRegex(rows[0][3], r"^\d+$", rows)
                self.assertGreater(int(rows[0][3]), 0, rows)
                self.assertRegex(rows[0][4], r"^\d+\.\d$", rows)
                self.assertGreater(float(rows[0][4]), 0, rows)
                self.assertEqual(int(rows[0][1]), int(rows[0][2] or 0) + int(rows[0][3]), rows)
                self.assertEqual(rows[-1][3], rows[0][3], rows)
                self.assertEqual(rows[-2], [""] * 5, rows)

                def duration():
                    found = in_dump(client, name="duration")
                    return found.get("label") if found and found.get("label") else None
                first = atspi.wait_until(duration, what="a duration")
                self.assertRegex(first, r"^\d\d:\d\d:\d\d$")
                atspi.wait_until(lambda: (lambda now: now if now and now != first else None)(duration()),
                                 what="the duration advancing")
                atspi.screenshot(os.path.join(ARTEFACTS, "conference_information.png"))
                atspi.click(atspi.find(window, "page tab", table_text("en", "Media data")))
                atspi.find(window, "label", re.compile(r"^\d+ / \d+ kbit/s \(\d+%\)$"))
                atspi.screenshot(os.path.join(ARTEFACTS, "conference_information_media.png"))
                self.assertIsNotNone(window)
                client.kill()
        finally:
            sound.close()


if __name__ == "__main__":
    unittest.main()
