"""Guards when the client's camera runs: the preview shown at the start runs the built-in test
camera; hiding, showing, hiding and showing it again within 500 ms and hiding it at once leaves the camera stopped
after the held start would have come (the held start is dropped by the stop). The capture state is
read from the widget dump. Screenshots are kept."""

import os
import tempfile
import unittest

import atspi
import nodes

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")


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


if __name__ == "__main__":
    unittest.main()
