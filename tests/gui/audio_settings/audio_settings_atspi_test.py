"""Guards the audio settings in the client, with PulseAudio null sinks reached through ALSA: the
options window's Audio page lists the sinks' microphones and speakers and the rates with their
"[Default]"; the second microphone chosen and applied is stored by name, and with its stored index
changed the next start selects the same device; the voice playback's Test plays the test sound into
the speaker's sink (about 12 s of sound recorded at its monitor); the microphone test's level meter
moves while a tone plays into the microphone; a stored microphone that is gone is reported once,
the default is taken and stored, and the next start reports nothing. A new microphone's
calibration offer runs the two-second calibration. Screenshots are kept."""

import os
import re
import tempfile
import unittest

import atspi
import nodes
from sound import RATE, SoundDevices, sounding_seconds, write_tone_wav
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")
SINKS = ["mic_a", "mic_b", "spk"]


def shown(key):
    return atspi.shown_as(table_text("en", key))


def in_dump(client, name, parent_title=None):
    """The first window of that name in the widget dump (inside the top-level window of that title)."""
    for top in atspi.windows_in_dump(client.dump()):
        if parent_title is not None and top.get("title") != parent_title:
            continue
        for window in atspi.windows_in_dump({"windows": [top]}):
            if window.get("name") == name:
                return window
    return None


class AudioSettingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-audio-")
        self.data = os.path.join(self.folder.name, "data")
        self.profile = os.path.join(self.data, "vorlan", "vorlan_config.ini")
        self.sound = SoundDevices(os.path.join(self.folder.name, "pulse"), SINKS)
        self.env = dict(self.sound.env, XDG_DATA_HOME=self.data, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.sound.close()
        self.folder.cleanup()

    def start(self, wait_for="VORLAN"):
        """The client, once the window of that title is shown (the main window; a box the profile's
        start raises comes before it)."""
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)
        try:
            offer = shown("Audio configuration")
            found = atspi.wait_until(lambda: client.find_all(atspi.WINDOW, wait_for) or
                                     client.find_all(atspi.WINDOW, offer) or None, what="the client's first window")
            if wait_for == "VORLAN" and atspi.name(found[0]) != "VORLAN":
                # A microphone whose stored port is not there any more asks for a calibration first.
                self.calibrate(client)
                client.find(atspi.WINDOW, wait_for)
        except BaseException:
            client.kill()
            raise
        return client

    def quit(self, client):
        client.close_window("VORLAN")
        for _ in range(3):
            try:
                return client.wait_exit(timeout_s=10)
            except atspi.GuiTimeout:
                for box in client.find_all(atspi.WINDOW, "Quit application") + client.find_all(
                        atspi.WINDOW, shown("Quit System")):
                    atspi.press(atspi.find(box, "push button", table_text("en", "Yes")))
        return client.wait_exit()

    def stored(self, section, key):
        current = None
        with open(self.profile, encoding="utf-8") as text:
            for line in text:
                line = line.rstrip("\n")
                if line.startswith("["):
                    current = line.strip("[]")
                elif current == section and line.startswith(key + "="):
                    return line.split("=", 1)[1]
        return None

    def store(self, values):
        """Writes (section, key) -> value into the profile file (the client is not running)."""
        with open(self.profile, encoding="utf-8") as text:
            lines = text.read().split("\n")
        for (section, key), value in values.items():
            start = lines.index("[%s]" % section) if "[%s]" % section in lines else None
            if start is None:
                lines += ["[%s]" % section, "%s=%s" % (key, value)]
                continue
            end = start + 1
            while end < len(lines) and not lines[end].startswith("["):
                end += 1
            for i in range(start + 1, end):
                if lines[i].startswith(key + "="):
                    lines[i] = "%s=%s" % (key, value)
                    break
            else:
                lines.insert(start + 1, "%s=%s" % (key, value))
        with open(self.profile, "w", encoding="utf-8") as text:
            text.write("\n".join(lines))

    def first_run(self, values=None):
        """Starts the client once (it writes a fresh profile), quits, and stores the values."""
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        stored = {("gui/wizard", "started"): "0"}
        stored.update(values or {})
        self.store(stored)

    def audio_page(self, client):
        entry = client.find(("menu item",), "Options...", showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
        atspi.press(entry)
        window = client.find("frame", shown("Options"))
        atspi.click(atspi.find(window, None, table_text("en", "Audio")))
        atspi.click(atspi.find(window, "page tab", table_text("en", "General")))
        # The audio module lists its devices once it has probed them.
        atspi.wait_until(lambda: (lambda w: w if w and w.get("items") else None)(in_dump(client, "voice device")),
                         timeout_s=60, what="the audio devices listed")
        return window

    def calibrate(self, client):
        """Takes the calibration offer that a new microphone brings: the calibration dialog runs
        its two seconds and closes by itself."""
        box = client.find(atspi.WINDOW, shown("Audio configuration"))
        atspi.click(atspi.find(box, "push button", table_text("en", "Start calibration")))
        client.find(atspi.WINDOW, shown("Silence Calibration"))
        atspi.wait_gone(client.app(), atspi.WINDOW, shown("Silence Calibration"))

    def test_devices_listed_and_the_chosen_microphone_restored_by_name(self):
        self.first_run()
        with self.start() as client:
            window = self.audio_page(client)
            microphones = atspi.wait_until(lambda: (lambda w: w if w and "mic_b_in" in w.get("items", []) else None)(
                in_dump(client, "microphone device")), what="the microphones listed")
            for name in ("mic_a_in", "mic_b_in", "spk_in"):
                self.assertIn(name, microphones["items"])
            speakers = in_dump(client, "voice device")
            self.assertIn("spk_out", speakers["items"])
            rates = in_dump(client, "microphone rate")
            self.assertIn("48000 " + table_text("en", "[Default]"), rates["items"])
            box = atspi.find(window, "combo box", table_text("en", "Microphone Settings") + " " +
                             table_text("en", "Device:"))
            atspi.press(atspi.find(box, "menu item", "mic_b_in", showing=False))
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the choice")
            atspi.screenshot(os.path.join(ARTEFACTS, "audio_page_general.png"))
            atspi.click(apply_button)  # the calibration offer that follows is modal
            self.calibrate(client)
            atspi.wait_until(lambda: not atspi.is_enabled(apply_button) or None, what="Apply done")
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.assertEqual(self.stored("gui/audio/microphone", "voice_device_name"), "mic_b_in")
        # The device list moved: the name still finds it.
        self.store({("gui/audio/microphone", "voice_device_index"): "97"})
        with self.start() as client:
            self.audio_page(client)
            atspi.wait_until(lambda: (lambda w: w if w and w.get("value") == "mic_b_in" else None)(
                in_dump(client, "microphone device")), what="the stored microphone selected again")
            self.assertEqual(client.find_all(atspi.WINDOW, shown("Audio configuration could not be restored")), [])
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_voice_playback_test_plays_the_test_sound(self):
        self.first_run({("gui/audio/playback", "voice_device_name"): "spk_out",
                        ("gui/audio/playback", "voice_device_index"): "0"})
        raw = os.path.join(self.folder.name, "speaker.raw")
        with self.start() as client:
            window = self.audio_page(client)
            recorder = self.sound.record("spk", raw)
            test = atspi.find(window, "push button", table_text("en", "Voice Playback") + " " +
                              table_text("en", "Test"))
            atspi.press(test)
            dialog = client.find(atspi.WINDOW, shown("Playback test"))
            atspi.screenshot(os.path.join(ARTEFACTS, "audio_voice_playback_test.png"))
            # One test sound and a little more recorded from where it began (the file grows in real
            # time, and a loaded machine may take seconds to start the sound after the press).
            first = atspi.wait_until(
                lambda: (lambda at: [at] if at is not None else None)(
                    sounding_seconds(raw)[1] if os.path.exists(raw) else None),
                timeout_s=60, what="the test sound at the speaker's sink")[0]
            atspi.wait_until(lambda: os.path.getsize(raw) >= (first + 13) * RATE * 2 or None, timeout_s=60,
                             what="13 s recorded at the speaker's sink from the sound's start")
            self.sound.stop(recorder)
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Close")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Playback test"))
            self.assertEqual(self.quit(client), 0, client.stderr())
        seconds, first, last = sounding_seconds(raw)
        self.assertGreater(seconds, 10.0, "about 12 s of the test sound at the speaker's sink")
        self.assertGreater(last - first, 10.0)

    def test_microphone_test_meter_follows_a_tone(self):
        self.first_run({("gui/audio/microphone", "voice_device_name"): "mic_a_in",
                        ("gui/audio/microphone", "voice_device_index"): "0"})
        tone = os.path.join(self.folder.name, "tone.wav")
        write_tone_wav(tone, seconds=5)
        with self.start() as client:
            window = self.audio_page(client)
            atspi.click(atspi.find(window, "push button", table_text("en", "Microphone Settings") + " " +
                                   table_text("en", "Test")))
            title = table_text("en", "Microphone test")
            client.find(atspi.WINDOW, shown("Microphone test"))
            meter = in_dump(client, "level", title)
            self.assertIsNotNone(meter)
            self.assertEqual(meter["value"], 0, "silence before the tone")
            self.sound.feed("mic_a", tone)
            atspi.wait_until(lambda: (lambda w: w if w and w["value"] > 30 else None)(in_dump(client, "level", title)),
                             what="the microphone meter up with the tone")
            atspi.screenshot(os.path.join(ARTEFACTS, "audio_microphone_test.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    @staticmethod
    def open_by_click(button, opened, what):
        """Clicks the button until opened() gives a result (returned). On a loaded machine the
        window closed just before may still be on the screen when its accessible object is gone,
        and a click there misses the button below; a second click on the button, once the window
        it opens is there, only raises that window."""
        for _ in range(5):
            atspi.click(button)
            try:
                return atspi.wait_until(opened, timeout_s=15, what=what)
            except atspi.GuiTimeout:
                continue
        return atspi.wait_until(opened, timeout_s=15, what=what)

    def test_the_calibration_after_the_playback_tests_runs_without_a_fault(self):
        # Voice playback Test, Test again, Stop, Play, Close, then the microphone Test and its
        # "Start calibration", three times over in one client run under the sanitizers. The
        # calibration window lives on its caller's stack for its two seconds; the microphone
        # test window that asked for it is closed meanwhile (through the accessibility bus,
        # which the toolkit's grab does not hold back), and with it the pressed button.
        self.first_run({("gui/audio/playback", "voice_device_name"): "spk_out",
                        ("gui/audio/playback", "voice_device_index"): "0",
                        ("gui/audio/microphone", "voice_device_name"): "mic_a_in",
                        ("gui/audio/microphone", "voice_device_index"): "0"})
        with self.start() as client:
            window = self.audio_page(client)
            voice = atspi.find(window, "push button", table_text("en", "Voice Playback") + " " + table_text("en", "Test"))
            microphone = atspi.find(window, "push button", table_text("en", "Microphone Settings") + " " +
                                    table_text("en", "Test"))
            offer = shown("Audio configuration")
            for _ in range(3):
                self.assertIsNone(client.process.poll(), client.stderr())
                atspi.press(voice)
                dialog = client.find(atspi.WINDOW, shown("Playback test"))
                atspi.press(voice)
                atspi.press(atspi.find(dialog, "push button", table_text("en", "Stop")))
                atspi.press(atspi.find(dialog, "push button", table_text("en", "Play")))
                atspi.press(atspi.find(dialog, "push button", table_text("en", "Close")))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Playback test"))
                # The test window, or first the calibration offer of a new microphone (modal:
                # the test window comes once the calibration it starts is over).
                found = self.open_by_click(
                    microphone, lambda: client.find_all(atspi.WINDOW, shown("Microphone test")) or
                    client.find_all(atspi.WINDOW, offer) or None, "the microphone test")
                if client.find_all(atspi.WINDOW, offer):
                    box = client.find(atspi.WINDOW, offer)
                    atspi.click(atspi.find(box, "push button", table_text("en", "Start calibration")))
                    found = [client.find(atspi.WINDOW, shown("Microphone test"))]
                test = found[0]
                atspi.click(atspi.find(test, "push button", table_text("en", "Start calibration")))
                atspi.press(atspi.find(test, "push button", table_text("en", "Close")))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Microphone test"))
                atspi.wait_gone(client.app(), atspi.WINDOW, shown("Silence Calibration"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_stored_microphone_that_is_gone_is_reported_once(self):
        self.first_run({("gui/audio/microphone", "voice_device_name"): "unplugged_in",
                        ("gui/audio/microphone", "voice_device_index"): "3"})
        caption = shown("Audio configuration could not be restored")
        with self.start(wait_for=caption) as client:
            box = client.find(atspi.WINDOW, caption)
            atspi.find(box, "label", re.compile("Device name: unplugged_in"))
            atspi.screenshot(os.path.join(ARTEFACTS, "audio_device_gone.png"))
            atspi.click(atspi.find(box, "push button", table_text("en", "OK")))
            atspi.wait_gone(client.app(), atspi.WINDOW, caption)
            self.calibrate(client)
            client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(self.quit(client), 0, client.stderr())
        # The default microphone taken in its place is stored, so the next start has nothing to report.
        self.assertNotEqual(self.stored("gui/audio/microphone", "voice_device_name"), "unplugged_in")
        with self.start() as client:
            self.audio_page(client)
            atspi.wait_until(lambda: in_dump(client, "microphone device") or None, what="the Audio page")
            self.assertEqual(client.find_all(atspi.WINDOW, caption), [])
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
