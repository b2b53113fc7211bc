// The options pages' shared parts.
#include "gui/settings/page_parts.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "languages/service/language.h"

// Creates scrolling notebook tabs and turns translated labels into accessible names.
wxScrolledWindow* MakeScrolledTab(wxNotebook* notebook, wxSizer* sizer)
{
    auto* tab = new wxScrolledWindow(notebook, wxID_ANY);
    tab->SetScrollRate(5, 5);
    if (sizer != nullptr)
        tab->SetSizer(sizer);
    return tab;
}

std::string LabelName(const std::string& key)
{
    std::string name = Translate(key);
    // Strips both characters in any mix, so "Port : " becomes "Port"; a label made only of them
    // ends empty.
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    return name;
}
