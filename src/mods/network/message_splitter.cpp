// MessageSplitter: in-place framing and splitting on send, fragment checks on receipt.
#include "mods/network/message_splitter.h"

#include <cstring>
#include <string>

#include "base/debug/debug.h"
#include "mods/network/network_address.h"
#include "mods/network/udp_socket.h"

DatagramKind ClassifyDatagram(const uint8_t* data, size_t length)
{
    if (length >= Datagram::kPrefixBytes && std::memcmp(data, Datagram::kPrefix, Datagram::kPrefixBytes) == 0)
        return DatagramKind::Own;
    if (length >= 8)
    {
        const uint32_t word = ReadU32LE(data + 4);
        // Our encoder's little-endian cookie, or the network byte order of real servers.
        if (word == Datagram::kStunCookie || __builtin_bswap32(word) == Datagram::kStunCookie)
            return DatagramKind::Stun;
    }
    return DatagramKind::Sip;
}

MessageSplitter::MessageSplitter(UDPSocket& socket, AbstractPool& pool) : socket_(socket), merges_(pool) {}

bool MessageSplitter::Send(const sockaddr_in* destinations, int count, uint8_t* buffer, size_t length)
{
    const bool queued = Queue(destinations, count, buffer, length);
    Flush();
    return queued;
}

bool MessageSplitter::Queue(const sockaddr_in* destinations, int count, const uint8_t* buffer, size_t length)
{
    if (length > Datagram::kLargestMessageBytes)
    {
        DEBUG_ERROR("refused to send a message of %zu bytes: receivers reassemble at most %zu", length,
                    Datagram::kLargestMessageBytes);
        return false;
    }
    const uint8_t* message = buffer + Datagram::kFrameRoomBytes;
    const uint32_t firstTo = static_cast<uint32_t>(destinationsQueued_.size());
    destinationsQueued_.insert(destinationsQueued_.end(), destinations, destinations + count);
    if (length <= Datagram::kFragmentBytes)
    {
        for (int d = 0; d < count; ++d)
            pending_.push_back({firstTo + static_cast<uint32_t>(d), kWholeMessage, message, length});
        return true;
    }

    // Each fragment goes out as its framing (prefix and header, kept apart) followed by its
    // part of the message, which is not copied; fragment k to every destination before
    // fragment k + 1.
    SplitterHeader header;
    header.messageId = nextMessageId_++;
    header.total = static_cast<uint32_t>(length);
    const size_t fragments = (length + Datagram::kFragmentPayloadBytes - 1) / Datagram::kFragmentPayloadBytes;
    const size_t firstHead = heads_.size();
    heads_.resize(firstHead + fragments);
    for (size_t k = 0; k < fragments; ++k)
    {
        const size_t offset = k * Datagram::kFragmentPayloadBytes;
        uint8_t* head = heads_[firstHead + k].data();
        std::memcpy(head, Datagram::kPrefix, Datagram::kPrefixBytes);
        header.offset = static_cast<uint32_t>(offset);
        header.WriteTo(head + Datagram::kPrefixBytes);
        const size_t rest = length - offset;
        const size_t payload =
            rest < Datagram::kFragmentPayloadBytes ? rest : Datagram::kFragmentPayloadBytes;
        for (int d = 0; d < count; ++d)
        {
            pending_.push_back({firstTo + static_cast<uint32_t>(d), static_cast<int32_t>(firstHead + k),
                                message + offset, payload});
        }
    }
    return true;
}

void MessageSplitter::Flush()
{
    if (pending_.empty())
        return;
    batch_.clear();
    for (const Pending& p : pending_)
    {
        if (p.head == kWholeMessage)
        {
            batch_.push_back({&destinationsQueued_[p.to], Datagram::kPrefix, Datagram::kPrefixBytes, p.body,
                              p.bodyLength});
        }
        else
        {
            batch_.push_back({&destinationsQueued_[p.to], heads_[static_cast<size_t>(p.head)].data(),
                              Datagram::kFrameRoomBytes, p.body, p.bodyLength});
        }
    }
    socket_.SendBatch(batch_.data(), static_cast<int>(batch_.size()));
    pending_.clear();
    heads_.clear();
    destinationsQueued_.clear();
}

void MessageSplitter::SendRaw(const sockaddr_in* destinations, int count, const uint8_t* data, size_t length)
{
    Flush(); // queued datagrams leave first
    if (count == 1)
    {
        socket_.SendTo(destinations[0], data, length);
        return;
    }
    batch_.clear();
    for (int d = 0; d < count; ++d)
        batch_.push_back({&destinations[d], data, length, nullptr, 0});
    socket_.SendBatch(batch_.data(), static_cast<int>(batch_.size()));
}

const uint8_t* MessageSplitter::Receive(const sockaddr_in& sender, const uint8_t* data, size_t length,
                                        size_t& messageLength, void*& mergeBuffer)
{
    mergeBuffer = nullptr;
    if (length < 4)
    {
        DEBUG_ERROR("dropped an own datagram from %s: %zu bytes after the prefix",
                    AddressToString(sender).c_str(), length);
        return nullptr;
    }
    const uint32_t typeWord = ReadU32LE(data);
    if ((typeWord & 0xFFFF) != SplitterHeader::kModuleId)
    {
        messageLength = length;
        return data;
    }
    SplitterHeader header;
    if (length <= SplitterHeader::kBytes || !header.ReadFrom(data, length))
    {
        DEBUG_ERROR("dropped a fragment from %s: %zu bytes, no payload behind the header",
                    AddressToString(sender).c_str(), length);
        return nullptr;
    }
    return merges_.Insert(sender, header, data + SplitterHeader::kBytes, length - SplitterHeader::kBytes,
                          messageLength, mergeBuffer);
}
