// QosClientList: look-ups, record updates and the rebuild from the membership.
#include "mods/qos/qos_client_list.h"

#include "base/debug/debug.h"

// Keeps an unordered array of capability records in step with the group membership. Update
// collects the current ids through All, first drops the clients that have left and then appends
// the missing ones through the caller's look-up, while the two setters overwrite records found by
// IndexOf. Freed slots are refilled from the end, so an index holds only until the next Update.
int32_t QosMembers::All(uint32_t* ids) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < otherCount && i < kMaxOthers; ++i)
        ids[n++] = others[i];
    if (ownId != 0)
        ids[n++] = ownId;
    return n;
}

int32_t QosClientList::IndexOf(uint32_t id) const
{
    for (int32_t i = 0; i < count_; ++i)
    {
        if (clients_[i].id == id)
            return i;
    }
    return -1;
}

const QosClientList::Client* QosClientList::Find(uint32_t id) const
{
    const int32_t index = IndexOf(id);
    return index < 0 ? nullptr : &clients_[index];
}

void QosClientList::SetBandWidthCapabilities(const QosBandWidthCapabilities& record, uint32_t id)
{
    const int32_t index = IndexOf(id);
    if (index >= 0)
        clients_[index].bandWidth = record;
}

void QosClientList::SetMediaCapabilities(const QosMediaCapabilities& record, uint32_t id)
{
    const int32_t index = IndexOf(id);
    if (index >= 0)
        clients_[index].media = record;
}

void QosClientList::Update(const QosMembers& members, const RecordLookup& lookup)
{
    // All writes at most 19 others plus the own id, which fills these 20 slots exactly.
    uint32_t ids[kCapacity];
    const int32_t idCount = members.All(ids);
    auto isMember = [&](uint32_t id)
    {
        for (int32_t i = 0; i < idCount; ++i)
        {
            if (ids[i] == id)
                return true;
        }
        return false;
    };

    // Leavers go first so that their slots are free for newcomers: with 20 clients of which one
    // left, one new member still fits.
    for (int32_t i = 0; i < count_;)
    {
        if (isMember(clients_[i].id))
        {
            ++i;
            continue;
        }
        // The last client takes the freed slot and is examined in its turn.
        --count_;
        if (i != count_)
            clients_[i] = clients_[count_];
    }

    for (int32_t i = 0; i < idCount; ++i)
    {
        // IndexOf also catches an id that occurs twice, once its first occurrence has been
        // appended.
        if (ids[i] == 0 || IndexOf(ids[i]) >= 0)
            continue;
        UserInfo record;
        // A member without a record is passed over; the next Update tries it again because it
        // still has no client.
        if (!lookup || !lookup(ids[i], record))
            continue;
        if (count_ >= kCapacity)
        {
            DEBUG_ASSERT("max group size exceeded.");
            return;
        }
        Client& client = clients_[count_++];
        client.id = ids[i];
        client.bandWidth = record.GetCapabilities().GetBandWidthCapabilities();
        client.media = record.GetCapabilities().GetMediaCapabilities();
        // Another member's record came from that member: bounded like its messages.
        if (ids[i] != members.ownId)
        {
            client.bandWidth.Normalize();
            client.media.Normalize();
        }
    }
}
