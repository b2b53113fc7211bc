// SipFlowUi: the modal waiting dialog and message boxes through which the SIP account controller's flows talk
// to the user.
#pragma once

#include <string>

class wxWindow;

// The controller's flows wait in a modal waiting dialog (the event loop keeps running, so
// answers arrive meanwhile and end it) and show their outcome in message boxes. This is
// that dialog and those boxes, apart from the controller so that its flows run in tests
// without a display. GUI thread.
class SipFlowUi
{
public:
    // Results of RunWaiting besides what EndWaiting was given (0 or 2).
    static constexpr int kTimedOut = 1;
    static constexpr int kCancelled = 5101;
    // Results of ShowBox: the id of the button pressed.
    static constexpr int kOk = 5100;
    static constexpr int kYes = 5103;
    static constexpr int kNo = 5104;

    struct Waiting
    {
        std::string titleKey;
        std::string captionKey;
        bool withCancel = false;
        int minimumMs = 2500;
        int timeoutMs = 30000;
    };

    enum class Icon
    {
        Information = 0,
        Warning = 1,
        Error = 3,
        Success = 4
    };

    // caption and message are shown as given (already translated). Without yesKey the box has
    // one OK button; with it a Yes and a No button with these labels (language keys).
    struct Box
    {
        std::string caption;
        std::string message;
        Icon icon = Icon::Information;
        std::string yesKey;
        std::string noKey;
    };

    virtual ~SipFlowUi() = default;
    // Shows the waiting dialog modally and returns how it ended.
    virtual int RunWaiting(wxWindow* parent, const Waiting& waiting) = 0;
    // Ends the open waiting dialog (not before its minimum display time); nothing when none is open.
    virtual void EndWaiting(int result) = 0;
    virtual bool IsWaiting() const = 0;
    virtual int ShowBox(wxWindow* parent, const Box& box) = 0;
    // A box with one OK button shown once the running event handler has returned, so that
    // the module events behind it are handled while the box is open.
    virtual void ShowNotice(wxWindow* parent, const Box& box) { ShowBox(parent, box); }
};
