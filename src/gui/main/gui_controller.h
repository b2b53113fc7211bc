// GuiController: the process-wide controller of the GUI: the program's windows, its commands, the tray and
// quitting.
#pragma once

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"
#include "gui/main/dialog_registry.h"
#include "gui/main/gui_tick.h"
#include "gui/main/notification_popups.h"
#include "gui/main/quit_flow.h"
#include "gui/main/tray_control.h"
#include "gui/main/unread_mark.h"

class Config;
class Gui;
class Dialog;
class NotificationWindow;
class TaskBarIcon;
class wxFrame;
class wxWindow;

// A member of the client's context (ContextMember<GuiController>): made before the main window,
// ended first in the application's exit, while the modules still run. Its Subject part tells the
// aspects ApplicationHidden and TrayIconShown (base/subject/aspects.h).
//
// Each of its jobs is a part of its own that it owns and forwards to: QuitFlow (the quit's
// questions and the staged shut-down of the windows), TrayControl (the tray icon, hiding and
// showing the program), NotificationPopups, UnreadMark, DialogRegistry, LanguageSwitch,
// FixedAccelerators and GuiTick.
//
// The main window hands itself over with SetGui; the controller then sets the window's fixed
// accelerator table (Ctrl+Q quit, Ctrl+I invite, Ctrl+T chat, Ctrl+Y arrange again, Ctrl+L
// raise all video windows, F1 manual: the same keys in every language, whatever the menu
// labels say). Quit, hide, show and the language menu reach it through the main window's
// command registration (gui/main/window_families.cpp).
class GuiController : public Subject, public Observer, public wxEvtHandler
{
public:
    // The context's controller; a fault when none exists.
    static GuiController* GetInstance();
    // The controller if it exists, else null.
    static GuiController* GetExisting();

    // The main window; null to forget it (its destructor).
    void SetGui(Gui* gui);
    Gui* GetGui() const { return gui_; }
    // The main window when it is shown, else null (the parent for the program's messages).
    wxWindow* GetVisibleGui() const;

    // Sets the fixed shortcuts on a window: Ctrl+Q, Ctrl+I, Ctrl+T, Ctrl+Y, Ctrl+L, F1.
    static void SetFixedAccelerators(wxWindow* window);

    // Ends the program by closing the main window. skipConferenceQuestion: do not ask
    // about leaving a running conference; skipUnreachableQuestion: do not warn that the
    // user will no longer be reachable (asked while "gui/ask_or_hint/close_program" is on;
    // its "Ask me again" box switches it off). False when the user declines a question;
    // true when quitting is under way afterwards, also for a call while it already is.
    bool QuitProgram(bool skipConferenceQuestion, bool skipUnreachableQuestion);
    bool IsQuitting() const { return quitFlow_.IsQuitting(); }
    // Asked first when quitting (unless skipConferenceQuestion), by the conference family
    // while a conference runs: 0 nothing asked, 1 the user agreed to leave (no further
    // question), -1 the user declined (the program keeps running).
    void SetQuitGuard(std::function<int()> guard) { quitFlow_.SetQuitGuard(std::move(guard)); }

    // The language chosen in the language menu: stored in the profile, then made current.
    void SelectLanguage(int index);

    // The tray icon: created when true and the desktop has a tray
    // (wxTaskBarIcon::IsAvailable), removed when false. A program hidden in the tray comes
    // back when its icon goes.
    void ShowTrayIcon(bool show);
    bool HasTrayIcon() const { return tray_.HasIcon(); }
    TaskBarIcon* GetTrayIcon() const { return tray_.GetIcon(); }

    // Hides the main window and the program's other open windows in the tray (only while the
    // tray icon exists; with withHint the hint of "gui/ask_or_hint/hide_vorlan" is shown
    // first). False when there is no tray icon to come back through.
    bool HideApplication(bool withHint = true);
    // Shows the main window again after it was hidden, re-opens the windows open at that time
    // and raises it.
    void ShowApplication();
    bool IsApplicationHidden() const { return tray_.IsApplicationHidden(); }

    // Pops up a notification window with the text (and the title and image, when given) at
    // the corner of the screen; it goes away by itself after a few seconds or on a click.
    void ShowNotification(const std::string& text, const std::string& image = std::string(),
                          const std::string& titleKey = std::string());
    // The same, when the notification settings allow this kind: the master switch
    // "gui/notification/text_enabled" and the kind's own switch are both on. True when shown.
    bool ShowNotificationIfEnabled(NotificationKind kind, const std::string& text,
                                   const std::string& image = std::string(),
                                   const std::string& titleKey = std::string());
    // Whether the notification settings allow a pop-up of this kind.
    static bool IsNotificationEnabled(NotificationKind kind);
    // A chat line another member wrote arrived: the status bar's unread-chat mark comes on.
    void SetChatUnread();
    // The user types into the chat input: while the mark is on, observers get Aspect::ChatRead
    // (value 0) and the status bar ends the mark.
    void ChatRead();
    bool IsChatUnread() const { return unreadMark_.IsOn(); }
    // The notification windows on screen now, the newest last.
    const std::vector<NotificationWindow*>& GetNotifications() const { return notifications_.GetOpen(); }
    // Called by a notification window when it goes.
    void OnNotificationClosed(NotificationWindow* window);

    // The program's dialogs that live now (they register themselves, see Dialog).
    const std::vector<Dialog*>& GetDialogs() const;
    // A modal dialog opened or ended: observers get Aspect::ModalDialogOpen with the number
    // of modal dialogs open now.
    void OnModalDialogChanged(int openModalDialogs);

    // The GUI's 100 ms tick (from the event bridge).
    void OnTimer100ms();

    // The profile's settings arrived (GlobalConfig): the tray icon follows them, and at the
    // program's start "Start VORLAN in system tray" ("gui/general/minimize_system") sends the
    // program into the tray once its main window has come up.
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    template <class T> friend class ContextMember;
    GuiController();
    ~GuiController() override;

    // The quit's steps: the question whether to quit, and the quit itself (notifications and
    // tray icon gone, every modal loop ended, then the windows closed).
    QuitFlow::Answer AskQuitQuestion();
    void BeginQuit();
    // The quit's last step, once no modal loop runs: every window goes.
    void CloseWindows();

    Gui* gui_ = nullptr;
    // Declared first, so that it goes last: no profile news reach the parts as they go.
    ScopedAttachment configAttachment_; // to the profiles while a main window is set
    QuitFlow quitFlow_;
    DialogRegistry dialogs_;
    UnreadMark unreadMark_;
    GuiTick tick_;
    TrayControl tray_;
    // Declared last, so that its pop-ups go first.
    NotificationPopups notifications_;
};
