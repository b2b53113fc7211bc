#!/usr/bin/env python3
"""Fails when an include crosses the layers of the stack the wrong way, or when GUI folders or
libraries depend on each other in a cycle; lists each such include and each cycle.

The first folder of a path tells its layer. The stack, bottom up (README, "Layering"):
  base        src/base/*: includes only base
  member      src/member (what a member is to the others: info, capabilities, candidates):
              base and member
  languages   src/languages (the text tables and the language service): base and languages
  config      src/config: base, member, config, languages, modules' events headers
  modules     src/mods/<name>: base, member, config, languages, its own folder, any module's
              <name>_events.h, and of a module on a lower level only its public header
              mods/<name>/<name>.h
  GUI         src/gui: everything but the application; inside it, bottom up, controls,
              dialogs, the window families (addressbook and each window's own folder; they may
              use each other, never in a cycle) and the main window; a level includes only its
              own and lower ones
  application src/app: everything
The events headers are the one interface every layer may listen to: events travel through
the distributor and tie no module to another's code. So an events header includes base and of
its own module only the value types its events carry (EVENT_TYPES) and member records, never the module's
workings. The toolkit (<wx/...>) is the GUI's: nothing below it includes it (WX_BELOW_GUI
names the files that still do, and why).
No cycles: the GUI folders' includes of each other, and the libraries' dependencies (the DEPS of
vorlan_library and the vorlan_* targets of target_link_libraries in each CMakeLists.txt), form
no cycle; a family that needs another's work above it asks through a seam or the command
registry.
"""
import os
import re
import sys
from collections import namedtuple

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
# the group's member table comes with gcp.h, the own-candidate interface with ice.h.
PUBLIC_ALSO = {"gcp": ("group_info.h",), "ice": ("own_candidate_source.h",)}
# The value types a module's events carry, which its events header may include (paths below
# the module's folder). Nothing else of a module comes with its events.
EVENT_TYPES = {
    "audio": ("audio_stream_parameters.h",),
    "ftm": ("file_interface.h", "ftm_file_id.h"),
    "gcp": ("gcp_reason_codes.h",),
    "sip": ("sip_address.h", "sip_user_info.h"),
    "video": ("processor/video_frame.h", "server/video_stream_parameters.h"),
}
# The levels inside the GUI, by folder below src/gui; every other folder is a window family.
GUI_LEVELS = {"controls": 0, "dialogs": 1, "main": 3}
GUI_FAMILY_LEVEL = 2
# Files below the GUI that still use the toolkit: the settings files are read and written
# through wxFileConfig.
WX_BELOW_GUI = ("src/config/config_wrapper.h", "src/config/config_wrapper.cpp", "src/config/ini_text.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
# Where the checked sources are.
SOURCE_ROOTS = ("src",)
# Folders of the repository that hold no library of the client.
NOT_LIBRARIES = (".git", "build", "tests", "bench", "tools", "scripts", "third_party")
# A library's declaration and the links of a vorlan target, in a CMakeLists.txt.
CMAKE_LIBRARY = re.compile(r"\bvorlan_library\s*\(([^)]*)\)", re.S)
# A part of a folder's library (vorlan_part_library(PART events ...)): a library of its own,
# named after the folder and the part, that the folder's library links.
CMAKE_PART = re.compile(r"\bvorlan_part_library\s*\(([^)]*)\)", re.S)
CMAKE_LINK = re.compile(r"\btarget_link_libraries\s*\(\s*(vorlan_\w+)([^)]*)\)", re.S)
CMAKE_KEYWORDS = ("SOURCES", "DEPS", "SYSTEM_DEPS", "PART", "HEADERS")
# One dependency of a graph: what depends, on what, and where it is written (for the message).
Edge = namedtuple("Edge", "source target where")


def layer_of(path):
    """The layer of a source file, by its path relative to the repository, and its folder
    inside the layer (the module, the GUI folder)."""
    parts = path.split("/")
    if path.startswith("src/app/"):
        return ("app", None)
    if path.startswith("src/base/"):
        return ("base", None)
    if path.startswith("src/config/"):
        return ("config", None)
    if path.startswith("src/languages/"):
        return ("languages", None)
    if path.startswith("src/member/"):
        return ("member", None)
    if path.startswith("src/gui/") and len(parts) > 3:
        return ("gui", parts[2])
    if path.startswith("src/mods/") and len(parts) > 3:
        return ("module", parts[2])
    return (None, None)


def target_layer(target):
    """The layer an include path (relative to src/ or the repository) names, and its folder."""
    parts = target.split("/")
    first = parts[0]
    if first in ("base", "app", "languages", "member"):
        return (first, None)
    if first in ("config", "config_generated"):
        return ("config", None)
    if first == "gui" and len(parts) > 2:
        return ("gui", parts[1])
    if first == "mods" and len(parts) > 2:
        return ("module", parts[1])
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


def gui_level(folder):
    return GUI_LEVELS.get(folder, GUI_FAMILY_LEVEL)


def events_header_problem(path, target):
    """Why a module's events header may not include target, or None."""
    parts = path.split("/")
    module = parts[2]
    kind, other = target_layer(target)
    if kind in ("base", "member"):
        return None
    if kind == "module" and is_events_header(target):
        return None
    if kind == "module" and other == module:
        inside = target[len("mods/%s/" % module):]
        if inside in EVENT_TYPES.get(module, ()):
            return None
    return "an events header includes base and the value types its events carry, not a module's workings"


def wx_problem(path, target):
    """Why path may not include the toolkit header <target>, or None."""
    if not target.startswith("wx/"):
        return None
    layer, _ = layer_of(path)
    if layer in (None, "gui", "app") or path in WX_BELOW_GUI:
        return None
    return "the toolkit is the GUI's: nothing below the GUI includes <wx/...>"


def gui_problem(folder, other):
    if other == folder:
        return None
    if gui_level(other) > gui_level(folder):
        return "gui/%s may include only GUI levels up to its own (controls < dialogs < families < main), not gui/%s" % (
            folder, other)
    return None


def problem(path, target):
    """Why path may not include target, or None."""
    layer, folder = layer_of(path)
    kind, other = target_layer(target)
    if layer is None or layer == "app":
        return None
    if kind == "app":
        return "only the application includes the application folder"
    if layer == "gui":
        return gui_problem(folder, other) if kind == "gui" else None
    if kind == "gui":
        return "nothing below the GUI includes the GUI"
    if layer == "base":
        if kind == "config":
            return "base does not include config"
        if kind == "languages":
            return "base does not include languages"
        if kind == "member":
            return "base does not include the member records"
        if kind == "module":
            return "base does not include modules"
        return None
    if layer == "languages":
        if kind in ("config", "module", "member"):
            return "languages include only base and languages"
        return None
    if layer == "member":
        if kind in ("config", "module", "languages"):
            return "the member records include only base and member"
        return None
    if layer == "module" and os.path.basename(path) == folder + "_events.h" and path.count("/") == 3:
        return events_header_problem(path, target)
    if kind != "module":
        return None
    if is_events_header(target):
        return None
    if layer == "config":
        return "config includes of a module only its events header"
    if other == folder:
        return None
    if not is_public_header(target):
        return "a module includes only the public header mods/%s/%s.h of another module" % (other, other)
    if level(other) >= level(folder):
        return "%s may include only modules below it (%s is not)" % (folder, other)
    return None


# The rules on examples: (file, include, allowed); an include in angle brackets is a system one.
RULE_CASES = [
    ("src/base/event/event.cpp", "base/debug/debug.h", True),
    ("src/base/event/event.cpp", "config/config.h", False),
    ("src/base/event/event.cpp", "mods/network/network_events.h", False),
    ("src/base/event/event.cpp", "languages/service/language.h", False),
    ("src/base/event/event.cpp", "gui/main/gui.h", False),
    ("src/base/subject/subject.cpp", "base/debug/debug.h", True),
    ("src/base/timer/timer.cpp", "app/modules/module_stack.h", False),
    ("src/base/timer/timer.cpp", "<wx/string.h>", False),
    # The member records: base and member only; config, modules and the GUI use them.
    ("src/member/user_info.cpp", "base/net_message/serializable.h", True),
    ("src/member/user_info.h", "member/ice_candidate_list.h", True),
    ("src/member/user_info.h", "config/config.h", False),
    ("src/member/user_info.h", "mods/gcp/gcp_events.h", False),
    ("src/member/user_info.h", "languages/service/language.h", False),
    ("src/member/user_info.h", "gui/controls/controls.h", False),
    ("src/member/user_info.cpp", "<wx/string.h>", False),
    ("src/base/net_message/net_message.cpp", "member/user_info.h", False),
    ("src/languages/service/language.cpp", "member/user_profile.h", False),
    ("src/config/config.h", "member/user_info.h", True),
    ("src/mods/gcp/gcp_events.h", "member/user_info.h", True),
    ("src/mods/ice/ice.cpp", "member/ice_candidate_list.h", True),
    ("src/gui/conference_control/member_list.h", "member/user_info.h", True),
    ("src/languages/service/language.h", "base/subject/subject.h", True),
    ("src/languages/service/language.cpp", "languages/text_tables.h", True),
    ("src/languages/service/language.cpp", "config/config.h", False),
    ("src/languages/service/language.cpp", "mods/network/network_events.h", False),
    ("src/languages/service/language.cpp", "gui/controls/controls.h", False),
    ("src/languages/service/language.cpp", "<wx/intl.h>", False),
    ("src/config/config.h", "base/subject/subject.h", True),
    ("src/config/global_config.cpp", "languages/service/language.h", True),
    ("src/config/global_config.cpp", "gui/main/gui.h", False),
    ("src/config/global_config.cpp", "gui/controls/controls.h", False),
    ("src/config/global_config.cpp", "mods/network/network_events.h", True),
    ("src/config/global_config.cpp", "mods/network/network.h", False),
    ("src/config/config.cpp", "app/vorlan_app.h", False),
    ("src/config/config.cpp", "<wx/fileconf.h>", False),
    ("src/config/config_wrapper.h", "<wx/fileconf.h>", True),
    ("src/config/config.cpp", "<vector>", True),
    ("src/mods/sip/sip.cpp", "mods/network/network.h", True),
    ("src/mods/sip/sip.cpp", "mods/network/network_info.h", False),
    ("src/mods/sip/sip.cpp", "mods/ice/ice.h", True),
    ("src/mods/sip/sip.cpp", "mods/ice/ice_my_candidate_list.h", False),
    ("src/mods/sip/sip.h", "mods/ice/own_candidate_source.h", True),
    ("src/mods/network/network.cpp", "mods/ice/own_candidate_source.h", False),
    ("src/mods/sip/sip.cpp", "languages/service/language.h", True),
    ("src/mods/sip/sip_calls.cpp", "mods/sip/sip_payload.h", True),
    ("src/mods/network/network.cpp", "mods/sip/sip.h", False),
    ("src/mods/network/network.cpp", "<wx/socket.h>", False),
    ("src/mods/audio/audio_info.cpp", "<wx/cmdline.h>", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/gcp.h", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/group_info.h", False),
    ("src/mods/ice/ice.cpp", "mods/gcp/gcp_events.h", True),
    ("src/mods/gcp/gcp.cpp", "mods/qos/qos.h", False),
    ("src/mods/qos/qos.cpp", "mods/gcp/group_info.h", True),
    ("src/mods/qos/qos.cpp", "mods/gcp/gcp_messages.h", False),
    ("src/mods/sip/sip.cpp", "mods/gcp/group_info.h", False),
    ("src/mods/chat/chat.cpp", "mods/gcp/gcp.h", True),
    ("src/mods/qos/clustering/cluster.cpp", "mods/qos/qos_client_list.h", True),
    ("src/mods/ice/ice.cpp", "gui/main/gui.h", False),
    ("src/mods/ice/ice.cpp", "gui/controls/controls.h", False),
    ("src/mods/ice/ice.cpp", "base/subject/subject.h", True),
    ("src/mods/ice/ice.cpp", "app/start_flags.h", False),
    ("src/mods/newer/newer.cpp", "mods/ftm/ftm.h", True),
    ("src/mods/audio/audio.cpp", "mods/media_common/media_common.h", True),
    ("src/mods/media_common/media_common.cpp", "mods/audio/audio.h", False),
    # A module's events header: base, other events headers, its own event value types only.
    ("src/mods/http/http_events.h", "base/event/event.h", True),
    ("src/mods/http/http_events.h", "mods/http/http_connection.h", False),
    ("src/mods/http/http_events.h", "mods/network/network_events.h", True),
    ("src/mods/http/http_events.h", "mods/network/network.h", False),
    ("src/mods/http/http_events.h", "config/config.h", False),
    ("src/mods/sip/sip_events.h", "mods/sip/sip_address.h", True),
    ("src/mods/sip/sip_events.h", "mods/sip/sip_dialog.h", False),
    ("src/mods/video/video_events.h", "mods/video/processor/video_frame.h", True),
    ("src/mods/video/video_events.h", "mods/audio/audio_stream_parameters.h", False),
    ("src/mods/http/http_events.cpp", "mods/http/http_connection.h", True),
    # The GUI: anything below it; inside it controls < dialogs < families < main window.
    ("src/gui/main/gui.cpp", "mods/ice/ice_my_candidate_list.h", True),
    ("src/gui/main/gui.cpp", "app/vorlan_app.h", False),
    ("src/gui/main/gui.cpp", "<wx/frame.h>", True),
    ("src/gui/main/gui.cpp", "gui/addressbook/address_book_model.h", True),
    ("src/gui/main/gui.cpp", "gui/dialogs/dialog.h", True),
    ("src/gui/main/gui.cpp", "gui/controls/controls.h", True),
    ("src/gui/controls/controls.cpp", "gui/controls/panels.h", True),
    ("src/gui/controls/controls.cpp", "gui/dialogs/dialog.h", False),
    ("src/gui/controls/controls.cpp", "gui/addressbook/contact.h", False),
    ("src/gui/controls/controls.cpp", "gui/main/gui_controller.h", False),
    ("src/gui/controls/controls.cpp", "languages/service/language.h", True),
    ("src/gui/dialogs/dialog.cpp", "gui/controls/controls.h", True),
    ("src/gui/dialogs/dialog.cpp", "gui/main/gui_controller.h", False),
    ("src/gui/dialogs/dialog.cpp", "gui/chat/chat_window.h", False),
    ("src/gui/chat/chat_window.cpp", "gui/dialogs/dialog.h", True),
    ("src/gui/chat/chat_window.cpp", "gui/addressbook/contact.h", True),
    ("src/gui/chat/chat_window.cpp", "gui/main/gui.h", False),
    ("src/gui/addressbook/contact.cpp", "gui/main/gui_controller.h", False),
    ("src/app/vorlan_app.cpp", "gui/main/gui.h", True),
    ("src/app/vorlan_app.cpp", "<wx/app.h>", True),
    ("src/app/modules/module_table.cpp", "mods/sip/sip.h", True),
]


def include_problem(path, include):
    """include is a quoted path or one in angle brackets."""
    if include.startswith("<"):
        return wx_problem(path, include.strip("<>"))
    return problem(path, include)


def gui_include_edge(path, include, where):
    """The dependency of one GUI folder on another that a quoted include makes, or None."""
    layer, folder = layer_of(path)
    kind, other = target_layer(include)
    if layer != "gui" or kind != "gui" or other == folder:
        return None
    return Edge(folder, other, where)


def library_of(cmake_path):
    """The library a CMakeLists.txt declares, by its folder (src/gui/chat -> vorlan_gui_chat)."""
    folder = os.path.dirname(cmake_path)
    if folder.startswith("src/"):
        folder = folder[len("src/"):]
    return "vorlan_" + folder.replace("/", "_")


def cmake_edges(cmake_path, text):
    """The dependencies of libraries on vorlan libraries that a CMakeLists.txt declares."""
    edges = []
    for match in CMAKE_LIBRARY.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        listing = None
        for word in match.group(1).split():
            if word in CMAKE_KEYWORDS:
                listing = word
            elif listing == "DEPS" and word.startswith("vorlan_"):
                edges.append(Edge(library_of(cmake_path), word, "%s:%d" % (cmake_path, line)))
    for match in CMAKE_PART.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        where = "%s:%d" % (cmake_path, line)
        words = match.group(1).split()
        part = words[words.index("PART") + 1] if "PART" in words[:-1] else None
        if part is None:
            continue
        name = "%s_%s" % (library_of(cmake_path), part)
        edges.append(Edge(library_of(cmake_path), name, where))
        listing = None
        for word in words:
            if word in CMAKE_KEYWORDS:
                listing = word
            elif listing == "DEPS" and word.startswith("vorlan_"):
                edges.append(Edge(name, word, where))
    for match in CMAKE_LINK.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        for word in match.group(2).split():
            if word.startswith("vorlan_"):
                edges.append(Edge(match.group(1), word, "%s:%d" % (cmake_path, line)))
    return [edge for edge in edges if edge.source != edge.target]


def find_cycles(edges):
    """The cycles of a dependency graph, one per strongly connected part of more than one node:
    each a list of edges that leads from the part's first node (by name) back to it."""
    graph = {}
    for edge in edges:
        graph.setdefault(edge.source, {}).setdefault(edge.target, edge)
        graph.setdefault(edge.target, {})
    index, low, stack, on_stack, parts = {}, {}, [], set(), []

    def connect(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                connect(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == node:
                    break
            if len(part) > 1:
                parts.append(set(part))

    for node in sorted(graph):
        if node not in index:
            connect(node)
    cycles = []
    for part in parts:
        start = min(part)
        # The shortest way back to the start inside the part.
        ways = {start: []}
        queue = [start]
        found = None
        while queue and found is None:
            node = queue.pop(0)
            for other in sorted(graph[node]):
                if other not in part:
                    continue
                way = ways[node] + [graph[node][other]]
                if other == start:
                    found = way
                    break
                if other not in ways:
                    ways[other] = way
                    queue.append(other)
        cycles.append(found)
    return sorted(cycles, key=lambda cycle: cycle[0].source)


def cycle_message(what, cycle):
    """One line naming a cycle and where each of its steps is written."""
    names = " -> ".join([edge.source for edge in cycle] + [cycle[0].source])
    steps = "; ".join("%s: %s" % (edge.where, edge.target) for edge in cycle)
    return "%s depend on each other in a cycle: %s (%s)" % (what, names, steps)


def cycle_problems(gui_edges, library_edges):
    return ([cycle_message("GUI folders", cycle) for cycle in find_cycles(gui_edges)] +
            [cycle_message("libraries", cycle) for cycle in find_cycles(library_edges)])


# Cycles on examples: (includes as (file, include), CMakeLists.txt files as (path, text), the
# cycles expected, each named as the message names it).
CYCLE_CASES = [
    # Two GUI families including each other (as the address book and the conference family did).
    ([("src/gui/addressbook/contact_invite.cpp", "gui/conference_control/conference_control.h"),
      ("src/gui/conference_control/invitation_dialogs.cpp", "gui/addressbook/contact.h")], [],
     ["GUI folders: addressbook -> conference_control -> addressbook"]),
    # Three round; and one way only, or inside a folder, is no cycle.
    ([("src/gui/chat/chat_window.cpp", "gui/video/video_model.h"),
      ("src/gui/video/video_windows.cpp", "gui/sip/sip_view.h"),
      ("src/gui/sip/sip_view.cpp", "gui/chat/chat_color.h"),
      ("src/gui/sip/sip_view.cpp", "gui/sip/sip_model.h"),
      ("src/gui/main/gui.cpp", "gui/chat/chat_window.h")], [],
     ["GUI folders: chat -> video -> sip -> chat"]),
    ([("src/gui/addressbook/contact_invite.cpp", "gui/conference_control/conference_model.h"),
      ("src/gui/conference_control/invitation_dialogs.cpp", "gui/conference_control/invite_contact.h"),
      ("src/gui/conference_control/conference_commands.cpp", "gui/controls/command_registry.h"),
      ("src/gui/conference_control/conference_control.cpp", "base/debug/debug.h")], [], []),
    # Two libraries whose DEPS name each other (as the logger and the event distributor did),
    # a third one through target_link_libraries; a variable's libraries are not followed.
    ([], [("src/base/debug/CMakeLists.txt", "vorlan_library(SOURCES debug.cpp DEPS vorlan_base_event)\n"),
          ("src/base/event/CMakeLists.txt",
           "vorlan_library(SOURCES event_distributor.cpp\n               DEPS vorlan_base_debug vorlan_base_thread)\n")],
     ["libraries: vorlan_base_debug -> vorlan_base_event -> vorlan_base_debug"]),
    ([], [("src/gui/chat/CMakeLists.txt", "vorlan_library(SOURCES chat_window.cpp\n  DEPS vorlan_gui_dialogs)\n"
           "target_link_libraries(vorlan_gui_chat PUBLIC vorlan_gui_video ${wxWidgets_LIBRARIES})\n"),
          ("src/gui/video/CMakeLists.txt", "vorlan_library(SOURCES video_windows.cpp DEPS vorlan_gui_chat)\n")],
     ["libraries: vorlan_gui_chat -> vorlan_gui_video -> vorlan_gui_chat"]),
    ([], [("src/gui/main/CMakeLists.txt", "vorlan_library(SOURCES gui.cpp DEPS ${family_libraries} vorlan_gui_chat)\n"),
          ("src/gui/chat/CMakeLists.txt", "vorlan_library(SOURCES chat_window.cpp DEPS vorlan_gui_dialogs)\n"),
          ("src/config/CMakeLists.txt", "vorlan_library(SOURCES config.cpp DEPS vorlan_base_debug)\n"
           "target_link_libraries(vorlan_config PRIVATE ${wxWidgets_LIBRARIES})\n")], []),
    # A module's events part: its library links the part, so a part that needs the module, or
    # the settings that the module needs, closes a cycle; a part on base alone does not.
    ([], [("src/mods/gcp/CMakeLists.txt", "vorlan_part_library(PART events HEADERS gcp_events.h\n"
           "  DEPS vorlan_base_event vorlan_mods_gcp)\nvorlan_library(SOURCES gcp.cpp DEPS vorlan_base_debug)\n")],
     ["libraries: vorlan_mods_gcp -> vorlan_mods_gcp_events -> vorlan_mods_gcp"]),
    ([], [("src/mods/network/CMakeLists.txt", "vorlan_part_library(PART events HEADERS network_events.h DEPS\n"
           "  vorlan_config)\nvorlan_library(SOURCES network.cpp DEPS vorlan_config)\n"),
          ("src/config/CMakeLists.txt", "vorlan_library(SOURCES config.cpp DEPS vorlan_mods_network_events)\n")],
     ["libraries: vorlan_config -> vorlan_mods_network_events -> vorlan_config"]),
    ([], [("src/mods/network/CMakeLists.txt", "vorlan_part_library(PART events HEADERS network_events.h DEPS\n"
           "  vorlan_base_event)\nvorlan_library(SOURCES network.cpp DEPS vorlan_config)\n"),
          ("src/config/CMakeLists.txt", "vorlan_library(SOURCES config.cpp DEPS vorlan_mods_network_events)\n")],
     []),
]


def cycle_self_test():
    wrong = 0
    for includes, cmake_files, expected in CYCLE_CASES:
        gui_edges = [gui_include_edge(path, include, "%s:1" % path) for path, include in includes]
        library_edges = [edge for path, text in cmake_files for edge in cmake_edges(path, text)]
        found = cycle_problems([edge for edge in gui_edges if edge], library_edges)
        named = [line.replace(" depend on each other in a cycle", "").split(" (")[0] for line in found]
        if named != expected:
            print("cycle check wrong: expected %s, found %s" % (expected, found))
            wrong += 1
    # The message says where each step of the cycle is written.
    edges = cmake_edges("src/base/debug/CMakeLists.txt", "vorlan_library(SOURCES a.cpp\n DEPS vorlan_base_event)")
    edges += cmake_edges("src/base/event/CMakeLists.txt", "\nvorlan_library(SOURCES b.cpp DEPS vorlan_base_debug)")
    message = cycle_problems([], edges)
    if message != ["libraries depend on each other in a cycle: vorlan_base_debug -> vorlan_base_event -> "
                   "vorlan_base_debug (src/base/debug/CMakeLists.txt:1: vorlan_base_event; "
                   "src/base/event/CMakeLists.txt:2: vorlan_base_debug)"]:
        print("cycle message wrong: %s" % message)
        wrong += 1
    return wrong


def self_test():
    wrong = 0
    for path, target, allowed in RULE_CASES:
        why = include_problem(path, target)
        if (why is None) != allowed:
            print("rule wrong: %s including %s should be %s (%s)"
                  % (path, target, "allowed" if allowed else "refused", why or "allowed"))
            wrong += 1
    wrong += cycle_self_test()
    return 1 if wrong else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = []
    gui_edges = []
    for top in SOURCE_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".in")):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        include = match.group(1) if match else None
                        if not match:
                            match = SYSTEM_INCLUDE.match(line)
                            include = "<%s>" % match.group(1) if match else None
                        if include is None:
                            continue
                        if not include.startswith("<"):
                            edge = gui_include_edge(path, include, "%s:%d" % (path, number))
                            if edge:
                                gui_edges.append(edge)
                        why = include_problem(path, include)
                        if why:
                            shown = include if include.startswith("<") else "\"%s\"" % include
                            found.append("%s:%d: includes %s: %s" % (path, number, shown, why))
    cycles = cycle_problems(gui_edges, library_edges_of(root))
    for line in found + cycles:
        print(line)
    if found:
        print("%d include(s) cross the layers the wrong way" % len(found))
    if cycles:
        print("%d cycle(s) between GUI folders or libraries" % len(cycles))
    return 1 if found or cycles else 0


def library_edges_of(root):
    """The libraries' dependencies that the CMakeLists.txt files of the tree declare."""
    edges = []
    for folder, folders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative == ".":
            folders[:] = [name for name in folders if name not in NOT_LIBRARIES]
        folders.sort()
        if "CMakeLists.txt" not in files or relative == ".":
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as cmake:
            edges += cmake_edges(relative + "/CMakeLists.txt", cmake.read())
    return edges


if __name__ == "__main__":
    sys.exit(main())
