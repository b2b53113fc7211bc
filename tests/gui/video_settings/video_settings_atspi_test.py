"""Guards when the client's camera runs: the preview shown at the start runs the built-in test
camera; hiding, showing, hiding and showing it again within 500 ms and hiding it at once leaves the camera stopped
after the held start would have come (the held start is dropped by the stop). The capture state is
read from the widget dump. The preview's "Video control" dialog starts with OK disabled; its
brightness slider moved brightens the preview's picture (a shot of its window) and enables OK,
and Cancel takes the change back; "Set Default" there enables OK too. The options window's Video page lists the test camera; another
resolution chosen there and applied is stored in the profile and makes the preview's 1:1 size
that of the new pictures. Without VORLAN_TEST_CAMERA=1 (which the test kit sets) the client lists
no test camera: "No video device" is told, nothing captures and no device is stored.
Screenshots are kept."""

import os
import subprocess
import tempfile
import unittest

import atspi
import nodes
import profiles
import video_frames
import widgets
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def shown(key):
    return atspi.shown_as(table_text("en", key))


class VideoSettingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="vorlan-video-")
        self.env = {"XDG_DATA_HOME": os.path.join(self.folder.name, "data"), "LANG": "en_US.UTF-8",
                    "LC_ALL": "en_US.UTF-8"}
        os.makedirs(ARTEFACTS, exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

    def capture(self, client):
        return client.dump().get("videoCapture")

    def test_closing_the_preview_at_once_leaves_the_camera_off(self):
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            atspi.wait_until(lambda: (lambda c: c if c and c["running"] and c["previewUsers"] == 1 else None)(
                self.capture(client)), what="the test camera running for the preview")
            preview = client.find(("check menu item",), "Preview", showing=False)
            atspi.wait_until(lambda: atspi.is_checked(preview) or None, what="the preview shown")
            atspi.screenshot(os.path.join(ARTEFACTS, "video_preview_running.png"))
            # Hidden, shown (a start), hidden, shown again (within 500 ms of that start: it waits) and
            # hidden at once.
            for _ in range(5):
                atspi.press(preview)
            # The presses are handled one after the other on the GUI thread, the last one hides.
            atspi.wait_until(lambda: not atspi.is_checked(preview) or None, what="the preview hidden")
            state = atspi.wait_until(lambda: (lambda c: c if c and c["sinceStartMs"] > 700 else None)(
                self.capture(client)), what="the time a held start would take")
            self.assertEqual(state["previewUsers"], 0, state)
            self.assertFalse(state["pending"], state)
            self.assertFalse(state["running"], "the camera stays off once nobody wants it: %r" % state)

    def preview_luma(self, client):
        """The mean luminance of the preview window's picture (a shot of its X window)."""
        for window in atspi.windows_in_dump(client.dump(), "wxFrame"):
            if window.get("name") == "videowindow preview":
                rect = window.get("rect")
                break
        else:
            return None
        xid = video_frames.x_window_of(client, rect)
        shot = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", str(xid), "-depth", "8",
                               "ppm:-"], check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout
        width, height, pixels = video_frames.read_ppm(shot)
        total = 0.0
        count = 0
        for at in range(0, width * height * 3, 3 * 7):  # every seventh pixel is enough for a mean
            r, g, b = pixels[at:at + 3]
            total += 0.299 * r + 0.587 * g + 0.114 * b
            count += 1
        return total / count, xid

    def test_the_brightness_slider_of_the_video_control_brightens_the_preview(self):
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            atspi.wait_until(lambda: (lambda c: c if c and c["running"] else None)(self.capture(client)),
                             what="the test camera running for the preview")
            before, xid = atspi.wait_until(lambda: self.preview_luma(client), what="the preview's picture")
            subprocess.run(["xdotool", "mousemove", "--window", str(xid), "40", "40", "click", "3"], check=True,
                           timeout=30)
            atspi.press(client.find("menu item", table_text("en", "Video control")))
            dialog = client.find(atspi.WINDOW, shown("Video control"))
            ok = atspi.find(dialog, "push button", table_text("en", "OK"))
            self.assertFalse(atspi.is_enabled(ok), "nothing changed yet")
            slider = atspi.find(dialog, "slider", table_text("en", "Brightness: ").strip().rstrip(":"))
            slider.queryValue().currentValue = 90
            atspi.wait_until(lambda: atspi.is_enabled(ok) or None, what="OK enabled by the change")
            atspi.wait_until(lambda: (lambda v: v if v and v[0] > before + 20 else None)(self.preview_luma(client)),
                             what="the preview brighter than %.1f" % before)
            atspi.screenshot(os.path.join(ARTEFACTS, "video_control_brightness.png"))
            atspi.press(atspi.find(dialog, "push button", table_text("en", "Cancel")))
            atspi.wait_until(lambda: (lambda v: v if v and v[0] < before + 10 else None)(self.preview_luma(client)),
                             what="the preview back to its brightness after Cancel")

    def open_video_control(self, client):
        """The preview's "Video control" dialog, opened from its context menu."""
        atspi.wait_until(lambda: (lambda c: c if c and c["running"] else None)(self.capture(client)),
                         what="the test camera running for the preview")
        _, xid = atspi.wait_until(lambda: self.preview_luma(client), what="the preview's picture")
        subprocess.run(["xdotool", "mousemove", "--window", str(xid), "40", "40", "click", "3"], check=True,
                       timeout=30)
        atspi.press(client.find("menu item", table_text("en", "Video control")))
        return client.find(atspi.WINDOW, shown("Video control"))

    def test_set_default_in_the_video_control_enables_ok(self):
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            dialog = self.open_video_control(client)
            ok = atspi.find(dialog, "push button", table_text("en", "OK"))
            set_default = atspi.find(dialog, "push button", table_text("en", "Set Default"))
            atspi.wait_until(lambda: atspi.is_enabled(set_default) or None, what="Set Default enabled")
            self.assertFalse(atspi.is_enabled(ok), "nothing changed yet")
            atspi.press(set_default)
            atspi.wait_until(lambda: atspi.is_enabled(ok) or None, what="OK enabled by Set Default")
            atspi.screenshot(os.path.join(ARTEFACTS, "video_control_set_default.png"))
            atspi.press(ok)
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("Video control"))

    def preview_at_original_size(self, client, size):
        """The preview's "1:1" entry (its context menu) until its picture has the size."""
        def picture_size():
            preview = video_frames.video_windows(client).get(0)
            return preview and preview["panel"].get("picture", [0, 0, 0, 0])[2:]

        def original():
            rect = video_frames.video_windows(client)[0]["rect"]
            xid = video_frames.x_window_of(client, rect)
            subprocess.run(["xdotool", "mousemove", "--window", str(xid), "40", "40", "click", "3"], check=True,
                           timeout=30)
            atspi.press(client.find("menu item", table_text("en", "1:1")))
            return atspi.wait_until(lambda: picture_size() == size or None, timeout_s=5,
                                    what="the preview's picture at %r" % (size,))

        # The pictures of a new size follow the restart; 1:1 takes the size of the last one shown.
        atspi.wait_until(lambda: self.try_once(original), what="the preview at 1:1 showing %r" % (size,))

    @staticmethod
    def try_once(step):
        try:
            return step()
        except atspi.GuiTimeout:
            subprocess.run(["xdotool", "key", "Escape"], check=False, timeout=30)
            return None

    def test_a_resolution_applied_on_the_video_page_is_stored_and_sizes_the_preview(self):
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=self.env)
        data = self.env["XDG_DATA_HOME"]
        with client:
            client.find(atspi.WINDOW, "VORLAN")
            atspi.wait_until(lambda: (lambda c: c if c and c["running"] else None)(self.capture(client)),
                             what="the test camera running for the preview")
            self.preview_at_original_size(client, [320, 240])
            entry = client.find(("menu item",), "Options...", showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
            atspi.press(entry)
            window = client.find("frame", shown("Options"))
            atspi.click(atspi.find(window, None, table_text("en", "Video")))
            general = atspi.find(window, "page tab", table_text("en", "General"))
            atspi.wait_until(lambda: atspi.states(general).contains(atspi.pyatspi.STATE_SELECTED) or None,
                             what="the General tab shown first")
            device = atspi.wait_until(lambda: (lambda w: w if w and w.get("items") else None)(
                widgets.in_dump(client, name="video device")), what="the video devices listed")
            self.assertIn("Test camera", device["items"])
            self.assertEqual(device.get("value"), "Test camera")
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            self.assertFalse(atspi.is_enabled(apply_button), "nothing changed yet")
            box = atspi.find(window, "combo box", table_text("en", "Resolution:"))
            atspi.press(atspi.find(box, "menu item", "640 x 480", showing=False))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the choice")
            atspi.wait_until(lambda: (lambda w: w and w.get("value") == "640 x 480" or None)(
                widgets.in_dump(client, name="resolution")), what="the resolution box showing the choice")
            self.assertNotEqual(profiles.stored(data, "gui/video/transmission_resolution_x"), "640",
                                "nothing stored before Apply")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_video_page.png"))
            atspi.press(apply_button)
            atspi.wait_until(lambda: not atspi.is_enabled(apply_button) or None, what="Apply done")
            atspi.wait_until(lambda: profiles.stored(data, "gui/video/transmission_resolution_x") == "640" or None,
                             what="the profile holding the width")
            self.assertEqual(profiles.stored(data, "gui/video/transmission_resolution_y"), "480")
            atspi.press(atspi.find(window, "push button", table_text("en", "Cancel")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            self.preview_at_original_size(client, [640, 480])
            atspi.screenshot(os.path.join(ARTEFACTS, "video_preview_640.png"))

    def test_without_the_test_camera_variable_no_camera_is_listed_and_none_runs(self):
        """A machine without a camera, as a user has it: the test camera is for tests only."""
        env = dict(self.env, VORLAN_TEST_CAMERA=None)
        data = env["XDG_DATA_HOME"]
        client = atspi.Program([CLIENT, "--port", str(nodes.reserve_udp_port())], env=env)
        with client:
            # Told once the profile's video settings are loaded, the capture rule applied.
            box = client.find(atspi.WINDOW, shown("No video device"))
            atspi.find(box, "label", table_text("en", "Cannot find any video capture device."))
            state = self.capture(client)
            self.assertFalse(state["running"], state)
            self.assertFalse(state["pending"], state)
            atspi.click(atspi.find(box, "push button", table_text("en", "OK")))
            atspi.wait_gone(client.app(), atspi.WINDOW, shown("No video device"))
            entry = client.find(("menu item",), "Options...", showing=False)
            atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
            atspi.press(entry)
            window = client.find("frame", shown("Options"))
            atspi.click(atspi.find(window, None, table_text("en", "Video")))
            device = atspi.wait_until(lambda: widgets.in_dump(client, name="video device"),
                                      what="the Video page's device list")
            self.assertEqual(device.get("items"), [], device)
            self.assertFalse(self.capture(client)["running"])
            atspi.press(atspi.find(window, "push button", table_text("en", "Cancel")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            client.close_window("VORLAN")
            self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertNotEqual(profiles.stored(data, "gui/video/input_device_name"), "Test camera")


if __name__ == "__main__":
    unittest.main()
