// QosConnectionList and QosConnectionMatrix: adding, removing and finding receivers.
#include "mods/qos/qos_connection_list.h"

#include "base/debug/debug.h"

// Stores who sends to whom as rows of one sender and its receivers in plain arrays.
// SetConnectionState finds or creates the sender's row, hands the change to the row's SetState and
// drops the row once it is empty. Removal moves the last element into the gap, so neither rows nor
// receivers keep their order.
bool QosConnectionList::AddClient(uint32_t id)
{
    if (Contains(id))
        return true;
    if (count_ >= kCapacity)
    {
        DEBUG_ERROR("max group size exceeded.");
        return false;
    }
    receivers_[count_++] = id;
    return true;
}

void QosConnectionList::RemoveClient(uint32_t id)
{
    for (int32_t i = 0; i < count_; ++i)
    {
        if (receivers_[i] != id)
            continue;
        // The count drops first and then indexes the last receiver: removing A from A, B, C leaves
        // C, B.
        receivers_[i] = receivers_[--count_];
        return;
    }
}

bool QosConnectionList::Contains(uint32_t id) const
{
    for (int32_t i = 0; i < count_; ++i)
    {
        if (receivers_[i] == id)
            return true;
    }
    return false;
}

void QosConnectionList::SetState(uint32_t id, bool on)
{
    if (on)
    {
        AddClient(id);
    }
    else
    {
        RemoveClient(id);
    }
}

int32_t QosConnectionMatrix::FindRow(uint32_t sender) const
{
    for (int32_t i = 0; i < count_; ++i)
    {
        if (rows_[i].GetOwner() == sender)
            return i;
    }
    return -1;
}

bool QosConnectionMatrix::IsConnected(uint32_t sender, uint32_t receiver) const
{
    const int32_t row = FindRow(sender);
    return row >= 0 && rows_[row].Contains(receiver);
}

void QosConnectionMatrix::SetConnectionState(uint32_t sender, uint32_t receiver, bool on)
{
    int32_t row = FindRow(sender);
    if (row < 0)
    {
        if (!on)
            return;
        if (count_ >= kCapacity)
        {
            DEBUG_ERROR("max group size exceeded.");
            return;
        }
        row = count_++;
        // Assigning a fresh list also wipes receivers left from an earlier use of this slot, since
        // Clear only resets the count.
        rows_[row] = QosConnectionList(sender);
    }
    rows_[row].SetState(receiver, on);
    if (rows_[row].GetCount() > 0)
        return;
    // An empty row goes; the last row moves into its place.
    --count_;
    if (row != count_)
        rows_[row] = rows_[count_];
}
