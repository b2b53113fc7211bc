// GenericWaitingDialog: the modal "please wait" window shown while a background request runs.
#pragma once

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/dialogs/dialog.h"
#include "gui/dialogs/waiting_timer.h"

class ProgressBar;

// Is told how a dialog that is not shown modally ended (it is hidden then).
class WaitingDialogOwner
{
public:
    virtual ~WaitingDialogOwner() = default;
    virtual void OnWaitingTimedOut(Dialog& dialog) { (void)dialog; }
    virtual void OnWaitingEnded(int result, Dialog& dialog) { (void)result, (void)dialog; }
    virtual void OnWaitingSecondButton(Dialog& dialog) { (void)dialog; }
    virtual void OnWaitingFirstButton(Dialog& dialog) { (void)dialog; }
};

// A description, a pulsing bar and up to two buttons (an empty label leaves a button out; with
// neither the window has no close box). The caller sets the minimum duration and the time-out,
// shows it modally, and a handler of the awaited answer calls EndWaiting. Modal results: 5100
// (first button), 5101 (second button or close box), WaitingTimer::kTimedOutResult, or the
// result given to EndWaiting. The timing is WaitingTimer's, ticked every 100 ms.
class GenericWaitingDialog : public Dialog
{
public:
    static constexpr int kTimerId = 3001;
    static constexpr int kTickMs = 100;
    static constexpr int kFirstButtonId = 5100;
    static constexpr int kSecondButtonId = 5101;

    // The time source (ms); the monotonic clock by default.
    using Clock = std::function<int64_t()>;

    GenericWaitingDialog(wxWindow* parent, const std::string& titleKey, const std::string& captionKey,
                         WaitingDialogOwner* owner, const std::string& descriptionKey,
                         const std::string& secondButtonKey, const std::string& firstButtonKey,
                         Clock clock = Clock());
    ~GenericWaitingDialog() override;

    void SetMinimumDuration(int32_t durationMs) { timing_.SetMinimumDuration(durationMs); }
    void SetTimeout(int32_t timeoutMs) { timing_.SetTimeout(timeoutMs); }

    int ShowModal() override;
    // The awaited answer came.
    void EndWaiting(int result);

    ProgressBar* GetProgressBar() const { return bar_; }

private:
    void OnTimer(wxTimerEvent& event);
    void OnButton(int id);
    void OnCloseWindow(wxCloseEvent& event);
    // Ends the dialog (modal) or hides it and tells the owner.
    void Finish(int result);

    Clock clock_;
    WaitingTimer timing_;
    WaitingDialogOwner* owner_;
    ProgressBar* bar_ = nullptr;
    wxTimer timer_;
};
