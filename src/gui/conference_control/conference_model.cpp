// ConferenceModel: members joining and leaving, the conference's start and end, routing the list events.
#include "gui/conference_control/conference_model.h"

#include <algorithm>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_log.h"
#include "gui/conference_control/peer_text.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"

namespace
{
} // namespace

// Keeps the member list of the running conference and passes its events on to the moderation and
// audio models. The first AddMember enters the conference and OnLeftConference ends it, clearing
// members, title and both models. Every join or departure updates the log, the surroundings'
// callbacks, the observers and the group limit in a fixed order. Shared-list events go through
// OnListEvent, which reads the event, asks the moderation model whether the sender is entitled,
// and picks the handler by list id. Callbacks in around_ are optional and are tested before use.
int CountedMaxGroupSize(uint8_t announced)
{
    // An announced 0 gives 4, 3 gives 3 and 200 is cut to 4, so the result lies within 1..4.
    return announced == 0 ? ConferenceModel::kMaxMembers
                          : std::min(static_cast<int>(announced), ConferenceModel::kMaxMembers);
}

int ConferenceMember::GetMaxGroupSize() const
{
    return CountedMaxGroupSize(info_.GetCapabilities().GetMaxGroupSize());
}

ConferenceModel::ConferenceModel()
{
    // No translator is installed yet, so the title becomes the untranslated key "Meeting";
    // SetSurroundings translates it later.
    Reset();
}

ConferenceModel::~ConferenceModel()
{
    // members_ is declared after both models and is therefore destroyed before them. Resetting
    // here happens while the callbacks given to moderation_ can still look members up.
    moderation_.Reset();
    audio_.Reset();
}

ConferenceModel* ConferenceModel::GetInstance()
{
    return ContextMember<ConferenceModel>::Require();
}

ConferenceModel* ConferenceModel::GetExisting()
{
    return ContextMember<ConferenceModel>::Find();
}

void ConferenceModel::SetSurroundings(Surroundings surroundings)
{
    around_ = std::move(surroundings);
    ModerationModel::Surroundings forModeration;
    forModeration.firstMember = around_.firstMember;
    forModeration.translate = around_.translate;
    // An id that is not in the conference is shown as its number. The callbacks capture this,
    // which holds because moderation_ is part of the same object.
    forModeration.displayName = [this](uint32_t userId)
    {
        const ConferenceMember* member = FindMember(userId);
        return member ? member->GetDisplayName() : std::to_string(userId);
    };
    forModeration.log = [this](const std::string& line) { LogLine(line); };
    moderation_.SetSurroundings(std::move(forModeration));
    // During a conference the title belongs to that conference and must not be overwritten by the
    // default.
    if (!inConference_)
        title_ = Tr("Meeting");
}

void ConferenceModel::SetListObserver(DListObserver* observer)
{
    listObserver_ = observer;
    moderation_.SetListObserver(observer);
    audio_.SetListObserver(observer);
}

std::string ConferenceModel::Tr(const std::string& key) const
{
    return around_.translate ? around_.translate(key) : key;
}

std::time_t ConferenceModel::Now() const
{
    return around_.now ? around_.now() : std::time(nullptr);
}

void ConferenceModel::LogLine(const std::string& text)
{
    if (log_ != nullptr)
        log_->AddEntry(text, Now());
}

// Clears the model's own fields without notifying anyone and leaves the moderation and audio
// models alone; SetInConference resets those itself. Setting the own id to 0 makes the next
// AddMember ask for it again.
void ConferenceModel::Reset()
{
    title_ = Tr("Meeting");
    description_.clear();
    inConference_ = false;
    ownUserId_ = 0;
    members_.clear();
    selectedMember_ = -1;
    groupLimit_ = kMaxMembers;
}

void ConferenceModel::SetInConference(bool entered)
{
    // Repeating the present state does nothing, so the log is not started or ended twice and
    // observers hear only real changes.
    if (entered == inConference_)
        return;
    inConference_ = entered;
    startTime_ = 0;
    if (entered)
    {
        startTime_ = Now();
        // The log takes the title and description as they are now, so they must be set before the
        // first member is added to appear here.
        if (log_ != nullptr)
            log_->StartLog(title_, description_, startTime_);
    }
    else
    {
        title_.clear();
        description_.clear();
        Reset();
        if (log_ != nullptr)
            log_->EndLog(Now());
        // The shared-state models let go of the lists and start empty.
        moderation_.Reset();
        audio_.Reset();
        // A full conference may have switched invitations off, and leaving must lift that.
        if (around_.invitationAllowed)
            around_.invitationAllowed(true);
    }
    // Sent last, so that after leaving, observers find no members, a start time of 0 and the
    // default title.
    NotifyText(AspectInConference, std::string());
}

bool ConferenceModel::AddMember(const UserInfo& record)
{
    // Asked for until a nonzero id is known, and handed to both models before any member is
    // compared with it.
    if (ownUserId_ == 0)
    {
        ownUserId_ = around_.ownUserId ? around_.ownUserId() : 0;
        moderation_.SetOwnUserId(static_cast<int32_t>(ownUserId_));
        audio_.SetOwnUserId(static_cast<int32_t>(ownUserId_));
    }
    const uint32_t userId = record.GetId();
    // The same member reported twice (a join confirmation and its late notice) is one member.
    if (FindMember(userId) != nullptr)
        return true;
    // Runs before the join is logged, so the log's start comes ahead of the first "joined" line.
    // The member is not in members_ yet, so observers of the entry still count none.
    if (members_.empty())
        SetInConference(true);

    auto member = std::make_unique<ConferenceMember>();
    member->userId_ = userId;
    member->info_ = record;
    member->own_ = userId == ownUserId_;
    // A member without names keeps an empty display name (the invitation's own name for the
    // contact stays), and its notices carry none: what draws one writes "Unknown" in the language
    // of the moment. The log line is written once, so it reads "Unknown" at once.
    member->displayName_ = DisplayNameOf(record);
    const IceCandidateList& candidates = record.GetCandidateList();
    if (candidates.GetCount() > 0)
    {
        member->address_ = candidates.GetCandidate(0).GetAddress();
    }
    else
    {
        DEBUG_INFO("member %u has no address candidate", userId);
    }
    // Copied because the member is moved into members_ below, after which the local pointer is
    // null.
    const std::string name = member->displayName_;
    const bool own = member->own_;

    LogLine(FillPlaceholder(Tr("%s joined conference"),
                            ShownPeerName(name, [this](const std::string& key) { return Tr(key); })));
    if (!own && around_.memberNotice)
        around_.memberNotice(true, name);
    // Stored before the notification so that observers of 101 can find the member. The group limit
    // takes the newcomer into account only after they have been told.
    members_.push_back(std::move(member));
    NotifyValue(AspectMemberAdded, static_cast<int32_t>(userId));
    RecomputeGroupLimit();

    if (own)
    {
        if (around_.ownMemberAdded)
            around_.ownMemberAdded();
        // The own member being the only one means this client opens the conference and has to
        // provide its shared lists.
        if (members_.size() == 1)
            CreateFounderLists();
    }
    moderation_.AddMemberStatus(static_cast<int32_t>(userId));
    audio_.AddAudioState(static_cast<int32_t>(userId));
    // The fourth member makes the size 4 and turns invitations off. This only reports the state;
    // nothing here turns a member away.
    if (members_.size() >= static_cast<size_t>(kMaxMembers) && around_.invitationAllowed)
        around_.invitationAllowed(false);
    return true;
}

std::string ConferenceModel::DisplayNameOf(const UserInfo& record) const
{
    const std::string formatted = around_.displayName ? around_.displayName(record.GetUserProfile())
                                                      : record.GetUserProfile().GetDisplayName();
    // The name comes from a peer, so it is sanitized and limited in length whichever of the two
    // sources made it.
    return SanitizePeerText(formatted, kMaxPeerNameChars);
}

// Works from the stored records, so no member has to be reported again. One notification covers
// them all, and log lines already written keep the old names.
void ConferenceModel::RenameMembers()
{
    for (const auto& member : members_)
        member->displayName_ = DisplayNameOf(member->info_);
    NotifyValue(Aspect::DisplayNameRule, 0);
}

void ConferenceModel::CreateFounderLists()
{
    // Without any one of the three callbacks none of the lists is made, so a founder never has
    // just part of the set.
    if (!around_.createList || !around_.makeList || !around_.announceList)
        return;
    // The order every founder keeps: audio permission, video permission, video switched
    // off, conference mode, speakers, conference leaders.
    audio_.CreateAudioPermissionDList(around_.createList);
    around_.createList(ConferenceListKind::VideoRestricted, true);
    around_.createList(ConferenceListKind::VideoSwitchedOff, true);
    moderation_.CreateConferenceModeDList(around_.makeList, around_.announceList);
    moderation_.CreateSpeakerDList(around_.createList);
    moderation_.CreateConferenceLeaderDList(around_.makeList, around_.announceList);
}

bool ConferenceModel::RemoveMember(uint32_t userId)
{
    auto found =
        std::find_if(members_.begin(), members_.end(),
                     [userId](const std::unique_ptr<ConferenceMember>& m) { return m->userId_ == userId; });
    if (found == members_.end())
        return false;
    const std::string name = (*found)->displayName_;
    LogLine(FillPlaceholder(Tr("%s has left conference"),
                            ShownPeerName(name, [this](const std::string& key) { return Tr(key); })));
    if (around_.memberNotice)
        around_.memberNotice(false, name);
    moderation_.RemoveMemberStatus(static_cast<int32_t>(userId));
    audio_.RemoveAudioState(static_cast<int32_t>(userId));
    // The selection is dropped before the removal is announced, so observers of 102 no longer see
    // the leaving member as selected.
    if (selectedMember_ == static_cast<int32_t>(userId))
        SetSelectedMember(-1);
    // Observers of 102 still find the member.
    NotifyValue(AspectMemberRemoved, static_cast<int32_t>(userId));
    // Searched for again because observers ran in between, and a change to members_ would have
    // made the earlier iterator invalid.
    members_.erase(std::find_if(members_.begin(), members_.end(),
                                [userId](const std::unique_ptr<ConferenceMember>& m)
                                { return m->userId_ == userId; }));
    // Must follow the erase, or the departed member's limit would still count. Removing the last
    // member does not end the conference; OnLeftConference does that.
    RecomputeGroupLimit();
    return true;
}

void ConferenceModel::RecomputeGroupLimit()
{
    // From the members present, also when only one is left: a limit that a departed member
    // announced must not outlive it.
    int limit = kMaxMembers;
    // Members announcing 0, 3 and 4 count as 4, 3 and 4, so the limit is 3; when the second one
    // leaves it rises to 4. With no members it stays 4.
    for (const auto& member : members_)
        limit = std::min(limit, member->GetMaxGroupSize());
    groupLimit_ = limit;
}

void ConferenceModel::OnJoinConfirm(const GcpJoinConfirmEvent& event)
{
    // Bounded by the record limit as well as by the event's count, so a count that is too large
    // cannot read past the records and a negative one adds nobody.
    for (int32_t i = 0; i < event.count && i < GcpEventLimits::MaxEntries; ++i)
        AddMember(event.records[static_cast<size_t>(i)]);
}

void ConferenceModel::OnLateJoin(const UserInfo& member)
{
    AddMember(member);
}

void ConferenceModel::OnMemberLeft(uint32_t memberId)
{
    // Invitations are opened again even when the id turns out to be unknown and RemoveMember does
    // nothing.
    if (around_.invitationAllowed)
        around_.invitationAllowed(true);
    RemoveMember(memberId);
}

void ConferenceModel::OnLeftConference()
{
    SetInConference(false);
}

void ConferenceModel::OnListCreated(const RefPtr<DList>& list)
{
    if (!inConference_ || !list)
        return;
    switch (list->GetKind())
    {
    case ConferenceListKind::ConferenceMode:
        moderation_.SetConferenceModeDList(list);
        break;
    case ConferenceListKind::Leaders:
        moderation_.SetLeaderDList(list);
        break;
    case ConferenceListKind::Speakers:
        moderation_.SetSpeakerDList(list);
        break;
    case ConferenceListKind::AudioRestricted:
        audio_.SetAudioPermissionDList(list);
        break;
    // Other kinds are not followed, including the two video lists that CreateFounderLists makes.
    default:
        break;
    }
}

// A change of a shared list as the handlers of each list kind read it.
struct ConferenceModel::ListChange
{
    int32_t type = 0;
    uint32_t listId = 0;
    uint32_t sender = 0;
    // item and move point into the event being handled, so a ListChange must not outlive it. At
    // most one of them is set; both are null for DLMSetDList.
    const DLMItemEvent* item = nullptr;
    const DLMPositionEvent* move = nullptr;
    bool entitled = false;
    bool decoded = false;
    uint32_t value = 0;
};

// Fills in type, list id, sender and item or move; entitled, decoded and value are left to
// OnListEvent. The casts depend on the type id matching the event's class. Returns false for other
// event types and for list id 0.
bool ConferenceModel::ReadListChange(const Event& event, ListChange& change)
{
    change.type = event.GetTypeId();
    switch (change.type)
    {
    case EventId::DLMAddAt:
    case EventId::DLMDelete:
    case EventId::DLMReplaceWithNewMember:
        change.item = static_cast<const DLMItemEvent*>(&event);
        change.listId = static_cast<uint32_t>(change.item->listId);
        change.sender = change.item->sender;
        break;
    case EventId::DLMMoveTo:
        change.move = static_cast<const DLMPositionEvent*>(&event);
        change.listId = static_cast<uint32_t>(change.move->listId);
        change.sender = change.move->sender;
        break;
    case EventId::DLMSetDList:
        change.listId = static_cast<uint32_t>(static_cast<const DLMSetDListEvent&>(event).listId);
        change.sender = static_cast<const DLMSetDListEvent&>(event).sender;
        break;
    default:
        return false;
    }
    return change.listId != 0;
}

void ConferenceModel::OnModeListChange(const ListChange& c)
{
    // Only an added or replacing item carries a new mode, and an item that does not decode has no
    // usable value.
    if ((c.type != EventId::DLMAddAt && c.type != EventId::DLMReplaceWithNewMember) || !c.decoded)
        return;
    if (c.entitled)
    {
        moderation_.SetConferenceMode(static_cast<int32_t>(c.value));
    }
    else
    {
        DEBUG_ERROR("conference mode %u from member %u ignored: not entitled", c.value, c.sender);
    }
}

// Unlike the mode and audio handlers, this passes on changes from members who are not entitled,
// with the flag false, and leaves it to the moderation model what to do with them.
void ConferenceModel::OnLeaderListChange(const ListChange& c)
{
    const uint32_t value = c.decoded ? c.value : 0;
    switch (c.type)
    {
    case EventId::DLMAddAt:
        // An entitled sender whose item does not decode is passed on as not entitled, with value
        // 0. Removing and moving go by position and need no value.
        moderation_.InsertLeader(value, c.item->position, c.entitled && c.decoded);
        break;
    case EventId::DLMDelete:
        moderation_.RemoveLeader(c.item->position, c.entitled);
        break;
    case EventId::DLMMoveTo:
        moderation_.MoveLeader(c.move->oldPosition, c.move->newPosition, c.entitled);
        break;
    case EventId::DLMReplaceWithNewMember:
        moderation_.ReplaceLeaderHead(value, c.item->position, c.entitled && c.decoded);
        break;
    case EventId::DLMSetDList:
        moderation_.ReadLeaderList(c.entitled);
        break;
    default:
        break;
    }
    if (!c.entitled)
        DEBUG_ERROR("leader list change from member %u not followed: not entitled", c.sender);
}

void ConferenceModel::OnAudioListChange(const ListChange& c)
{
    if (!c.entitled)
    {
        DEBUG_ERROR("audio permission change from member %u ignored: not entitled", c.sender);
        return;
    }
    if (c.type == EventId::DLMAddAt && c.decoded)
    {
        // The list names the restricted members, so adding an id restricts that member and
        // deleting it allows the member again. Both need the decoded id; a whole new list is read
        // afresh instead.
        audio_.SetAudioState(static_cast<int32_t>(c.value), AudioState::Restricted);
    }
    else if (c.type == EventId::DLMDelete && c.decoded)
    {
        audio_.SetAudioState(static_cast<int32_t>(c.value), AudioState::Allowed);
    }
    else if (c.type == EventId::DLMSetDList)
    {
        audio_.ReadAudioPermissionList();
    }
}

void ConferenceModel::OnListEvent(const Event& event)
{
    if (!inConference_)
        return;
    ListChange change;
    if (!ReadListChange(event, change))
        return;
    // The moderation model decides for every list, the audio permission list included.
    change.entitled = moderation_.IsEntitled(change.sender);
    change.decoded = change.item != nullptr && DecodeListValue(change.item->bytes, change.value);
    // A deletion that does not decode is not reported, since the leader list removes by position
    // and can do without the value.
    if (change.item != nullptr && !change.decoded && change.type != EventId::DLMDelete)
    {
        DEBUG_ERROR("list %u: an item of %u bytes does not decode", change.listId,
                    static_cast<unsigned>(change.item->bytes.size()));
    }

    // A list id that matches none of the three held lists is dropped without a message.
    if (change.listId == moderation_.GetModeListId())
    {
        OnModeListChange(change);
    }
    else if (change.listId == moderation_.GetLeaderListId())
    {
        OnLeaderListChange(change);
    }
    else if (change.listId == audio_.GetListId())
    {
        OnAudioListChange(change);
    }
}

// A null argument keeps that part of the record. No notification is sent and the group limit is
// not recomputed.
bool ConferenceModel::UpdateMemberCapabilities(uint32_t userId, const QosBandWidthCapabilities* bandWidth,
                                               const QosMediaCapabilities* media)
{
    for (const auto& member : members_)
    {
        if (member->userId_ != userId)
            continue;
        Capabilities& capabilities = member->info_.EditCapabilities();
        if (bandWidth != nullptr)
            capabilities.SetBandWidthCapabilities(*bandWidth);
        if (media != nullptr)
            capabilities.SetMediaCapabilities(*media);
        return true;
    }
    return false;
}

// The pointer stays good while others join, because each member is allocated separately, but ends
// when this member is removed or the model is reset.
const ConferenceMember* ConferenceModel::FindMember(uint32_t userId) const
{
    for (const auto& member : members_)
    {
        if (member->userId_ == userId)
            return member.get();
    }
    return nullptr;
}

// Positions follow the order of joining, and a departure moves later members down by one, so a
// position must not be kept across changes.
const ConferenceMember* ConferenceModel::GetMemberAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(members_.size()))
    {
        DEBUG_ERROR("member position %d outside 0..%d", position, static_cast<int>(members_.size()) - 1);
        return nullptr;
    }
    return members_[static_cast<size_t>(position)].get();
}

void ConferenceModel::SetTitle(const std::string& text)
{
    title_ = text;
    NotifyText(AspectTitle, title_);
}

void ConferenceModel::SetDescription(const std::string& text)
{
    description_ = text;
    NotifyText(AspectDescription, description_);
}

// The id is not checked against the members; -1 means that nobody is selected. Observers are told
// even when the value is unchanged.
void ConferenceModel::SetSelectedMember(int32_t userId)
{
    selectedMember_ = userId;
    NotifyValue(AspectSelectedMember, userId);
}
