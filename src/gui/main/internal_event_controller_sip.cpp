// InternalEventController: the SIP module's registration results and the profile's shut-down, handed to the
// SIP account controller.
#include "config/config_events.h"
#include "gui/main/internal_event_controller.h"
#include "gui/sip/sip_controller.h"
#include "mods/sip/sip_events.h"

void InternalEventController::ConnectSipEvents()
{
    EventReceiver::Connect(EventId::SipRegisterResponse, &InternalEventController::OnSipRegisterResponse);
    EventReceiver::Connect(EventId::ProfileShutdown, &InternalEventController::OnProfileShutdown);
}

void InternalEventController::OnSipRegisterResponse(RefPtr<Event> event)
{
    SipController::GetInstance()->SipRegisterResponseEvent(
        static_cast<const SipRegisterResponseEvent&>(*event).result);
}

void InternalEventController::OnProfileShutdown(RefPtr<Event> event)
{
    (void)event;
    if (SipController* controller = SipController::GetExisting())
        controller->ProfileShutdownEvent(false);
}

void InternalEventController::OnSipSocketResult(int32_t result)
{
    SipController::GetInstance()->SetSocketOpen(result == 0);
}
