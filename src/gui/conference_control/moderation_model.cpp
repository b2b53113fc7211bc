// ModerationModel: following the mode and leader lists, the rights of the succession's head, the corrections.
#include "gui/conference_control/moderation_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "mods/dlm/dlm.h"

namespace
{
const char kLeaderAssignedKey[] = "Conference leader privileges assigned to %s";

bool ValidMode(int32_t mode)
{
    return mode >= ConferenceMode::Discussion && mode <= ConferenceMode::Auditorium;
}
} // namespace

ModerationModel::ModerationModel() = default;

ModerationModel::~ModerationModel()
{
    Release(modeList, modeListId);
    Release(leaderList, leaderListId);
    Release(speakerList, speakerListId);
}

MemberStatus* ModerationModel::Find(int32_t userId)
{
    for (auto& status : statuses)
    {
        if (status->userId == userId)
            return status.get();
    }
    return nullptr;
}

const MemberStatus* ModerationModel::FindMemberStatus(int32_t userId) const
{
    for (const auto& status : statuses)
    {
        if (status->userId == userId)
            return status.get();
    }
    return nullptr;
}

void ModerationModel::AddMemberStatus(int32_t userId)
{
    if (Find(userId) != nullptr)
        return;
    auto status = std::make_unique<MemberStatus>();
    status->userId = userId;
    statuses.push_back(std::move(status));
    NotifyValue(AspectMemberStatus, userId);
    // A member that was already first in the succession takes its rights now.
    UpdateRights();
}

void ModerationModel::RemoveMemberStatus(int32_t userId)
{
    auto found =
        std::find_if(statuses.begin(), statuses.end(),
                     [userId](const std::unique_ptr<MemberStatus>& s) { return s->userId == userId; });
    if (found == statuses.end())
        return;
    statuses.erase(found);
    if (moderator == userId)
        moderator = -1;
    if (conferenceLeader == userId)
        conferenceLeader = -1;
}

void ModerationModel::SetFlag(int32_t userId, int32_t flag, bool on)
{
    MemberStatus* status = Find(userId);
    if (status == nullptr)
        return;
    status->flags = on ? (status->flags | flag) : (status->flags & ~flag);
    NotifyValue(AspectMemberStatus, userId);
}

void ModerationModel::UpdateRights()
{
    int32_t head = succession.empty() ? -1 : static_cast<int32_t>(succession.front());
    if (head != -1 && Find(head) == nullptr)
        head = -1;
    const int32_t wantedLeader = mode == ConferenceMode::Discussion ? head : -1;
    const int32_t wantedModerator = mode == ConferenceMode::Discussion ? -1 : head;
    if (conferenceLeader != wantedLeader && conferenceLeader != -1)
    {
        const int32_t previous = conferenceLeader;
        conferenceLeader = -1;
        SetFlag(previous, MemberStatus::ConferenceLeader, false);
    }
    if (moderator != wantedModerator && moderator != -1)
    {
        const int32_t previous = moderator;
        moderator = -1;
        SetFlag(previous, MemberStatus::Moderator, false);
    }
    if (wantedModerator != -1 && moderator != wantedModerator)
    {
        moderator = wantedModerator;
        SetFlag(moderator, MemberStatus::Moderator, true);
    }
    if (wantedLeader != -1 && conferenceLeader != wantedLeader)
    {
        conferenceLeader = wantedLeader;
        SetFlag(conferenceLeader, MemberStatus::ConferenceLeader, true);
        if (around.log && around.translate)
        {
            std::string line = around.translate(kLeaderAssignedKey);
            const std::string name =
                around.displayName ? around.displayName(conferenceLeader) : std::string();
            const size_t at = line.find("%s");
            if (at != std::string::npos)
                line.replace(at, 2, name);
            around.log(line);
        }
    }
}

bool ModerationModel::IsEntitled(uint32_t sender) const
{
    if (sender == 0)
        return true;
    if ((conferenceLeader != -1 && sender == static_cast<uint32_t>(conferenceLeader)) ||
        (moderator != -1 && sender == static_cast<uint32_t>(moderator)))
        return true;
    return around.firstMember && sender == around.firstMember();
}

uint32_t ModerationModel::ResponsibleMember() const
{
    if (!succession.empty())
        return succession.front();
    return around.firstMember ? around.firstMember() : 0;
}

void ModerationModel::SetConferenceMode(int32_t newMode)
{
    if (!ValidMode(newMode))
    {
        DEBUG_ERROR("conference mode %d ignored: not a mode", newMode);
        return;
    }
    mode = newMode;
    UpdateRights();
    NotifyValue(AspectMode, mode);
}

size_t ModerationModel::SuccessionPositionFor(size_t mirrorPosition) const
{
    size_t position = 0;
    for (size_t i = 0; i < mirrorPosition && i < leaderMirror.size(); ++i)
    {
        if (position < succession.size() &&
            std::find(succession.begin(), succession.end(), leaderMirror[i]) != succession.end())
            ++position;
    }
    return std::min(position, succession.size());
}

void ModerationModel::InsertLeader(uint32_t userId, int32_t position, bool entitled)
{
    if (position == -1)
        position = static_cast<int32_t>(leaderMirror.size());
    if (position < 0 || static_cast<size_t>(position) > leaderMirror.size())
    {
        // Out of step with the list: take it whole.
        ReadLeaderList(entitled);
        return;
    }
    const size_t place = SuccessionPositionFor(static_cast<size_t>(position));
    leaderMirror.insert(leaderMirror.begin() + position, userId);
    if (!entitled)
    {
        DEBUG_INFO("leader list entry %u at %d not followed: its sender is not entitled", userId, position);
        return;
    }
    succession.insert(succession.begin() + static_cast<std::ptrdiff_t>(place), userId);
    UpdateRights();
}

void ModerationModel::RemoveLeader(int32_t position, bool entitled)
{
    if (position < 0 || static_cast<size_t>(position) >= leaderMirror.size())
        return;
    const uint32_t removed = leaderMirror[static_cast<size_t>(position)];
    leaderMirror.erase(leaderMirror.begin() + position);
    if (!entitled)
    {
        DEBUG_INFO("leader list removal of %u not followed: its sender is not entitled", removed);
        return;
    }
    auto found = std::find(succession.begin(), succession.end(), removed);
    if (found == succession.end())
        return;
    const bool wasHead = found == succession.begin();
    succession.erase(found);
    UpdateRights();
    CorrectAfterRemoval(removed, wasHead);
}

void ModerationModel::CorrectAfterRemoval(uint32_t removed, bool wasHead)
{
    (void)removed;
    // Every member sees the same event; only one of them asks for the corrections, so that
    // the group receives each of them once.
    const bool responsible = ownUserId > 0 && ResponsibleMember() == static_cast<uint32_t>(ownUserId);
    if (wasHead && mode != ConferenceMode::Discussion && !succession.empty() && responsible && speakerList)
    {
        const uint32_t newModerator = succession.front();
        auto queued = std::find(speakerQueue.begin(), speakerQueue.end(), newModerator);
        if (queued != speakerQueue.end())
        {
            speakerList->MoveToFront(static_cast<int32_t>(queued - speakerQueue.begin()), false);
        }
        else
        {
            SerializableUserID item(newModerator);
            speakerList->Prepend(item, newModerator, false);
        }
    }
    if (!succession.empty())
        return;
    // Each member takes back its own speaker entries.
    DeleteOwnSpeakerItems();
    if (mode != ConferenceMode::Discussion && responsible && modeList)
    {
        SerializableConferenceMode discussion(ConferenceMode::Discussion);
        modeList->ReplaceWithNewMember(discussion, 0, 0, false);
    }
}

void ModerationModel::DeleteOwnSpeakerItems()
{
    if (!speakerList || ownUserId <= 0)
        return;
    SharedObjectLocker lock(speakerList.Get());
    std::vector<int32_t> own;
    const std::vector<DListItem> items = speakerList->GetItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].ownerId == static_cast<uint32_t>(ownUserId))
            own.push_back(static_cast<int32_t>(i));
    }
    // From the highest index down: a list that applies each deletion at once moves the later
    // items forward, which would make the lower indexes of the snapshot miss.
    for (auto index = own.rbegin(); index != own.rend(); ++index)
        speakerList->DeleteAt(*index, false);
}

void ModerationModel::MoveLeader(int32_t from, int32_t to, bool entitled)
{
    if (from < 0 || static_cast<size_t>(from) >= leaderMirror.size())
        return;
    const uint32_t moved = leaderMirror[static_cast<size_t>(from)];
    leaderMirror.erase(leaderMirror.begin() + from);
    if (to < 0 || static_cast<size_t>(to) > leaderMirror.size())
        to = static_cast<int32_t>(leaderMirror.size());
    leaderMirror.insert(leaderMirror.begin() + to, moved);
    if (!entitled)
    {
        DEBUG_INFO("leader list move of %u not followed: its sender is not entitled", moved);
        return;
    }
    auto found = std::find(succession.begin(), succession.end(), moved);
    if (found == succession.end())
        return;
    // A reorder only moves the rights to a new head; it never ends a moderation.
    succession.erase(found);
    const size_t place = SuccessionPositionFor(static_cast<size_t>(to));
    succession.insert(succession.begin() + static_cast<std::ptrdiff_t>(place), moved);
    UpdateRights();
}

void ModerationModel::ReplaceLeaderHead(uint32_t userId, int32_t position, bool entitled)
{
    if (position < 0 || static_cast<size_t>(position) >= leaderMirror.size())
        return;
    const uint32_t previous = leaderMirror[static_cast<size_t>(position)];
    leaderMirror[static_cast<size_t>(position)] = userId;
    if (!entitled || position != 0)
        return;
    auto found = std::find(succession.begin(), succession.end(), previous);
    if (found != succession.end())
        *found = userId;
    else
        succession.insert(succession.begin(), userId);
    UpdateRights();
}

void ModerationModel::ReadLeaderList(bool entitled)
{
    std::vector<uint32_t> read;
    if (leaderList)
    {
        SharedObjectLocker lock(leaderList.Get());
        for (const DListItem& item : leaderList->GetItems())
        {
            uint32_t id = 0;
            if (!DecodeListValue(item.data, id))
                DEBUG_ERROR("leader list item of %u bytes skipped", item.GetSize());
            read.push_back(id); // 0 keeps the position of an item that does not decode
        }
    }
    leaderMirror = read;
    if (!entitled)
        return;
    succession.clear();
    for (uint32_t id : read)
    {
        if (id != 0)
            succession.push_back(id);
    }
    UpdateRights();
}

void ModerationModel::ReadConferenceModeList()
{
    if (!modeList)
        return;
    std::vector<DListItem> items;
    {
        SharedObjectLocker lock(modeList.Get());
        items = modeList->GetItems();
    }
    for (const DListItem& item : items)
    {
        uint32_t value = 0;
        if (DecodeListValue(item.data, value))
            SetConferenceMode(static_cast<int32_t>(value));
    }
}

void ModerationModel::CreateConferenceModeDList(const ListMaker& make, const ListAnnouncer& announce)
{
    RefPtr<DList> list = make(ConferenceListKind::ConferenceMode, true);
    if (!list)
        return;
    // Not announced yet, so the entry is in the list at once.
    SerializableConferenceMode discussion(ConferenceMode::Discussion);
    list->Append(discussion, 0, false);
    modeList = list;
    if (!announce(list))
        DEBUG_ERROR("the conference mode list could not be announced");
}

void ModerationModel::CreateSpeakerDList(
    const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced)
{
    RefPtr<DList> list = createAnnounced(ConferenceListKind::Speakers, true);
    if (list)
        speakerList = list;
}

void ModerationModel::CreateConferenceLeaderDList(const ListMaker& make, const ListAnnouncer& announce)
{
    RefPtr<DList> list = make(ConferenceListKind::Leaders, false);
    if (!list)
        return;
    leaderList = list;
    if (!announce(list))
        DEBUG_ERROR(
            "Distributed conference leader list could not bew created. Maybe there are too many other "
            "DLists?");
}

void ModerationModel::SetConferenceModeDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (modeList && modeList.Get() != list.Get() && listObserver)
        modeList->Detach(listObserver);
    modeList = list;
    modeListId = list->GetListId();
    if (listObserver)
        list->Attach(listObserver);
    ReadConferenceModeList();
}

void ModerationModel::SetLeaderDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (leaderList && leaderList.Get() != list.Get() && listObserver)
        leaderList->Detach(listObserver);
    leaderList = list;
    leaderListId = list->GetListId();
    if (listObserver)
        list->Attach(listObserver);
    ReadLeaderList(true);
}

void ModerationModel::SetSpeakerDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (speakerList && speakerList.Get() != list.Get() && listObserver)
        speakerList->Detach(listObserver);
    speakerList = list;
    speakerListId = list->GetListId();
    if (listObserver)
        list->Attach(listObserver);
}

void ModerationModel::Release(RefPtr<DList>& list, uint32_t& listId)
{
    if (list && listObserver)
        list->Detach(listObserver);
    list = RefPtr<DList>();
    listId = 0;
}

void ModerationModel::Reset()
{
    Release(modeList, modeListId);
    Release(leaderList, leaderListId);
    Release(speakerList, speakerListId);
    mode = ConferenceMode::Discussion;
    moderator = -1;
    conferenceLeader = -1;
    ownUserId = -1;
    statuses.clear();
    succession.clear();
    leaderMirror.clear();
    speakerQueue.clear();
    NotifyValue(AspectReset, 0);
}
