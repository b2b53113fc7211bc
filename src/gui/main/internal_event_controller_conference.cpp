// InternalEventController: the handlers of the group's and the shared lists' events, run for the conference.
#include "base/subject/aspects.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/internal_event_controller.h"
#include "gui/video/video_windows.h"
#include "mods/dlm/dlm_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos_events.h"
#include "mods/sip/sip_events.h"

namespace
{
// The conference family once the main window has installed it; before that (and in tests
// without a window) the events change nothing.
ConferenceControl* Control()
{
    // Looked up again on each call instead of being kept, so a handler sees the family as soon as
    // it exists and falls back to doing nothing when it does not. The result can be null, and each
    // caller tests it.
    return ConferenceControl::GetExisting();
}
} // namespace

// Pairs each event type with the member that handles it. Most of those handlers static_cast the
// event to a concrete class without checking, so the type id here and the cast in the handler must
// be changed together: GcpJoinNotificationLate, for example, goes to OnGcpLateJoin, which casts to
// GcpJoinNotificationEvent.
void InternalEventController::ConnectConferenceEvents()
{
    EventReceiver::Connect(EventId::GcpJoinConfirm, &InternalEventController::OnGcpJoinConfirm);
    EventReceiver::Connect(EventId::GcpJoinNotificationLate, &InternalEventController::OnGcpLateJoin);
    EventReceiver::Connect(EventId::GcpLeaveNotification, &InternalEventController::OnGcpLeaveNotification);
    EventReceiver::Connect(EventId::GcpLeaveConfirm, &InternalEventController::OnGcpLeaveConfirm);
    EventReceiver::Connect(EventId::GcpJoinIndication, &InternalEventController::OnGcpJoinIndication);
    EventReceiver::Connect(EventId::GcpJoinAbort, &InternalEventController::OnGcpJoinAbort);
    EventReceiver::Connect(EventId::GcpJoinRefuse, &InternalEventController::OnGcpJoinRefuse);
    EventReceiver::Connect(EventId::GcpJoinFailed, &InternalEventController::OnGcpJoinFailed);
    EventReceiver::Connect(EventId::SipReturnedIp, &InternalEventController::OnSipReturnedIp);
    EventReceiver::Connect(EventId::DLMDListCreated, &InternalEventController::OnDListCreated);
    EventReceiver::Connect(EventId::QosCapabilitiesChanged,
                           &InternalEventController::OnQosCapabilitiesChanged);
    // The list changes come straight from the conference list observer, not broadcast.
    for (int32_t type : {EventId::DLMAddAt, EventId::DLMDelete, EventId::DLMMoveTo,
                         EventId::DLMReplaceWithNewMember, EventId::DLMSetDList})
        SetHandler(type, &InternalEventController::OnDListChange);
}

// Observers hear of real changes only: starting from false, the calls true, true, false give two
// notifications, with 1 and then 0.
void InternalEventController::SetInvitationAllowed(bool allowed)
{
    if (allowed == invitationAllowed_)
        return;
    // Stored before notifying, so an observer that reads the flag back finds the new value.
    invitationAllowed_ = allowed;
    NotifyValue(Aspect::InvitationsAllowed, allowed ? 1 : 0);
}

void InternalEventController::OnQosCapabilitiesChanged(RefPtr<Event> event)
{
    const auto& changed = static_cast<const QosCapabilitiesChangedEvent&>(*event);
    // Whether a member sends video decides its window's picture and whether it is asked for.
    VideoWindows::OnCapabilitiesChanged(changed.memberId);
    if (ConferenceControl* control = Control())
    {
        // A null pointer marks a part the event did not bring. The other pointers reach into the
        // event itself, so they hold only as long as it lives.
        control->OnCapabilitiesChanged(changed.memberId, changed.hasBandWidth ? &changed.bandWidth : nullptr,
                                       changed.hasMedia ? &changed.media : nullptr);
    }
    // Sent even without a conference family. The id travels as a signed value: one above
    // 2147483647 arrives negative, and casting it back to uint32_t restores it.
    NotifyValue(Aspect::MemberCapabilitiesChanged, static_cast<int32_t>(changed.memberId));
}

// Announces a change of the user's own capabilities without an event. Outside a conference it does
// nothing; inside, the own id comes from the model, and both pointers are null because no new
// values are handed over.
void InternalEventController::OwnCapabilitiesChanged()
{
    ConferenceControl* control = Control();
    if (control == nullptr || !control->GetModel().IsInConference())
        return;
    const uint32_t ownId = control->GetModel().GetOwnUserId();
    control->OnCapabilitiesChanged(ownId, nullptr, nullptr);
    NotifyValue(Aspect::MemberCapabilitiesChanged, static_cast<int32_t>(ownId));
}

void InternalEventController::OnGcpJoinConfirm(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnJoinConfirm(static_cast<const GcpJoinConfirmEvent&>(*event));
}

void InternalEventController::OnGcpLateJoin(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnLateJoin(static_cast<const GcpJoinNotificationEvent&>(*event));
}

void InternalEventController::OnGcpLeaveNotification(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnMemberLeft(static_cast<const GcpLeaveNotificationEvent&>(*event).memberId);
    // Outside the null test on purpose of order: the conference family hears first, and file
    // transfers learn of the departure even when there is no family.
    FileTransfer::OnMemberLeft(static_cast<const GcpLeaveNotificationEvent&>(*event).memberId);
}

void InternalEventController::OnGcpLeaveConfirm(RefPtr<Event> event)
{
    (void)event;
    if (ConferenceControl* control = Control())
        control->OnLeftConference();
    // Runs with or without a conference family, after it has been told.
    FileTransfer::OnConferenceLeft();
}

void InternalEventController::OnGcpJoinIndication(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnJoinIndication(static_cast<const GcpJoinIndicationEvent&>(*event));
}

void InternalEventController::OnGcpJoinAbort(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnJoinAbort(static_cast<const GcpJoinAbortEvent&>(*event));
}

void InternalEventController::OnGcpJoinRefuse(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnJoinRefuse(static_cast<const GcpJoinRefuseEvent&>(*event));
}

void InternalEventController::OnGcpJoinFailed(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnJoinFailed(static_cast<const GcpJoinFailedEvent&>(*event));
}

void InternalEventController::OnSipReturnedIp(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnSipCallResult(static_cast<const SipReturnedIpEvent&>(*event));
}

void InternalEventController::OnDListCreated(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnListCreated(static_cast<const DLMDListCreatedEvent&>(*event).list);
    // The video windows get the same list after the conference family, and also when that family
    // is absent.
    VideoWindows::OnListCreated(static_cast<const DLMDListCreatedEvent&>(*event).list);
}

// Serves all five list change types, so the event is passed on uncast and the receivers have to
// tell the kinds apart themselves.
void InternalEventController::OnDListChange(RefPtr<Event> event)
{
    if (ConferenceControl* control = Control())
        control->OnListEvent(*event);
    VideoWindows::OnListEvent(*event);
}

// True only while at least one incoming invitation is held: a count of 0, or no conference family,
// gives false.
bool InternalEventController::ConferenceHasTickWork()
{
    ConferenceControl* control = Control();
    return control != nullptr && control->GetIncoming().GetCount() > 0;
}

// Does not ask ConferenceHasTickWork first, so OnTick can also run with no invitation waiting.
// Calls are no exact clock either: Receive drops a tick while another is queued and thins them out
// when nothing has work.
void InternalEventController::OnConferenceTick()
{
    if (ConferenceControl* control = Control())
        control->OnTick();
}
