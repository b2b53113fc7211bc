// GuiController: the controller singleton, the fixed shortcuts, the commands, the tray, notifications and
// quitting.
#include "gui/main/gui_controller.h"
#include "gui/sip/sip_controller.h"

#include "gui/filetransfer/file_transfer.h"
#include "gui/main/internal_event_controller.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/taskbar.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/controls/main_commands.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/modal_loops.h"
#include "gui/main/gui.h"
#include "gui/main/notification_window.h"
#include "gui/main/status_bar.h"
#include "gui/main/task_bar_icon.h"
#include "gui/video/video_window.h"
#include "languages/service/language.h"

namespace
{
GuiController* instance = nullptr;

const char kQuitCaption[] = "Quit System";
const char kQuitQuestion[] = "If you quit VORLAN you will not be\nreachable for other VORLAN users.\n\nDo "
                             "you really want to quit VORLAN?";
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

GuiController* GuiController::GetInstance()
{
    if (!instance)
        instance = new GuiController();
    return instance;
}

GuiController* GuiController::GetExisting()
{
    return instance;
}

void GuiController::DeleteInstance()
{
    // The file-transfer window's model unshares its files while the modules still run.
    FileTransfer::DeleteWindow();
    delete instance;
    instance = nullptr;
    SipController::DeleteInstance();
}

GuiController::GuiController()
{
    // A new controller is a new run of the program (tests make several in one process).
    ModalLoops::Get().Reset();
    Dialog::SetModalCountHandler([this](int openModalDialogs) { OnModalDialogChanged(openModalDialogs); });
}

GuiController::~GuiController()
{
    // The notification windows are ended with the controller; none may call back into it.
    std::vector<NotificationWindow*> open;
    open.swap(notifications_);
    instance = nullptr;
    InternalEventController::RefreshTickWanted();
    Dialog::SetModalCountHandler(nullptr);
    for (NotificationWindow* window : open)
        window->Destroy();
    trayIcon_.reset();
    configAttachment_.Reset();
}

void GuiController::SetGui(Gui* gui)
{
    this->gui_ = gui;
    if (!gui)
    {
        configAttachment_.Reset();
        return;
    }
    SetFixedAccelerators(gui);
    configAttachment_.Attach(*GlobalConfig::GetInstance(), *this);
}

wxWindow* GuiController::GetVisibleGui() const
{
    return gui_ && gui_->IsShown() ? gui_ : nullptr;
}

void GuiController::SetFixedAccelerators(wxWindow* window)
{
    // Bound by key code, never from the menu labels, so that they hold in every language.
    wxAcceleratorEntry entries[] = {
        wxAcceleratorEntry(wxACCEL_CTRL, 'Q', MainCommand::Quit),
        wxAcceleratorEntry(wxACCEL_CTRL, 'I', MainCommand::Invite),
        wxAcceleratorEntry(wxACCEL_CTRL, 'T', MainCommand::Chat),
        wxAcceleratorEntry(wxACCEL_CTRL, 'Y', MainCommand::ArrangeAgain),
        wxAcceleratorEntry(wxACCEL_CTRL, 'L', MainCommand::RaiseAll),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, MainCommand::Manual),
    };
    window->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}

void GuiController::SelectLanguage(int index)
{
    if (index < 0 || index >= Language::kLanguageCount)
        return;
    Config::GetInstance()->SetLanguageIndex(index);
    Language::GetInstance()->SetLanguage(index);
}

GuiController::QuitAnswer GuiController::AskQuitQuestion(Config& config)
{
    if (applicationHidden_)
        ShowApplication();
    MessageBoxW question(GetVisibleGui(), wxID_ANY, Translate(kQuitCaption), Translate(kQuitQuestion),
                         MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo,
                         MessageBoxW::CheckBoxAskAgain);
    question.CentreOnScreen(wxBOTH);
    const int answer = question.ShowModal();
    // A quit from elsewhere (a signal, the session's end) may have come meanwhile.
    if (quitting_)
        return QuitAnswer::QuitMeanwhile;
    if (answer != MessageBoxW::ResultYes)
        return QuitAnswer::Declined;
    if (!question.IsCheckBoxChecked())
        config.SetAskOrHintCloseProgram(false);
    return QuitAnswer::Confirmed;
}

void GuiController::BeginQuit()
{
    quitting_ = true;
    CloseNotifications();
    RemoveTrayIcon();
    // Every modal loop ends first, the innermost first (a dialog, a message box, the wizard,
    // the toolkit's file dialog), and no new one opens; then the windows go.
    ModalLoops::Get().EndAll(
        []
        {
            if (GuiController* controller = GuiController::GetExisting())
                controller->CloseWindows();
        });
}

bool GuiController::QuitProgram(bool skipConferenceQuestion, bool skipUnreachableQuestion)
{
    if (quitting_)
        return true;
    if (!skipConferenceQuestion && quitGuard_)
    {
        const int answer = quitGuard_();
        if (answer < 0)
            return false;
        if (answer > 0)
            skipUnreachableQuestion = true;
    }
    Config* config = Config::GetInstance();
    if (!skipUnreachableQuestion && config->GetAskOrHintCloseProgram())
    {
        const QuitAnswer answer = AskQuitQuestion(*config);
        if (answer == QuitAnswer::Declined)
            return false;
        if (answer == QuitAnswer::QuitMeanwhile)
            return true;
    }
    BeginQuit();
    return true;
}

void GuiController::CloseWindows()
{
    // The main window goes, and with it every other top-level window (the splash while the
    // modules still start), so that the main loop ends. A program dialog whose ShowModal has
    // not returned yet (ended already) is only hidden: it belongs to the caller of ShowModal,
    // often on its stack, which destroys it once its call returns.
    std::vector<wxTopLevelWindow*> windows;
    for (wxWindow* window : wxTopLevelWindows)
        windows.push_back(static_cast<wxTopLevelWindow*>(window));
    for (wxTopLevelWindow* window : windows)
    {
        if (window == gui_ || window->IsBeingDeleted())
            continue;
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsInShowModal())
        {
            dialog->Hide();
            continue;
        }
        window->Destroy();
    }
    // A program dialog hidden above returns from ShowModal soon, and the main window, the parent
    // of most of them, would destroy it under its caller: the main window goes once every such
    // dialog has returned.
    if (openModalDialogs_ > 0)
    {
        destroyGuiAfterModal_ = true;
    }
    else if (gui_)
    {
        gui_->Destroy();
    }
}

void GuiController::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect != Aspect::ProfileSwitched || quitting_)
        return;
    Config* config = Config::GetInstance();
    const bool hadIcon = trayIcon_ != nullptr;
    ShowTrayIcon(config->GetGeneralMainwindowShowSystemTray());
    // The tool tip names the own user of the new profile.
    if (hadIcon && trayIcon_)
        trayIcon_->UpdateToolTip(false);
    const bool starting = !profileSeen_;
    profileSeen_ = true;
    if (!starting || !trayIcon_ || !config->GetGeneralMinimizeSystem())
        return;
    // The main window shows itself once the profile is loaded; it goes into the tray right after.
    CallAfter([this] { HideApplication(false); });
}

void GuiController::ShowTrayIcon(bool show)
{
    if (show && !trayIcon_)
    {
        if (!wxTaskBarIcon::IsAvailable())
        {
            DEBUG_INFO("the desktop has no tray; the program runs without a tray icon");
            return;
        }
        trayIcon_ = std::make_unique<TaskBarIcon>();
        NotifyValue(Aspect::TrayIconShown, 1);
        return;
    }
    if (!show && trayIcon_)
    {
        // Nothing would bring a hidden program back.
        if (applicationHidden_)
            ShowApplication();
        RemoveTrayIcon();
        NotifyValue(Aspect::TrayIconShown, 0);
    }
}

void GuiController::RemoveTrayIcon()
{
    if (!trayIcon_)
        return;
    // The icon may be running the menu command that got here: it is deleted once that is over.
    TaskBarIcon* icon = trayIcon_.release();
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

bool GuiController::HideApplication(bool withHint)
{
    if (!trayIcon_ || !gui_ || applicationHidden_ || quitting_ || hideHintOpen_)
        return false;
    Config* config = Config::GetInstance();
    if (withHint && config->GetAskOrHintHideVorlan())
    {
        // One hint at a time: a second request while it is open is dropped.
        const FlagScope hintOpen(hideHintOpen_);
        MessageBoxW hint(GetVisibleGui(), wxID_ANY, Translate(kHiddenCaption), Translate(kHiddenHint),
                         MessageBoxW::IconInformation, MessageBoxW::ButtonOk,
                         MessageBoxW::CheckBoxRemindAgain);
        hint.CentreOnScreen(wxBOTH);
        hint.ShowModal();
        if (quitting_)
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
    NotifyValue(Aspect::ApplicationHidden, 1);
    return true;
}

void GuiController::ShowApplication()
{
    if (!gui_)
        return;
    const bool wasHidden = applicationHidden_;
    applicationHidden_ = false;
    std::vector<wxWeakRef<wxTopLevelWindow>> windows;
    windows.swap(hiddenWindows_);
    for (wxTopLevelWindow* window : windows)
    {
        if (window && window != gui_)
            window->Show();
    }
    if (gui_->IsIconized())
        gui_->Iconize(false);
    gui_->Show();
    gui_->Raise();
    if (wasHidden)
        NotifyValue(Aspect::ApplicationHidden, 0);
}

bool GuiController::IsNotificationEnabled(NotificationKind kind)
{
    Config* config = Config::GetInstance();
    if (!config->GetNotificationTextEnabled())
        return false;
    switch (kind)
    {
    case NotificationKind::IncomingInvitation:
        return config->GetNotificationTextIncomingInvitation();
    case NotificationKind::JoiningConference:
        return config->GetNotificationTextJoiningConference();
    case NotificationKind::LeavingConference:
        return config->GetNotificationTextLeavingConference();
    case NotificationKind::NewMember:
        return config->GetNotificationTextNewMember();
    case NotificationKind::LeavingMember:
        return config->GetNotificationTextLeavingMember();
    case NotificationKind::ReceivedChatMessage:
        return config->GetNotificationTextReceivedChatMessage();
    }
    return false;
}

bool GuiController::ShowNotificationIfEnabled(NotificationKind kind, const std::string& text,
                                              const std::string& image, const std::string& titleKey)
{
    if (!IsNotificationEnabled(kind))
        return false;
    ShowNotification(text, image, titleKey);
    return true;
}

void GuiController::ShowNotification(const std::string& text, const std::string& image,
                                     const std::string& titleKey)
{
    if (quitting_)
        return;
    // The lowest place that no window on screen holds.
    int slot = 0;
    while (std::any_of(notifications_.begin(), notifications_.end(),
                       [slot](NotificationWindow* window) { return window->GetSlot() == slot; }))
        ++slot;
    const std::string title = titleKey.empty() ? std::string() : Translate(titleKey);
    notifications_.push_back(new NotificationWindow(title, text, image, slot));
    InternalEventController::RefreshTickWanted(); // the windows' display time runs on the tick
}

void GuiController::SetChatUnread()
{
    if (chatUnread_)
        return;
    chatUnread_ = true;
    if (Gui* window = GetGui())
        window->GetMainStatusBar()->SetChatUnread(true);
}

void GuiController::ChatRead()
{
    if (!chatUnread_)
        return;
    chatUnread_ = false;
    NotifyValue(Aspect::ChatRead, 0);
}

void GuiController::OnNotificationClosed(NotificationWindow* window)
{
    notifications_.erase(std::remove(notifications_.begin(), notifications_.end(), window),
                         notifications_.end());
    InternalEventController::RefreshTickWanted();
}

void GuiController::CloseNotifications()
{
    const std::vector<NotificationWindow*> open = notifications_;
    for (NotificationWindow* window : open)
        window->Dismiss();
}

const std::vector<Dialog*>& GuiController::GetDialogs() const
{
    return Dialog::GetLiveDialogs();
}

void GuiController::OnModalDialogChanged(int openModalDialogs)
{
    openModalDialogs_ = openModalDialogs;
    NotifyValue(Aspect::ModalDialogOpen, openModalDialogs);
    if (openModalDialogs == 0 && destroyGuiAfterModal_)
    {
        destroyGuiAfterModal_ = false;
        if (gui_)
            gui_->Destroy();
    }
}

void GuiController::OnTimer100ms()
{
    const std::vector<NotificationWindow*> open = notifications_;
    for (NotificationWindow* window : open)
        window->Tick();
}
