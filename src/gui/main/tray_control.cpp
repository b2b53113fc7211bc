// TrayControl: the tray icon's life and the program's windows going into the tray and back.
#include "gui/main/tray_control.h"

#include <wx/app.h>
#include <wx/taskbar.h>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/gui.h"
#include "gui/main/notification_window.h"
#include "gui/main/task_bar_icon.h"
#include "gui/video/video_window.h"
#include "languages/service/language.h"

namespace
{
const char kHiddenCaption[] = "Information";
const char kHiddenHint[] =
    "VORLAN will be hidden in system tray.\nIf you want to quit VORLAN, please use\nmenu "
    "function \"Conference->Quit Program\"\nor context menu of taskbar icon";

// Sets a flag for the lifetime of the scope.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

TrayControl::TrayControl(Owner owner) : owner_(std::move(owner)) {}

TrayControl::~TrayControl() = default;

void TrayControl::ShowIcon(bool show)
{
    if (show && !icon_)
    {
        if (!wxTaskBarIcon::IsAvailable())
        {
            DEBUG_INFO("the desktop has no tray; the program runs without a tray icon");
            return;
        }
        icon_ = std::make_unique<TaskBarIcon>();
        owner_.notify(Aspect::TrayIconShown, 1);
        return;
    }
    if (!show && icon_)
    {
        // Nothing would bring a hidden program back.
        if (applicationHidden_)
            ShowApplication();
        RemoveIcon();
        owner_.notify(Aspect::TrayIconShown, 0);
    }
}

void TrayControl::RemoveIcon()
{
    if (!icon_)
        return;
    // The icon may be running the menu command that got here: it is deleted once that is over.
    TaskBarIcon* icon = icon_.release();
    icon->RemoveIcon();
    if (wxTheApp)
    {
        wxTheApp->ScheduleForDestruction(icon);
    }
    else
    {
        delete icon;
    }
}

bool TrayControl::HideApplication(bool withHint)
{
    Gui* gui = owner_.gui();
    if (!icon_ || !gui || applicationHidden_ || owner_.quitting() || hideHintOpen_)
        return false;
    Config* config = Config::GetInstance();
    if (withHint && config->GetAskOrHintHideVorlan())
    {
        // One hint at a time: a second request while it is open is dropped.
        const FlagScope hintOpen(hideHintOpen_);
        MessageBoxW hint(gui->IsShown() ? gui : nullptr, wxID_ANY, Translate(kHiddenCaption),
                         Translate(kHiddenHint), MessageBoxW::IconInformation, MessageBoxW::ButtonOk,
                         MessageBoxW::CheckBoxRemindAgain);
        hint.CentreOnScreen(wxBOTH);
        hint.ShowModal();
        if (owner_.quitting())
            return false;
        if (!hint.IsCheckBoxChecked())
            config->SetAskOrHintHideVorlan(false);
    }
    hiddenWindows_.clear();
    for (wxWindow* window : wxTopLevelWindows)
    {
        auto* topLevel = static_cast<wxTopLevelWindow*>(window);
        // The video windows go into the tray and come back through their family, which also
        // stops and asks again for the members' video.
        if (!topLevel->IsShown() || topLevel->IsBeingDeleted() ||
            dynamic_cast<NotificationWindow*>(topLevel) || dynamic_cast<VideoWindow*>(topLevel))
            continue;
        hiddenWindows_.emplace_back(topLevel);
    }
    for (wxTopLevelWindow* window : hiddenWindows_)
        window->Hide();
    applicationHidden_ = true;
    owner_.notify(Aspect::ApplicationHidden, 1);
    return true;
}

void TrayControl::ShowApplication()
{
    Gui* gui = owner_.gui();
    if (!gui)
        return;
    const bool wasHidden = applicationHidden_;
    applicationHidden_ = false;
    std::vector<wxWeakRef<wxTopLevelWindow>> windows;
    windows.swap(hiddenWindows_);
    for (wxTopLevelWindow* window : windows)
    {
        if (window && window != gui)
            window->Show();
    }
    if (gui->IsIconized())
        gui->Iconize(false);
    gui->Show();
    gui->Raise();
    if (wasHidden)
        owner_.notify(Aspect::ApplicationHidden, 0);
}

bool TrayControl::OnProfileSwitched()
{
    Config* config = Config::GetInstance();
    const bool hadIcon = icon_ != nullptr;
    ShowIcon(config->GetGeneralMainwindowShowSystemTray());
    // The tool tip names the own user of the new profile.
    if (hadIcon && icon_)
        icon_->UpdateToolTip(false);
    const bool starting = !profileSeen_;
    profileSeen_ = true;
    return starting && icon_ && config->GetGeneralMinimizeSystem();
}
