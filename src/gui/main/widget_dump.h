// WidgetDump: the contents of the program's windows as JSON, for tests of widgets that the
// toolkit draws itself (status bar fields, report lists, grids, pane captions) and so
// exposes to no accessibility reader.
#pragma once

#include <string>

class wxWindow;

// One JSON object {"windows":[...]} describing every top-level window and its children:
// each window with "class", "name", "id", "label", "shown", "enabled", the language key of
// the program's own controls ("key"), and what its kind holds: "fields" of a status bar,
// "columns" and "rows" of a report list or grid (a report list's "columnImages" too), "panes" of a pane
// manager, "items" of list boxes and choices, "value" of a text field, a gauge (with its "range") and a
// slider, "pages" of a notebook and "menus" of a frame's menu bar.
std::string DumpWidgetsAsJson();
// The same for one window and its children.
std::string DumpWindowAsJson(wxWindow* window);

// Test-hook builds only (elsewhere it does nothing): when VORLAN_GUI_DUMP names a file,
// SIGUSR2 makes the program write DumpWidgetsAsJson() to that file (whole, by renaming a
// temporary file into place) from its main loop, modal dialogs included. With
// VORLAN_LOOP_PROBE=1 a 20 ms timer measures the main loop's lateness, and each dump adds
// "loopLateness" (samples, p50Ms, p99Ms, maxMs since the dump before). Call once the
// application object runs.
void InstallWidgetDumpOnSignal();
