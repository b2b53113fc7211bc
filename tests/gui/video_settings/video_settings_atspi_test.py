"""Guards when the client's camera runs: the preview shown at the start runs the built-in test
camera; hiding, showing, hiding and showing it again within 500 ms and hiding it at once leaves the camera stopped
after the held start would have come (the held start is dropped by the stop). The capture state is
read from the widget dump. The preview's "Video control" dialog starts with OK disabled; its
brightness slider moved brightens the preview's picture (a shot of its window) and enables OK,
and Cancel takes the change back. Screenshots are kept."""

import os
import subprocess
import tempfile
import unittest

import atspi
import nodes
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


def shown(key):
    return atspi.shown_as(table_text("en", key))


def read_ppm(data):
    """Width, height and RGB bytes of a binary PPM (P6)."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def x_geometry(xid):
    found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(xid)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=30).stdout
    values = dict(line.split("=", 1) for line in found.split() if "=" in line)
    return [int(values.get(key, -1)) for key in ("X", "Y", "WIDTH", "HEIGHT")]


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
            state = atspi.wait_until(lambda: (lambda c: c if c and c["sinceStartMs"] > 700 else None)(
                self.capture(client)), what="the time a held start would take")
            self.assertFalse(atspi.is_checked(preview))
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
        xid = atspi.wait_until(lambda: next((w for w in atspi.x_windows(client.pid) if x_geometry(w) == rect), None),
                               what="the preview's X window")
        shot = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", str(xid), "-depth", "8",
                               "ppm:-"], check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout
        width, height, pixels = read_ppm(shot)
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


if __name__ == "__main__":
    unittest.main()
