// MenuItem: a language-aware menu entry, and the rule for the shortcut text of menu labels.
#pragma once

#include <wx/menu.h>

#include <string>

#include "gui/controls/controls.h"

// True when the shortcut text (what follows the tab in a menu label) names a key the toolkit
// reads as the text says: modifiers "Ctrl", "Alt" and "Shift" joined to the key by "+" or "-",
// no blanks, and at least one modifier unless the key is F1 to F12. Texts in other words
// ("Strg + I", "Ctrl+Maj+Z") would be bound wrongly or not at all.
bool IsBindableShortcut(const std::string& shortcut);

// The label handed to the toolkit: the text as it stands when its shortcut is bindable, else
// the text before the tab only, so that the item binds no key (the windows bind their fixed
// shortcuts themselves).
std::string ToolkitMenuLabel(const std::string& text);
// The same for a translated text and its English key: a translation whose shortcut the toolkit
// cannot read ("Strg + Q") shows the key's shortcut ("Ctrl+Q"), the one the window binds, so
// that the entry still names its key in every language.
std::string ToolkitMenuLabel(const std::string& text, const std::string& key);

// A menu item whose label and help text are language keys, translated now and after every
// language switch.
class MenuItem : public wxMenuItem, public AbstractControl
{
public:
    MenuItem(wxMenu* menu, int id, const std::string& textKey, const std::string& helpKey,
             wxItemKind kind = wxITEM_NORMAL);
    ~MenuItem() override;
    void OnLanguageChanged() override;
    const std::string& GetHelpKey() const { return helpKey_; }

private:
    std::string helpKey_;
};
