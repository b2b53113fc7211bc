// TrayControl: the program's tray icon and hiding the program in the tray and showing it again.
#pragma once

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Gui;
class TaskBarIcon;

// Owned by the GUI controller, which tells its observers the aspects TrayIconShown and
// ApplicationHidden (base/subject/aspects.h) through the owner's notify step.
class TrayControl
{
public:
    struct Owner
    {
        std::function<Gui*()> gui;      // the main window, or null
        std::function<bool()> quitting; // the program is quitting
        std::function<void(int32_t aspect, int32_t value)> notify;
    };

    explicit TrayControl(Owner owner);
    ~TrayControl();
    TrayControl(const TrayControl&) = delete;
    TrayControl& operator=(const TrayControl&) = delete;

    // The icon: created when true and the desktop has a tray (wxTaskBarIcon::IsAvailable),
    // removed when false. A program hidden in the tray comes back when its icon goes.
    void ShowIcon(bool show);
    // Takes the icon away without telling observers (the quit's first steps).
    void RemoveIcon();
    bool HasIcon() const { return icon_ != nullptr; }
    TaskBarIcon* GetIcon() const { return icon_.get(); }

    // Hides the main window and the program's other open windows (see
    // GuiController::HideApplication). False when there is no icon to come back through.
    bool HideApplication(bool withHint);
    // Shows the main window and the windows hidden with it again, and raises it.
    void ShowApplication();
    bool IsApplicationHidden() const { return applicationHidden_; }

    // A profile's settings arrived: the icon follows "gui/general/mainwindow/show_system_tray".
    // True only for the program's first profile when "Start VORLAN in system tray"
    // ("gui/general/minimize_system") is on and the icon exists: the program goes into the
    // tray once its main window has come up.
    bool OnProfileSwitched();

private:
    Owner owner_;
    std::unique_ptr<TaskBarIcon> icon_;
    bool applicationHidden_ = false;
    bool hideHintOpen_ = false; // the hint of HideApplication is on screen
    bool profileSeen_ = false;  // a profile was loaded since the program started
    // The program's windows that were open when it went into the tray.
    std::vector<wxWeakRef<wxTopLevelWindow>> hiddenWindows_;
};
