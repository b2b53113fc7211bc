// QosConnectionList and QosConnectionMatrix: who sends a stream to whom.
#pragma once

#include <cstdint>

// One row: the sender (owner) and the members that receive its stream.
class QosConnectionList
{
public:
    static constexpr int32_t kCapacity = 20;

    explicit QosConnectionList(uint32_t owner = 0) : owner_(owner) {}

    // Appends the receiver unless present; false (with a log line) when the row is full.
    bool AddClient(uint32_t id);
    // Removes the receiver; the last one moves into its place.
    void RemoveClient(uint32_t id);
    bool Contains(uint32_t id) const;
    void SetState(uint32_t id, bool on);

    uint32_t GetOwner() const { return owner_; }
    int32_t GetCount() const { return count_; }
    uint32_t At(int32_t index) const { return receivers_[index]; }
    const uint32_t* Receivers() const { return receivers_; }

private:
    uint32_t owner_;
    uint32_t receivers_[kCapacity] = {};
    int32_t count_ = 0;
};

// Up to 20 rows; a row exists only while it has a receiver. X sends to Y when Y is in the
// row of X. A 21st row or receiver is dropped with a log line.
class QosConnectionMatrix
{
public:
    static constexpr int32_t kCapacity = 20;

    void SetConnectionState(uint32_t sender, uint32_t receiver, bool on);
    bool IsConnected(uint32_t sender, uint32_t receiver) const;
    // Row index of the sender, -1 when it sends to nobody.
    int32_t FindRow(uint32_t sender) const;
    void Clear() { count_ = 0; }

    int32_t GetRowCount() const { return count_; }
    const QosConnectionList& Row(int32_t index) const { return rows_[index]; }

private:
    QosConnectionList rows_[kCapacity];
    int32_t count_ = 0;
};
