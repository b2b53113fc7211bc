"""A loopback STUN server for the GUI tests: stund on the STUN ports (3478, 3479) of two loopback
addresses of its own, so that a client learns its address from it and the NAT type test has its
second address; and the profile keys that point a client's STUN list at it.

    with stun_server.StunServer() as stun:
        profiles.write_configured(data_home, extra=stun.profile_keys())
        stun.address       # 127.0.0.N, the first address
        stun.pause(); ...; stun.resume()   # unanswered meanwhile (a check's waiting window stays)

A test skips (unittest.SkipTest) where stund is not installed.
"""

import os
import random
import signal
import socket
import struct
import subprocess
import unittest

import atspi

STUND = "/usr/sbin/stund"
PORTS = (3478, 3479)


def _free(address):
    """True when both STUN ports of the address can be bound (nobody else serves there)."""
    for port in PORTS:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.bind((address, port))
        except OSError:
            return False
        finally:
            probe.close()
    return True


def answers(address, port=PORTS[0], timeout_s=0.3):
    """True when a binding request to the address is answered with a binding response."""
    request = struct.pack("!HHI", 0x0001, 0, 0x2112A442) + os.urandom(12)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.settimeout(timeout_s)
        try:
            probe.sendto(request, (address, port))
            reply, _ = probe.recvfrom(2048)
        except OSError:
            return False
    return len(reply) >= 20 and reply[0:2] == b"\x01\x01" and reply[4:20] == request[4:20]


class StunServer:
    def __init__(self):
        if not os.access(STUND, os.X_OK):
            raise unittest.SkipTest("stund is not installed")
        self._process = None
        for _ in range(20):
            first = random.randint(3, 249)
            primary, secondary = "127.0.0.%d" % first, "127.0.0.%d" % (first + 1)
            if _free(primary) and _free(secondary):
                break
        else:
            raise unittest.SkipTest("no two free loopback addresses for stund")
        self.address, self.second_address = primary, secondary
        self._process = subprocess.Popen([STUND, "-h", primary, "-a", secondary, "-p", str(PORTS[0]), "-o",
                                          str(PORTS[1])], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def serving():
            return self._process.poll() is None and answers(primary) or None
        try:
            atspi.wait_until(serving, what="stund answering on %s" % primary)
        except BaseException:
            self.stop()
            raise

    def profile_keys(self):
        """The "group/key" values of a profile whose STUN list names only this server."""
        return {"ice/network/stun_server_count": "1", "ice/network/stun_server0": self.address}

    def pause(self):
        """Holds the server (SIGSTOP): requests wait unanswered, so that a client's check that
        would end as soon as it started keeps waiting until resume()."""
        if self._process is not None and self._process.poll() is None:
            self._process.send_signal(signal.SIGSTOP)

    def resume(self):
        if self._process is not None and self._process.poll() is None:
            self._process.send_signal(signal.SIGCONT)

    def stop(self):
        if self._process is not None and self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        self._process = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
