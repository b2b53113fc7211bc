// MainMenuBar: the main window's menu bar in the current language.
#pragma once

#include <wx/menu.h>

#include <string>
#include <vector>

// Five menus: "&Conference", "E&xtras", "&Video windows", "&Settings" and "&?". Every entry is
// a language-aware MenuItem (label and help text follow a switch by themselves); the menu
// titles and the language submenu's check mark are re-set by OnLanguageChanged. The entries
// carry the command ids of MainCommand.
class MainMenuBar : public wxMenuBar
{
public:
    MainMenuBar();

    // Re-sets the menu titles from their keys and checks the current language.
    void OnLanguageChanged();

    // Re-fills the "&Active profile" submenu: one entry per profile (FirstProfile + its position),
    // the active one checked.
    void UpdateProfileMenu();

    // The title keys of the menus, in bar order.
    const std::vector<std::string>& GetTitleKeys() const { return titleKeys_; }

private:
    void AddMenu(wxMenu* menu, const std::string& titleKey);

    std::vector<std::string> titleKeys_;
    wxMenu* profileMenu_ = nullptr;
};
