// SipView: attaching to and detaching from the SIP account controller.
#include "gui/sip/sip_view.h"

#include "gui/sip/sip_controller.h"

SipView::~SipView()
{
    if (controller_ != nullptr)
        controller_->RemoveView(this);
}

void SipView::AttachToController()
{
    controller_ = SipController::GetInstance();
    controller_->AddView(this);
}

void SipView::DetachFromController()
{
    if (controller_ != nullptr)
        controller_->RemoveView(this);
}
