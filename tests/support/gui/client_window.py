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

    def question_or_end():
        # Leaving a conference may take a while on a loaded machine: the program may end
        # before a further question is looked for, or after one came.
        if client.process.poll() is not None:
            return "ended"
        return [box for title in titles for box in client.find_all(atspi.WINDOW, title)] or None

    for _ in range(2):
        try:
            found = atspi.wait_until(question_or_end, what="a question on quitting or the program's end")
        except atspi.GuiTimeout as error:
            raise atspi.GuiTimeout("%s\n%s\nstderr:\n%s" % (error, "\n".join(client.tree()), client.stderr()[-3000:]))
        if found == "ended":
            return client.wait_exit()
        asked = atspi.name(found[0])
        atspi.press(atspi.find(found[0], "push button", table_text(language, "Yes")))
        atspi.wait_until(lambda: client.process.poll() is not None or
                         not client.find_all(atspi.WINDOW, asked) or None, what="the question answered")
    return client.wait_exit()
