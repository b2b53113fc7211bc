// QosGroupView: what the QoS module reads and writes of the group member table.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"
#include "member/user_info.h"
#include "mods/qos/qos_client_list.h"

// The application gives the module a view over the process-wide member table; without
// one the module sees no group.
class QosGroupView
{
public:
    virtual ~QosGroupView() = default;
    // The own id and the other members in member order, from one consistent view of the
    // table (own id 0 and no members while not in a group).
    virtual QosMembers ReadMembers() = 0;
    // The own member id, 0 when not in a group.
    virtual uint32_t GetMyUserID() = 0;
    // A copy of a member's record; false when the id is not a member.
    virtual bool GetUserInfo(uint32_t id, UserInfo& record) = 0;
    // The addresses the member is known at: its candidates' addresses.
    virtual std::vector<sockaddr_in> GetKnownAddresses(uint32_t id) = 0;
    // Under the table's lock: replaces the bandwidth and/or media part (null: unchanged) of
    // the member's record and then runs whileLocked; false (and nothing runs) when the id
    // is not a member.
    virtual bool UpdateCapabilities(uint32_t id, const QosBandWidthCapabilities* bandWidth,
                                    const QosMediaCapabilities* media,
                                    const std::function<void()>& whileLocked) = 0;
};
