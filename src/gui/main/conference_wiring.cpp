// InstallConference: the conference family's ties to the main window, the status bar and the bridge.
#include "gui/main/conference_wiring.h"

#include <wx/notebook.h>

#include <string>
#include <utility>
#include <vector>

#include "base/subject/aspects.h"
#include "base/subject/scoped_attachment.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact.h"
#include "gui/chat/chat_color.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/conference_control/peer_text.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/network_state_model.h"
#include "gui/main/status_bar.h"
#include "gui/main/task_bar_icon.h"
#include "gui/video/video_model.h"
#include "gui/video/video_states.h"
#include "gui/video/video_windows.h"
#include "languages/service/language.h"
#include "mods/dlm/dlm_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos_events.h"
#include "mods/sip/sip_events.h"

namespace
{
// Ties the conference family to the main window, the video windows, the address book and the file
// transfers. InstallConference subscribes the group events on the bridge, then fills a
// Surroundings with callbacks through which ConferenceControl reaches the rest of the program, and
// hands it to Install. Events travel the other way: their handlers look the control up on delivery
// and skip it while there is none. Whether Invite is offered hangs on one file-level flag.
// ConnectConferenceToVideo is a separate step that lets changes in the video model reach the
// member rows.
VideoModel* Video()
{
    VideoWindows* windows = VideoWindows::GetExisting();
    return windows != nullptr ? windows->GetModel() : nullptr;
}

// Id 0 counts as nobody, so it is not taken for the own user even while the model's own id is
// still 0.
bool IsOwn(uint32_t userId)
{
    return userId != 0 && userId == ConferenceControl::GetInstance()->GetModel().GetOwnUserId();
}

// Gathers what a member row shows about video. Without a video model the default-constructed facts
// go back, so callers need no check of their own.
MemberVideoFacts VideoFactsOf(uint32_t userId)
{
    MemberVideoFacts facts;
    VideoModel* video = Video();
    if (video == nullptr)
        return facts;
    facts.permission = video->GetVideoState(userId);
    facts.switchedOff = video->IsVideoDisabled(userId);
    if (IsOwn(userId))
    {
        // The own user's window state is derived from the preview window: 0 when there is none,
        // otherwise Shown or Hidden by its visibility. Other members' states come straight from
        // the model.
        const VideoModelWindow* preview = video->GetPreview();
        facts.windowState = preview == nullptr
                                ? 0
                                : (preview->IsShown() ? VideoWindowState::Shown : VideoWindowState::Hidden);
    }
    else
    {
        facts.windowState = video->GetWindowState(userId);
    }
    return facts;
}

// A row's role button: the own row toggles the preview as the menu does, another member's
// shows or hides his window.
void ToggleVideo(uint32_t userId)
{
    VideoModel* video = Video();
    if (video == nullptr)
        return;
    if (IsOwn(userId))
    {
        // GetExisting needs no null check here: Video() returned a model above, and it gets one
        // solely from existing video windows.
        VideoWindows::GetExisting()->RunCommand(MainCommand::Preview);
        return;
    }
    // The click acts on the two states that have an opposite. Hidden calls ShowVideoWindow with
    // true, Shown calls it with false, and with another state the click does nothing.
    const int32_t state = video->GetWindowState(userId);
    if (state == VideoWindowState::Hidden || state == VideoWindowState::Shown)
        video->ShowVideoWindow(userId, state == VideoWindowState::Hidden);
}

// The address book's contacts with an address, as the invite dialog offers them.
std::vector<InviteContact> BookContacts()
{
    std::vector<InviteContact> contacts;
    AddressBookModel* book = AddressBookModel::GetInstance();
    if (book == nullptr)
        return contacts;
    for (int32_t i = 0; i < book->GetContactCount(); ++i)
    {
        const Contact* contact = book->GetContactByIndex(i);
        // Skipped contacts make the result shorter than the book, so a position in the list is not
        // a book index; the id copied below is what identifies the contact.
        if (contact == nullptr || contact->GetAddress().empty())
            continue;
        InviteContact entry;
        entry.id = contact->GetId();
        entry.fullName = contact->GetFullName();
        entry.displayName = Config::GetInstance()->FormatDisplayName(
            contact->GetForename(), contact->GetSurname(), contact->GetNickname(), -1);
        entry.address = contact->GetAddress();
        // The flag is the plain opposite of IsHostAddress: a contact with a host address gets
        // false, one with another kind of address gets true.
        entry.sip = !contact->IsHostAddress();
        contacts.push_back(std::move(entry));
    }
    return contacts;
}

// The video model's changes of a member reach his row.
class VideoToRows : public Observer
{
public:
    // Translates the video model's aspects into row updates. What the value means depends on the
    // aspect, so a new case must first settle whether it carries a user id.
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        ConferenceControl* control = ConferenceControl::GetExisting();
        if (control == nullptr)
            return;
        switch (aspect)
        {
        // For these five aspects the value is the member's user id, sent as a signed number and
        // cast back to the unsigned id here.
        case Aspect::VideoPermissionSet:
        case Aspect::VideoWindowStateSet:
        case Aspect::VideoSwitchedOff:
        case Aspect::VideoSwitchedOn:
        case Aspect::VideoCapabilitySet:
            control->OnVideoChanged(static_cast<uint32_t>(value));
            break;
        // The preview belongs to the own user, so the value is ignored and the own id is taken
        // from the conference model.
        case Aspect::PreviewHidden:
            control->OnVideoChanged(control->GetModel().GetOwnUserId());
            break;
        default:
            break;
        }
    }
    // The link to the video model, kept inside the observer so that the two share one lifetime. It
    // is empty until ConnectConferenceToVideo attaches it.
    ScopedAttachment attachment;
};
VideoToRows videoToRows;

// Whether further invitations may be sent (fewer than four are in the conference).
bool invitationAllowed = true;

// The conference family once the main window has installed it; before that (and in tests
// without a window) the events change nothing.
ConferenceControl* Control()
{
    return ConferenceControl::GetExisting();
}

// A group event for the conference alone.
template <class E>
EventSubscription ToControl(InternalEventController& bridge, int32_t typeId,
                            void (ConferenceControl::*handler)(const E&))
{
    // The member function pointer is captured by value, while the control is looked up at each
    // delivery. A subscription made before the control exists therefore begins to work as soon as
    // it does, with no need to subscribe again.
    return bridge.Subscribe<E>(typeId,
                               [handler](const E& event)
                               {
                                   if (ConferenceControl* control = Control())
                                       (control->*handler)(event);
                               });
}
} // namespace

// Fills one static list with the family's subscriptions and its tick work. It may run before the
// control exists, since the handlers test for it; InstallConference relies on this by subscribing
// first.
void SubscribeConferenceEvents(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    // The first entry stands for the whole set. A second call with the same bridge returns here
    // with the list unchanged; a bridge that does not hold that entry gets the full set.
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    // The old handles must go before new ones are added. Otherwise the front entry would still
    // belong to the earlier bridge, the test above would fail on the next call, and the handlers
    // would be subscribed twice.
    held.clear();
    held.push_back(
        ToControl<GcpJoinConfirmEvent>(bridge, EventId::GcpJoinConfirm, &ConferenceControl::OnJoinConfirm));
    held.push_back(ToControl<GcpJoinNotificationEvent>(bridge, EventId::GcpJoinNotificationLate,
                                                       &ConferenceControl::OnLateJoin));
    held.push_back(ToControl<GcpJoinIndicationEvent>(bridge, EventId::GcpJoinIndication,
                                                     &ConferenceControl::OnJoinIndication));
    held.push_back(
        ToControl<GcpJoinAbortEvent>(bridge, EventId::GcpJoinAbort, &ConferenceControl::OnJoinAbort));
    held.push_back(
        ToControl<GcpJoinRefuseEvent>(bridge, EventId::GcpJoinRefuse, &ConferenceControl::OnJoinRefuse));
    held.push_back(
        ToControl<GcpJoinFailedEvent>(bridge, EventId::GcpJoinFailed, &ConferenceControl::OnJoinFailed));
    held.push_back(
        ToControl<SipReturnedIpEvent>(bridge, EventId::SipReturnedIp, &ConferenceControl::OnSipCallResult));
    // A member gone or the conference left: the member list first, then the transfers with him.
    held.push_back(bridge.Subscribe<GcpLeaveNotificationEvent>(EventId::GcpLeaveNotification,
                                                               [](const GcpLeaveNotificationEvent& left)
                                                               {
                                                                   if (ConferenceControl* control = Control())
                                                                       control->OnMemberLeft(left.memberId);
                                                                   // Stands outside the check for the control, so the
                                                                   // file transfers hear of the departure even when no
                                                                   // conference family is installed.
                                                                   FileTransfer::OnMemberLeft(left.memberId);
                                                               }));
    held.push_back(bridge.Subscribe<GcpLeaveConfirmEvent>(EventId::GcpLeaveConfirm,
                                                          [](const GcpLeaveConfirmEvent&)
                                                          {
                                                              if (ConferenceControl* control = Control())
                                                                  control->OnLeftConference();
                                                              // As with a single member, the transfers are told
                                                              // whether or not there is a control.
                                                              FileTransfer::OnConferenceLeft();
                                                          }));
    // The shared lists: the conference's models first, then the video windows that show them.
    held.push_back(bridge.Subscribe<DLMDListCreatedEvent>(EventId::DLMDListCreated,
                                                          [](const DLMDListCreatedEvent& created)
                                                          {
                                                              if (ConferenceControl* control = Control())
                                                                  control->OnListCreated(created.list);
                                                              VideoWindows::OnListCreated(created.list);
                                                          }));
    // The list changes come straight from the conference list observer, not broadcast.
    for (int32_t type : {EventId::DLMAddAt, EventId::DLMDelete, EventId::DLMMoveTo,
                         EventId::DLMReplaceWithNewMember, EventId::DLMSetDList})
    {
        // The five change types share one handler that takes the base Event, so the receivers have
        // to tell the kinds of change apart themselves.
        held.push_back(bridge.Subscribe<Event>(
            type,
            [](const Event& change)
            {
                if (ConferenceControl* control = Control())
                    control->OnListEvent(change);
                VideoWindows::OnListEvent(change);
            },
            InternalEventController::Delivery::Direct));
    }
    // Whether a member sends video decides his window's picture and whether it is asked for;
    // then his row, then whoever follows the capabilities.
    held.push_back(bridge.Subscribe<QosCapabilitiesChangedEvent>(
        EventId::QosCapabilitiesChanged,
        [&bridge](const QosCapabilitiesChangedEvent& changed)
        {
            VideoWindows::OnCapabilitiesChanged(changed.memberId);
            if (ConferenceControl* control = Control())
            {
                // A part the event does not carry is passed as null, which keeps "not reported"
                // apart from a reported value. The pointers lead into the event itself, so they
                // must not be used beyond its lifetime.
                control->OnCapabilitiesChanged(changed.memberId,
                                               changed.hasBandWidth ? &changed.bandWidth : nullptr,
                                               changed.hasMedia ? &changed.media : nullptr);
            }
            // The lambda holds the bridge by reference, so the bridge must outlive this
            // subscription. The member id travels as int32_t, and an observer has to cast it back
            // to uint32_t.
            bridge.NotifyValue(Aspect::MemberCapabilitiesChanged, static_cast<int32_t>(changed.memberId));
        }));
    held.push_back(bridge.Subscribe<Timer100msEvent>(EventId::Timer100ms,
                                                     [](const Timer100msEvent&)
                                                     {
                                                         if (ConferenceControl* control = Control())
                                                             control->OnTick();
                                                     }));
    // An invitation waits with its deadline.
    held.push_back(bridge.AddTickWork(
        []
        {
            // Answers whether there is tick work to do: true while at least one incoming
            // invitation is pending, false with an empty list or without a control.
            ConferenceControl* control = Control();
            return control != nullptr && control->GetIncoming().GetCount() > 0;
        }));
}

// Changes the shared flag and the Invite command together. The address book both reads the flag
// and clears it through this function, so setting the command elsewhere would let the two drift
// apart.
void SetConferenceInvitationAllowed(bool allowed)
{
    // An unchanged value leaves the command alone. As the flag starts as true, a first call with
    // true does nothing, which is why InstallConference sets the command's state itself.
    if (allowed == invitationAllowed)
        return;
    // The flag is stored before the command is switched, so code that runs during SetEnabled and
    // asks for the flag already reads the new value.
    invitationAllowed = allowed;
    CommandRegistry::Get().SetEnabled(MainCommand::Invite, allowed);
}

bool IsConferenceInvitationAllowed()
{
    return invitationAllowed;
}

// The own user's counterpart to the QosCapabilitiesChanged handler: the row is updated first, then
// the followers of the aspect are notified. Unlike that handler, it does not call the video
// windows.
void ConferenceOwnCapabilitiesChanged()
{
    ConferenceControl* control = Control();
    InternalEventController* bridge = InternalEventController::GetExisting();
    // Outside a conference there is no own row to refresh, so both the update and the notification
    // are dropped.
    if (control == nullptr || bridge == nullptr || !control->GetModel().IsInConference())
        return;
    const uint32_t ownId = control->GetModel().GetOwnUserId();
    // Null for bandwidth and media passes no new values along, just the news that something about
    // the own user changed.
    control->OnCapabilitiesChanged(ownId, nullptr, nullptr);
    bridge->NotifyValue(Aspect::MemberCapabilitiesChanged, static_cast<int32_t>(ownId));
}

// Has to be called once the video windows have their model. Called earlier, it leaves the observer
// unattached, and the member rows miss the video changes until it is called again.
void ConnectConferenceToVideo()
{
    if (VideoModel* video = Video())
        videoToRows.attachment.Attach(*video, videoToRows);
}

// Wires the family up in order: event subscriptions, the callbacks, the control with its panel,
// the event log, the Invite command, the quit guard. Several callbacks keep the raw gui pointer,
// so the window must stay alive for as long as the control may call them.
void InstallConference(Gui* gui)
{
    SubscribeConferenceEvents(*InternalEventController::GetInstance());
    ConferenceControl::Surroundings around;
    around.parent = [] { return GuiController::GetInstance()->GetVisibleGui(); };
    around.conferenceState = [gui](int state)
    {
        gui->GetMainStatusBar()->SetConferenceState(state);
        // The tray's tool tip says whether the user is in a conference: in once the conference
        // runs, out once it ended (while connecting it keeps what the answer to the invitation set).
        TaskBarIcon* icon = GuiController::GetInstance()->GetTrayIcon();
        if (icon != nullptr && state != StatusBar::Connecting)
            icon->UpdateToolTip(state == StatusBar::InConference);
    };
    around.memberChanged = [gui](bool joined, const std::string& name)
    {
        if (joined)
        {
            gui->GetMainStatusBar()->SetMemberJoined(name);
        }
        else
        {
            gui->GetMainStatusBar()->SetMemberLeft(name);
        }
    };
    around.invitationAllowed = [](bool allowed) { SetConferenceInvitationAllowed(allowed); };
    around.inConference = [](bool in)
    { CommandRegistry::Get().SetEnabled(MainCommand::LeaveConference, in); };
    // Read afresh at each call, so a public or local address that becomes known later, or a
    // changed port, is picked up without installing again.
    around.ownAddresses = []
    {
        const NetworkStateModel* network = NetworkStateModel::GetInstance();
        OwnAddresses own;
        own.publicAddress = network->GetPublicAddress();
        own.localAddress = network->GetLocalAddress();
        own.ownPort = Config::GetInstance()->GetNetworkDefaultPort();
        return own;
    };
    around.invitationBehaviour = [gui]
    {
        // The tool bar's choice wins over the configuration, which serves just while there is no
        // such bar. The bar is fetched at each call, so a pointer to it is never kept.
        if (QuickConfigurationToolBar* bar = gui->GetQuickConfigurationToolBar())
            return bar->GetInvitationBehavior();
        return static_cast<int>(Config::GetInstance()->GetGeneralMainwindowAutoAcceptInvitation());
    };
    around.memberNotice = [](bool joined, const std::string& name)
    {
        // Titled by the event, as on the Notification page: a member without names still gets a
        // pop-up that tells what happened, and reads "Unknown".
        GuiController::GetInstance()->ShowNotificationIfEnabled(
            joined ? NotificationKind::NewMember : NotificationKind::LeavingMember,
            ShownPeerName(name, [](const std::string& key) { return Translate(key); }),
            joined ? "invite_icon" : "leave_icon",
            joined ? "New member joined conference" : "Member left conference");
    };
    around.showApplication = []
    {
        // Hidden and iconized are two separate conditions, handled one after the other: a hidden
        // application is shown first, then a window that is still iconized is restored. The window
        // may be null, hence the test before its use.
        GuiController* controller = GuiController::GetInstance();
        if (controller->IsApplicationHidden())
            controller->ShowApplication();
        if (Gui* window = controller->GetGui(); window && window->IsIconized())
            window->Iconize(false);
    };
    around.quitting = [] { return GuiController::GetInstance()->IsQuitting(); };
    // The question is asked with the currently visible window as its parent, which is looked up
    // when the user wants to leave, not at installation.
    around.mayLeave = []
    { return FileTransfer::MayLeaveConference(GuiController::GetInstance()->GetVisibleGui()); };
    around.memberColour = [](uint32_t userId)
    {
        // The colour comes from the chat's own assignment by user id, so a member has the same
        // colour in the conference list as in the chat.
        const ChatRgb colour = ChatColor::GetColor(userId);
        return MemberRgb{colour.red, colour.green, colour.blue};
    };
    around.memberVideo = [](uint32_t userId) { return VideoFactsOf(userId); };
    around.toggleVideo = [](uint32_t userId) { ToggleVideo(userId); };
    around.trayToolTip = [](bool accepted)
    {
        if (TaskBarIcon* icon = GuiController::GetInstance()->GetTrayIcon())
            icon->UpdateToolTip(accepted);
    };
    around.inviteContacts = [] { return BookContacts(); };
    ConferenceControl* control = ConferenceControl::GetInstance();
    // The callbacks must all be set before this call, since this is where the control receives
    // them along with the bridge and its panel.
    control->Install(around, InternalEventController::GetInstance(), gui->GetConferencePanel());
    // The count must be greater than the tab's index for the page to exist: an index of 2 would
    // need at least three pages. Without the notebook or the page, the conference works on with no
    // event log installed.
    if (wxNotebook* tools = gui->GetToolsNotebook();
        tools != nullptr && tools->GetPageCount() > Gui::EventsTab)
        control->InstallEventLog(tools->GetPage(Gui::EventsTab));

    // Invite and Leave are the family's commands (conference_commands.cpp); invitations are
    // allowed while fewer than four are in the conference.
    CommandRegistry::Get().SetEnabled(MainCommand::Invite, IsConferenceInvitationAllowed());
    // The guard captures nothing and fetches the control when quitting is attempted; the control's
    // answer is returned unchanged.
    GuiController::GetInstance()->SetQuitGuard(
        [] { return ConferenceControl::GetInstance()->AskLeaveBeforeQuit(); });
}
