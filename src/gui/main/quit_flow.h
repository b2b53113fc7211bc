// QuitFlow: the decisions of quitting the program: which questions are asked, whether the quit
// goes ahead, and when the main window may go in the staged shut-down of the windows.
#pragma once

#include <functional>

// Holds the quitting flag. The questions, the setting and the shut-down itself are steps that
// its owner (the GUI controller) gives it, so that the decisions hold without any window.
class QuitFlow
{
public:
    // The user's answer to the question whether to quit: Yes, and whether "Ask me again"
    // stayed checked.
    struct Answer
    {
        bool yes = false;
        bool askAgain = true;
    };
    struct Steps
    {
        // Whether the question that the user will no longer be reachable is to be asked
        // (the setting "gui/ask_or_hint/close_program").
        std::function<bool()> questionWanted;
        // Asks that question modally.
        std::function<Answer()> ask;
        // "Ask me again" was cleared: the setting goes off.
        std::function<void()> stopAsking;
        // The quit itself, once the quitting flag is set: notifications and tray icon go,
        // every modal loop ends, then the windows close.
        std::function<void()> begin;
    };

    explicit QuitFlow(Steps steps) : steps_(std::move(steps)) {}

    // Ends the program unless the user declines a question (see GuiController::QuitProgram).
    // False when declined; true when quitting is under way afterwards, also for a call while
    // it already is (nothing is asked then).
    bool Quit(bool skipConferenceQuestion, bool skipUnreachableQuestion);
    bool IsQuitting() const { return quitting_; }
    // Asked first unless skipConferenceQuestion: 0 nothing asked, 1 the user agreed to leave
    // (no further question), -1 the user declined.
    void SetQuitGuard(std::function<int()> guard) { quitGuard_ = std::move(guard); }

    // The staged shut-down, once every other window went: true when the main window may go
    // now; false while a program dialog's ShowModal has still to return (the main window,
    // the parent of most of them, would destroy it under its caller), and then the main
    // window goes when OnModalDialogChanged says so.
    bool MainWindowMayGo();
    // The number of modal dialogs open now. True when the main window waited for the last of
    // them and goes now.
    bool OnModalDialogChanged(int openModalDialogs);

private:
    Steps steps_;
    std::function<int()> quitGuard_;
    bool quitting_ = false;
    int openModalDialogs_ = 0;
    bool mainWindowWaits_ = false;
};
