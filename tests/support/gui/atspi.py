#!/usr/bin/python3
"""Drives the program's windows in a test X session (run_in_x_session) through AT-SPI.

Native widgets (buttons, labels, check boxes, menus, dialogs) are found by role and name and
read and pressed through the accessibility bus; widgets the toolkit draws itself (status bar
fields, report lists, grids, pane captions) are read from the dump a test-hook build writes
on SIGUSR2 (Program.dump()). Every wait has a deadline and raises GuiTimeout when it passes.

    from atspi import Program, find, press
    box = Program([gallery, "--box", "question"])
    no = box.find("push button", "No")
    press(no)
    assert box.wait_exit() == 0

Run as a program it offers the same from a shell (see --help); a C++ test calls it that way.
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import warnings

# pyatspi calls interfaces that the AT-SPI library marks as deprecated on every use.
warnings.filterwarnings("ignore", category=DeprecationWarning)

import pyatspi  # noqa: E402

import profiles  # noqa: E402

# Sanitizer builds start slowly on a busy machine.
DEFAULT_TIMEOUT_S = float(os.environ.get("VORLAN_GUI_TIMEOUT_S", "60"))
POLL_S = 0.05


class GuiTimeout(AssertionError):
    """A wait whose deadline passed."""


def wait_until(condition, timeout_s=DEFAULT_TIMEOUT_S, what="the condition"):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout_s
    while True:
        try:
            value = condition()
        except Exception:  # an object that went away while being read
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            raise GuiTimeout("%s did not happen within %.0f s" % (what, timeout_s))
        time.sleep(POLL_S)


# --- reading the accessibility tree -------------------------------------------------------

def applications():
    """The applications on the session's accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    apps = []
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
        except Exception:
            continue
        if app is not None:
            apps.append(app)
    return apps


def application(pid, timeout_s=DEFAULT_TIMEOUT_S):
    """The accessible application of process pid, once it appears."""
    def lookup():
        for app in applications():
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        return None
    return wait_until(lookup, timeout_s, "application of process %d on the accessibility bus" % pid)


def role(acc):
    return acc.getRoleName()


def name(acc):
    return acc.name or ""


def states(acc):
    return acc.getState()


def is_showing(acc):
    return states(acc).contains(pyatspi.STATE_SHOWING)


def is_checked(acc):
    return states(acc).contains(pyatspi.STATE_CHECKED)


def is_enabled(acc):
    return states(acc).contains(pyatspi.STATE_ENABLED)


def is_focused(acc):
    return states(acc).contains(pyatspi.STATE_FOCUSED)


def descendants(root):
    """Every object below root, depth first (objects that vanish while walked are skipped)."""
    stack = [root]
    while stack:
        acc = stack.pop()
        try:
            children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
        except Exception:
            continue
        for child in reversed(children):
            if child is not None:
                yield child
                stack.append(child)


def _roles(role_name):
    return (role_name,) if isinstance(role_name, str) else role_name


# A top-level window: the toolkit shows dialogs without a parent as frames.
WINDOW = ("frame", "dialog")


def shown_as(text):
    """A name pattern for a text as a label shows it: the text tables pad some texts with
    blanks, which the toolkit keeps."""
    return re.compile(r"^\s*" + re.escape(text.strip()) + r"\s*$")


def _name_matches(actual, wanted):
    if wanted is None:
        return True
    if isinstance(wanted, re.Pattern):
        return wanted.search(actual) is not None
    return actual == wanted


def find_all(root, role_name=None, name_or_pattern=None, showing=True):
    """Objects below root of the role (AT-SPI role name, e.g. "push button", "check box",
    "label", "dialog", "frame", "menu item", or a tuple of them such as WINDOW) whose name equals the text or matches the
    compiled pattern; only showing ones unless showing is False."""
    found = []
    for acc in descendants(root):
        try:
            if role_name is not None and role(acc) not in _roles(role_name):
                continue
            if not _name_matches(name(acc), name_or_pattern):
                continue
            if showing and not is_showing(acc):
                continue
        except Exception:
            continue
        found.append(acc)
    return found


def find(root, role_name=None, name_or_pattern=None, timeout_s=DEFAULT_TIMEOUT_S, showing=True):
    """The first such object, once there is one."""
    what = "%s %r" % (role_name or "object", name_or_pattern)
    return wait_until(lambda: next(iter(find_all(root, role_name, name_or_pattern, showing)), None),
                      timeout_s, what)


def wait_gone(root, role_name=None, name_or_pattern=None, timeout_s=DEFAULT_TIMEOUT_S):
    what = "%s %r going away" % (role_name or "object", name_or_pattern)
    wait_until(lambda: not find_all(root, role_name, name_or_pattern), timeout_s, what)


def text_of(acc):
    """What the object shows: its text when it has a text interface, else its name."""
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return name(acc)


def tree(root, depth=0):
    """The tree below root as indented "role 'name'" lines, for failure messages."""
    lines = []
    try:
        lines.append("%s%s %r" % ("  " * depth, role(root), name(root)))
        for i in range(root.childCount):
            lines.extend(tree(root.getChildAtIndex(i), depth + 1))
    except Exception:
        pass
    return lines


# --- acting on widgets --------------------------------------------------------------------

def press(acc):
    """Presses a button, check box or menu item through its own action (click, press,
    activate, toggle), as a user's click does. The call returns once the program has run
    the action; for one that opens a modal dialog use click()."""
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("click", "press", "activate", "toggle"):
        if wanted in names:
            return action.doAction(names.index(wanted))
    if action.nActions == 0:
        raise AssertionError("%s %r has no action" % (role(acc), name(acc)))
    return action.doAction(0)


def click(acc):
    """Clicks the middle of the object with the mouse (through the X server, so the call
    returns at once). Use it where the press opens a modal dialog: press() waits for the
    program's answer, which a modal loop holds back until the dialog closes."""
    extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        raise AssertionError("%s %r is not on the screen" % (role(acc), name(acc)))
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + extents.height // 2,
                                        pyatspi.MOUSE_B1C)


def focus(acc):
    """Gives the object the keyboard focus (its window is raised and activated)."""
    return acc.queryComponent().grabFocus()


def type_into(field, text, timeout_s=DEFAULT_TIMEOUT_S):
    """Focuses the text field and types the text through the keyboard (the program sees
    every key, as with a user), then waits until the field holds exactly that text."""
    focus(field)
    wait_until(lambda: is_focused(field) or None, timeout_s, "the focus in the field")
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True, timeout=60)
    wait_until(lambda: text_of(field) == text or None, timeout_s, "the typed text %r" % text)


_xlib = None


def _keysym(key_name):
    global _xlib
    if _xlib is None:
        _xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _xlib.XStringToKeysym.restype = ctypes.c_ulong
        _xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    keysym = _xlib.XStringToKeysym(key_name.encode())
    if not keysym:
        raise ValueError("unknown key name %r" % key_name)
    return keysym


def key(key_name):
    """Types one key (an X key name: "Escape", "Return", "Tab", "a", "F1") into the focused
    window."""
    pyatspi.Registry.generateKeyboardEvent(_keysym(key_name), None, pyatspi.KEY_SYM)


def screenshot(path):
    """Saves the whole screen of the session as an image file (PNG by its name)."""
    subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def _x11():
    global _xlib
    if _xlib is None:
        _keysym("Escape")  # loads the library
    return _xlib


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window_id):
    """Asks a top-level window to close as a window manager does (WM_DELETE_WINDOW)."""
    x = _x11()
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    event = _XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = window_id
    event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


def x_windows(pid):
    """The ids of the visible top-level X windows of a process (xdotool)."""
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30)
    return [int(line) for line in found.stdout.split()]


def x_window_name(window_id):
    found = subprocess.run(["xdotool", "getwindowname", str(window_id)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=30)
    return found.stdout.rstrip("\n")


# --- the program under test ---------------------------------------------------------------

# Name of the client program: a client started by Program gets a configured profile.
CLIENT_NAME = "vorlan"


def _runs_client(args):
    return any(os.path.basename(str(arg)) == CLIENT_NAME for arg in args)


class Program:
    """A program started in the session, with its output kept and its widget dump named.

    A client started on a fresh data folder (XDG_DATA_HOME) gets a profile with names whose
    first-run wizard counts as finished (profiles.write_configured), so that neither the
    names question nor the wizard comes up; fresh_profile=True leaves the folder as it is,
    for the tests of a first start."""

    def __init__(self, args, env=None, folder=None, fresh_profile=False):
        self._own_folder = None
        if folder is None:
            self._own_folder = tempfile.TemporaryDirectory(prefix="vorlan-gui-")
            folder = self._own_folder.name
        self.folder = folder
        self.dump_path = os.path.join(folder, "widgets.json")
        self.stdout_path = os.path.join(folder, "stdout")
        self.stderr_path = os.path.join(folder, "stderr")
        full_env = dict(os.environ)
        full_env.setdefault("XDG_DATA_HOME", os.path.join(folder, "data"))
        full_env["VORLAN_GUI_DUMP"] = self.dump_path
        # The client lists its built-in test camera; env may say otherwise (None removes an entry).
        full_env["VORLAN_TEST_CAMERA"] = "1"
        full_env.update(env or {})
        full_env = {name: value for name, value in full_env.items() if value is not None}
        if not fresh_profile and _runs_client(args):
            profiles.ensure_configured(full_env["XDG_DATA_HOME"])
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                            env=full_env)
        self.pid = self.process.pid
        self._app = None

    def app(self, timeout_s=DEFAULT_TIMEOUT_S):
        if self._app is None:
            self._app = application(self.pid, timeout_s)
        return self._app

    def find(self, role_name=None, name_or_pattern=None, timeout_s=DEFAULT_TIMEOUT_S, showing=True):
        try:
            return find(self.app(timeout_s), role_name, name_or_pattern, timeout_s, showing)
        except GuiTimeout as error:
            raise GuiTimeout("%s\n%s\nstderr:\n%s" % (error, "\n".join(self.tree()), self.stderr()))

    def find_all(self, role_name=None, name_or_pattern=None, showing=True):
        return find_all(self.app(), role_name, name_or_pattern, showing)

    def window_with_label(self, start):
        """A top-level window of the program holding a label that starts with the text, or None."""
        for window in self.find_all(WINDOW):
            for label in find_all(window, "label"):
                if (name(label) or "").startswith(start):
                    return window
        return None

    def tree(self):
        try:
            return tree(self.app(timeout_s=1))
        except GuiTimeout:
            return ["(no application on the accessibility bus)"]

    def main_window_id(self, timeout_s=DEFAULT_TIMEOUT_S):
        """The X window id (text) of the program's visible main window, titled "VORLAN"."""
        def lookup():
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name",
                                    "^VORLAN$"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
            ids = found.stdout.split()
            return ids[0].decode() if ids else None
        return wait_until(lookup, timeout_s, "the visible main window")

    def dump(self, timeout_s=DEFAULT_TIMEOUT_S):
        """The program's widgets as the test-hook build writes them on SIGUSR2 (parsed)."""
        try:
            os.remove(self.dump_path)
        except FileNotFoundError:
            pass
        os.kill(self.pid, signal.SIGUSR2)
        wait_until(lambda: os.path.exists(self.dump_path), timeout_s, "the widget dump")
        with open(self.dump_path, encoding="utf-8") as dump:
            return json.load(dump)

    def close_window(self, title, timeout_s=DEFAULT_TIMEOUT_S):
        """Asks the program's visible top-level window with that title to close, as the
        window manager's close button does."""
        def window():
            return next((w for w in x_windows(self.pid) if x_window_name(w) == title), None)
        request_close(wait_until(window, timeout_s, "window %r of process %d" % (title, self.pid)))

    def wait_exit(self, timeout_s=DEFAULT_TIMEOUT_S):
        """The exit code once the program ended (a signal gives 128 + its number)."""
        try:
            code = self.process.wait(timeout_s)
        except subprocess.TimeoutExpired:
            raise GuiTimeout("the program did not end within %.0f s\nstderr:\n%s"
                             % (timeout_s, self.stderr()))
        return 128 - code if code < 0 else code

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as out:
            return out.read()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as err:
            return err.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        if self._own_folder is not None:
            self._own_folder.cleanup()
        return False


def windows_in_dump(dump, klass=None):
    """Every window in a dump (depth first), of the class when one is named."""
    stack = list(reversed(dump.get("windows", [])))
    while stack:
        window = stack.pop()
        if klass is None or window.get("class") == klass:
            yield window
        stack.extend(reversed(window.get("children", [])))


# --- events on the accessibility bus -----------------------------------------------------

# What a screen reader listens to: with a listener for them on the bus, the program's bridge
# announces every change of these kinds.
SCREEN_READER_EVENTS = ("object:", "window:", "focus:")


def _listen(pid, seconds, out):
    """Counts the events of process pid for seconds (or until SIGTERM), by kind and by source
    (role, name, kind); writes them as one JSON object to out."""
    from gi.repository import GLib
    counts = {}
    sources = {}
    total = [0]

    def on_event(event):
        try:
            if event.host_application is not None and event.host_application.get_process_id() != pid:
                return
        except Exception:
            pass
        total[0] += 1
        kind = ":".join(event.type.split(":")[:3])
        counts[kind] = counts.get(kind, 0) + 1
        try:
            source = "%s %r %s" % (role(event.source), name(event.source)[:120], kind)
        except Exception:
            source = "(gone) " + kind
        sources[source] = sources.get(source, 0) + 1

    def stop():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_event, *SCREEN_READER_EVENTS)
    began = time.monotonic()
    GLib.timeout_add(int(seconds * 1000), stop)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, stop)
    print("listening", flush=True)
    pyatspi.Registry.start()
    elapsed = time.monotonic() - began
    top = sorted(sources.items(), key=lambda item: -item[1])[:80]
    json.dump({"seconds": round(elapsed, 2), "total": total[0], "kinds": counts, "sources": dict(top)}, out)
    out.write("\n")
    out.flush()


class EventCounter:
    """A listener such as a screen reader's, in a process of its own, counting the events process
    pid announces while it runs (see _listen); result() stops it and gives the counts:
    {"seconds", "total", "kinds", "sources"}.

        with atspi.EventCounter(client.pid) as counter:
            ...
        counts = counter.result()
    """

    def __init__(self, pid, seconds=3600):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "events", str(pid),
                                         str(seconds)], stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "listening":
            raise AssertionError("the event listener did not start")
        self._result = None

    def result(self, timeout_s=DEFAULT_TIMEOUT_S):
        if self._result is None:
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
            out, _ = self.process.communicate(timeout=timeout_s)
            self._result = json.loads(out.strip().splitlines()[-1])
        return self._result

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        return False


def count_events(pid, seconds):
    """The events process pid announces over the next seconds, as EventCounter counts them."""
    with EventCounter(pid, seconds) as counter:
        counter.process.wait(timeout=seconds + DEFAULT_TIMEOUT_S)
        return counter.result()


# --- command line -------------------------------------------------------------------------

def _main(argv):
    parser = argparse.ArgumentParser(description="Reads and presses widgets of a program in a test "
                                     "X session through AT-SPI.")
    parser.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT_S, help="deadline in seconds")
    sub = parser.add_subparsers(dest="command", required=True)
    for command, text in (("wait", "wait for a widget and print its text"),
                          ("press", "wait for a widget and press it"),
                          ("click", "wait for a widget and click it with the mouse"),
                          ("focus", "wait for a widget and give it the keyboard focus")):
        one = sub.add_parser(command, help=text)
        one.add_argument("pid", type=int)
        one.add_argument("role", help='AT-SPI role name, e.g. "push button"')
        one.add_argument("name", help="the widget's name; /REGEX/ for a pattern")
    gone = sub.add_parser("gone", help="wait until no such widget shows")
    gone.add_argument("pid", type=int)
    gone.add_argument("role")
    gone.add_argument("name")
    show = sub.add_parser("tree", help="print the accessibility tree of a program")
    show.add_argument("pid", type=int)
    typed = sub.add_parser("key", help="type keys (X key names) into the focused window")
    typed.add_argument("keys", nargs="+")
    events = sub.add_parser("events", help="count a program's change events for a while (one JSON line)")
    events.add_argument("pid", type=int)
    events.add_argument("seconds", type=float)
    shot = sub.add_parser("screenshot", help="save the screen as an image file")
    shot.add_argument("path")
    args = parser.parse_args(argv)

    def wanted_name(text):
        if len(text) >= 2 and text.startswith("/") and text.endswith("/"):
            return re.compile(text[1:-1])
        return text

    try:
        if args.command in ("wait", "press", "click", "focus"):
            acc = find(application(args.pid, args.timeout), args.role, wanted_name(args.name), args.timeout)
            if args.command == "press":
                press(acc)
            elif args.command == "click":
                click(acc)
            elif args.command == "focus":
                focus(acc)
            print(text_of(acc))
        elif args.command == "gone":
            wait_gone(application(args.pid, args.timeout), args.role, wanted_name(args.name), args.timeout)
        elif args.command == "tree":
            print("\n".join(tree(application(args.pid, args.timeout))))
        elif args.command == "key":
            for one in args.keys:
                key(one)
        elif args.command == "events":
            _listen(args.pid, args.seconds, sys.stdout)
        elif args.command == "screenshot":
            screenshot(args.path)
    except GuiTimeout as error:
        print("atspi: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
