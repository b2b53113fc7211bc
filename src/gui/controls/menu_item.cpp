// MenuItem and the shortcut rule of menu labels.
#include "gui/controls/menu_item.h"

#include <wx/accel.h>

#include <strings.h>

#include <cctype>
#include <cstring>

#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

// Removes one leading modifier word with its joiner; true when there was one.
bool TakeModifier(std::string& rest)
{
    for (const char* word : {"Ctrl", "Alt", "Shift"})
    {
        const size_t length = std::strlen(word);
        if (rest.size() > length + 1 && strncasecmp(rest.c_str(), word, length) == 0 &&
            (rest[length] == '+' || rest[length] == '-'))
        {
            rest.erase(0, length + 1);
            return true;
        }
    }
    return false;
}

bool IsFunctionKey(const std::string& key)
{
    if (key.size() < 2 || (key[0] != 'F' && key[0] != 'f'))
        return false;
    const std::string number = key.substr(1);
    if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string::npos ||
        number[0] == '0')
        return false;
    const int n = std::stoi(number);
    return n >= 1 && n <= 12;
}

} // namespace

bool IsBindableShortcut(const std::string& shortcut)
{
    if (shortcut.empty())
        return false;
    for (unsigned char c : shortcut)
    {
        if (c <= 0x20 || c >= 0x7f)
            return false;
    }
    std::string key = shortcut;
    int modifiers = 0;
    while (TakeModifier(key))
        ++modifiers;
    if (key.empty() || (modifiers == 0 && !IsFunctionKey(key)))
        return false;
    // One key only: a single sign, letter or digit, or a key name ("Del", "F5"); anything
    // joined further ("Maj+Z") holds a word the toolkit would skip.
    if (key.size() > 1)
    {
        for (unsigned char c : key)
        {
            if (!std::isalnum(c))
                return false;
        }
    }
    // The key must be one the toolkit knows: a letter, digit or sign, or a key name.
    wxAcceleratorEntry entry;
    if (!entry.FromString(ToWx(shortcut)))
        return false;
    return modifiers == 0 || entry.GetFlags() != wxACCEL_NORMAL;
}

std::string ToolkitMenuLabel(const std::string& text)
{
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || IsBindableShortcut(text.substr(tab + 1)))
        return text;
    return text.substr(0, tab);
}

std::string ToolkitMenuLabel(const std::string& text, const std::string& key)
{
    const size_t tab = text.find('\t');
    const size_t keyTab = key.find('\t');
    if (tab == std::string::npos || keyTab == std::string::npos || IsBindableShortcut(text.substr(tab + 1)))
        return ToolkitMenuLabel(text);
    const std::string keyShortcut = key.substr(keyTab + 1);
    if (!IsBindableShortcut(keyShortcut))
        return text.substr(0, tab);
    return text.substr(0, tab) + "\t" + keyShortcut;
}

MenuItem::MenuItem(wxMenu* menu, int id, const std::string& textKey, const std::string& helpKey,
                   wxItemKind kind)
    : wxMenuItem(menu, id, ToWx(ToolkitMenuLabel(Translate(textKey), textKey)), ToWx(Translate(helpKey)),
                 kind),
      AbstractControl(textKey), helpKey_(helpKey)
{
    AttachToLanguage();
}

MenuItem::~MenuItem()
{
    DetachFromLanguage();
}

void MenuItem::OnLanguageChanged()
{
    SetItemLabel(ToWx(ToolkitMenuLabel(Translated(), GetLabelKey())));
    SetHelp(ToWx(Translate(helpKey_)));
}
