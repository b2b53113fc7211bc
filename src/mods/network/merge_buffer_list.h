// MergeBufferList: fragments of split messages in progress, per sender, until each is whole.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "mods/network/datagram_format.h"

class AbstractPool;
struct SplitterHeader;

// Up to kMaxSenders senders, each with up to kMaxMessagesPerSender messages in progress in
// creation order. A merge buffer is one pool block of total + 40 bytes:
//   offset  size  field
//   0       4     message id
//   4       4     creation time, seconds
//   8       4     total length of the message
//   12      4     bytes received
//   16      20    mask of received fragments (160 bits)
//   36      4     unused
//   40      total the message bytes (zeroed when the buffer is made)
// Fragments must lie on the sender's fragment grid (offset a multiple of the fragment
// payload, length the full payload or the rest of the message), so every byte is counted
// once and a message is complete exactly when every fragment has arrived.
//
// Senders the client expects (group members, peers whose connectivity is being checked)
// always find a place: strangers hold at most kMaxStrangers entries, and when a place is
// needed the stranger whose entry was used least recently gives it up, with its unfinished
// messages. A flood of first fragments from many addresses thus only pushes strangers out
// of each other's way.
// Used by the network thread only.
class MergeBufferList
{
public:
    static constexpr int kMaxSenders = 25;
    // Entries that senders the client does not expect may hold at once.
    static constexpr int kMaxStrangers = 16;
    // One sender cannot hold the whole pool: when it starts one message more, its oldest
    // unfinished one is dropped.
    static constexpr int kMaxMessagesPerSender = 8;
    static constexpr int kFragmentsPerMessage = 160;
    // A buffer is dropped when its age in whole seconds exceeds this.
    static constexpr int32_t kTimeoutS = 10;

    explicit MergeBufferList(AbstractPool& pool);
    ~MergeBufferList();

    MergeBufferList(const MergeBufferList&) = delete;
    MergeBufferList& operator=(const MergeBufferList&) = delete;

    // Adds one fragment of payloadLength bytes. Returns the message bytes when this
    // fragment completed the message (messageLength = total, mergeBuffer = the block to
    // Release afterwards), else null. A fragment that does not fit is dropped with a log line.
    const uint8_t* Insert(const sockaddr_in& sender, const SplitterHeader& header, const uint8_t* payload,
                          size_t payloadLength, size_t& messageLength, void*& mergeBuffer);
    // Returns a completed merge buffer to the pool.
    void Release(void* mergeBuffer);
    // Drops every buffer older than kTimeoutS whole seconds.
    void Purge();

    // The clock in whole seconds; tests replace it.
    void SetClock(std::function<int32_t()> nowS) { clock_ = std::move(nowS); }
    // Tells whether a sender is expected (a group member or a peer being checked); asked
    // once for each sender that has no entry yet. Without it every sender is a stranger.
    void SetExpectedSender(std::function<bool(const sockaddr_in&)> isExpected)
    {
        expectedSender_ = std::move(isExpected);
    }

    int SenderCount() const { return senderCount_; }
    int MessagesInProgress(const sockaddr_in& sender) const;
    int MessagesInProgress() const;

private:
    struct Sender
    {
        sockaddr_in address;
        uint8_t* messages[kMaxMessagesPerSender];
        int count;
        bool isExpected;
        uint64_t lastUse; // useCounter when a fragment last came in
    };

    int FindSender(const sockaddr_in& address) const;
    uint8_t* CreateBuffer(const SplitterHeader& header);
    void RemoveMessage(Sender& sender, int index); // unlinks, does not free
    void RemoveSender(int index);
    // Frees a place for a new sender: false when it gets none.
    bool MakeRoom(bool isExpected, const sockaddr_in& from);
    // The message in progress of that id from the sender at senderIndex (< 0: none), or null.
    uint8_t* FindMessage(int senderIndex, uint32_t messageId) const;
    // A new merge buffer for the message, in the sender's entry (made when senderIndex < 0;
    // a sender at its cap drops its oldest message first). Null when the pool has no block.
    uint8_t* StartMessage(const sockaddr_in& from, const SplitterHeader& header, int& senderIndex,
                          bool isExpected);
    // Copies a fragment into its buffer and marks it received; false for a total that does
    // not match the message or a fragment that came before.
    bool AddFragment(const sockaddr_in& from, const SplitterHeader& header, uint8_t* buffer,
                     const uint8_t* payload, size_t payloadLength);
    // Takes a completed buffer out of the sender's entry; an empty entry goes.
    void Unlink(int senderIndex, const uint8_t* buffer);

    AbstractPool& pool_;
    std::function<int32_t()> clock_;
    std::function<bool(const sockaddr_in&)> expectedSender_;
    uint64_t useCounter_ = 0;
    Sender senders_[kMaxSenders];
    int senderCount_ = 0;
};
