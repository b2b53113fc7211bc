"""Profiles for the client under test.

A first start of the client asks for the user's names and runs the first-run wizard. Tests
that are not about those start with a profile that already has names and counts as
configured (the wizard finished); atspi.Program writes it into a fresh data folder unless a
test asks for a fresh profile. Tests read and change profile keys through the helpers here.

    profiles.write_configured(data_home)              # before the client's first start
    profiles.write_pending(data_home, extra)          # the wizard still to run, with some settings
    profiles.stored(data_home, "user_info/forename")  # a key's value, or None
"""

import os

# The names a configured test profile carries.
FORENAME = "Tess"
SURNAME = "Tester"

# The profile file of a first start, below XDG_DATA_HOME.
PROFILE_FILE = os.path.join("vorlan", "vorlan_config.ini")
CONFIG_INI = os.path.join("vorlan", "config.ini")


def profile_path(data_home):
    return os.path.join(data_home, PROFILE_FILE)


def is_fresh(data_home):
    """True while the data folder holds neither config.ini nor the first profile's file."""
    return not any(os.path.lexists(os.path.join(data_home, name)) for name in (PROFILE_FILE, CONFIG_INI))


def write_configured(data_home, forename=FORENAME, surname=SURNAME, extra=None):
    """Writes the first profile's file with the names and the wizard finished (and the other
    "group/key": value pairs of extra); the client's first start takes it as its profile."""
    values = {"app/config_file_version": "1", "user_info/forename": forename, "user_info/surname": surname,
              "gui/wizard/started": "0", "gui/wizard/page_index": "0"}
    values.update(extra or {})
    _write(data_home, values)


def write_pending(data_home, extra=None):
    """Writes the first profile's file with no names and the first-run wizard pending from its
    first page, plus the "group/key": value pairs of extra (a loopback STUN list, say): the
    client's first start runs the wizard as on a fresh data folder, with those settings."""
    values = {"app/config_file_version": "1", "gui/wizard/started": "1", "gui/wizard/page_index": "0"}
    values.update(extra or {})
    _write(data_home, values)


def _write(data_home, values):
    groups = {}
    for key, value in values.items():
        group, name = key.rsplit("/", 1)
        groups.setdefault(group, []).append("%s=%s" % (name, value))
    folder = os.path.dirname(profile_path(data_home))
    os.makedirs(folder, mode=0o700, exist_ok=True)
    text = "".join("[%s]\n%s\n" % (group, "\n".join(lines)) for group, lines in groups.items())
    descriptor = os.open(profile_path(data_home), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as profile:
        profile.write(text)


def ensure_configured(data_home):
    """Writes a configured profile when the data folder is fresh; leaves an existing one."""
    if is_fresh(data_home):
        write_configured(data_home)


def stored(data_home, key):
    """The value of "group/key" in the first profile's file, or None."""
    group, name = key.rsplit("/", 1)
    current = None
    try:
        with open(profile_path(data_home), encoding="utf-8") as text:
            for line in text:
                line = line.rstrip("\n")
                if line.startswith("[") and line.endswith("]"):
                    current = line[1:-1]
                elif current == group and line.startswith(name + "="):
                    return line.split("=", 1)[1]
    except FileNotFoundError:
        return None
    return None
