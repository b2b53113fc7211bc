#!/usr/bin/env python3
"""Fails when an include crosses the layers of the stack the wrong way; lists each such include.

The stack, bottom up (README, "Layering"):
  base        src/base/* (the application folder aside): includes only base
  config      config/: base, config, the GUI's subject and language service, modules' events
  modules     src/mods/<name>: base, config, its own folder, any module's <name>_events.h, and of
              a module on a lower level only its public header mods/<name>/<name>.h
  GUI         src/mods/gui: everything but the application
  application src/base/app: everything
The events headers are the one interface every layer may listen to: events travel through
the distributor and tie no module to another's code.
"""
import os
import re
import sys

# Levels of the modules above the network; a module includes the public header only of a
# module on a lower level. A module folder not named here sits on top.
MODULE_LEVELS = {
    "network": 0,
    "http": 0,
    "media_common": 0,
    "ice": 1,
    "sip": 2,
    "gcp": 2,
    "qos": 3,
    "dlm": 3,
    "audio": 3,
    "video": 3,
    "chat": 4,
    "ftm": 4,
}
TOP_LEVEL = 5
# Headers that count as part of a module's public header, because that header brings them in:
# the group's member table comes with gcp.h.
PUBLIC_ALSO = {"gcp": ("group_info.h",)}
# The only parts of the GUI that lie below it: the observer pattern and the language service.
GUI_BELOW = ("mods/gui/subject/", "mods/gui/main/language/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer of a source file, by its path relative to the repository."""
    if path.startswith("src/base/app/"):
        return ("app", None)
    if path.startswith("src/base/"):
        return ("base", None)
    if path.startswith("config/"):
        return ("config", None)
    if path.startswith("src/mods/gui/"):
        return ("gui", None)
    if path.startswith("src/mods/"):
        return ("module", path.split("/")[2])
    return (None, None)


def is_events_header(target):
    parts = target.split("/")
    return len(parts) == 3 and parts[0] == "mods" and parts[2] == parts[1] + "_events.h"


def is_public_header(target):
    parts = target.split("/")
    if len(parts) != 3 or parts[0] != "mods":
        return False
    return parts[2] == parts[1] + ".h" or parts[2] in PUBLIC_ALSO.get(parts[1], ())


def level(module):
    return MODULE_LEVELS.get(module, TOP_LEVEL)


def problem(path, target):
    """Why path may not include target, or None."""
    layer, module = layer_of(path)
    if layer is None or layer == "app":
        return None
    if target.startswith("base/app/"):
        return "only the application includes the application folder"
    if layer == "gui":
        return None
    if target.startswith("mods/gui/"):
        if layer != "base" and target.startswith(GUI_BELOW):
            return None
        return "nothing below the GUI includes the GUI"
    if layer == "base":
        if target.startswith("config/") or target.startswith("config_generated/"):
            return "base does not include config"
        if target.startswith("mods/"):
            return "base does not include modules"
        return None
    if not target.startswith("mods/"):
        return None
    if is_events_header(target):
        return None
    if layer == "config":
        return "config includes of a module only its events header"
    other = target.split("/")[1]
    if other == module:
        return None
    if not is_public_header(target):
        return "a module includes only the public header mods/%s/%s.h of another module" % (other, other)
    if level(other) >= level(module):
        return "%s may include only modules below it (%s is not)" % (module, other)
    return None


# The rules on examples: (file, include, allowed).
RULE_CASES = [
    ("src/base/event/event.cpp", "base/debug/debug.h", True),
    ("src/base/event/event.cpp", "config/config.h", False),
    ("src/base/event/event.cpp", "mods/network/network_events.h", False),
    ("src/base/event/event.cpp", "mods/gui/subject/subject.h", False),
    ("src/base/timer/timer.cpp", "base/app/modules/module_stack.h", False),
    ("config/config.h", "mods/gui/subject/subject.h", True),
    ("config/global_config.cpp", "mods/gui/main/language/language.h", True),
    ("config/global_config.cpp", "mods/gui/main/gui.h", False),
    ("config/global_config.cpp", "mods/network/network_events.h", True),
    ("config/global_config.cpp", "mods/network/network.h", False),
    ("config/config.cpp", "base/app/vorlan_app.h", False),
    ("src/mods/sip/sip.cpp", "mods/network/network.h", True),
    ("src/mods/sip/sip.cpp", "mods/network/network_info.h", False),
    ("src/mods/sip/sip.cpp", "mods/ice/ice.h", True),
    ("src/mods/sip/sip.cpp", "mods/ice/ice_my_candidate_list.h", False),
    ("src/mods/sip/sip_calls.cpp", "mods/sip/sip_payload.h", True),
    ("src/mods/network/network.cpp", "mods/sip/sip.h", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/gcp.h", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/group_info.h", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/gcp_events.h", True),
    ("src/mods/gcp/gcp.cpp", "mods/qos/qos.h", False),
    ("src/mods/qos/qos.cpp", "mods/gcp/group_info.h", True),
    ("src/mods/qos/qos.cpp", "mods/gcp/gcp_messages.h", False),
    ("src/mods/sip/sip.cpp", "mods/gcp/group_info.h", False),
    ("src/mods/chat/chat.cpp", "mods/gcp/gcp.h", True),
    ("src/mods/qos/clustering/cluster.cpp", "mods/qos/qos_client_list.h", True),
    ("src/mods/ice/ice.cpp", "mods/gui/main/gui.h", False),
    ("src/mods/ice/ice.cpp", "mods/gui/subject/subject.h", True),
    ("src/mods/ice/ice.cpp", "base/app/start_flags.h", False),
    ("src/mods/newer/newer.cpp", "mods/ftm/ftm.h", True),
    ("src/mods/gui/main/gui.cpp", "mods/ice/ice_my_candidate_list.h", True),
    ("src/mods/gui/main/gui.cpp", "base/app/vorlan_app.h", False),
    ("src/base/app/vorlan_app.cpp", "mods/gui/main/gui.h", True),
    ("src/base/app/modules/module_table.cpp", "mods/sip/sip.h", True),
    ("src/mods/audio/audio.cpp", "mods/media_common/media_common.h", True),
    ("src/mods/media_common/media_common.cpp", "mods/audio/audio.h", False),
]


def self_test():
    wrong = 0
    for path, target, allowed in RULE_CASES:
        why = problem(path, target)
        if (why is None) != allowed:
            print("rule wrong: %s including %s should be %s (%s)"
                  % (path, target, "allowed" if allowed else "refused", why or "allowed"))
            wrong += 1
    return 1 if wrong else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = []
    for top in ("src", "config"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".in")):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        why = problem(path, match.group(1))
                        if why:
                            found.append("%s:%d: includes \"%s\": %s" % (path, number, match.group(1), why))
    for line in found:
        print(line)
    if found:
        print("%d include(s) cross the layers the wrong way" % len(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
