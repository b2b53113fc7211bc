// Accessibility: names for screen readers on the toolkit's native widgets.
#pragma once

#include <string>

class wxWindow;

// Gives the window the name that screen readers read (AT-SPI), for windows the toolkit draws
// itself (panels, the status bar) that have no text of their own. Nothing happens where the
// toolkit's accessibility functions are not there.
void SetAccessibleName(wxWindow* window, const std::string& name);
