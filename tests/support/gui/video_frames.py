"""The video windows of a client under test: the widget dump's video windows with their picture
panels, their X windows found by place and size, and the test camera's frame counter read from
a screenshot of a window (see ../shared/conventions.md: 32 blocks of 8x8 pixels at the top left,
most significant bit first, white for 1).

    windows = video_frames.video_windows(client)          # by user id, 0 the preview
    xid = video_frames.x_window_of(client, windows[member]["rect"])
    counter = video_frames.window_counter(xid, windows[member]["panel"]["picture"])
"""

import os
import subprocess

import atspi

CAMERA_WIDTH = 320
COUNTER_BITS = 32


def video_windows(client):
    """The video windows of the dump by user id (0: the preview), each with its picture panel
    under "panel" (the panel's "picture" is [x, y, width, height] of the picture in it)."""
    found = {}
    for window in atspi.windows_in_dump(client.dump(), "wxFrame"):
        name = window.get("name", "")
        if not name.startswith("videowindow "):
            continue
        panel = next((child for child in window.get("children", []) if child.get("name") == "Video"), {})
        user = 0 if name == "videowindow preview" else int(name.split()[1])
        found[user] = dict(window, panel=panel)
    return found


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
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[at + 1:]


def window_counter(xid, picture, mirrored=False):
    """The test camera's frame counter in the window's picture: 32 blocks of 8x8 at the top
    left, most significant bit first, white for 1 (at the top right, right to left, in a
    mirrored picture). xid may be "root" for a picture placed on the screen."""
    shot = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", str(xid), "-depth", "8", "ppm:-"],
                          check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
    width, height, pixels = read_ppm(shot)
    left, top, shown_width, _ = picture
    scale = shown_width / CAMERA_WIDTH
    value = 0
    for bit in range(COUNTER_BITS):
        offset = int((8 * bit + 4) * scale)
        x = left + shown_width - 1 - offset if mirrored else left + offset
        y = int(top + 4 * scale)
        assert x < width and y < height, (x, y, width, height)
        r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
        value = value << 1 | (1 if 0.299 * r + 0.587 * g + 0.114 * b > 128 else 0)
    return value


def x_geometry(xid):
    found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(xid)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=30).stdout
    values = dict(line.split("=", 1) for line in found.split() if "=" in line)
    return [int(values.get(key, -1)) for key in ("X", "Y", "WIDTH", "HEIGHT")]


def x_window_of(client, rect):
    """The client's visible X window at the place and size the dump gives (members without names
    have windows without titles)."""
    return atspi.wait_until(lambda: next((w for w in atspi.x_windows(client.pid) if x_geometry(w) == rect), None),
                            what="the X window at %s" % rect)
