// GuiController: the controller singleton and the forwarding to its parts (quitting, the tray,
// notifications, the unread mark, the dialogs, the language, the shortcuts and the tick).
#include "gui/main/gui_controller.h"

#include <wx/toplevel.h>

#include "base/debug/context_member.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/modal_loops.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/fixed_accelerators.h"
#include "gui/main/gui.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/language_switch.h"
#include "gui/main/status_bar.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"

namespace
{

const char kQuitCaption[] = "Quit System";
const char kQuitQuestion[] = "If you quit VORLAN you will not be\nreachable for other VORLAN users.\n\nDo "
                             "you really want to quit VORLAN?";

} // namespace

GuiController* GuiController::GetInstance()
{
    return ContextMember<GuiController>::Require();
}

GuiController* GuiController::GetExisting()
{
    return ContextMember<GuiController>::Find();
}

GuiController::GuiController()
    : quitFlow_(QuitFlow::Steps{
          [] { return Config::GetInstance()->GetAskOrHintCloseProgram(); },
          [this] { return AskQuitQuestion(); },
          [] { Config::GetInstance()->SetAskOrHintCloseProgram(false); },
          [this] { BeginQuit(); },
      }),
      dialogs_([this](int openModalDialogs) { OnModalDialogChanged(openModalDialogs); }),
      tray_(TrayControl::Owner{
          [this] { return gui_; },
          [this] { return quitFlow_.IsQuitting(); },
          [this](int32_t aspect, int32_t value) { NotifyValue(aspect, value); },
      })
{
    tick_.Connect([this] { notifications_.Tick(); });
}

GuiController::~GuiController()
{
    // The notification windows are ended with the controller; none may call back into it.
    InternalEventController::RefreshTickWanted();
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
    FixedAccelerators::SetOn(window);
}

void GuiController::SelectLanguage(int index)
{
    LanguageSwitch::Select(index);
}

QuitFlow::Answer GuiController::AskQuitQuestion()
{
    if (tray_.IsApplicationHidden())
        ShowApplication();
    MessageBoxW question(GetVisibleGui(), wxID_ANY, Translate(kQuitCaption), Translate(kQuitQuestion),
                         MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo,
                         MessageBoxW::CheckBoxAskAgain);
    question.CentreOnScreen(wxBOTH);
    const int answer = question.ShowModal();
    return QuitFlow::Answer{answer == MessageBoxW::ResultYes, question.IsCheckBoxChecked()};
}

void GuiController::BeginQuit()
{
    notifications_.DismissAll();
    tray_.RemoveIcon();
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
    return quitFlow_.Quit(skipConferenceQuestion, skipUnreachableQuestion);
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
    // A program dialog hidden above returns from ShowModal soon: the main window goes once
    // every such dialog has returned (OnModalDialogChanged).
    if (quitFlow_.MainWindowMayGo() && gui_)
        gui_->Destroy();
}

void GuiController::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect != Aspect::ProfileSwitched || quitFlow_.IsQuitting())
        return;
    if (!tray_.OnProfileSwitched())
        return;
    // The main window shows itself once the profile is loaded; it goes into the tray right after.
    CallAfter([this] { HideApplication(false); });
}

void GuiController::ShowTrayIcon(bool show)
{
    tray_.ShowIcon(show);
}

bool GuiController::HideApplication(bool withHint)
{
    return tray_.HideApplication(withHint);
}

void GuiController::ShowApplication()
{
    tray_.ShowApplication();
}

bool GuiController::IsNotificationEnabled(NotificationKind kind)
{
    return NotificationPopups::IsEnabled(*Config::GetInstance(), kind);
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
    if (quitFlow_.IsQuitting())
        return;
    notifications_.Show(text, image, titleKey);
}

void GuiController::SetChatUnread()
{
    if (!unreadMark_.Set())
        return;
    if (Gui* window = GetGui())
        window->GetMainStatusBar()->SetChatUnread(true);
}

void GuiController::ChatRead()
{
    if (unreadMark_.Clear())
        NotifyValue(Aspect::ChatRead, 0);
}

void GuiController::OnNotificationClosed(NotificationWindow* window)
{
    notifications_.OnClosed(window);
}

const std::vector<Dialog*>& GuiController::GetDialogs() const
{
    return dialogs_.GetDialogs();
}

void GuiController::OnModalDialogChanged(int openModalDialogs)
{
    NotifyValue(Aspect::ModalDialogOpen, openModalDialogs);
    if (quitFlow_.OnModalDialogChanged(openModalDialogs) && gui_)
        gui_->Destroy();
}

void GuiController::OnTimer100ms()
{
    tick_.OnTimer100ms();
}
