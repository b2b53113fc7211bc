// ConferenceControl: the conference window family: its models, the views of them, and the commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "gui/conference_control/invite_address.h"
#include "gui/conference_control/invite_contact.h"
#include "gui/conference_control/member_list.h"

class wxDialog;
class wxWindow;
class ConferenceLog;
class ConferenceModel;
class ConferenceView;
class DList;
class DListObserver;
class EventLog;
class EventLogPanel;
class EventReceiver;
class GcpJoinAbortEvent;
class GcpJoinConfirmEvent;
class GcpJoinFailedEvent;
class GcpJoinIndicationEvent;
class GcpJoinNotificationEvent;
class GcpJoinRefuseEvent;
class HostResolver;
class IncomingInvitationDialog;
class IncomingInvitations;
class SipReturnedIpEvent;
class InviteDialog;
class WaitingDialog;
class WaitingResponseModel;

// One for the run of the program, on the GUI thread. The main window installs it with what
// it needs of the window (Install); the event bridge hands it the group's events; the
// main window's Invite and Leave commands call ShowInviteDialog and Leave.
class ConferenceControl
{
public:
    struct Surroundings
    {
        // The parent of the dialogs (the main window when visible).
        std::function<wxWindow*()> parent;
        // The conference field of the status bar: 0 not in conference, 1 connecting, 2 in.
        std::function<void(int)> conferenceState;
        // A member joined (true) or left; for the status bar.
        std::function<void(bool, const std::string&)> memberChanged;
        // Whether invitations may be sent (the Invite command follows it).
        std::function<void(bool)> invitationAllowed;
        // Whether the own client is in a conference (the Leave command follows it).
        std::function<void(bool)> inConference;
        // The own addresses an invitation must not go to.
        std::function<OwnAddresses()> ownAddresses;
        // The invitation behaviour: 0 ask, 1 accept, 2 ignore, 3 reject automatically.
        std::function<int()> invitationBehaviour;
        // Shows a pop-up for a member joining or leaving, as the notification settings say.
        std::function<void(bool joined, const std::string& name)> memberNotice;
        // The own member joined: the window comes forward.
        std::function<void()> showApplication;
        // Whether the program is quitting (no new dialogs then).
        std::function<bool()> quitting;
        // Asked before the Leave command leaves: false keeps the conference (the user chose
        // not to break a running file transfer). Unset: always leave.
        std::function<bool()> mayLeave;
        // A member's name colour in the member list (the member's chat colour).
        std::function<MemberRgb(uint32_t)> memberColour;
        // A row's role button: the member's video window or, on the own row, the preview.
        std::function<void(uint32_t)> toggleVideo;
        // What the video windows know of a member (permission, switched off, window state).
        std::function<MemberVideoFacts(uint32_t)> memberVideo;
        // An incoming invitation was answered: the tray icon's tool tip for the new state
        // (true: accepted).
        std::function<void(bool)> trayToolTip;
        // The address book's contacts with an address, in the book's order, that the invite
        // dialog offers. Unset: the dialog offers none.
        std::function<std::vector<InviteContact>()> inviteContacts;
    };

    // The client context's controller (a fault when none exists), or null (GetExisting).
    static ConferenceControl* GetInstance();
    static ConferenceControl* GetExisting();

    // listOwner: where the shared lists' changes are posted (the event bridge); pane: the
    // window the conference view fills.
    void Install(Surroundings surroundings, EventReceiver* listOwner, wxWindow* pane);
    // Fills the main window's "Events" tab with the event log's view.
    void InstallEventLog(wxWindow* pane);

    // ---- the group's events (GUI thread) ----
    void OnJoinConfirm(const GcpJoinConfirmEvent& event);
    void OnLateJoin(const GcpJoinNotificationEvent& event);
    void OnMemberLeft(uint32_t memberId);
    void OnLeftConference();
    void OnJoinIndication(const GcpJoinIndicationEvent& event);
    void OnJoinAbort(const GcpJoinAbortEvent& event);
    void OnJoinRefuse(const GcpJoinRefuseEvent& event);
    // An invitee of the own group could not reach every member: its waiting-list entry and
    // the event log say whom.
    void OnJoinFailed(const GcpJoinFailedEvent& event);
    void OnListCreated(const RefPtr<DList>& list);
    void OnListEvent(const Event& event);
    void OnTick();
    // The SIP module's answer to a call of a contact: the address found is invited through
    // the group protocol, a failure is shown in the waiting list.
    void OnSipCallResult(const SipReturnedIpEvent& event);
    // A member's capabilities changed: the stored record takes the records given (none: the
    // own record from the settings for the own member) and its row shows them.
    void OnCapabilitiesChanged(uint32_t userId, const QosBandWidthCapabilities* bandWidth,
                               const QosMediaCapabilities* media);
    // The video windows changed something of a member: its row shows it.
    void OnVideoChanged(uint32_t userId);

    // ---- commands ----
    void ShowInviteDialog();
    // Invites host[:port] (the invite dialog's Invite): resolved away from the GUI thread.
    // contactName: the address-book contact's name when one was chosen.
    void InviteAddress(const std::string& text, const std::string& contactName = std::string());
    // Calls a SIP contact (an address-book contact whose address is a SIP address).
    void InviteSipContact(const std::string& address, int32_t contactId, const std::string& name);
    void Leave();
    // The Leave command: leaves once the surroundings agree (mayLeave).
    void LeaveAsked();
    void ShowWaitingDialog();
    // Asked before the program quits: 0 not in a conference, 1 the user agreed to leave it
    // (the leave is requested and the log ended), -1 the user wants to stay.
    int AskLeaveBeforeQuit();
    bool IsResolving() const;

    ConferenceModel& GetModel();
    ConferenceLog& GetLog() { return *log_; }
    // The main window's event log (its lines live as long as the program).
    EventLog& GetEventLog() { return *eventLog_; }
    IncomingInvitations& GetIncoming() { return *incoming_; }
    WaitingResponseModel& GetWaiting() { return *waiting_; }

private:
    template <class T> friend class ContextMember;
    ConferenceControl();
    ~ConferenceControl();

    void Send(const RefPtr<Event>& event);
    wxWindow* Parent() const;
    void OnResolved(const ::InviteAddress& target, const std::string& contactName, bool found,
                    const sockaddr_in& address);
    void ShowIncomingDialog(uint32_t joinId);
    void FinishIncoming(bool accepted, const std::string& title, const std::string& description);
    void TellState();
    void RememberHistoryFile();
    void OnWaitingChanged();
    // A dated line of the main window's event log.
    void LogEvent(const std::string& text);
    // The members' display names, joined with ", ".
    std::string JoinedNames(const std::vector<uint32_t>& memberIds) const;
    void FollowDisplayNameRule();

    Surroundings around_;
    std::unique_ptr<ConferenceLog> log_;
    std::unique_ptr<EventLog> eventLog_;
    EventLogPanel* eventLogPanel_ = nullptr;
    std::unique_ptr<IncomingInvitations> incoming_;
    std::unique_ptr<WaitingResponseModel> waiting_;
    std::unique_ptr<HostResolver> resolver_;
    std::unique_ptr<DListObserver> listObserver_;
    ConferenceView* view_ = nullptr;
    WaitingDialog* waitingDialog_ = nullptr;
    IncomingInvitationDialog* incomingDialog_ = nullptr;
    bool connecting_ = false;
    // The invitation dialog while its modal loop runs (it lives on ShowInviteDialog's stack).
    wxDialog* inviteDialog_ = nullptr;
    class Observers;
    std::unique_ptr<Observers> observers_;
};
