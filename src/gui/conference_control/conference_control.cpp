// ConferenceControl: wiring the conference models to the group's events, the dialogs and the commands.
#include "gui/conference_control/conference_control.h"

#include <arpa/inet.h>
#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/net_message/host_address.h"
#include "base/subject/scoped_attachment.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/conference_control/conference_log.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/conference_view.h"
#include "gui/conference_control/event_log.h"
#include "gui/conference_control/event_log_panel.h"
#include "gui/conference_control/host_resolver.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/conference_control/invitation_dialogs.h"
#include "gui/conference_control/peer_text.h"
#include "gui/conference_control/waiting_response_model.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp.h"
#include "mods/gcp/gcp_events.h"
#include "mods/network/network_address.h"
#include "mods/sip/sip_events.h"

namespace
{

// Connects the conference model, the group's events, the invitation dialogs and the logs. Install
// gives the model its callbacks and builds the member view; after that the group's events update
// the model, write log lines and settle entries of the waiting list. Outgoing invitations are
// entered in that list before they are sent, and the join id ties each answer to its entry.
// connecting_ covers the time between an invitation sent or accepted and the conference itself,
// and TellState passes the resulting state to the view and the surrounding window.
const char kInvitationErrorCaption[] = "Invitation Error";
// The refusal of a client that found the own version incompatible.
constexpr uint16_t kIncompatibleVersionCode = 16;
const char kSelfInvitation[] = "You cannot send an invitation to yourself!";
const char kLeaveBeforeQuit[] =
    "Before you can quit the system you\nhave to leave the running conference.\n\nDo you "
    "want to leave conference and the quit program?";

// The caption is a key and is translated here, while the message must arrive translated, since
// callers build it from several parts. ShowModal returns only when the box is closed.
void ShowBox(wxWindow* parent, const std::string& captionKey, const std::string& message, int icon)
{
    MessageBoxW box(parent, wxID_ANY, Translate(captionKey), message, icon, MessageBoxW::ButtonOk);
    box.CentreOnScreen(wxBOTH);
    box.ShowModal();
}

std::string InviterName(const GcpJoinIndicationEvent& event)
{
    const UserProfile& profile = event.inviter.GetUserProfile();
    return Config::GetInstance()->FormatDisplayName(profile.GetForename(), profile.GetSurname(),
                                                    profile.GetNickname());
}

} // namespace

// What the control observes: the conference model (for the status bar and commands) and the
// incoming invitations (for their dialogs).
class ConferenceControl::Observers : public Observer
{
public:
    explicit Observers(ConferenceControl& owner) : owner(owner) {}
    void Update() override {}
    void UpdateText(int32_t aspect, std::string) override
    {
        if (aspect != ConferenceModel::AspectInConference)
            return;
        // This runs on entering and on leaving. TellState reads the current state from the model,
        // and RememberHistoryFile returns by itself when no conference is running.
        owner.TellState();
        owner.RememberHistoryFile();
    }
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == IncomingInvitations::AspectAsk)
        {
            // For this aspect the value is the join id of the invitation to ask about.
            owner.ShowIncomingDialog(static_cast<uint32_t>(value));
        }
        else if (aspect == WaitingResponseModel::AspectChanged)
        {
            owner.OnWaitingChanged();
        }
    }
    ConferenceControl& owner;
};

namespace
{
// The settings' display-name rule (forename first, surname first, nickname...): the member
// rows follow it.
class DisplayNameWatch : public Observer
{
public:
    explicit DisplayNameWatch(std::function<void()> changed) : changed(std::move(changed)) {}
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        if (aspect == Aspect::DisplayNameRule && changed)
            changed();
    }
    std::function<void()> changed;
    ScopedAttachment attachment;
};

// Lives outside the control, although its callback captures the control's this pointer; Install
// sets it and the control's destructor must reset it.
std::unique_ptr<DisplayNameWatch> displayNameWatch;
} // namespace

ConferenceControl* ConferenceControl::GetInstance()
{
    return ContextMember<ConferenceControl>::Require();
}

ConferenceControl* ConferenceControl::GetExisting()
{
    // May give null, unlike what callers of GetInstance rely on; queued calls that can run after
    // the control has gone use this one and test the result.
    return ContextMember<ConferenceControl>::Find();
}

ConferenceControl::ConferenceControl()
{
    // In kiosk mode no history is written, and RememberHistoryFile leaves the recent files alone
    // under the same flag.
    const bool writeHistory = !kioskMode;
    log_ = std::make_unique<ConferenceLog>(Config::GetDataDirectory(), writeHistory);
    log_->SetTranslator([](const std::string& key) { return Translate(key); });
    eventLog_ = std::make_unique<EventLog>();
    // The model gets its way out through two callbacks: one sends its answers to the group, the
    // other reports the outcome to FinishIncoming. Both capture this, so the control must outlive
    // the model's use of them.
    incoming_ = std::make_unique<IncomingInvitations>(
        [this](const RefPtr<Event>& event) { Send(event); },
        [this](bool accepted, const std::string& title, const std::string& description)
        { FinishIncoming(accepted, title, description); });
    waiting_ = std::make_unique<WaitingResponseModel>([this](const RefPtr<Event>& event) { Send(event); });
    // Results are passed through the application's event queue, so OnResolved runs from the event
    // loop, where it may open a message box. Without an application object the result is dropped.
    resolver_ = std::make_unique<HostResolver>(
        [](std::function<void()> call)
        {
            if (wxTheApp != nullptr)
                wxTheApp->CallAfter(std::move(call));
        });
    // Created before the Attach calls below, which take its raw pointer; the destructor detaches
    // the same pointer while the object still exists.
    observers_ = std::make_unique<Observers>(*this);
    incoming_->Attach(observers_.get());
    waiting_->Attach(observers_.get());
    incoming_->SetEventLine([this](const std::string& key) { LogEvent(Translate(key)); });
}

ConferenceControl::~ConferenceControl()
{
    // Goes first because its callback would call FollowDisplayNameRule on a control that is being
    // destroyed.
    displayNameWatch.reset();
    resolver_.reset();
    incoming_->Detach(observers_.get());
    waiting_->Detach(observers_.get());
    // Without a model there is nothing to detach from, so null is accepted here.
    if (ConferenceModel* model = ConferenceModel::GetExisting())
    {
        model->Detach(observers_.get());
        // The lists the models still hold let go of the observer before it goes.
        model->GetModerationModel().Reset();
        model->GetAudioModel().Reset();
        model->SetListObserver(nullptr);
    }
}

ConferenceModel& ConferenceControl::GetModel()
{
    return *ConferenceModel::GetInstance();
}

void ConferenceControl::Install(Surroundings surroundings, EventReceiver* listOwner, wxWindow* pane)
{
    // Stored first, because the callbacks built below read around_ at the time they are called and
    // the view takes its hooks from it.
    around_ = std::move(surroundings);
    ConferenceModel& model = GetModel();
    // The control owns the observer and the model receives only a raw pointer, which is why the
    // destructor sets it back to null.
    listObserver_ = std::make_unique<DListObserver>(listOwner);
    model.SetListObserver(listObserver_.get());
    model.SetLog(log_.get());
    ConferenceModel::Surroundings forModel;
    forModel.ownUserId = [] { return GroupInfo::GetInstance()->GetMyUserID(); };
    forModel.firstMember = [] { return GroupInfo::GetInstance()->GetFirstMemberId(); };
    forModel.translate = [](const std::string& key) { return Translate(key); };
    forModel.displayName = [](const UserProfile& profile)
    {
        return Config::GetInstance()->FormatDisplayName(profile.GetForename(), profile.GetSurname(),
                                                        profile.GetNickname());
    };
    // One notice of the model feeds two hooks, memberChanged before memberNotice. Each is optional
    // and tested at the time of the call.
    forModel.memberNotice = [this](bool joined, const std::string& name)
    {
        if (around_.memberChanged)
            around_.memberChanged(joined, name);
        if (around_.memberNotice)
            around_.memberNotice(joined, name);
    };
    forModel.invitationAllowed = [this](bool allowed)
    {
        if (around_.invitationAllowed)
            around_.invitationAllowed(allowed);
    };
    forModel.ownMemberAdded = [this]
    {
        if (around_.showApplication)
            around_.showApplication();
    };
    // unique chooses the class: a list that holds an item once, or a plain one. The new object
    // goes straight into a RefPtr, which keeps it from here on.
    forModel.makeList = [](uint32_t kind, bool unique) -> RefPtr<DList>
    {
        DList* list = unique ? new UniqueItemDList(kind, "", nullptr, 0) : new DList(kind, "", nullptr, 0);
        return RefPtr<DList>(list);
    };
    forModel.announceList = [](const RefPtr<DList>& list)
    { return DListManager::GetInstance()->AddDList(list); };
    // The last argument has the opposite sense of unique, hence the negation: unique true passes
    // false.
    forModel.createList = [](uint32_t kind, bool unique)
    { return DListManager::GetInstance()->CreateDList(kind, "", nullptr, 0, !unique); };
    model.SetSurroundings(std::move(forModel));
    model.Attach(observers_.get());
    displayNameWatch = std::make_unique<DisplayNameWatch>([this] { FollowDisplayNameRule(); });
    displayNameWatch->attachment.Attach(*Config::GetInstance(), *displayNameWatch);

    // Without a pane no view is built and view_ stays as it is; the methods that use it test for
    // null.
    if (pane != nullptr)
    {
        // Whatever the pane held before is destroyed, so that the view alone fills it through the
        // new sizer.
        pane->DestroyChildren();
        ConferenceView::Surroundings forView;
        forView.nameColour = around_.memberColour;
        forView.ownBandWidth = []
        { return Config::GetInstance()->GetUserInfo().GetCapabilities().GetBandWidthCapabilities(); };
        forView.toggleVideo = around_.toggleVideo;
        forView.video = around_.memberVideo;
        view_ = new ConferenceView(pane, model, std::move(forView));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view_, 1, wxEXPAND);
        pane->SetSizer(sizer);
        pane->Layout();
    }
    // Reports the state once at the start, so the window does not have to wait for the first
    // change to show it.
    TellState();
}

void ConferenceControl::InstallEventLog(wxWindow* pane)
{
    if (pane == nullptr)
        return;
    pane->DestroyChildren();
    eventLogPanel_ = new EventLogPanel(pane, *eventLog_);
    eventLogPanel_->Bind(wxEVT_DESTROY,
                         [this](wxWindowDestroyEvent& event)
                         {
                             // Destroy events of child windows travel up to this handler too; only
                             // the panel's own event may clear the pointer.
                             if (event.GetEventObject() == eventLogPanel_)
                                 eventLogPanel_ = nullptr;
                             event.Skip();
                         });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(eventLogPanel_, 1, wxEXPAND);
    pane->SetSizer(sizer);
    pane->Layout();
}

void ConferenceControl::LogEvent(const std::string& text)
{
    eventLog_->AddEntry(text, std::time(nullptr));
}

std::string ConferenceControl::JoinedNames(const std::vector<uint32_t>& memberIds) const
{
    std::string names;
    for (uint32_t id : memberIds)
    {
        // Members the model does not know or that have no name are skipped before the separator is
        // added, so no stray comma appears: "Ann", "" and "Bob" give "Ann, Bob".
        const ConferenceMember* member = ConferenceModel::GetInstance()->FindMember(id);
        if (member == nullptr || member->GetDisplayName().empty())
            continue;
        names += (names.empty() ? "" : ", ") + member->GetDisplayName();
    }
    return names;
}

void ConferenceControl::FollowDisplayNameRule()
{
    GetModel().RenameMembers();
}

void ConferenceControl::Send(const RefPtr<Event>& event)
{
    EventDistributor::GetInstance()->Dispatch(event);
}

wxWindow* ConferenceControl::Parent() const
{
    // Null is a valid result: the dialog then opens without a parent window.
    return around_.parent ? around_.parent() : nullptr;
}

void ConferenceControl::RememberHistoryFile()
{
    // The recent history files of config.ini name the conference that just began.
    if (!GetModel().IsInConference() || log_->GetHistoryFile().empty() || kioskMode)
        return;
    GlobalConfig::GetInstance()->GetConferenceHistory()->AddFileToHistory(log_->GetHistoryFile());
}

void ConferenceControl::TellState()
{
    const bool in = GetModel().IsInConference();
    // Being in the conference ends the connecting phase. This must come before the view and the
    // hooks are told, as they get the flag's new value.
    if (in)
        connecting_ = false;
    if (view_ != nullptr)
        view_->SetConnecting(connecting_);
    // 2 means in a conference, 1 connecting, 0 neither.
    if (around_.conferenceState)
        around_.conferenceState(in ? 2 : (connecting_ ? 1 : 0));
    if (around_.inConference)
        around_.inConference(in);
    // Outside a conference inviting is allowed again, whatever the model last reported through its
    // invitationAllowed callback.
    if (!in && around_.invitationAllowed)
        around_.invitationAllowed(true);
}

// ---- the group's events ----

void ConferenceControl::OnJoinConfirm(const GcpJoinConfirmEvent& event)
{
    // The model takes in the event first, because the names for the log and the waiting list are
    // looked up in it below.
    GetModel().OnJoinConfirm(event);
    std::vector<uint32_t> ids;
    // Stops at MaxEntries even if count is larger, so the count in the event alone does not decide
    // how far the records are read.
    for (int32_t i = 0; i < event.count && i < GcpEventLimits::MaxEntries; ++i)
        ids.push_back(event.records[static_cast<size_t>(i)].GetId());
    const std::string names = JoinedNames(ids);
    // The own join after accepting, a group this client founded, or a newcomer.
    const char* key = "New conference member: ";
    if (event.ownJoinFlag != 0)
    {
        key = "I have accepted invitation\n";
    }
    else if (event.groupCreatedFlag != 0)
    {
        key = "Init conference\n";
    }
    // Both the own join and a new group list all members after the heading; a newcomer's line is
    // just the key and the name. The own join is tested first and wins if both flags are set.
    const bool listsMembers = event.ownJoinFlag != 0 || event.groupCreatedFlag != 0;
    LogEvent(Translate(key) + (listsMembers ? Translate("Members: ") : std::string()) + names);
    // The new member's record names the invitee in the waiting list: records[1] of a new
    // group, else the only record.
    const int32_t newcomer = event.groupCreatedFlag != 0 ? 1 : 0;
    // Stays null for the own join, where nobody invited by this client has joined, and when count
    // does not reach the record: a new group with a count of 1 has no records[1]. The waiting list
    // then gets an empty name.
    const ConferenceMember* joined =
        event.ownJoinFlag == 0 && newcomer < event.count
            ? GetModel().FindMember(event.records[static_cast<size_t>(newcomer)].GetId())
            : nullptr;
    waiting_->OnJoined(event.joinId, joined != nullptr ? joined->GetDisplayName() : std::string());
}

void ConferenceControl::OnLateJoin(const GcpJoinNotificationEvent& event)
{
    // As in OnJoinConfirm, the model comes first so that the lookups below find the new member's
    // name.
    GetModel().OnLateJoin(event.member);
    LogEvent(Translate("New conference member: ") + JoinedNames({event.member.GetId()}));
    const ConferenceMember* joined = GetModel().FindMember(event.member.GetId());
    waiting_->OnJoined(event.joinId, joined != nullptr ? joined->GetDisplayName() : std::string());
}

void ConferenceControl::OnMemberLeft(uint32_t memberId)
{
    // The name is taken before the model handles the departure, and the pointer is not used after
    // that. The own departure gets its line in OnLeftConference instead.
    const ConferenceMember* member = GetModel().FindMember(memberId);
    if (member != nullptr && !member->IsOwn())
        LogEvent(FillPlaceholder(Translate("%s has left conference"), member->GetDisplayName()));
    GetModel().OnMemberLeft(memberId);
}

void ConferenceControl::OnLeftConference()
{
    // Asked before the model ends the conference, so a leave event that arrives outside a
    // conference adds no line to the event log.
    if (GetModel().IsInConference())
        LogEvent(Translate("I have left conference"));
    GetModel().OnLeftConference();
    TellState();
}

void ConferenceControl::OnJoinFailed(const GcpJoinFailedEvent& event)
{
    const Participant* invitee = waiting_->Find(event.joinId);
    if (invitee == nullptr)
        return; // not an invitation of this client
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < event.memberIdCount && i < GcpEventLimits::MaxEntries; ++i)
        ids.push_back(event.memberIds[static_cast<size_t>(i)]);
    const std::string names = JoinedNames(ids);
    const WaitingResponseModel::FailureTexts texts = WaitingResponseModel::JoinFailureTexts(
        WaitingResponseModel::NameOf(*invitee), names, [](const std::string& key) { return Translate(key); });
    // The texts are made while the entry is still as it was; OnFailed then settles it with the
    // version meant for the list, which differs from the log line.
    LogEvent(texts.logLine);
    waiting_->OnFailed(event.joinId, texts.entry);
}

void ConferenceControl::OnJoinIndication(const GcpJoinIndicationEvent& event)
{
    const std::string name = InviterName(event);
    DEBUG_INFO("invitation %u from %s", event.joinId,
               LogSafeText(AddressToString(event.inviterAddress)).c_str());
    // The name comes from the other side, so the log lines take a sanitized form, limited to
    // kMaxPeerNameChars.
    const std::string safeName = SanitizePeerText(name, kMaxPeerNameChars);
    const std::string address = AddressToString(event.inviterAddress);
    // An invitation that can be answered goes into both logs, one turned down for its version into
    // the event log only. Other cases write no line, but every indication still reaches the
    // invitations model below.
    if (event.CanBeAnswered())
    {
        GetLog().AddEntry(FillPlaceholder(Translate("Incoming invitation from %s"), safeName),
                          std::time(nullptr));
        // The group the invitation leads to: the inviter and the further participants it
        // names (this client among them).
        LogEvent(FillPlaceholders(Translate("Incoming invitation from %s (%s). Group size: %d"),
                                  {safeName, address, std::to_string(event.furtherParticipants + 1)}));
    }
    else if (event.compatibleFlag == 0)
    {
        LogEvent(FillPlaceholders(
            Translate("Received invitation from %s (%s) and rejected it automatically because of "
                      "incompatible VORLAN version differences."),
            {safeName, address}));
    }
    // Without a hook for the setting the user is asked.
    const int behaviour =
        around_.invitationBehaviour ? around_.invitationBehaviour() : IncomingInvitations::Ask;
    // OnTick passes times of the same clock, so the model can compare them with the arrival.
    incoming_->OnIndication(event, name, behaviour, IncomingInvitations::Clock::now());
}

void ConferenceControl::OnCapabilitiesChanged(uint32_t userId, const QosBandWidthCapabilities* bandWidth,
                                              const QosMediaCapabilities* media)
{
    ConferenceModel& model = GetModel();
    const ConferenceMember* member = model.FindMember(userId);
    // A change for someone who is not, or no longer, a member is dropped.
    if (member == nullptr)
        return;
    if (member->IsOwn())
    {
        // The own record as the settings hold it now (the media modules change it there).
        const Capabilities own = Config::GetInstance()->GetUserInfo().GetCapabilities();
        // Local copies, because the model takes pointers; they stay valid until the call returns.
        // The values passed in by the caller are not used for the own member.
        const QosBandWidthCapabilities ownBandWidth = own.GetBandWidthCapabilities();
        const QosMediaCapabilities ownMedia = own.GetMediaCapabilities();
        model.UpdateMemberCapabilities(userId, &ownBandWidth, &ownMedia);
    }
    else
        model.UpdateMemberCapabilities(userId, bandWidth, media);
    // The view is told after the model has the new values, which it may read back.
    if (view_ != nullptr)
        view_->OnCapabilitiesChanged(userId);
}

void ConferenceControl::OnVideoChanged(uint32_t userId)
{
    if (view_ != nullptr)
        view_->OnVideoChanged(userId);
}

void ConferenceControl::OnJoinAbort(const GcpJoinAbortEvent& event)
{
    // At an invitee: the inviter withdrew; at a joiner: the own join failed.
    incoming_->Withdrawn(event.joinId);
    connecting_ = false;
    TellState();
}

void ConferenceControl::OnJoinRefuse(const GcpJoinRefuseEvent& event)
{
    const Participant* invitee = waiting_->Find(event.joinId);
    // Only an entry still waiting gets log lines, so a refusal that arrives again is not logged
    // twice. OnRefused below is called either way.
    if (invitee != nullptr && invitee->state == Participant::Waiting)
    {
        // The conference log prefers the peer's own text and uses the text of the code only when
        // none was sent; the event log below does it the other way round.
        const std::string reason = event.reasonText.empty()
                                       ? Translate(WaitingResponseModel::ReasonKey(event.reasonCode))
                                       : SanitizePeerText(event.reasonText, kMaxPeerReasonChars);
        std::string line = Translate("%s has rejected invitation. Reason: %s");
        // The two calls fill the placeholders in turn: first the invitee's address and port, then
        // the reason with its code in brackets.
        line = FillPlaceholder(line, invitee->hostAddress + ":" + std::to_string(invitee->port));
        line = FillPlaceholder(line, reason + " (" + std::to_string(event.reasonCode) + ")");
        GetLog().AddEntry(line, std::time(nullptr));
        // The event log names the invitee; the reason is the text of its code, the peer's own
        // text only where the code has none.
        const std::string key = WaitingResponseModel::ReasonKey(event.reasonCode);
        const std::string shownReason =
            key.empty() ? SanitizePeerText(event.reasonText, kMaxPeerReasonChars) : Translate(key);
        // This refusal was made by the other program and not by a person, so it has its own
        // wording without a reason.
        if (event.reasonCode == kIncompatibleVersionCode)
        {
            LogEvent(FillPlaceholders(
                Translate("%s has automatically rejected invitation because of incompatible version "
                          "differences."),
                {WaitingResponseModel::NameOf(*invitee)}));
        }
        else
        {
            LogEvent(FillPlaceholders(Translate("%s has rejected invitation. Reason: %s"),
                                      {WaitingResponseModel::NameOf(*invitee), shownReason}));
        }
    }
    // Comes last because the lines above read the entry's state and name. A change it announces
    // can reach OnWaitingChanged, which ends the connecting phase when nobody is left.
    waiting_->OnRefused(event.joinId, event.reasonCode, event.reasonText);
}

void ConferenceControl::OnWaitingChanged()
{
    // Nobody answered yes and nobody waits any more: no conference is coming.
    if (connecting_ && waiting_->CountWaiting() == 0 && !GetModel().IsInConference() &&
        incoming_->GetCount() == 0)
    {
        // An incoming invitation still held keeps the flag set as well, since it may yet lead to a
        // conference.
        connecting_ = false;
        TellState();
    }
}

void ConferenceControl::OnListCreated(const RefPtr<DList>& list)
{
    GetModel().OnListCreated(list);
}

void ConferenceControl::OnListEvent(const Event& event)
{
    GetModel().OnListEvent(event);
}

void ConferenceControl::OnTick()
{
    // The model's time runs first. The dialog pointer is tested after it, because the dialog may
    // have been destroyed meanwhile and its handler clears the pointer.
    incoming_->Tick(IncomingInvitations::Clock::now());
    if (incomingDialog_ != nullptr)
        incomingDialog_->ShowTimeLeft();
}

// ---- incoming invitations ----

void ConferenceControl::ShowIncomingDialog(uint32_t joinId)
{
    if (incomingDialog_ != nullptr)
        return; // one at a time; the next is asked when this one ends
    // While the program quits, no new question is opened.
    if (around_.quitting && around_.quitting())
        return;
    // Not modal: Show returns at once and the pointer stays set until the destroy handler below
    // clears it. Until then it blocks further dialogs.
    incomingDialog_ = new IncomingInvitationDialog(Parent(), *incoming_, joinId);
    incomingDialog_->Bind(wxEVT_DESTROY,
                          [this](wxWindowDestroyEvent& event)
                          {
                              event.Skip();
                              // Destroy events of the dialog's own controls arrive here too and
                              // must not clear the pointer.
                              if (event.GetEventObject() != incomingDialog_)
                                  return;
                              // Must be cleared before the next invitation is shown, as
                              // ShowIncomingDialog returns at once while the pointer is set.
                              incomingDialog_ = nullptr;
                              // An invitation that came while this one was shown is asked next.
                              if (const uint32_t next = incoming_->NextToAsk())
                              {
                                  // Queued, so that the next dialog is not created in the middle
                                  // of this one's destruction. Only the join id is captured, not
                                  // the control.
                                  wxTheApp->CallAfter(
                                      [next]
                                      {
                                          // By the time this runs the control may be gone, or the
                                          // invitation withdrawn or expired; both are looked up
                                          // afresh.
                                          ConferenceControl* control = GetExisting();
                                          if (control != nullptr && control->incoming_->Find(next) != nullptr)
                                              control->ShowIncomingDialog(next);
                                      });
                              }
                          });
    incomingDialog_->CentreOnScreen();
    incomingDialog_->Show();
    incomingDialog_->Raise();
}

void ConferenceControl::FinishIncoming(bool accepted, const std::string& title,
                                       const std::string& description)
{
    // The invitations model has stopped the ringing already, whatever the answer.
    if (around_.trayToolTip)
        around_.trayToolTip(accepted);
    // A refusal changes only the tray text; title, description and the connecting state stay as
    // they were.
    if (!accepted)
        return;
    GetModel().SetTitle(title);
    GetModel().SetDescription(description);
    // Holds until the conference begins, where TellState clears it, or until OnJoinAbort or
    // OnWaitingChanged gives up.
    connecting_ = true;
    TellState();
}

// ---- inviting ----

void ConferenceControl::ShowInviteDialog()
{
    // A full conference ignores the request without a message.
    if (GetModel().GetMemberCount() >= ConferenceModel::kMaxMembers)
        return;
    // One at a time: a second request while it is open raises the open one.
    if (inviteDialog_ != nullptr)
    {
        inviteDialog_->Raise();
        return;
    }
    InviteDialog dialog(Parent(),
                        around_.inviteContacts ? around_.inviteContacts() : std::vector<InviteContact>());
    dialog.CentreOnScreen();
    // The dialog lives on the stack, so the pointer is valid only during ShowModal. That call runs
    // its own event loop, in which a second request can arrive and find the pointer.
    inviteDialog_ = &dialog;
    const int answer = dialog.ShowModal();
    // Cleared before any return, since the dialog is destroyed when this method ends.
    inviteDialog_ = nullptr;
    if (answer != wxID_OK)
        return;
    // The chosen contact decides the way: a SIP contact has to be called first to learn its
    // address, everything else is looked up as a host.
    if (dialog.IsSipContact())
    {
        InviteSipContact(dialog.GetAddress(), dialog.GetContactId(), dialog.GetContactName());
    }
    else
    {
        InviteAddress(dialog.GetAddress(), dialog.GetContactName());
    }
}

bool ConferenceControl::IsResolving() const
{
    return resolver_->IsBusy();
}

void ConferenceControl::InviteAddress(const std::string& text, const std::string& contactName)
{
    const ::InviteAddress target = ParseInviteAddress(text);
    // Text without a host is ignored without a message.
    if (target.host.empty())
        return;
    if (!target.lookable)
    {
        // A host that cannot be looked up takes the same path as a failed look-up, so the user
        // sees the same warning. The empty address is not read in that case.
        OnResolved(target, contactName, false, sockaddr_in{});
        return;
    }
    // The look-up may take long (or never end); the window goes on meanwhile.
    resolver_->Resolve(target.host, target.port,
                       [this, target, contactName](bool found, const sockaddr_in& address)
                       { OnResolved(target, contactName, found, address); });
}

void ConferenceControl::OnResolved(const ::InviteAddress& target, const std::string& contactName, bool found,
                                   const sockaddr_in& address)
{
    if (!found)
    {
        // The host as typed is sanitized and limited to 255 characters before it goes into the
        // box; the punctuation is translated like the words.
        const std::string message = Translate("Could not resolve ip address\n") +
                                    SanitizePeerText(target.host, 255) + Translate(":") +
                                    std::to_string(target.port) + Translate(".") +
                                    Translate("\n\nNo invitation will be sent.");
        ShowBox(Parent(), "Warning", message, MessageBoxW::IconWarning);
        return;
    }
    // Without the hook the check below works with an empty set of own addresses.
    OwnAddresses own = around_.ownAddresses ? around_.ownAddresses() : OwnAddresses{};
    // Can be judged only now: a host name may lead back to this machine, which shows in the
    // resolved address and not in the typed text.
    if (IsSelfInvitation(target, address, own))
    {
        ShowBox(Parent(), kInvitationErrorCaption, Translate(kSelfInvitation), MessageBoxW::IconError);
        return;
    }
    // The plain pointer is for filling in the fields, the RefPtr keeps the event. On the early
    // return below it lets go of the request, which is then never sent.
    auto* request = new GcpJoinRequestEvent();
    RefPtr<Event> handle(request);
    // The returned id comes back in the join, failure and refusal events. Stored as gcpUserIndex,
    // it leads them to this invitee's entry. The -1 stands where a SIP invitation passes its
    // contact id.
    const uint32_t joinId = request->AddUser(address, -1);
    request->title = GetModel().GetTitle();
    request->description = GetModel().GetDescription();
    Participant invitee;
    invitee.nickname = contactName;
    invitee.hostAddress = target.host;
    invitee.port = target.port;
    invitee.gcpUserIndex = joinId;
    // The entry is made before the request goes out, so that an answer finds it.
    if (!waiting_->AddParticipant(invitee))
        return; // invited already and still waiting
    GetLog().AddEntry(
        FillPlaceholder(Translate("Sent invitation to %s"), target.host + ":" + std::to_string(target.port)),
        std::time(nullptr));
    // The event log names the contact (its display name), or the address where none was chosen.
    LogEvent(FillPlaceholder(Translate("Sent invitation to %s"), WaitingResponseModel::NameOf(invitee)));
    // Inviting a further person from within a conference does not count as connecting.
    if (!GetModel().IsInConference())
        connecting_ = true;
    TellState();
    // Sent after the entry and the connecting state are set, so an answer handled during the
    // dispatch would meet both.
    Send(handle);
    ShowWaitingDialog();
}

void ConferenceControl::InviteSipContact(const std::string& address, int32_t contactId,
                                         const std::string& name)
{
    Config* config = Config::GetInstance();
    // Whether SIP is activated goes into the test along with the configured address.
    if (IsOwnSipAddress(address, config->GetSipAddress(), config->GetSipActivated() > 0))
    {
        ShowBox(Parent(), kInvitationErrorCaption, Translate(kSelfInvitation), MessageBoxW::IconError);
        return;
    }
    const SipAddress callee = SipAddress::FromUserText(address);
    Participant invitee;
    invitee.nickname = name;
    invitee.hostAddress = callee.GetText();
    invitee.contactId = contactId;
    // The entry has no join id yet. It is found by its contact id until OnSipFound supplies the
    // address and the id.
    if (!waiting_->AddSipParticipant(invitee))
        return; // called already
    ShowWaitingDialog();
    // This only starts the call. connecting_ is not set here but in OnSipCallResult, once an
    // address is known and the join request can be sent.
    Send(RefPtr<Event>(new SipInitiateCallEvent(callee, contactId)));
}

void ConferenceControl::OnSipCallResult(const SipReturnedIpEvent& event)
{
    if (!waiting_->IsSipCallWaiting(event.contactId))
        return; // not a call of this window, or answered already
    // The result code alone is not enough: a zero address or port could not be invited and is
    // treated as a failure.
    const bool found = event.result == SipCallResult::kFound && event.address.sin_addr.s_addr != 0 &&
                       event.address.sin_port != 0;
    if (!found)
    {
        std::string name;
        // The name is looked up before OnSipFailed, because the search accepts only entries that
        // are still waiting.
        for (const Participant& p : waiting_->GetParticipants())
        {
            if (p.sip && p.contactId == event.contactId && p.state == Participant::Waiting)
                name = WaitingResponseModel::NameOf(p);
        }
        waiting_->OnSipFailed(event.contactId, event.result, event.text);
        // Fitted into 16 bits for the text: -1 and 70000 both become 0xFFFF, while 404 stays 404.
        // A plain cast would turn 70000 into 4464, the number of another result.
        const uint16_t result =
            static_cast<uint16_t>(event.result < 0 || event.result > 0xFFFF ? 0xFFFF : event.result);
        LogEvent(Translate("Error during sip invitation of ") + name + " - " +
                 WaitingResponseModel::SipFailureText(result, event.text,
                                                      !Config::GetInstance()->GetSipProxy().empty(),
                                                      [](const std::string& key) { return Translate(key); }));
        return;
    }
    // The call found the callee's working address: it is invited like any other peer.
    auto* request = new GcpJoinRequestEvent();
    RefPtr<Event> handle(request);
    // The contact id goes along with the address, so the request still names the contact that was
    // called.
    const uint32_t joinId = request->AddUser(event.address, event.contactId);
    request->title = GetModel().GetTitle();
    request->description = GetModel().GetDescription();
    const std::string address = AddressToString(event.address);
    // INET_ADDRSTRLEN has room for any IPv4 address with its closing null. Zeroed first, so the
    // text is empty if the conversion fails.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &event.address.sin_addr, text, sizeof(text));
    // Turns the called contact into an ordinary invitee, with its address, its port in host byte
    // order and the join id for later answers. If the entry does not accept this, the request is
    // dropped unsent.
    if (!waiting_->OnSipFound(event.contactId, text, ntohs(event.address.sin_port), joinId))
        return;
    GetLog().AddEntry(FillPlaceholder(Translate("Sent invitation to %s"), address), std::time(nullptr));
    if (!GetModel().IsInConference())
        connecting_ = true;
    TellState();
    Send(handle);
}

void ConferenceControl::ShowWaitingDialog()
{
    // One window serves all invitations. It is created when needed and reused until it is
    // destroyed; the handler then clears the pointer so the next invitation makes a new one.
    if (waitingDialog_ == nullptr)
    {
        waitingDialog_ = new WaitingDialog(Parent(), *waiting_);
        waitingDialog_->Bind(wxEVT_DESTROY,
                             [this](wxWindowDestroyEvent& event)
                             {
                                 // As with the other windows, destroy events of child controls
                                 // also arrive here.
                                 if (event.GetEventObject() == waitingDialog_)
                                     waitingDialog_ = nullptr;
                                 event.Skip();
                             });
        waitingDialog_->CentreOnScreen();
    }
    // Also called for a window that is already open, which brings it to the front.
    waitingDialog_->Show();
    waitingDialog_->Raise();
}

// ---- leaving ----

void ConferenceControl::Leave()
{
    if (!GetModel().IsInConference())
        return;
    // Only a request: the model stays in the conference until OnLeftConference is called. This
    // method asks nobody, so callers that need consent must get it first.
    Send(RefPtr<Event>(new GcpLeaveRequestEvent()));
}

void ConferenceControl::LeaveAsked()
{
    if (!GetModel().IsInConference())
        return;
    // The hook can veto the leave; without one, leaving is allowed.
    if (around_.mayLeave && !around_.mayLeave())
        return;
    Leave();
}

int ConferenceControl::AskLeaveBeforeQuit()
{
    // Results: 0 when there is nothing to leave, -1 when the user stays and the program must not
    // quit, 1 when the leave was requested.
    if (!GetModel().IsInConference())
        return 0;
    MessageBoxW question(Parent(), wxID_ANY, Translate("Leave Conference"), Translate(kLeaveBeforeQuit),
                         MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    question.CentreOnScreen(wxBOTH);
    // Any result other than Yes, such as closing the box, counts as staying.
    if (question.ShowModal() != MessageBoxW::ResultYes)
        return -1;
    Leave();
    // The program ends before the group confirms the leave: the log ends now.
    GetModel().OnLeftConference();
    return 1;
}
