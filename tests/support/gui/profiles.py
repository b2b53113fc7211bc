"""Profiles for the client under test.

A first start of the client asks which profile to load ("Select a profile"), then for the
user's names, and runs the first-run wizard. Tests that are not about those start with a
profile that already has names and counts as configured (the wizard finished), listed in a
config.ini that asks for no profile at start-up; atspi.Program writes both into a fresh data
folder unless a test asks for a fresh profile. Tests read and change profile keys through the
helpers here.

    profiles.write_configured(data_home)              # before the client's first start
    profiles.write_pending(data_home, extra)          # the wizard still to run, with some settings
    profiles.stored(data_home, "user_info/forename")  # a key's value, or None
    profiles.asks_for_profile(data_home)              # whether the next start shows the selection
"""

import configparser
import os

from text_tables import table_text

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


def write_configured(data_home, forename=FORENAME, surname=SURNAME, extra=None, file="/vorlan_config.ini"):
    """Writes the first profile's file (or the settings file of that name in the data folder)
    with the names and the wizard finished (and the other "group/key": value pairs of extra);
    the client's first start takes it as its profile."""
    values = {"app/config_file_version": "1", "user_info/forename": forename, "user_info/surname": surname,
              "gui/wizard/started": "0", "gui/wizard/page_index": "0"}
    values.update(extra or {})
    _write(data_home, values, file)


def write_pending(data_home, extra=None):
    """Writes the first profile's file with no names and the first-run wizard pending from its
    first page, plus the "group/key": value pairs of extra (a loopback STUN list, say): the
    client's first start runs the wizard as on a fresh data folder, with those settings."""
    values = {"app/config_file_version": "1", "gui/wizard/started": "1", "gui/wizard/page_index": "0"}
    values.update(extra or {})
    _write(data_home, values)


def config_ini_path(data_home):
    return os.path.join(data_home, CONFIG_INI)


def config_ini_text(records, active=1, ask=False, book_name=None):
    """A config.ini listing profiles (records: (name, file) pairs, ids 1, 2, ... in order), all
    on one address book (the first start's file), the profile of id active the active one and
    the start-up question on or off (ask)."""
    book_name = book_name or table_text("en", "Address book") + "1"
    lines = ["profile_number=%d" % len(records), "ask_for_profile_on_startup=%d" % (1 if ask else 0),
             "active_profile=%d" % active]
    lines += ["id%d=%d" % (n, n) for n in range(1, len(records) + 1)]
    for n, (name, file) in enumerate(records, 1):
        lines += ["[profile%d]" % n, "profile_name=%s" % name, "file=%s" % file, "id=%d" % n, "address_book_id=1"]
    lines += ["[address_books]", "address_book_number=1", "id1=1", "[address_books/address_book1]",
              "name=%s" % book_name, "file=/contacts/addressbook.xml"]
    return "\n".join(lines) + "\n"


def write_config_ini(data_home, text):
    """Writes config.ini (and the folders the client keeps its files in)."""
    for folder in (os.path.dirname(config_ini_path(data_home)), os.path.join(data_home, "vorlan", "contacts")):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    descriptor = os.open(config_ini_path(data_home), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as ini:
        ini.write(text)


def read_config_ini(data_home):
    """config.ini as a parser; its keys before the first group are in the group "top"."""
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    with open(config_ini_path(data_home), encoding="utf-8") as ini:
        parser.read_string("[top]\n" + ini.read())
    return parser


def asks_for_profile(data_home):
    """Whether the client's next start shows "Select a profile": without a readable config.ini
    (a first start), or with its start-up question on."""
    try:
        return read_config_ini(data_home).get("top", "ask_for_profile_on_startup", fallback="1") != "0"
    except (OSError, configparser.Error):
        return True


def _write(data_home, values, file="/vorlan_config.ini"):
    groups = {}
    for key, value in values.items():
        group, name = key.rsplit("/", 1)
        groups.setdefault(group, []).append("%s=%s" % (name, value))
    path = os.path.join(data_home, "vorlan", file.lstrip("/"))
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    text = "".join("[%s]\n%s\n" % (group, "\n".join(lines)) for group, lines in groups.items())
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as profile:
        profile.write(text)
    # The profile is listed as the only one, with no question at start-up (a config.ini a test
    # wrote itself stays).
    if not os.path.lexists(config_ini_path(data_home)):
        write_config_ini(data_home, config_ini_text([(table_text("en", "Profile") + "1", "/vorlan_config.ini")]))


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
