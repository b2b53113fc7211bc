// ModerationModel: following the mode and leader lists, the rights of the succession's head, the corrections.
#include "gui/conference_control/moderation_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "mods/dlm/dlm.h"

namespace
{
// The first "%s" in the translated text gives way to the new leader's display name in
// UpdateRights.
const char kLeaderAssignedKey[] = "Conference leader privileges assigned to %s";

// A range check is enough only while the modes are numbered without gaps from Discussion to
// Auditorium.
bool ValidMode(int32_t mode)
{
    return mode >= ConferenceMode::Discussion && mode <= ConferenceMode::Auditorium;
}
} // namespace

ModerationModel::ModerationModel() = default;

// The lists are reference-counted and can outlive the model, so the observer is detached from each
// of them here. Unlike Reset, this sends no notification.
ModerationModel::~ModerationModel()
{
    Release(modeList_, modeListId_);
    Release(leaderList_, leaderListId_);
    Release(speakerList_, speakerListId_);
}

// The pointer stays owned by statuses_. Adding members does not move the status it points to, but
// RemoveMemberStatus and Reset destroy it.
MemberStatus* ModerationModel::Find(int32_t userId)
{
    for (auto& status : statuses_)
    {
        if (status->userId == userId)
            return status.get();
    }
    return nullptr;
}

const MemberStatus* ModerationModel::FindMemberStatus(int32_t userId) const
{
    for (const auto& status : statuses_)
    {
        if (status->userId == userId)
            return status.get();
    }
    return nullptr;
}

// A second add for the same id changes nothing and notifies nobody. A new status is announced
// first without flags; a right that falls to it follows as a second notification from SetFlag.
void ModerationModel::AddMemberStatus(int32_t userId)
{
    if (Find(userId) != nullptr)
        return;
    auto status = std::make_unique<MemberStatus>();
    status->userId = userId;
    statuses_.push_back(std::move(status));
    NotifyValue(AspectMemberStatus, userId);
    // A member that was already first in the succession takes its rights now.
    UpdateRights();
}

// The status goes without a notification, and succession_ keeps the id: a head that leaves and is
// added again gets its right back through AddMemberStatus.
void ModerationModel::RemoveMemberStatus(int32_t userId)
{
    auto found =
        std::find_if(statuses_.begin(), statuses_.end(),
                     [userId](const std::unique_ptr<MemberStatus>& s) { return s->userId == userId; });
    if (found == statuses_.end())
        return;
    statuses_.erase(found);
    // The holder fields are cleared directly because no status is left whose flag SetFlag could
    // take away.
    if (moderator_ == userId)
        moderator_ = -1;
    if (conferenceLeader_ == userId)
        conferenceLeader_ = -1;
}

// Observers are notified even if the flag already had the wanted value; for a member without a
// status nothing happens.
void ModerationModel::SetFlag(int32_t userId, int32_t flag, bool on)
{
    MemberStatus* status = Find(userId);
    if (status == nullptr)
        return;
    status->flags = on ? (status->flags | flag) : (status->flags & ~flag);
    NotifyValue(AspectMemberStatus, userId);
}

// Derives both rights from the head of succession_ and the mode: in Discussion the head is
// conference leader, in every other mode moderator, so never both. Old rights are withdrawn before
// new ones are given. With succession {7, 9}, leaving Discussion clears 7's leader flag and then
// sets its moderator flag. A call that finds the right holders in place changes nothing, so it can
// follow any change of the inputs.
void ModerationModel::UpdateRights()
{
    int32_t head = succession_.empty() ? -1 : static_cast<int32_t>(succession_.front());
    // A head without a status leaves the right unassigned; it does not pass to the next in line.
    if (head != -1 && Find(head) == nullptr)
        head = -1;
    const int32_t wantedLeader = mode_ == ConferenceMode::Discussion ? head : -1;
    const int32_t wantedModerator = mode_ == ConferenceMode::Discussion ? -1 : head;
    if (conferenceLeader_ != wantedLeader && conferenceLeader_ != -1)
    {
        const int32_t previous = conferenceLeader_;
        // The field is reset before SetFlag notifies, so an observer that calls IsEntitled from
        // the notification no longer finds the old holder there.
        conferenceLeader_ = -1;
        SetFlag(previous, MemberStatus::ConferenceLeader, false);
    }
    if (moderator_ != wantedModerator && moderator_ != -1)
    {
        const int32_t previous = moderator_;
        moderator_ = -1;
        SetFlag(previous, MemberStatus::Moderator, false);
    }
    if (wantedModerator != -1 && moderator_ != wantedModerator)
    {
        moderator_ = wantedModerator;
        SetFlag(moderator_, MemberStatus::Moderator, true);
    }
    if (wantedLeader != -1 && conferenceLeader_ != wantedLeader)
    {
        conferenceLeader_ = wantedLeader;
        SetFlag(conferenceLeader_, MemberStatus::ConferenceLeader, true);
        if (around_.log && around_.translate)
        {
            std::string line = around_.translate(kLeaderAssignedKey);
            const std::string name =
                around_.displayName ? around_.displayName(conferenceLeader_) : std::string();
            const size_t at = line.find("%s");
            // A translation without the placeholder is logged as it stands.
            if (at != std::string::npos)
                line.replace(at, 2, name);
            around_.log(line);
        }
    }
}

// Tells whether a list change from this sender may alter the succession. Sender 0 passes, as do
// the current leader or moderator and the first member, the last even while somebody else holds
// the right.
bool ModerationModel::IsEntitled(uint32_t sender) const
{
    if (sender == 0)
        return true;
    // The test for -1 must come before the cast, which would turn "nobody" into the id 4294967295.
    if ((conferenceLeader_ != -1 && sender == static_cast<uint32_t>(conferenceLeader_)) ||
        (moderator_ != -1 && sender == static_cast<uint32_t>(moderator_)))
        return true;
    return around_.firstMember && sender == around_.firstMember();
}

// The head counts here even without a status, unlike in UpdateRights. 0 means that nobody is known
// to be responsible.
uint32_t ModerationModel::ResponsibleMember() const
{
    if (!succession_.empty())
        return succession_.front();
    return around_.firstMember ? around_.firstMember() : 0;
}

// An invalid mode leaves mode and rights as they were. Setting the current mode again still
// notifies.
void ModerationModel::SetConferenceMode(int32_t newMode)
{
    if (!ValidMode(newMode))
    {
        DEBUG_ERROR("conference mode %d ignored: not a mode", newMode);
        return;
    }
    mode_ = newMode;
    // Rights move before the mode is announced, so observers of AspectMode already see the flags
    // that belong to the new mode.
    UpdateRights();
    NotifyValue(AspectMode, mode_);
}

// Translates a position in leaderMirror_, which holds every list entry, into one in succession_,
// which holds only the followed ones, by counting the followed entries before it. With mirror {5,
// 8, 9} and succession {5, 9}, position 2 gives 1, because 8 is not counted.
size_t ModerationModel::SuccessionPositionFor(size_t mirrorPosition) const
{
    size_t position = 0;
    for (size_t i = 0; i < mirrorPosition && i < leaderMirror_.size(); ++i)
    {
        if (position < succession_.size() &&
            std::find(succession_.begin(), succession_.end(), leaderMirror_[i]) != succession_.end())
            ++position;
    }
    return std::min(position, succession_.size());
}

// Position -1 appends. The mirror takes the entry whether or not the sender is entitled, since the
// positions of later events refer to the whole list; succession_ takes it only from an entitled
// sender.
void ModerationModel::InsertLeader(uint32_t userId, int32_t position, bool entitled)
{
    if (position == -1)
        position = static_cast<int32_t>(leaderMirror_.size());
    if (position < 0 || static_cast<size_t>(position) > leaderMirror_.size())
    {
        // Out of step with the list: take it whole.
        ReadLeaderList(entitled);
        return;
    }
    const size_t place = SuccessionPositionFor(static_cast<size_t>(position));
    leaderMirror_.insert(leaderMirror_.begin() + position, userId);
    if (!entitled)
    {
        DEBUG_INFO("leader list entry %u at %d not followed: its sender is not entitled", userId, position);
        return;
    }
    succession_.insert(succession_.begin() + static_cast<std::ptrdiff_t>(place), userId);
    UpdateRights();
}

// The position is valid for the mirror only, so the id found there is what gets looked up in
// succession_. Removing an entry that was never followed ends without new rights or corrections.
void ModerationModel::RemoveLeader(int32_t position, bool entitled)
{
    if (position < 0 || static_cast<size_t>(position) >= leaderMirror_.size())
        return;
    const uint32_t removed = leaderMirror_[static_cast<size_t>(position)];
    leaderMirror_.erase(leaderMirror_.begin() + position);
    if (!entitled)
    {
        DEBUG_INFO("leader list removal of %u not followed: its sender is not entitled", removed);
        return;
    }
    auto found = std::find(succession_.begin(), succession_.end(), removed);
    if (found == succession_.end())
        return;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool wasHead = found == succession_.begin();
    succession_.erase(found);
    UpdateRights();
    CorrectAfterRemoval(removed, wasHead);
}

// Runs after the removal, so the responsible member is already the new head, or the first member
// once the succession is empty. If {7, 9} loses 7 in a moderated mode, only the member whose own
// id is 9 puts 9 at the front of the speakers.
void ModerationModel::CorrectAfterRemoval(uint32_t removed, bool wasHead)
{
    (void)removed;
    // Every member sees the same event; only one of them asks for the corrections, so that
    // the group receives each of them once.
    const bool responsible = ownUserId_ > 0 && ResponsibleMember() == static_cast<uint32_t>(ownUserId_);
    if (wasHead && mode_ != ConferenceMode::Discussion && !succession_.empty() && responsible && speakerList_)
    {
        const uint32_t newModerator = succession_.front();
        // A new moderator who already waits in the queue is moved rather than prepended, so that
        // he does not stand in it twice.
        auto queued = std::find(speakerQueue_.begin(), speakerQueue_.end(), newModerator);
        if (queued != speakerQueue_.end())
        {
            speakerList_->MoveToFront(static_cast<int32_t>(queued - speakerQueue_.begin()), false);
        }
        else
        {
            SerializableUserID item(newModerator);
            speakerList_->Prepend(item, newModerator, false);
        }
    }
    if (!succession_.empty())
        return;
    // Each member takes back its own speaker entries.
    DeleteOwnSpeakerItems();
    // Only the list entry is replaced; mode_ itself is not touched here.
    if (mode_ != ConferenceMode::Discussion && responsible && modeList_)
    {
        SerializableConferenceMode discussion(ConferenceMode::Discussion);
        modeList_->ReplaceWithNewMember(discussion, 0, 0, false);
    }
}

void ModerationModel::DeleteOwnSpeakerItems()
{
    if (!speakerList_ || ownUserId_ <= 0)
        return;
    // Held from the snapshot to the last deletion, because the collected indexes are valid only
    // while the list keeps its order.
    SharedObjectLocker lock(speakerList_.Get());
    std::vector<int32_t> own;
    const std::vector<DListItem> items = speakerList_->GetItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].ownerId == static_cast<uint32_t>(ownUserId_))
            own.push_back(static_cast<int32_t>(i));
    }
    // From the highest index down: a list that applies each deletion at once moves the later
    // items forward, which would make the lower indexes of the snapshot miss.
    for (auto index = own.rbegin(); index != own.rend(); ++index)
        speakerList_->DeleteAt(*index, false);
}

// The target position counts after the entry has been taken out; one outside the list means the
// end. As with inserting, the mirror follows every move and succession_ only those of entitled
// senders.
void ModerationModel::MoveLeader(int32_t from, int32_t to, bool entitled)
{
    if (from < 0 || static_cast<size_t>(from) >= leaderMirror_.size())
        return;
    const uint32_t moved = leaderMirror_[static_cast<size_t>(from)];
    leaderMirror_.erase(leaderMirror_.begin() + from);
    if (to < 0 || static_cast<size_t>(to) > leaderMirror_.size())
        to = static_cast<int32_t>(leaderMirror_.size());
    leaderMirror_.insert(leaderMirror_.begin() + to, moved);
    if (!entitled)
    {
        DEBUG_INFO("leader list move of %u not followed: its sender is not entitled", moved);
        return;
    }
    auto found = std::find(succession_.begin(), succession_.end(), moved);
    if (found == succession_.end())
        return;
    // A reorder only moves the rights to a new head; it never ends a moderation.
    succession_.erase(found);
    // The mirror already has the new order here and succession_ lacks the moved id, so the count
    // fits. With mirror {5, 8, 9} and succession {5, 9}, moving 2 to 0 gives mirror {9, 5, 8},
    // place 0 and succession {9, 5}: the right goes to 9.
    const size_t place = SuccessionPositionFor(static_cast<size_t>(to));
    succession_.insert(succession_.begin() + static_cast<std::ptrdiff_t>(place), moved);
    UpdateRights();
}

// The mirror is updated at any valid position, but only an entitled replacement at position 0
// reaches succession_ and the rights.
void ModerationModel::ReplaceLeaderHead(uint32_t userId, int32_t position, bool entitled)
{
    if (position < 0 || static_cast<size_t>(position) >= leaderMirror_.size())
        return;
    const uint32_t previous = leaderMirror_[static_cast<size_t>(position)];
    leaderMirror_[static_cast<size_t>(position)] = userId;
    if (!entitled || position != 0)
        return;
    auto found = std::find(succession_.begin(), succession_.end(), previous);
    if (found != succession_.end())
    {
        *found = userId;
    }
    else
    {
        // The replaced entry was never followed, so there is no place to take over and the new id
        // goes to the front.
        succession_.insert(succession_.begin(), userId);
    }
    UpdateRights();
}

// Rebuilds the mirror from the whole list, and succession_ too if entitled; otherwise the followed
// order stays. Without a list both are read as empty. The lock ends before UpdateRights, which
// notifies observers.
void ModerationModel::ReadLeaderList(bool entitled)
{
    std::vector<uint32_t> read;
    if (leaderList_)
    {
        SharedObjectLocker lock(leaderList_.Get());
        for (const DListItem& item : leaderList_->GetItems())
        {
            uint32_t id = 0;
            if (!DecodeListValue(item.data, id))
                DEBUG_ERROR("leader list item of %u bytes skipped", item.GetSize());
            read.push_back(id); // 0 keeps the position of an item that does not decode
        }
    }
    leaderMirror_ = read;
    if (!entitled)
        return;
    succession_.clear();
    for (uint32_t id : read)
    {
        // Zeros stay in the mirror only: items 5, undecodable, 9 give mirror {5, 0, 9} and
        // succession {5, 9}.
        if (id != 0)
            succession_.push_back(id);
    }
    UpdateRights();
}

// Copies the items under the lock and applies them after it, because SetConferenceMode notifies
// observers. Entries apply in list order, so the last valid one decides; an empty list keeps the
// current mode.
void ModerationModel::ReadConferenceModeList()
{
    if (!modeList_)
        return;
    std::vector<DListItem> items;
    {
        SharedObjectLocker lock(modeList_.Get());
        items = modeList_->GetItems();
    }
    for (const DListItem& item : items)
    {
        uint32_t value = 0;
        if (DecodeListValue(item.data, value))
            SetConferenceMode(static_cast<int32_t>(value));
    }
}

// Stores the new list without its id or the observer; SetConferenceModeDList adds both. If none
// can be made, the previous list stays.
void ModerationModel::CreateConferenceModeDList(const ListMaker& make, const ListAnnouncer& announce)
{
    RefPtr<DList> list = make(ConferenceListKind::ConferenceMode, true);
    if (!list)
        return;
    // Not announced yet, so the entry is in the list at once.
    SerializableConferenceMode discussion(ConferenceMode::Discussion);
    list->Append(discussion, 0, false);
    modeList_ = list;
    if (!announce(list))
        DEBUG_ERROR("the conference mode list could not be announced");
}

void ModerationModel::CreateSpeakerDList(
    const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced)
{
    RefPtr<DList> list = createAnnounced(ConferenceListKind::Speakers, true);
    if (list)
        speakerList_ = list;
}

// Unlike the mode list, this one starts empty. It is stored before the announcement and kept even
// if that fails.
void ModerationModel::CreateConferenceLeaderDList(const ListMaker& make, const ListAnnouncer& announce)
{
    RefPtr<DList> list = make(ConferenceListKind::Leaders, false);
    if (!list)
        return;
    leaderList_ = list;
    if (!announce(list))
    {
        DEBUG_ERROR(
            "Distributed conference leader list could not bew created. Maybe there are too many other "
            "DLists?");
    }
}

// Takes over a list, including one this model made itself. The observer leaves a different earlier
// list first, so its events no longer arrive, and the content already present is then read.
void ModerationModel::SetConferenceModeDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (modeList_ && modeList_.Get() != list.Get() && listObserver_)
        modeList_->Detach(listObserver_);
    modeList_ = list;
    modeListId_ = list->GetListId();
    if (listObserver_)
        list->Attach(listObserver_);
    ReadConferenceModeList();
}

void ModerationModel::SetLeaderDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (leaderList_ && leaderList_.Get() != list.Get() && listObserver_)
        leaderList_->Detach(listObserver_);
    leaderList_ = list;
    leaderListId_ = list->GetListId();
    if (listObserver_)
        list->Attach(listObserver_);
    // The existing content is taken as entitled whoever added it, so succession_ is rebuilt from
    // it entirely.
    ReadLeaderList(true);
}

// Only follows the list; unlike the other two setters it does not read the content, and
// speakerQueue_ stays as it is.
void ModerationModel::SetSpeakerDList(const RefPtr<DList>& list)
{
    if (!list)
        return;
    if (speakerList_ && speakerList_.Get() != list.Get() && listObserver_)
        speakerList_->Detach(listObserver_);
    speakerList_ = list;
    speakerListId_ = list->GetListId();
    if (listObserver_)
        list->Attach(listObserver_);
}

void ModerationModel::Release(RefPtr<DList>& list, uint32_t& listId)
{
    // Detaching has to come before the reference is dropped, as the list cannot be reached through
    // it afterwards.
    if (list && listObserver_)
        list->Detach(listObserver_);
    list = RefPtr<DList>();
    listId = 0;
}

// Returns to the state outside a conference. Flags and statuses go without a notification for each
// member; AspectReset comes last, so observers find everything already empty.
void ModerationModel::Reset()
{
    Release(modeList_, modeListId_);
    Release(leaderList_, leaderListId_);
    Release(speakerList_, speakerListId_);
    mode_ = ConferenceMode::Discussion;
    moderator_ = -1;
    conferenceLeader_ = -1;
    ownUserId_ = -1;
    statuses_.clear();
    succession_.clear();
    leaderMirror_.clear();
    speakerQueue_.clear();
    NotifyValue(AspectReset, 0);
}
