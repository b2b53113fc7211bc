"""Guards the first-run wizard's audio and video pages on a fresh start, with PulseAudio null
sinks reached through ALSA and the built-in test camera: the audio page lists the sinks'
microphones and speakers; a playback device chosen there is stored after Finish as the device for
voice and for application sounds. The video page lists the test camera and shows its live
pictures (the frame counter read from screenshots goes up) in a 256 x 192 preview while the page
is shown: the page is one preview user of the camera, and Back, Next and Cancel give it up; a
start resumed on the video page shows the pictures at once.
Screenshots are kept."""

import os
import tempfile
import unittest

import atspi
import nodes
import profiles
import video_frames
import wizard_walk
from sound import SoundDevices
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
SINKS = ["mic_a", "mic_b", "spk"]
PREVIEW_SIZE = [256, 192]


def shown(key):
    return atspi.shown_as(table_text("en", key))


def in_wizard(client, name):
    """The window of that name inside the wizard's top-level window of the widget dump."""
    for top in atspi.windows_in_dump(client.dump()):
        if top.get("title") != table_text("en", "Configuration Wizard"):
            continue
        for window in atspi.windows_in_dump({"windows": [top]}):
            if window.get("name") == name:
                return window
    return None


def listing(client, name, item):
    """The choice of that name once its list holds the item."""
    return atspi.wait_until(lambda: (lambda w: w if w and item in w.get("items", []) else None)(
        in_wizard(client, name)), what="%r listing %r" % (name, item))


def capture(client, users):
    """The camera state once the preview has that many users (running with a user, stopped without)."""
    return atspi.wait_until(lambda: (lambda c: c if c and c["previewUsers"] == users and c["running"] == (users > 0)
                                     and not c["pending"] else None)(client.dump().get("videoCapture")),
                            what="the camera with %d preview users" % users)


class WizardMediaPagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-wizard-media-")
        self.data = os.path.join(self.folder.name, "data")
        self.sound = SoundDevices(os.path.join(self.folder.name, "pulse"), SINKS)
        self.env = dict(self.sound.env, XDG_DATA_HOME=self.data, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.sound.close()
        self.folder.cleanup()

    def start(self, fresh=False):
        """The client on a port of its own (the default one may be taken by another test)."""
        # A fresh start (and one after it, with the question left on) asks for the profile first.
        asks = fresh and profiles.asks_for_profile(self.data)
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env, fresh_profile=fresh)
        if asks:
            try:
                wizard_walk.answer_profile_selection(client)
            except BaseException:
                client.kill()
                raise
        return client

    def live_preview(self, client):
        """The preview panel once it shows the camera's pictures, and two frame counters read from
        screenshots one after the other."""
        panel = atspi.wait_until(lambda: (lambda p: p if p and p.get("user") == 0 and p.get("registered")
                                          and not p.get("still") and p.get("pictures", 0) > 0 else None)(
            in_wizard(client, "Video")), what="the preview showing the camera's pictures")
        screen = panel["screen"]
        self.assertEqual(screen[2:], PREVIEW_SIZE, panel)
        left, top, width, height = panel["picture"]
        picture = [screen[0] + left, screen[1] + top, width, height]
        counters = []
        for _ in range(2):
            before = counters[-1] if counters else -1
            counters.append(atspi.wait_until(
                lambda: (lambda c: c if c > before else None)(
                    video_frames.window_counter("root", picture, mirrored=panel.get("mirrored", False))),
                what="a newer frame counter than %d in the preview" % before))
        # Counters read from the right place are those of a camera started moments ago, a few
        # frames apart; misplaced reads give bars' colours as bits.
        self.assertLess(counters[1] - counters[0], 3000, counters)
        return panel, counters

    def test_audio_devices_listed_and_the_video_preview_live_while_the_page_shows(self):
        client = self.start(fresh=True)
        with client:
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            wizard_walk.choose(wizard_walk.to_sip_choice(wizard, "Ada", "Lovelace"))
            wizard_walk.forward(wizard)
            # The audio page: every sink's microphone and speaker.
            microphones = listing(client, "microphone device", "mic_b_in")
            for name in ("mic_a_in", "mic_b_in", "spk_in"):
                self.assertIn(name, microphones["items"])
            speakers = listing(client, "voice device", "spk_out")
            for name in ("mic_a_out", "mic_b_out", "spk_out"):
                self.assertIn(name, speakers["items"])
            playback = atspi.find(wizard, "combo box", table_text("en", "Playback Settings") + " " +
                                  table_text("en", "Device:"))
            atspi.press(atspi.find(playback, "menu item", "mic_a_out", showing=False))
            atspi.wait_until(lambda: (lambda w: w and w.get("value") == "mic_a_out" or None)(
                in_wizard(client, "voice device")), what="the playback choice showing mic_a_out")
            self.assertIsNotNone(atspi.find(wizard, "push button", table_text("en", "Microphone Settings") + " " +
                                            table_text("en", "Test")))
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_audio_page.png"))
            self.assertEqual(client.dump()["videoCapture"]["previewUsers"], 0)

            # The video page: the test camera listed and its pictures in the preview.
            wizard_walk.past_audio_page(wizard)
            device = listing(client, "video device", "Test camera")
            self.assertEqual(device.get("value"), "Test camera")
            capture(client, 1)
            self.live_preview(client)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_video_page.png"))

            # Back gives the camera up; the page shown again takes it again.
            atspi.press(atspi.find(wizard, "push button", shown("Back")))
            listing(client, "microphone device", "mic_b_in")
            capture(client, 0)
            wizard_walk.past_audio_page(wizard)
            capture(client, 1)
            self.live_preview(client)

            # Next to the last page gives it up, and Finish stores the devices.
            wizard_walk.forward(wizard)
            atspi.find(wizard, "label", wizard_walk.wrapped("last wizard page text"))
            capture(client, 0)
            wizard_walk.forward(wizard, key="Finish")
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            client.find(atspi.WINDOW, "VORLAN")
            client.close_window("VORLAN")
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/audio/playback/voice_device_name"), "mic_a_out")
        self.assertEqual(profiles.stored(self.data, "gui/audio/playback/audio_device_name"), "mic_a_out")
        self.assertEqual(profiles.stored(self.data, "gui/video/input_device_name"), "Test camera")

    def test_cancel_on_the_video_page_gives_the_camera_up(self):
        """The wizard run from the menu of a configured profile, beside the main window's own preview."""
        with self.start() as client:
            # The profile's microphone is new to it: the start offers a calibration first.
            offer = shown("Audio configuration")
            found = atspi.wait_until(lambda: client.find_all(atspi.WINDOW, offer) or
                                     client.find_all(atspi.WINDOW, "VORLAN") or None, what="the client's first window")
            if atspi.name(found[0]) != "VORLAN":
                atspi.click(atspi.find(found[0], "push button", table_text("en", "Start calibration")))
                atspi.wait_gone(client.app(), atspi.WINDOW, offer)
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Silence Calibration"))
            client.find(atspi.WINDOW, "VORLAN")
            base = capture(client, 1)["previewUsers"]
            entry = client.find("menu item", table_text("en", "Start Configuration &Wizard").replace("&", ""),
                                showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the wizard entry enabled")
            atspi.press(entry)
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            wizard_walk.choose(wizard_walk.to_sip_choice(wizard, "Ada", "Lovelace"))
            wizard_walk.forward(wizard)
            listing(client, "voice device", "spk_out")
            wizard_walk.past_audio_page(wizard)
            capture(client, base + 1)
            self.live_preview(client)
            atspi.press(atspi.find(wizard, "push button", shown("Cancel")))
            atspi.wait_gone(client.app(), atspi.WINDOW, wizard_walk.TITLE)
            capture(client, base)
            client.close_window("VORLAN")
            self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_a_start_resumed_on_the_video_page_shows_the_preview(self):
        client = self.start(fresh=True)
        with client:
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            wizard_walk.choose(wizard_walk.to_sip_choice(wizard, "Ada", "Lovelace"))
            wizard_walk.forward(wizard)
            listing(client, "voice device", "spk_out")
            wizard_walk.past_audio_page(wizard)
            capture(client, 1)
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            question = client.find(atspi.WINDOW, shown("Abort wizard?"))
            atspi.click(atspi.find(question, "push button", shown("Continue wizard")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Abort wizard?"))
            # Still on the page, still previewing.
            capture(client, 1)
            self.live_preview(client)
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            question = client.find(atspi.WINDOW, shown("Abort wizard?"))
            atspi.click(atspi.find(question, "push button", shown("Quit VORLAN")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(profiles.stored(self.data, "gui/wizard/page_index"), "7")
        client = self.start(fresh=True)
        with client:
            wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
            atspi.find(wizard, "label", wizard_walk.wrapped("video intro 2"))
            capture(client, 1)
            self.live_preview(client)
            atspi.screenshot(os.path.join(ARTEFACTS, "wizard_video_page_resumed.png"))
            atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
            question = client.find(atspi.WINDOW, shown("Abort wizard?"))
            atspi.click(atspi.find(question, "push button", shown("Quit VORLAN")))
            self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
