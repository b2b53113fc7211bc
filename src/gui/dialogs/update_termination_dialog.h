// UpdateTerminationDialog: waits, during an update, until the old program has ended.
#pragma once

#include <wx/timer.h>

#include <functional>

class wxGauge;

#include "base/timer/timer_clock.h"
#include "gui/dialogs/dialog.h"

// Modal. Every 250 ms it asks isFree (the process switch test without waiting); it ends
// with wxID_OK as soon as that is true, with wxID_ABORT after 30 s, and with wxID_CANCEL
// when the user cancels.
class UpdateTerminationDialog : public Dialog
{
public:
    static constexpr int kPollMs = 250;
    static constexpr uint32_t kTimeoutMs = 30000;

    UpdateTerminationDialog(wxWindow* parent, std::function<bool()> isFree);
    ~UpdateTerminationDialog() override;

private:
    void OnTimer(wxTimerEvent& event);

    std::function<bool()> isFree_;
    wxGauge* gauge_ = nullptr;
    wxTimer timer_;
    uint32_t startMs_;
};
