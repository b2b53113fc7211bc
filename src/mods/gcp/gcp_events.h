// The group protocol's events: invitations, joins, connection additions and leaves.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/net_message/ipv4_address.h"
#include "base/random/random.h"
#include "member/user_info.h"
#include "mods/gcp/gcp_reason_codes.h"

namespace GcpEventLimits
{
constexpr int32_t MaxEntries = 20; // invitees, records, member ids and join ids per event
}

// A random 32-bit join id from three draws of the 0..32767 generator a, b, c:
// ((c | a << 12) << 8) | (b >> 3), kept to 32 bits.
inline uint32_t CreateRandomUserID()
{
    uint32_t a = static_cast<uint32_t>(RandomRand15());
    uint32_t b = static_cast<uint32_t>(RandomRand15());
    uint32_t c = static_cast<uint32_t>(RandomRand15());
    return ((c | a << 12) << 8) | (b >> 3);
}

// The own client invites: one entry per invitee (address, join id, address-book contact
// id or -1), with the conference title and description.
class GcpJoinRequestEvent : public Event
{
public:
    GcpJoinRequestEvent() : Event(EventId::GcpJoinRequest)
    {
        addresses.fill(ZeroIPv4Address());
        joinIds.fill(0);
        contactIds.fill(-1);
    }

    // Appends an invitee with a fresh join id and returns that id; 0 (and nothing added)
    // when the event is full.
    uint32_t AddUser(const sockaddr_in& address, int32_t contactId)
    {
        if (count >= GcpEventLimits::MaxEntries)
        {
            DEBUG_ASSERT("can not add more user as %d", GcpEventLimits::MaxEntries);
            return 0;
        }
        uint32_t joinId = CreateRandomUserID();
        addresses[count] = address;
        joinIds[count] = joinId;
        contactIds[count] = contactId;
        ++count;
        return joinId;
    }

    std::array<sockaddr_in, GcpEventLimits::MaxEntries> addresses;
    std::array<uint32_t, GcpEventLimits::MaxEntries> joinIds;
    std::array<int32_t, GcpEventLimits::MaxEntries> contactIds; // -1: none
    int32_t count = 0;
    uint8_t requestFlag = 0;
    std::string title;
    std::string description;
    std::string sipAddress;
    uint8_t sipFlag = 1;
};

// An invitation arrived. The candidate group list holds the lists of the inviter's other
// members, memberIds[i] being the member id of list i.
class GcpJoinIndicationEvent : public Event
{
public:
    GcpJoinIndicationEvent(uint32_t joinId, const sockaddr_in& inviterAddress)
        : Event(EventId::GcpJoinIndication), joinId(joinId), inviterAddress(inviterAddress)
    {
        memberIds.fill(0);
    }

    // Whether the invitation waits for the user's answer: the group protocol has not
    // already answered it itself (another protocol version, or security required).
    bool CanBeAnswered() const { return compatibleFlag != 0 && securityFlag == 0; }

    uint32_t joinId;
    UserInfo inviter;
    uint32_t furtherParticipants = 0;
    sockaddr_in inviterAddress;
    std::string title;
    std::string description;
    uint8_t compatibleFlag = 1;
    uint8_t securityFlag = 0;
    uint8_t requestFlag = 0;
    IceCandidateGroupList candidateGroupList;
    std::array<uint32_t, GcpEventLimits::MaxEntries> memberIds;
    int32_t memberIdCount = 0;
    std::string sipAddress;
    uint8_t sipFlag = 1;
};

// The user accepted the invitation with this join id.
class GcpJoinResponseEvent : public Event
{
public:
    explicit GcpJoinResponseEvent(uint32_t joinId) : Event(EventId::GcpJoinResponse), joinId(joinId) {}
    uint32_t joinId;
};

// The user rejected the invitation with this join id.
class GcpJoinRejectEvent : public Event
{
public:
    GcpJoinRejectEvent(uint32_t joinId, const std::string& reasonText, uint16_t reasonCode)
        : Event(EventId::GcpJoinReject), joinId(joinId), reasonText(reasonText), reasonCode(reasonCode)
    {
    }
    uint32_t joinId;
    std::string reasonText;
    uint16_t reasonCode;
    uint8_t answerFlag = 1;
};

// A member joined the own group (12), or the same notice passed on later (13).
class GcpJoinNotificationEvent : public Event
{
public:
    GcpJoinNotificationEvent(uint32_t joinId, const UserInfo& member,
                             int32_t typeId = EventId::GcpJoinNotification)
        : Event(typeId), joinId(joinId), member(member)
    {
    }
    uint32_t joinId;
    UserInfo member;
};

class GcpJoinNotificationLateEvent : public GcpJoinNotificationEvent
{
public:
    GcpJoinNotificationLateEvent(uint32_t joinId, const UserInfo& member)
        : GcpJoinNotificationEvent(joinId, member, EventId::GcpJoinNotificationLate)
    {
    }
};

// A join completed. With the own-join flag the records are the complete member list in
// group order (the own record last); with the group-created flag the first record is the
// own member and the second the new one; with neither the only record is the new member's.
class GcpJoinConfirmEvent : public Event
{
public:
    explicit GcpJoinConfirmEvent(uint32_t joinId = 0) : Event(EventId::GcpJoinConfirm), joinId(joinId) {}

    // Appends a record; false when 20 are held.
    bool AddRecord(const UserInfo& record)
    {
        if (count >= GcpEventLimits::MaxEntries)
        {
            return false;
        }
        records[count++] = record;
        return true;
    }

    uint32_t joinId;
    std::array<UserInfo, GcpEventLimits::MaxEntries> records;
    int32_t count = 0;
    uint8_t ownJoinFlag = 0;      // complete member list
    uint8_t groupCreatedFlag = 0; // two members: own record, then the new one
};

// Every invitation of the join id list has ended.
class GcpJoinDisconnectEvent : public Event
{
public:
    GcpJoinDisconnectEvent(uint16_t reasonCode = 0, const std::string& reasonText = std::string())
        : Event(EventId::GcpJoinDisconnect), reasonCode(reasonCode), reasonText(reasonText)
    {
        joinIds.fill(0);
    }

    bool AddJoinId(uint32_t joinId)
    {
        if (joinIdCount >= GcpEventLimits::MaxEntries)
        {
            return false;
        }
        joinIds[joinIdCount++] = joinId;
        return true;
    }

    uint16_t reasonCode;
    std::string reasonText;
    std::array<uint32_t, GcpEventLimits::MaxEntries> joinIds;
    int32_t joinIdCount = 0;
};

// The invitation with this join id was refused.
class GcpJoinRefuseEvent : public Event
{
public:
    GcpJoinRefuseEvent(uint32_t joinId, uint16_t reasonCode, const std::string& reasonText = std::string())
        : Event(EventId::GcpJoinRefuse), joinId(joinId), reasonCode(reasonCode), reasonText(reasonText)
    {
    }
    uint32_t joinId;
    uint16_t reasonCode;
    std::string reasonText;
};

// The own join was aborted.
class GcpJoinAbortEvent : public Event
{
public:
    GcpJoinAbortEvent(uint32_t joinId = 0, uint16_t reasonCode = 0,
                      const std::string& reasonText = std::string())
        : Event(EventId::GcpJoinAbort), joinId(joinId), reasonCode(reasonCode), reasonText(reasonText)
    {
    }
    uint32_t joinId;
    uint16_t reasonCode;
    std::string reasonText;
    uint32_t groupSize = 0;
    uint32_t unansweredCount = 0;
};

// A join failed; the member ids name the members concerned.
class GcpJoinFailedEvent : public Event
{
public:
    GcpJoinFailedEvent(uint32_t joinId, uint16_t reasonCode = GcpReason::None,
                       const std::string& reasonText = std::string())
        : Event(EventId::GcpJoinFailed), joinId(joinId), reasonCode(reasonCode), reasonText(reasonText)
    {
        memberIds.fill(0);
    }
    uint32_t joinId;
    uint16_t reasonCode;
    std::string reasonText;
    std::array<uint32_t, GcpEventLimits::MaxEntries> memberIds;
    int32_t memberIdCount = 0;
};

// A member of the group being joined connected: its record, the endpoint it was seen at
// and the group's candidate lists (memberIds[i] is the member id of list i).
class GcpConnectionAdditionEvent : public Event
{
public:
    GcpConnectionAdditionEvent(const UserInfo& member, const sockaddr_in& seenAddress)
        : Event(EventId::GcpConnectionAddition), member(member), seenAddress(seenAddress)
    {
        memberIds.fill(0);
    }
    UserInfo member;
    sockaddr_in seenAddress;
    IceCandidateGroupList candidateGroupList;
    std::array<uint32_t, GcpEventLimits::MaxEntries> memberIds;
    int32_t memberIdCount = 0;
};

// The user (or the module at termination) asks to leave the group.
class GcpLeaveRequestEvent : public Event
{
public:
    GcpLeaveRequestEvent() : Event(EventId::GcpLeaveRequest) {}
};

// The own client has left its group.
class GcpLeaveConfirmEvent : public Event
{
public:
    GcpLeaveConfirmEvent() : Event(EventId::GcpLeaveConfirm) {}
};

// A member left or was excluded.
class GcpLeaveNotificationEvent : public Event
{
public:
    explicit GcpLeaveNotificationEvent(uint32_t memberId)
        : Event(EventId::GcpLeaveNotification), memberId(memberId)
    {
    }
    uint32_t memberId;
};
