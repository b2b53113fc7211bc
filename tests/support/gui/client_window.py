"""The client's main window for the GUI tests: found by its title, given keys with the keyboard
focus on it, and quit with Ctrl+Q the way a user does (every question on the way answered Yes).

    window = client_window.main_window(client)
    client_window.keys(client, "ctrl+i")
    assert client_window.quit(client) == 0
"""

import subprocess

import atspi
from text_tables import table_text

MAIN_TITLE = "^VORLAN$"


def main_window(client):
    """The X window id (text) of the client's visible main window, once there is one."""
    def lookup():
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(client.pid), "--name", MAIN_TITLE],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        ids = found.stdout.split()
        return ids[0].decode() if ids else None
    return atspi.wait_until(lookup, what="the visible main window")


def keys(client, *names):
    """Types the keys (xdotool names, "ctrl+q") with the focus on the main window: other
    windows of the client (video windows, pop-ups) may hold the focus before."""
    subprocess.run(["xdotool", "windowfocus", "--sync", main_window(client)], check=False, timeout=30)
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=30)


def quit(client, language="en"):
    """Ctrl+Q in the main window; the questions on leaving a conference and on quitting are
    answered Yes. The exit code."""
    keys(client, "ctrl+q")
    titles = [atspi.shown_as(table_text(language, key)) for key in ("Leave Conference", "Quit System")]
    for _ in range(2):
        try:
            boxes = atspi.wait_until(lambda: [box for title in titles for box in client.find_all(atspi.WINDOW, title)]
                                     or None, what="a question on quitting")
        except atspi.GuiTimeout as error:
            raise atspi.GuiTimeout("%s\n%s\nstderr:\n%s" % (error, "\n".join(client.tree()), client.stderr()[-3000:]))
        atspi.press(atspi.find(boxes[0], "push button", table_text(language, "Yes")))
        try:
            return client.wait_exit(timeout_s=10)
        except atspi.GuiTimeout:
            continue
    return client.wait_exit()
