// The parts the options pages build alike: their scrolled tabs and the accessible names their
// labels give to the controls beside them.
#pragma once

#include <string>

class wxNotebook;
class wxScrolledWindow;
class wxSizer;

// A tab for the notebook (not yet added to it): a window that scrolls in steps of 5 pixels,
// with the sizer when one is given.
wxScrolledWindow* MakeScrolledTab(wxNotebook* notebook, wxSizer* sizer = nullptr);

// The translated label of key without its trailing blanks and colons: the accessible name of
// the control the label stands beside.
std::string LabelName(const std::string& key);
