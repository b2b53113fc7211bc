// GroupInfo: the member table of the current group, at most four members in token-ring order.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>

#include "base/net_message/member_directory.h"
#include "base/queue/shared_object.h"
#include "member/user_info.h"

// One UserInfo per member in member order (the successor of a member is the next slot,
// cyclically), the slot of the own member, the join id under which each member was added,
// the last data sequence number seen from each member and whether every member takes
// multi-message data transfers.
//
// The group protocol's thread changes the table; other threads read it through the locked
// operations. FindMember, AdvanceNextId, UpdateMultiTransferSupport and
// CheckSequenceNumber do not lock: the first three are called with the lock held, the
// last only by the group protocol's thread.
class GroupInfo : public RecursiveSharedObject, private MemberDirectory
{
public:
    static constexpr int kCapacity = 4;

    // Result of CheckSequenceNumber.
    enum SequenceCheck
    {
        kSequenceInOrder = 0,  // first or next number; kept
        kSequenceOld = 1,      // repeated or older; not kept
        kSequenceSkipped = 2,  // numbers were skipped; kept
        kSequenceNoMember = 3, // the id is not a member
        // Too far from the last one kept, and not a repeat of the last such number: not
        // kept, neither acknowledged nor delivered (see kSequenceWindow).
        kSequenceOutOfWindow = 4,
    };
    // How far ahead of the last number kept a member's next data message may be. A member
    // skips numbers only for the data it sends to the other members alone (private lines,
    // file offers to some); 1024 of those in a row between two messages to one member do not
    // happen in a conference, while one forged datagram with a far higher number must not
    // make the member's real messages look old. A number out of the window (ahead or behind)
    // is taken only when it comes again next: the real sender repeats every unacknowledged
    // message every 200 ms, a one-off datagram does not come twice. The last numbers taken
    // are remembered, so that a late copy of one of them is a repeat, not a jump back.
    static constexpr uint32_t kSequenceWindow = 1024;
    static constexpr int kRecentSequences = 8;

    // The single table, created on first use (safe from any thread). It installs itself
    // as the member directory of the message layer.
    static GroupInfo* GetInstance();

    // Where AddMe takes the own member's record from (the configuration's own UserInfo).
    // The configuration installs it at start-up; it is called without the table's lock.
    static void SetOwnUserInfoSource(std::function<UserInfo()> source);

    // Back to the state after construction, with a new random id counter.
    void Reset();

    // The member's record, or null. Does not lock.
    UserInfo* FindMember(uint32_t id) REQUIRES(this);
    // Raises the id counter (never to 0) until it matches no current member; returns it.
    // Does not lock.
    uint32_t AdvanceNextId() REQUIRES(this);
    // Recomputes the multi-transfer flag from the members in slots 1..count-1; returns the
    // slot of the first member without the capability, else max(count, 1). Does not lock.
    int UpdateMultiTransferSupport() REQUIRES(this);
    // Checks a member's data sequence number against the last one kept. Does not lock.
    int CheckSequenceNumber(uint32_t id, uint32_t sequenceNumber);
    // What CheckSequenceNumber would give, without taking the number (a number out of the
    // window is noted all the same, so that its repeat counts). Does not lock.
    int PeekSequenceNumber(uint32_t id, uint32_t sequenceNumber);

    // The member after (before) id, cyclically; id 0 means the own member. 0 when the id
    // is not a member or the table is empty.
    uint32_t GetNextMemberId(uint32_t id);
    uint32_t GetPreviousMemberId(uint32_t id);
    // The id in slot 0, 0 for an empty table.
    uint32_t GetFirstMemberId();
    // The ids of all members but the own one, in member order, at most count; count is set
    // to the number copied.
    void GetOtherMemberIds(uint32_t* ids, int& count);
    // Whether some member was added under joinId.
    bool HasJoinId(int32_t joinId);

    // The address of the member's first candidate; false when the id is 0, not a member,
    // or the member has no candidate.
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override;
    // The first-candidate address of the member after id (id 0: after the own member);
    // an empty address (family 2, 0.0.0.0 port 0) when there is none. Never send to an
    // empty address: check it with IsSendableAddress.
    sockaddr_in GetNextMemberAddress(uint32_t id);
    // Like GetOtherMemberIds with the first-candidate addresses; a member without a
    // candidate gives an empty address.
    void GetOtherMemberAddresses(sockaddr_in* addresses, int& count);

    // The candidate lists and ids of every member but the own one, in member order.
    void GetOtherCandidateLists(IceCandidateGroupList& lists, uint32_t* ids, int& count);

    // The group's capacity: 4, or less when a member announces a smaller maximum group
    // size in its capabilities (0 means no limit of its own).
    int GetCapacity();
    // Raises the own data sequence counter and returns the new value. Group protocol
    // thread only.
    uint32_t NextOwnSequence();

    // A fresh random member id (non-zero, held by no member) for the next joiner; the id
    // counter takes it.
    uint32_t ReserveMemberId();

    // Whether id is a member of the table.
    bool IsMember(uint32_t id) override;
    // Whether address is one of the member's candidate addresses.
    bool IsKnownAddress(uint32_t id, const sockaddr_in& address);
    // The member whose candidates hold address (the own member not counted), or 0.
    uint32_t FindMemberByAddress(const sockaddr_in& address);

    // Adds the own member (the configuration's own record) at slot count with id, or with
    // the id counter's value for id 0. Only while the own member is not in a group and
    // fewer than 4 members are present, and when no member has that id. Returns the own
    // id, otherwise 0.
    uint32_t AddMe(uint32_t id);
    // Takes the own member out of the table; false when it is not in a group.
    bool RemoveMe();
    // Adds another member's record at slot (-1: slot count) under joinId. Refused (0) when
    // the slot is outside the table or taken, the table is full, the record's id is 0, or
    // the id is already a member while the own member is in a group. Returns the id.
    uint32_t AddMember(int32_t joinId, const UserInfo& record, int slot = -1);
    // Takes a member out; the following members move up one slot. Removing the own
    // member is the same as RemoveMe. False when the id is not a member.
    bool RemoveMember(uint32_t id);
    // Replaces the member's candidate list with a copy; its first candidate is then the
    // member's address for group messages. Nothing when the id is not a member.
    void SetCandidateList(uint32_t id, const IceCandidateList& list) override;

    // A copy of the own member's record (a default record, reported, when not in a group).
    UserInfo GetMyUserInfo();
    // A copy of the record at slot (a default record outside 0..count-1).
    UserInfo GetMemberInfoAt(int slot);
    // The own member's id, 0 when not in a group.
    uint32_t GetMyUserID();
    // Copies of a member's record or profile; false when the id is not a member.
    bool GetUserInfo(uint32_t id, UserInfo& record);
    // Overwrites a member's record with the given one; false when the id is not a member.
    bool SetUserInfo(uint32_t id, const UserInfo& record);
    bool GetUserProfile(uint32_t id, UserProfile& profile);

    int GetMemberCount();
    int GetMyIndex();
    bool IsMultiTransferSupported();
    // The id (join id) in a slot; 0 outside 0..count-1.
    uint32_t GetMemberIdAt(int slot);
    int32_t GetJoinIdAt(int slot);
    // The own data sequence counter (0 after joining; the group protocol raises it).
    uint32_t GetOwnSequenceCounter();

private:
    GroupInfo();
    ~GroupInfo() override;

    // MemberDirectory
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) override;
    int GetGroupSize() override;
    uint32_t GetOwnId() override { return GetMyUserID(); }

    int FindSlot(uint32_t id) const REQUIRES(this);
    int CheckSequence(uint32_t id, uint32_t sequenceNumber, bool take) REQUIRES(this);
    sockaddr_in FirstCandidateAddress(int slot) const REQUIRES(this);
    // Closes the gap at slot: the following members move up with their join ids and
    // sequence numbers; the last slot is freed.
    void CloseGap(int slot) REQUIRES(this);
    void DrawIdCounter() REQUIRES(this);
    void UpdateCapacity() REQUIRES(this);

    UserInfo members_[kCapacity] GUARDED_BY(this);
    int32_t joinIds_[kCapacity] GUARDED_BY(this) = {};
    int32_t count_ GUARDED_BY(this) = 0;
    int32_t capacity_ GUARDED_BY(this) = kCapacity;
    uint32_t idCounter_ GUARDED_BY(this) = 1;
    int32_t myIndex_ GUARDED_BY(this) = -1;
    // Per slot: the last data sequence number kept (0: none yet), the last ones taken,
    // and a number out of the window seen once and not yet repeated.
    struct SequenceRecord
    {
        uint32_t last = 0;
        uint32_t recent[kRecentSequences] = {};
        int recentPosition = 0;
        uint32_t unconfirmed = 0;
        bool hasUnconfirmed = false;
    };
    SequenceRecord sequences_[kCapacity] GUARDED_BY(this);
    uint32_t ownSequenceCounter_ GUARDED_BY(this) = 0;
    bool multiTransferSupport_ GUARDED_BY(this) = true;
};
