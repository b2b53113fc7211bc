// TaskBarIcon: the program's icon in the desktop's tray, with its menu.
#pragma once

#include <wx/taskbar.h>

#include <string>

class wxMenu;

// Made by the GUI controller while the tray icon is switched on and the desktop has a tray.
// A click on the icon hides the program or shows it again; its menu offers the same and
// quitting. The menu is built anew each time it opens, so it is always in the current
// language and names the current state ("Hide Program" while the program is shown, "Show
// Program" while it is hidden).
class TaskBarIcon : public wxTaskBarIcon
{
public:
    TaskBarIcon();
    ~TaskBarIcon() override;

    // False when the icon could not be placed in the tray.
    bool IsShown() const { return shown_; }

    // Sets the tool tip from the own user data: the program's name and the own display name,
    // and whether a conference runs.
    void UpdateToolTip(bool inConference);
    const std::string& GetToolTip() const { return toolTip_; }

    // The menu as it pops up now; the caller owns it.
    wxMenu* CreatePopupMenu() override;

    // Runs a command of the menu (also for tests).
    void RunCommand(int id);

private:
    void OnLeftClick(wxTaskBarIconEvent& event);
    void OnMenu(wxCommandEvent& event);

    bool shown_ = false;
    std::string toolTip_;
};
