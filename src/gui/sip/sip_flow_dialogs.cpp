// SipFlowDialogs: the waiting dialog and the boxes of the SIP account flows.
#include "gui/sip/sip_flow_dialogs.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include "gui/dialogs/generic_waiting_dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/sip/sip_controller.h"

// Puts the SIP flows' modal waiting dialog and message boxes on the screen. RunWaiting blocks in a
// nested event loop, and dialog_ points at its stack-allocated dialog only for that time, so
// EndWaiting can reach it from an event handler. The previous pointer is restored afterwards, so a
// wait started inside another leaves the outer one reachable. ShowNotice defers to ShowBox through
// the application's event queue.
int SipFlowDialogs::RunWaiting(wxWindow* parent, const Waiting& waiting)
{
    GenericWaitingDialog dialog(parent, waiting.titleKey, waiting.captionKey, nullptr, std::string(),
                                waiting.withCancel ? "Cancel" : std::string(), std::string());
    dialog.SetName("sipWaiting");
    dialog.SetMinimumDuration(waiting.minimumMs);
    dialog.SetTimeout(waiting.timeoutMs);
    dialog.CentreOnParent();
    GenericWaitingDialog* outer = dialog_;
    dialog_ = &dialog;
    const int result = dialog.ShowModal();
    dialog_ = outer;
    return result;
}

void SipFlowDialogs::EndWaiting(int result)
{
    if (dialog_ != nullptr)
        dialog_->EndWaiting(result);
}

int SipFlowDialogs::ShowBox(wxWindow* parent, const Box& box)
{
    // yesKey alone selects the Yes/No form; a noKey without it is ignored.
    const bool question = !box.yesKey.empty();
    MessageBoxW dialog(parent, wxID_ANY, box.caption, box.message, static_cast<int>(box.icon),
                       question ? (MessageBoxW::ButtonYes | MessageBoxW::ButtonNo) : MessageBoxW::ButtonOk,
                       MessageBoxW::CheckBoxNone, question ? box.yesKey : "Yes", question ? box.noKey : "No");
    dialog.CentreOnParent();
    return dialog.ShowModal();
}

void SipFlowDialogs::ShowNotice(wxWindow* parent, const Box& box)
{
    if (wxTheApp == nullptr)
        return;
    // The call runs later, so parent is held weakly and box is captured by value.
    wxWeakRef<wxWindow> owner(parent);
    wxTheApp->CallAfter(
        [this, owner, box]
        {
            // Nothing once the controller (which owns this) has gone at the end of the GUI; a
            // parent closed meanwhile leaves the box without one.
            SipController* controller = SipController::GetExisting();
            // Until this test passes, this is only compared, not dereferenced, because the object
            // may already be destroyed.
            if (controller == nullptr || controller->GetFlowUi() != this)
                return;
            ShowBox(owner.get(), box);
        });
}
