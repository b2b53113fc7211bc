// FtmEnvironment: what the transfer controllers need from the module around them.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/net_message/net_message.h"

// The module implements it over the network and group nodes, the member table, the
// clusters and the own capabilities; tests put a simulated group in its place.
class FtmEnvironment
{
public:
    virtual ~FtmEnvironment() = default;

    // The millisecond clock (low 32 bits; compare instants by signed difference).
    virtual uint32_t NowMs() = 0;
    // Sends a transfer message straight to the member it names (AddMember was called).
    virtual void SendDirect(const RefPtr<NetMessage>& message) = 0;
    // Sends a control message through the group, in group order.
    virtual void SendGroup(const RefPtr<NetMessage>& message) = 0;
    // Reports to the user interface.
    virtual void SendEvent(const RefPtr<Event>& event) = 0;

    // Whether the member is in the own LAN cluster.
    virtual bool IsInMyCluster(uint32_t memberId) = 0;
    // The usable download the member announced (kbit/s); false when it is not a member.
    virtual bool GetMemberDownload(uint32_t memberId, int32_t& kbps) = 0;
    // Whether the id is a member of the own group.
    virtual bool IsMember(uint32_t memberId) = 0;
    // Whether a datagram from 'from' may come from the member: it is a member and the
    // address is one of its known addresses.
    virtual bool IsMemberAddress(uint32_t memberId, const sockaddr_in& from) = 0;
    // The ids of the other members, at most capacity; answers their number.
    virtual int GetOtherMemberIds(uint32_t* ids, int capacity) = 0;
    // Writes whether this client uploads and downloads into the own capabilities.
    virtual void SetActivity(bool uploading, bool downloading) = 0;
};
