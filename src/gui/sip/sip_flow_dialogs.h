// SipFlowDialogs: the SIP account flows' waiting dialog and message boxes on the screen.
#pragma once

#include "gui/sip/sip_flow_ui.h"

class GenericWaitingDialog;

// The program's GenericWaitingDialog (modal, pulsing, minimum display time and time-out) and
// MessageBoxW, centred on their parent. GUI thread.
class SipFlowDialogs : public SipFlowUi
{
public:
    int RunWaiting(wxWindow* parent, const Waiting& waiting) override;
    void EndWaiting(int result) override;
    bool IsWaiting() const override { return dialog_ != nullptr; }
    int ShowBox(wxWindow* parent, const Box& box) override;
    void ShowNotice(wxWindow* parent, const Box& box) override;

private:
    GenericWaitingDialog* dialog_ = nullptr;
};
