// GroupInfo: adding, removing and looking up the members of the current group.
#include "mods/gcp/group_info.h"

#include <mutex>
#include <utility>

#include "base/debug/debug.h"
#include "base/random/random.h"

namespace
{

// The own record's capability bit for multi-message group data transfers.
constexpr uint32_t kMultiTransferFlag = Capabilities::kMultiTransferFlag;

std::mutex sourceLock;
std::function<UserInfo()> ownUserInfoSource;

bool HasMultiTransfer(const UserInfo& record)
{
    return (record.GetCapabilities().GetFlags() & kMultiTransferFlag) != 0;
}

} // namespace

GroupInfo* GroupInfo::GetInstance()
{
    static GroupInfo table;
    return &table;
}

GroupInfo::GroupInfo()
{
    DrawIdCounter();
    MemberDirectory::Install(this);
}

GroupInfo::~GroupInfo()
{
    if (MemberDirectory::Get() == this)
        MemberDirectory::Install(nullptr);
}

void GroupInfo::SetOwnUserInfoSource(std::function<UserInfo()> source)
{
    std::lock_guard<std::mutex> guard(sourceLock);
    ownUserInfoSource = std::move(source);
}

void GroupInfo::DrawIdCounter()
{
    do
    {
        idCounter_ = RandomU32();
    } while (idCounter_ == 0);
}

void GroupInfo::Reset()
{
    SharedObjectLocker locker(this);
    for (int i = 0; i < kCapacity; ++i)
    {
        members_[i] = UserInfo();
        joinIds_[i] = 0;
        sequences_[i] = SequenceRecord();
    }
    count_ = 0;
    capacity_ = kCapacity;
    myIndex_ = -1;
    ownSequenceCounter_ = 0;
    multiTransferSupport_ = true;
    DrawIdCounter();
}

int GroupInfo::FindSlot(uint32_t id) const
{
    if (id == 0)
        return -1;
    for (int i = 0; i < count_; ++i)
    {
        if (members_[i].GetId() == id)
            return i;
    }
    return -1;
}

UserInfo* GroupInfo::FindMember(uint32_t id)
{
    const int slot = FindSlot(id);
    return slot < 0 ? nullptr : &members_[slot];
}

uint32_t GroupInfo::AdvanceNextId()
{
    do
    {
        ++idCounter_;
        if (idCounter_ == 0)
            idCounter_ = 1;
    } while (FindSlot(idCounter_) >= 0);
    return idCounter_;
}

int GroupInfo::UpdateMultiTransferSupport()
{
    multiTransferSupport_ = true;
    for (int i = 1; i < count_; ++i)
    {
        if (!HasMultiTransfer(members_[i]))
        {
            multiTransferSupport_ = false;
            return i;
        }
    }
    return count_ > 1 ? count_ : 1;
}

int GroupInfo::CheckSequenceNumber(uint32_t id, uint32_t sequenceNumber)
{
    SharedObjectLocker locker(this);
    return CheckSequence(id, sequenceNumber, true);
}

int GroupInfo::PeekSequenceNumber(uint32_t id, uint32_t sequenceNumber)
{
    SharedObjectLocker locker(this);
    return CheckSequence(id, sequenceNumber, false);
}

int GroupInfo::CheckSequence(uint32_t id, uint32_t sequenceNumber, bool take)
{
    const int slot = FindSlot(id);
    if (slot < 0)
        return kSequenceNoMember;
    SequenceRecord& record = sequences_[slot];
    const uint32_t number = sequenceNumber != 0 ? sequenceNumber : 1;
    int result = kSequenceInOrder;
    if (record.last != 0)
    {
        for (uint32_t recent : record.recent)
        {
            if (recent == number)
                return kSequenceOld;
        }
        const uint32_t ahead = sequenceNumber - record.last;
        if (ahead == 0 || ahead > kSequenceWindow)
        {
            // Out of the window: taken only when the same number comes again next.
            if (!record.hasUnconfirmed || record.unconfirmed != number)
            {
                record.unconfirmed = number;
                record.hasUnconfirmed = true;
                return kSequenceOutOfWindow;
            }
            result = kSequenceSkipped;
        }
        else if (ahead > 1)
        {
            result = kSequenceSkipped;
        }
    }
    if (!take)
        return result;
    record.last = number;
    record.recent[record.recentPosition] = number;
    record.recentPosition = (record.recentPosition + 1) % kRecentSequences;
    record.hasUnconfirmed = false;
    return result;
}

uint32_t GroupInfo::GetNextMemberId(uint32_t id)
{
    SharedObjectLocker locker(this);
    const int slot = id == 0 ? myIndex_ : FindSlot(id);
    if (slot < 0 || count_ == 0)
        return 0;
    return members_[(slot + 1) % count_].GetId();
}

uint32_t GroupInfo::GetPreviousMemberId(uint32_t id)
{
    SharedObjectLocker locker(this);
    const int slot = id == 0 ? myIndex_ : FindSlot(id);
    if (slot < 0 || count_ == 0)
        return 0;
    return members_[(slot + count_ - 1) % count_].GetId();
}

uint32_t GroupInfo::GetFirstMemberId()
{
    SharedObjectLocker locker(this);
    return count_ > 0 ? members_[0].GetId() : 0;
}

void GroupInfo::GetOtherMemberIds(uint32_t* ids, int& count)
{
    SharedObjectLocker locker(this);
    int copied = 0;
    for (int i = 0; i < count_ && copied < count; ++i)
    {
        if (i != myIndex_)
            ids[copied++] = members_[i].GetId();
    }
    count = copied;
}

bool GroupInfo::HasJoinId(int32_t joinId)
{
    SharedObjectLocker locker(this);
    for (int i = 0; i < count_; ++i)
    {
        if (joinIds_[i] == joinId)
            return true;
    }
    return false;
}

sockaddr_in GroupInfo::FirstCandidateAddress(int slot) const
{
    const IceCandidateList& list = members_[slot].GetCandidateList();
    if (list.GetCount() == 0)
        return MakeIPv4Address(0, 0);
    return list.GetCandidate(0).GetAddress();
}

bool GroupInfo::GetMemberAddress(uint32_t id, sockaddr_in& address)
{
    SharedObjectLocker locker(this);
    const int slot = FindSlot(id);
    if (slot < 0 || members_[slot].GetCandidateList().GetCount() == 0)
        return false;
    address = FirstCandidateAddress(slot);
    return true;
}

sockaddr_in GroupInfo::GetNextMemberAddress(uint32_t id)
{
    SharedObjectLocker locker(this);
    const int slot = id == 0 ? myIndex_ : FindSlot(id);
    if (slot < 0 || count_ == 0)
        return MakeIPv4Address(0, 0);
    return FirstCandidateAddress((slot + 1) % count_);
}

void GroupInfo::GetOtherMemberAddresses(sockaddr_in* addresses, int& count)
{
    SharedObjectLocker locker(this);
    int copied = 0;
    for (int i = 0; i < count_ && copied < count; ++i)
    {
        if (i != myIndex_)
            addresses[copied++] = FirstCandidateAddress(i);
    }
    count = copied;
}

bool GroupInfo::IsMember(uint32_t id)
{
    SharedObjectLocker locker(this);
    return FindSlot(id) >= 0;
}

int GroupInfo::GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity)
{
    SharedObjectLocker locker(this);
    int copied = 0;
    for (int i = 0; i < count_ && copied < capacity; ++i)
    {
        if (i == myIndex_)
            continue;
        ids[copied] = members_[i].GetId();
        addresses[copied] = FirstCandidateAddress(i);
        ++copied;
    }
    return copied;
}

int GroupInfo::GetGroupSize()
{
    SharedObjectLocker locker(this);
    return myIndex_ >= 0 ? count_ : 0;
}

uint32_t GroupInfo::AddMe(uint32_t id)
{
    // The own record is taken before the table's lock: the configuration takes its own
    // lock for it, and code holding that lock may read this table.
    std::function<UserInfo()> source;
    {
        std::lock_guard<std::mutex> guard(sourceLock);
        source = ownUserInfoSource;
    }
    if (!source)
    {
        DEBUG_ASSERT("%s", "no own member record to add to the group");
        return 0;
    }
    UserInfo own = source();

    SharedObjectLocker locker(this);
    if (myIndex_ != -1 || count_ >= kCapacity)
        return 0;
    const uint32_t ownId = id != 0 ? id : idCounter_;
    if (FindSlot(ownId) >= 0)
    {
        DEBUG_ERROR("User with my ID already exist! (id %u)", ownId);
        return 0;
    }
    if (members_[count_].GetId() != 0)
    {
        DEBUG_ERROR("slot %d is taken by member %u", count_, members_[count_].GetId());
        return 0;
    }
    own.SetId(ownId);
    members_[count_] = own;
    joinIds_[count_] = 0;
    sequences_[count_] = SequenceRecord();
    ownSequenceCounter_ = 0;
    myIndex_ = count_;
    ++count_;
    idCounter_ = ownId;
    AdvanceNextId();
    UpdateCapacity();
    return ownId;
}

void GroupInfo::CloseGap(int slot)
{
    for (int i = slot; i + 1 < count_; ++i)
    {
        members_[i] = members_[i + 1];
        joinIds_[i] = joinIds_[i + 1];
        sequences_[i] = sequences_[i + 1];
    }
    --count_;
    members_[count_] = UserInfo();
    joinIds_[count_] = 0;
    sequences_[count_] = SequenceRecord();
}

bool GroupInfo::RemoveMe()
{
    SharedObjectLocker locker(this);
    if (myIndex_ < 0)
        return false;
    CloseGap(myIndex_);
    myIndex_ = -1;
    UpdateMultiTransferSupport();
    UpdateCapacity();
    return true;
}

uint32_t GroupInfo::AddMember(int32_t joinId, const UserInfo& record, int slot)
{
    SharedObjectLocker locker(this);
    const uint32_t id = record.GetId();
    if (id == 0 || slot >= capacity_ || slot < -1 || count_ >= kCapacity)
        return 0;
    if (myIndex_ != -1 && FindSlot(id) >= 0)
        return 0;
    if (slot == -1)
        slot = count_;
    if (members_[slot].GetId() != 0)
        return 0;
    members_[slot] = record;
    joinIds_[slot] = joinId;
    sequences_[slot] = SequenceRecord();
    ++count_;
    if (!HasMultiTransfer(record))
        multiTransferSupport_ = false;
    AdvanceNextId();
    UpdateCapacity();
    return id;
}

bool GroupInfo::RemoveMember(uint32_t id)
{
    SharedObjectLocker locker(this);
    const int slot = FindSlot(id);
    if (slot < 0)
        return false;
    if (slot == myIndex_)
        return RemoveMe();
    if (slot < myIndex_)
        --myIndex_;
    CloseGap(slot);
    UpdateMultiTransferSupport();
    UpdateCapacity();
    return true;
}

void GroupInfo::SetCandidateList(uint32_t id, const IceCandidateList& list)
{
    SharedObjectLocker locker(this);
    if (UserInfo* member = FindMember(id))
        member->SetCandidateList(list);
}

UserInfo GroupInfo::GetMyUserInfo()
{
    SharedObjectLocker locker(this);
    if (myIndex_ < 0)
    {
        DEBUG_ASSERT("%s", "This should never happen - i asked my user info but i'm not in the group");
        return UserInfo();
    }
    return members_[myIndex_];
}

uint32_t GroupInfo::GetMyUserID()
{
    SharedObjectLocker locker(this);
    return myIndex_ >= 0 ? members_[myIndex_].GetId() : 0;
}

bool GroupInfo::GetUserInfo(uint32_t id, UserInfo& record)
{
    SharedObjectLocker locker(this);
    const UserInfo* member = FindMember(id);
    if (member == nullptr)
        return false;
    record = *member;
    return true;
}

bool GroupInfo::GetUserProfile(uint32_t id, UserProfile& profile)
{
    SharedObjectLocker locker(this);
    const UserInfo* member = FindMember(id);
    if (member == nullptr)
        return false;
    profile = member->GetUserProfile();
    return true;
}

bool GroupInfo::SetUserInfo(uint32_t id, const UserInfo& record)
{
    SharedObjectLocker locker(this);
    UserInfo* member = id != 0 ? FindMember(id) : nullptr;
    if (member == nullptr)
        return false;
    *member = record;
    return true;
}

int GroupInfo::GetMemberCount()
{
    SharedObjectLocker locker(this);
    return count_;
}

int GroupInfo::GetMyIndex()
{
    SharedObjectLocker locker(this);
    return myIndex_;
}

bool GroupInfo::IsMultiTransferSupported()
{
    SharedObjectLocker locker(this);
    return multiTransferSupport_;
}

uint32_t GroupInfo::GetMemberIdAt(int slot)
{
    SharedObjectLocker locker(this);
    return slot >= 0 && slot < count_ ? members_[slot].GetId() : 0;
}

int32_t GroupInfo::GetJoinIdAt(int slot)
{
    SharedObjectLocker locker(this);
    return slot >= 0 && slot < count_ ? joinIds_[slot] : 0;
}

uint32_t GroupInfo::GetOwnSequenceCounter()
{
    SharedObjectLocker locker(this);
    return ownSequenceCounter_;
}

namespace
{
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

bool ListHolds(const IceCandidateList& list, const sockaddr_in& address)
{
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        if (SameEndpoint(candidate.GetAddress(), address))
            return true;
    }
    return false;
}
} // namespace

bool GroupInfo::IsKnownAddress(uint32_t id, const sockaddr_in& address)
{
    SharedObjectLocker locker(this);
    const UserInfo* member = FindMember(id);
    return member != nullptr && ListHolds(member->GetCandidateList(), address);
}

uint32_t GroupInfo::FindMemberByAddress(const sockaddr_in& address)
{
    SharedObjectLocker locker(this);
    for (int i = 0; i < count_; ++i)
    {
        if (i != myIndex_ && ListHolds(members_[i].GetCandidateList(), address))
            return members_[i].GetId();
    }
    return 0;
}

void GroupInfo::GetOtherCandidateLists(IceCandidateGroupList& lists, uint32_t* ids, int& count)
{
    SharedObjectLocker locker(this);
    lists.Clear();
    int copied = 0;
    for (int i = 0; i < count_ && copied < count; ++i)
    {
        if (i == myIndex_)
            continue;
        lists.AddList(members_[i].GetCandidateList());
        ids[copied++] = members_[i].GetId();
    }
    count = copied;
}

UserInfo GroupInfo::GetMemberInfoAt(int slot)
{
    SharedObjectLocker locker(this);
    return slot >= 0 && slot < count_ ? members_[slot] : UserInfo();
}

uint32_t GroupInfo::ReserveMemberId()
{
    SharedObjectLocker locker(this);
    do
    {
        idCounter_ = RandomU32();
    } while (idCounter_ == 0 || FindSlot(idCounter_) >= 0);
    return idCounter_;
}

int GroupInfo::GetCapacity()
{
    SharedObjectLocker locker(this);
    return capacity_;
}

void GroupInfo::UpdateCapacity()
{
    capacity_ = kCapacity;
    for (int i = 0; i < count_; ++i)
    {
        const int size = members_[i].GetCapabilities().GetMaxGroupSize();
        if (size > 0 && size < capacity_)
            capacity_ = size;
    }
}

uint32_t GroupInfo::NextOwnSequence()
{
    SharedObjectLocker locker(this);
    return ++ownSequenceCounter_;
}
