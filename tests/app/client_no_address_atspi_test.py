"""Guards what the user is told when the machine has no network address, on the real client in a
network namespace of its own without any address (not even loopback's), in an X session of its
own: a "Network error" box says "Local IP address could not be acquired." once, OK closes it, and
the program keeps running and quits normally afterwards."""

import os
import signal
import subprocess
import tempfile
import unittest

import atspi
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
CLIENT = os.path.join(BIN, "vorlan")
MESSAGE_KEY = "Local IP could not be acquired.\nPlease check your network configuration."


def can_unshare():
    return subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode == 0


class NoAddressTest(unittest.TestCase):
    def test_no_local_address_is_told_once(self):
        if not can_unshare():
            if os.environ.get("VORLAN_REQUIRE_ALL") == "1":
                self.fail("no network namespace can be made here")
            self.skipTest("no network namespace can be made here")
        with tempfile.TemporaryDirectory(prefix="vorlan-noaddr-") as data, \
                atspi.Program(["unshare", "-rn", CLIENT],
                              env={"XDG_DATA_HOME": data, "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}) as client:
            caption = table_text("en", "Network Error")
            self.assertEqual(caption, "Network error")
            # The namespace's client is the child of unshare (same pid: unshare execs it).
            box = client.find(atspi.WINDOW, caption)
            atspi.find(box, "label", table_text("en", MESSAGE_KEY))
            atspi.press(atspi.find(box, "push button", "OK"))
            atspi.wait_gone(client.app(), atspi.WINDOW, caption)
            client.find(atspi.WINDOW, "VORLAN")
            self.assertEqual(len(client.find_all(atspi.WINDOW, caption)), 0)
            self.assertIsNone(client.process.poll())
            client.process.send_signal(signal.SIGTERM)
            self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
