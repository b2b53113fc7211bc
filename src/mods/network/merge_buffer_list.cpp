// MergeBufferList: per-sender reassembly of split messages in pool blocks, and the purge.
#include "mods/network/merge_buffer_list.h"

#include <chrono>
#include <cstring>
#include <string>

#include "base/debug/debug.h"
#include "mods/network/binary_buddy_pool.h"
#include "mods/network/network_address.h"
#include "mods/network/splitter_header.h"

namespace
{

// Field offsets inside a merge buffer (see the table in the header).
constexpr size_t kIdAt = 0;
constexpr size_t kCreatedAt = 4;
constexpr size_t kTotalAt = 8;
constexpr size_t kReceivedAt = 12;
constexpr size_t kMaskAt = 16;
constexpr size_t kMaskWords = MergeBufferList::kFragmentsPerMessage / 32;
static_assert(kMaskAt + 4 * kMaskWords <= Datagram::kMergeBufferOverheadBytes, "merge header too long");

uint32_t Field(const uint8_t* buffer, size_t at)
{
    return ReadU32LE(buffer + at);
}
void SetField(uint8_t* buffer, size_t at, uint32_t value)
{
    WriteU32LE(buffer + at, value);
}
uint8_t* Bytes(uint8_t* buffer)
{
    return buffer + Datagram::kMergeBufferOverheadBytes;
}

int32_t SteadySeconds()
{
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

MergeBufferList::MergeBufferList(AbstractPool& pool) : pool_(pool), clock_(SteadySeconds)
{
    std::memset(senders_, 0, sizeof senders_);
}

MergeBufferList::~MergeBufferList()
{
    for (int i = 0; i < senderCount_; ++i)
    {
        for (int m = 0; m < senders_[i].count; ++m)
            pool_.Free(senders_[i].messages[m]);
    }
}

int MergeBufferList::FindSender(const sockaddr_in& address) const
{
    for (int i = 0; i < senderCount_; ++i)
    {
        if (IsSameAddress(senders_[i].address, address))
            return i;
    }
    return -1;
}

int MergeBufferList::MessagesInProgress(const sockaddr_in& sender) const
{
    const int index = FindSender(sender);
    return index < 0 ? 0 : senders_[index].count;
}

int MergeBufferList::MessagesInProgress() const
{
    int count = 0;
    for (int i = 0; i < senderCount_; ++i)
        count += senders_[i].count;
    return count;
}

uint8_t* MergeBufferList::CreateBuffer(const SplitterHeader& header)
{
    void* block = pool_.Allocate(Datagram::kMergeBufferOverheadBytes + header.total);
    if (!block)
        return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(block);
    // Zeroed, header and message bytes alike: the fragment grid already makes sure every
    // message byte is written before delivery, and a zeroed buffer keeps stale pool bytes
    // from ever reaching a message if that rule is ever loosened.
    std::memset(buffer, 0, Datagram::kMergeBufferOverheadBytes + header.total);
    SetField(buffer, kIdAt, header.messageId);
    SetField(buffer, kCreatedAt, static_cast<uint32_t>(clock_()));
    SetField(buffer, kTotalAt, header.total);
    return buffer;
}

void MergeBufferList::RemoveMessage(Sender& sender, int index)
{
    for (int m = index; m + 1 < sender.count; ++m)
        sender.messages[m] = sender.messages[m + 1];
    --sender.count;
}

void MergeBufferList::RemoveSender(int index)
{
    senders_[index] = senders_[senderCount_ - 1];
    --senderCount_;
}

bool MergeBufferList::MakeRoom(bool isExpected, const sockaddr_in& from)
{
    int strangers = 0;
    int stalest = -1;
    for (int i = 0; i < senderCount_; ++i)
    {
        if (senders_[i].isExpected)
            continue;
        ++strangers;
        if (stalest < 0 || senders_[i].lastUse < senders_[stalest].lastUse)
            stalest = i;
    }
    const bool full = senderCount_ == kMaxSenders || (!isExpected && strangers >= kMaxStrangers);
    if (!full)
        return true;
    if (stalest < 0)
        return false; // every entry belongs to an expected sender
    Sender& victim = senders_[stalest];
    DEBUG_INFO("gave the reassembly place of %s (%d unfinished) to %s",
               AddressToString(victim.address).c_str(), victim.count, AddressToString(from).c_str());
    for (int m = 0; m < victim.count; ++m)
        pool_.Free(victim.messages[m]);
    victim.count = 0;
    RemoveSender(stalest);
    return true;
}

namespace
{
// Whether a fragment lies on the sender's fragment grid of its message.
bool FitsTheGrid(const sockaddr_in& from, const SplitterHeader& header, size_t payloadLength)
{
    const size_t total = header.total;
    const size_t offset = header.offset;
    if (total == 0 || total > Datagram::kLargestMessageBytes)
    {
        DEBUG_ERROR("dropped a fragment from %s: total %zu outside 1..%zu", AddressToString(from).c_str(),
                    total, Datagram::kLargestMessageBytes);
        return false;
    }
    if (offset >= total || offset % Datagram::kFragmentPayloadBytes != 0)
    {
        DEBUG_ERROR("dropped a fragment from %s: offset %zu does not fit total %zu",
                    AddressToString(from).c_str(), offset, total);
        return false;
    }
    const size_t rest = total - offset;
    const size_t expected = rest < Datagram::kFragmentPayloadBytes ? rest : Datagram::kFragmentPayloadBytes;
    if (payloadLength != expected)
    {
        DEBUG_ERROR("dropped a fragment from %s: %zu payload bytes at offset %zu of %zu, expected %zu",
                    AddressToString(from).c_str(), payloadLength, offset, total, expected);
        return false;
    }
    return true;
}
} // namespace

uint8_t* MergeBufferList::FindMessage(int senderIndex, uint32_t messageId) const
{
    if (senderIndex < 0)
        return nullptr;
    const Sender& sender = senders_[senderIndex];
    for (int m = 0; m < sender.count; ++m)
    {
        if (Field(sender.messages[m], kIdAt) == messageId)
            return sender.messages[m];
    }
    return nullptr;
}

uint8_t* MergeBufferList::StartMessage(const sockaddr_in& from, const SplitterHeader& header,
                                       int& senderIndex, bool isExpected)
{
    if (senderIndex >= 0 && senders_[senderIndex].count == kMaxMessagesPerSender)
    {
        Sender& sender = senders_[senderIndex];
        DEBUG_INFO("dropped the oldest unfinished message (id %u) from %s: %d in progress",
                   Field(sender.messages[0], kIdAt), AddressToString(from).c_str(), kMaxMessagesPerSender);
        pool_.Free(sender.messages[0]);
        RemoveMessage(sender, 0);
    }
    uint8_t* buffer = CreateBuffer(header);
    if (!buffer)
    {
        DEBUG_ERROR("dropped a fragment from %s: no reassembly buffer for %zu bytes",
                    AddressToString(from).c_str(), static_cast<size_t>(header.total));
        if (senderIndex >= 0 && senders_[senderIndex].count == 0)
            RemoveSender(senderIndex);
        return nullptr;
    }
    if (senderIndex < 0)
    {
        senderIndex = senderCount_++;
        senders_[senderIndex].address = from;
        senders_[senderIndex].count = 0;
        senders_[senderIndex].isExpected = isExpected;
    }
    Sender& sender = senders_[senderIndex];
    sender.messages[sender.count++] = buffer;
    return buffer;
}

bool MergeBufferList::AddFragment(const sockaddr_in& from, const SplitterHeader& header, uint8_t* buffer,
                                  const uint8_t* payload, size_t payloadLength)
{
    const size_t total = header.total;
    const size_t offset = header.offset;
    if (Field(buffer, kTotalAt) != total)
    {
        DEBUG_ERROR("dropped a fragment from %s: total %zu differs from %u of message %u",
                    AddressToString(from).c_str(), total, Field(buffer, kTotalAt), header.messageId);
        return false;
    }
    const size_t fragmentIndex = offset / Datagram::kFragmentPayloadBytes; // below 48
    const size_t maskAt = kMaskAt + 4 * (fragmentIndex / 32);
    const uint32_t bit = uint32_t{1} << (fragmentIndex % 32);
    const uint32_t mask = Field(buffer, maskAt);
    if (mask & bit)
    {
        DEBUG_INFO("dropped a repeated fragment from %s (message %u, offset %zu)",
                   AddressToString(from).c_str(), header.messageId, offset);
        return false;
    }
    SetField(buffer, maskAt, mask | bit);
    std::memcpy(Bytes(buffer) + offset, payload, payloadLength);
    SetField(buffer, kReceivedAt, Field(buffer, kReceivedAt) + static_cast<uint32_t>(payloadLength));
    return true;
}

void MergeBufferList::Unlink(int senderIndex, const uint8_t* buffer)
{
    Sender& sender = senders_[senderIndex];
    for (int m = 0; m < sender.count; ++m)
    {
        if (sender.messages[m] == buffer)
        {
            RemoveMessage(sender, m);
            break;
        }
    }
    if (sender.count == 0)
        RemoveSender(senderIndex);
}

const uint8_t* MergeBufferList::Insert(const sockaddr_in& from, const SplitterHeader& header,
                                       const uint8_t* payload, size_t payloadLength, size_t& messageLength,
                                       void*& mergeBuffer)
{
    if (!FitsTheGrid(from, header, payloadLength))
        return nullptr;
    int senderIndex = FindSender(from);
    const bool isExpected = senderIndex < 0 && expectedSender_ && expectedSender_(from);
    if (senderIndex < 0 && !MakeRoom(isExpected, from))
    {
        DEBUG_ERROR("dropped a fragment from %s: %d expected senders have messages in progress",
                    AddressToString(from).c_str(), kMaxSenders);
        return nullptr;
    }
    uint8_t* buffer = FindMessage(senderIndex, header.messageId);
    if (!buffer)
        buffer = StartMessage(from, header, senderIndex, isExpected);
    if (!buffer)
        return nullptr;
    senders_[senderIndex].lastUse = ++useCounter_;
    if (!AddFragment(from, header, buffer, payload, payloadLength) ||
        Field(buffer, kReceivedAt) < header.total)
        return nullptr;
    // Complete: the buffer leaves the chain; an empty sender entry goes at once.
    Unlink(senderIndex, buffer);
    messageLength = header.total;
    mergeBuffer = buffer;
    return Bytes(buffer);
}

void MergeBufferList::Release(void* mergeBuffer)
{
    pool_.Free(mergeBuffer);
}

void MergeBufferList::Purge()
{
    const int32_t now = clock_();
    for (int i = 0; i < senderCount_;)
    {
        Sender& sender = senders_[i];
        for (int m = sender.count; m-- > 0;)
        {
            uint8_t* buffer = sender.messages[m];
            const int32_t age = now - static_cast<int32_t>(Field(buffer, kCreatedAt));
            if (age <= kTimeoutS)
                continue;
            DEBUG_INFO("dropped unfinished message %u from %s after %d s", Field(buffer, kIdAt),
                       AddressToString(sender.address).c_str(), age);
            pool_.Free(buffer);
            RemoveMessage(sender, m);
        }
        if (sender.count == 0)
        {
            RemoveSender(i); // the entry moved into this slot is looked at next
            continue;
        }
        ++i;
    }
}
