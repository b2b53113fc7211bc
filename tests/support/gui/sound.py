"""Sound devices for GUI tests: a private PulseAudio daemon with null sinks, reached through ALSA
PCMs NAME_in (the sink's monitor: a microphone fed by feed()) and NAME_out (a speaker heard by
record()), listed in ALSA's device hints as the C++ test support lists them. The client takes
the default devices, the last sink's, unless its profile names others."""

import math
import os
import struct
import subprocess
import wave

import atspi

RATE = 48000


class SoundDevices:
    def __init__(self, folder, sinks):
        self.folder = folder
        self.server = "unix:" + os.path.join(folder, "native")
        os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
        with open(os.path.join(folder, "daemon.pa"), "w") as script:
            script.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s/native\n" % folder)
            for sink in sinks:
                script.write("load-module module-null-sink sink_name=%s rate=%d channels=1\n" % (sink, RATE))
        self.asoundrc = os.path.join(folder, "asoundrc")
        with open(self.asoundrc, "w") as rc:
            rc.write("</usr/share/alsa/alsa.conf>\n")
            rc.write('pcm.!default { type pulse; server "%s"; device "%s" }\n' % (self.server, sinks[-1]))
            rc.write('ctl.!default { type pulse; server "%s" }\n' % self.server)
            for sink in sinks:
                rc.write('pcm.%s_in { type pulse; server "%s"; device "%s.monitor"; '
                         'hint { show on; description "%s microphone" } }\n' % (sink, self.server, sink, sink))
                rc.write('pcm.%s_out { type pulse; server "%s"; device "%s"; '
                         'hint { show on; description "%s speaker" } }\n' % (sink, self.server, sink, sink))
        self.env = {"ALSA_CONFIG_PATH": self.asoundrc, "PULSE_SERVER": self.server, "JACK_NO_START_SERVER": "1"}
        daemon_env = dict(os.environ)
        daemon_env.update({"HOME": folder, "XDG_RUNTIME_DIR": os.path.join(folder, "runtime"),
                           "XDG_CONFIG_HOME": folder, "PULSE_COOKIE": os.path.join(folder, "cookie")})
        daemon_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.log = open(os.path.join(folder, "daemon.log"), "wb")
        self.daemon = subprocess.Popen(["pulseaudio", "-n", "-F", os.path.join(folder, "daemon.pa"),
                                        "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                        "--disallow-exit"], env=daemon_env, stdout=self.log, stderr=self.log)
        self.children = []
        atspi.wait_until(lambda: b"Server Name" in self.pactl("info") or None, what="PulseAudio answering")

    def pactl(self, *args):
        return subprocess.run(["pactl", "--server", self.server] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30).stdout

    def feed(self, sink, wav_path):
        """Plays a WAV into the sink in real time, over and over."""
        child = subprocess.Popen(["sh", "-c", 'while pacat --server "$0" --device "$1" --playback "$2"; do :; done',
                                  self.server, sink, wav_path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(child)
        return child

    def record(self, sink, raw_path):
        """Records the sink's monitor as raw mono 16-bit at RATE into the file until stop()."""
        out = open(raw_path, "wb")
        child = subprocess.Popen(["parec", "--server", self.server, "--device", sink + ".monitor", "--rate",
                                  str(RATE), "--channels", "1", "--format", "s16le", "--raw",
                                  "--latency-msec", "20"], stdout=out, stderr=subprocess.DEVNULL)
        out.close()
        self.children.append(child)
        return child

    @staticmethod
    def stop(child):
        child.terminate()
        child.wait()

    def close(self):
        for child in self.children + [self.daemon]:
            if child.poll() is None:
                child.kill()
            child.wait()
        self.log.close()


def sounding_seconds(raw_path, window_ms=100, threshold=300):
    """How many seconds of a raw mono 16-bit recording at RATE carry sound (windows whose RMS is
    above the threshold), and the first and last such window's start in seconds."""
    with open(raw_path, "rb") as data:
        samples = data.read()
    count = len(samples) // 2
    values = struct.unpack("<%dh" % count, samples[:count * 2])
    window = RATE * window_ms // 1000
    loud = []
    for start in range(0, count - window + 1, window):
        chunk = values[start:start + window]
        rms = math.sqrt(sum(v * v for v in chunk) / window)
        if rms > threshold:
            loud.append(start / RATE)
    if not loud:
        return 0.0, None, None
    return len(loud) * window_ms / 1000.0, loud[0], loud[-1]


def write_tone_wav(path, seconds=20, frequency=440.0, amplitude=12000):
    """Mono 16-bit at RATE: a steady tone."""
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = bytearray()
        for i in range(RATE * seconds):
            frames += struct.pack("<h", int(amplitude * math.sin(2 * math.pi * frequency * i / RATE)))
        out.writeframes(bytes(frames))
