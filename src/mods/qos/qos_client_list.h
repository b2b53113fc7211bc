// QosClientList: the bandwidth and media capabilities of every member, the own one included.
#pragma once

#include <cstdint>
#include <functional>

#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"
#include "member/user_info.h"

// The members of a group in the order the computations walk them: the other members in
// member-table order, then the own member (own id 0: not in a group, no members at all).
struct QosMembers
{
    static constexpr int kMaxOthers = 19;
    uint32_t others[kMaxOthers] = {};
    int32_t otherCount = 0;
    uint32_t ownId = 0;

    // others, then the own id when in a group; returns the number written (at most 20).
    int32_t All(uint32_t* ids) const;
};

class QosClientList
{
public:
    static constexpr int32_t kCapacity = 20;

    struct Client
    {
        uint32_t id = 0;
        QosBandWidthCapabilities bandWidth;
        QosMediaCapabilities media;
    };

    // Slot of the member, -1 when it has no client.
    int32_t IndexOf(uint32_t id) const;
    // Overwrite the record of a listed member; nothing for an unlisted one.
    void SetBandWidthCapabilities(const QosBandWidthCapabilities& record, uint32_t id);
    void SetMediaCapabilities(const QosMediaCapabilities& record, uint32_t id);

    // Takes the record of a member that has no client yet; false when there is none.
    using RecordLookup = std::function<bool(uint32_t id, UserInfo& record)>;
    // Drops the clients that are no longer members (the last client moves into a freed
    // slot) and appends every member without a client with the capabilities of its record.
    // Existing clients keep their records.
    void Update(const QosMembers& members, const RecordLookup& lookup);

    int32_t GetCount() const { return count_; }
    const Client& At(int32_t index) const { return clients_[index]; }
    const Client* Find(uint32_t id) const;

private:
    Client clients_[kCapacity];
    int32_t count_ = 0;
};
