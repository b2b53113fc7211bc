// ConferenceModel: members joining and leaving, the conference's start and end, routing the list events.
#include "gui/conference_control/conference_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_log.h"
#include "gui/conference_control/peer_text.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"

namespace
{
ConferenceModel* instance = nullptr;
} // namespace

int ConferenceMember::GetMaxGroupSize() const
{
    const int announced = info.GetCapabilities().GetMaxGroupSize();
    return announced == 0 ? ConferenceModel::kMaxMembers : std::min(announced, ConferenceModel::kMaxMembers);
}

ConferenceModel::ConferenceModel()
{
    Reset();
}

ConferenceModel::~ConferenceModel()
{
    moderation.Reset();
    audio.Reset();
}

ConferenceModel* ConferenceModel::GetInstance()
{
    if (instance == nullptr)
        instance = new ConferenceModel();
    return instance;
}

ConferenceModel* ConferenceModel::GetExisting()
{
    return instance;
}

void ConferenceModel::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

void ConferenceModel::SetSurroundings(Surroundings surroundings)
{
    around = std::move(surroundings);
    ModerationModel::Surroundings forModeration;
    forModeration.firstMember = around.firstMember;
    forModeration.translate = around.translate;
    forModeration.displayName = [this](uint32_t userId)
    {
        const ConferenceMember* member = FindMember(userId);
        return member ? member->GetDisplayName() : std::to_string(userId);
    };
    forModeration.log = [this](const std::string& line) { LogLine(line); };
    moderation.SetSurroundings(std::move(forModeration));
    if (!inConference)
        title = Tr("Meeting");
}

void ConferenceModel::SetListObserver(DListObserver* observer)
{
    listObserver = observer;
    moderation.SetListObserver(observer);
    audio.SetListObserver(observer);
}

std::string ConferenceModel::Tr(const std::string& key) const
{
    return around.translate ? around.translate(key) : key;
}

std::time_t ConferenceModel::Now() const
{
    return around.now ? around.now() : std::time(nullptr);
}

void ConferenceModel::LogLine(const std::string& text)
{
    if (log != nullptr)
        log->AddEntry(text, Now());
}

void ConferenceModel::Reset()
{
    title = Tr("Meeting");
    description.clear();
    inConference = false;
    ownUserId = 0;
    members.clear();
    selectedMember = -1;
    groupLimit = kMaxMembers;
}

void ConferenceModel::SetInConference(bool entered)
{
    if (entered == inConference)
        return;
    inConference = entered;
    startTime = 0;
    if (entered)
    {
        startTime = Now();
        if (log != nullptr)
            log->StartLog(title, description, startTime);
    }
    else
    {
        title.clear();
        description.clear();
        Reset();
        if (log != nullptr)
            log->EndLog(Now());
        // The shared-state models let go of the lists and start empty.
        moderation.Reset();
        audio.Reset();
        if (around.invitationAllowed)
            around.invitationAllowed(true);
    }
    NotifyText(AspectInConference, std::string());
}

bool ConferenceModel::AddMember(const UserInfo& record)
{
    if (ownUserId == 0)
    {
        ownUserId = around.ownUserId ? around.ownUserId() : 0;
        moderation.SetOwnUserId(static_cast<int32_t>(ownUserId));
        audio.SetOwnUserId(static_cast<int32_t>(ownUserId));
    }
    const uint32_t userId = record.GetId();
    // The same member reported twice (a join confirmation and its late notice) is one member.
    if (FindMember(userId) != nullptr)
        return true;
    if (members.empty())
        SetInConference(true);

    auto member = std::make_unique<ConferenceMember>();
    member->userId = userId;
    member->info = record;
    member->own = userId == ownUserId;
    const std::string formatted = around.displayName ? around.displayName(record.GetUserProfile())
                                                     : record.GetUserProfile().GetDisplayName();
    member->displayName = SanitizePeerText(formatted, kMaxPeerNameChars);
    if (member->displayName.empty())
        member->displayName = "#" + std::to_string(userId);
    const IceCandidateList& candidates = record.GetCandidateList();
    if (candidates.GetCount() > 0)
        member->address = candidates.GetCandidate(0).GetAddress();
    else
        DEBUG_INFO("member %u has no address candidate", userId);
    const std::string name = member->displayName;
    const bool own = member->own;

    LogLine(FillPlaceholder(Tr("%s joined conference"), name));
    if (!own && around.memberNotice)
        around.memberNotice(true, name);
    members.push_back(std::move(member));
    NotifyValue(AspectMemberAdded, static_cast<int32_t>(userId));
    RecomputeGroupLimit();

    if (own)
    {
        if (around.ownMemberAdded)
            around.ownMemberAdded();
        if (members.size() == 1)
            CreateFounderLists();
    }
    moderation.AddMemberStatus(static_cast<int32_t>(userId));
    audio.AddAudioState(static_cast<int32_t>(userId));
    if (members.size() >= static_cast<size_t>(kMaxMembers) && around.invitationAllowed)
        around.invitationAllowed(false);
    return true;
}

void ConferenceModel::CreateFounderLists()
{
    if (!around.createList || !around.makeList || !around.announceList)
        return;
    // The order every founder keeps: audio permission, video permission, video switched
    // off, conference mode, speakers, conference leaders.
    audio.CreateAudioPermissionDList(around.createList);
    around.createList(ConferenceListKind::VideoRestricted, true);
    around.createList(ConferenceListKind::VideoSwitchedOff, true);
    moderation.CreateConferenceModeDList(around.makeList, around.announceList);
    moderation.CreateSpeakerDList(around.createList);
    moderation.CreateConferenceLeaderDList(around.makeList, around.announceList);
}

bool ConferenceModel::RemoveMember(uint32_t userId)
{
    auto found =
        std::find_if(members.begin(), members.end(),
                     [userId](const std::unique_ptr<ConferenceMember>& m) { return m->userId == userId; });
    if (found == members.end())
        return false;
    const std::string name = (*found)->displayName;
    LogLine(FillPlaceholder(Tr("%s has left conference"), name));
    if (around.memberNotice)
        around.memberNotice(false, name);
    moderation.RemoveMemberStatus(static_cast<int32_t>(userId));
    audio.RemoveAudioState(static_cast<int32_t>(userId));
    if (selectedMember == static_cast<int32_t>(userId))
        SetSelectedMember(-1);
    // Observers of 102 still find the member.
    NotifyValue(AspectMemberRemoved, static_cast<int32_t>(userId));
    members.erase(std::find_if(members.begin(), members.end(),
                               [userId](const std::unique_ptr<ConferenceMember>& m)
                               { return m->userId == userId; }));
    RecomputeGroupLimit();
    return true;
}

void ConferenceModel::RecomputeGroupLimit()
{
    // From the members present, also when only one is left: a limit that a departed member
    // announced must not outlive it.
    int limit = kMaxMembers;
    for (const auto& member : members)
        limit = std::min(limit, member->GetMaxGroupSize());
    groupLimit = limit;
}

void ConferenceModel::OnJoinConfirm(const GcpJoinConfirmEvent& event)
{
    for (int32_t i = 0; i < event.count && i < GcpEventLimits::MaxEntries; ++i)
        AddMember(event.records[static_cast<size_t>(i)]);
}

void ConferenceModel::OnLateJoin(const UserInfo& member)
{
    AddMember(member);
}

void ConferenceModel::OnMemberLeft(uint32_t memberId)
{
    if (around.invitationAllowed)
        around.invitationAllowed(true);
    RemoveMember(memberId);
}

void ConferenceModel::OnLeftConference()
{
    SetInConference(false);
}

void ConferenceModel::OnListCreated(const RefPtr<DList>& list)
{
    if (!inConference || !list)
        return;
    switch (list->GetKind())
    {
    case ConferenceListKind::ConferenceMode:
        moderation.SetConferenceModeDList(list);
        break;
    case ConferenceListKind::Leaders:
        moderation.SetLeaderDList(list);
        break;
    case ConferenceListKind::Speakers:
        moderation.SetSpeakerDList(list);
        break;
    case ConferenceListKind::AudioRestricted:
        audio.SetAudioPermissionDList(list);
        break;
    default:
        break;
    }
}

void ConferenceModel::OnListEvent(const Event& event)
{
    if (!inConference)
        return;
    const int32_t type = event.GetTypeId();
    uint32_t listId = 0;
    uint32_t sender = 0;
    const DLMItemEvent* item = nullptr;
    const DLMPositionEvent* move = nullptr;
    switch (type)
    {
    case EventId::DLMAddAt:
    case EventId::DLMDelete:
    case EventId::DLMReplaceWithNewMember:
        item = static_cast<const DLMItemEvent*>(&event);
        listId = static_cast<uint32_t>(item->listId);
        sender = item->sender;
        break;
    case EventId::DLMMoveTo:
        move = static_cast<const DLMPositionEvent*>(&event);
        listId = static_cast<uint32_t>(move->listId);
        sender = move->sender;
        break;
    case EventId::DLMSetDList:
        listId = static_cast<uint32_t>(static_cast<const DLMSetDListEvent&>(event).listId);
        sender = static_cast<const DLMSetDListEvent&>(event).sender;
        break;
    default:
        return;
    }
    if (listId == 0)
        return;
    const bool entitled = moderation.IsEntitled(sender);
    uint32_t value = 0;
    const bool decoded = item != nullptr && DecodeListValue(item->bytes, value);
    if (item != nullptr && !decoded && type != EventId::DLMDelete)
        DEBUG_ERROR("list %u: an item of %u bytes does not decode", listId,
                    static_cast<unsigned>(item->bytes.size()));

    if (listId == moderation.GetModeListId())
    {
        if ((type == EventId::DLMAddAt || type == EventId::DLMReplaceWithNewMember) && decoded)
        {
            if (entitled)
                moderation.SetConferenceMode(static_cast<int32_t>(value));
            else
                DEBUG_ERROR("conference mode %u from member %u ignored: not entitled", value, sender);
        }
        return;
    }
    if (listId == moderation.GetLeaderListId())
    {
        switch (type)
        {
        case EventId::DLMAddAt:
            moderation.InsertLeader(decoded ? value : 0, item->position, entitled && decoded);
            break;
        case EventId::DLMDelete:
            moderation.RemoveLeader(item->position, entitled);
            break;
        case EventId::DLMMoveTo:
            moderation.MoveLeader(move->oldPosition, move->newPosition, entitled);
            break;
        case EventId::DLMReplaceWithNewMember:
            moderation.ReplaceLeaderHead(decoded ? value : 0, item->position, entitled && decoded);
            break;
        case EventId::DLMSetDList:
            moderation.ReadLeaderList(entitled);
            break;
        default:
            break;
        }
        if (!entitled)
            DEBUG_ERROR("leader list change from member %u not followed: not entitled", sender);
        return;
    }
    if (listId == audio.GetListId())
    {
        if (!entitled)
        {
            DEBUG_ERROR("audio permission change from member %u ignored: not entitled", sender);
            return;
        }
        if (type == EventId::DLMAddAt && decoded)
            audio.SetAudioState(static_cast<int32_t>(value), AudioState::Restricted);
        else if (type == EventId::DLMDelete && decoded)
            audio.SetAudioState(static_cast<int32_t>(value), AudioState::Allowed);
        else if (type == EventId::DLMSetDList)
            audio.ReadAudioPermissionList();
    }
}

const ConferenceMember* ConferenceModel::FindMember(uint32_t userId) const
{
    for (const auto& member : members)
    {
        if (member->userId == userId)
            return member.get();
    }
    return nullptr;
}

const ConferenceMember* ConferenceModel::GetMemberAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(members.size()))
    {
        DEBUG_ERROR("member position %d outside 0..%d", position, static_cast<int>(members.size()) - 1);
        return nullptr;
    }
    return members[static_cast<size_t>(position)].get();
}

void ConferenceModel::SetTitle(const std::string& text)
{
    title = text;
    NotifyText(AspectTitle, title);
}

void ConferenceModel::SetDescription(const std::string& text)
{
    description = text;
    NotifyText(AspectDescription, description);
}

void ConferenceModel::SetSelectedMember(int32_t userId)
{
    selectedMember = userId;
    NotifyValue(AspectSelectedMember, userId);
}
