"""The program's windows as the widget dump (test-hook builds, SIGUSR2) shows them: a window by
class and name, the windows below one by name, the status bar's fields.

    pane = widgets.in_dump(client, name="conferenceMembers")
    rows = widgets.children_named(pane, "memberRow")
"""

import atspi


def in_dump(client, klass=None, name=None):
    """The first window of the dump of that class and name (None: any), or None."""
    for window in atspi.windows_in_dump(client.dump(), klass):
        if name is None or window.get("name") == name:
            return window
    return None


def children_named(window, name):
    """The windows below window (depth first) of that name."""
    found = []
    for child in window.get("children", []):
        if child.get("name") == name:
            found.append(child)
        found.extend(children_named(child, name))
    return found


def status_fields(client):
    """The texts of the main window's status bar fields."""
    window = in_dump(client, "wxStatusBar")
    return window["fields"] if window else []
