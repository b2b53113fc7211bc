// MessageSplitter: frames own messages into datagrams, splits long ones and reassembles fragments.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mods/network/datagram_format.h"
#include "mods/network/merge_buffer_list.h"
#include "mods/network/splitter_header.h"
#include "mods/network/udp_socket.h"

class AbstractPool;

// Own datagram, whole message (M <= 1400 bytes):
//   offset  size  field
//   0       6     "VORLAN"
//   6       M     the serialized message, type word first
// Own datagram, one fragment of a longer message:
//   0       6     "VORLAN"
//   6       16    SplitterHeader (type word 0x1001, message id, total, offset)
//   22      n     bytes offset .. offset + n - 1 of the message; n = 1378 for every
//                 fragment but the last
// Used by the network thread only.
class MessageSplitter
{
public:
    MessageSplitter(UDPSocket& socket, AbstractPool& pool);

    // Sends one own message of length bytes that the caller has serialized at
    // buffer + kFrameRoomBytes, to each of count destinations in list order. Each
    // datagram's framing travels as a separate part in front of its payload (scatter
    // sending), so the message is neither copied nor overwritten. A message longer than
    // kLargestMessageBytes is refused with a log line: false.
    bool Send(const sockaddr_in* destinations, int count, uint8_t* buffer, size_t length);
    // As Send, but the datagrams wait until Flush, so that the datagrams of several
    // messages leave with one call to the system. The message bytes must stay in place
    // until then; the destinations are copied. Datagrams leave in the order queued.
    bool Queue(const sockaddr_in* destinations, int count, const uint8_t* buffer, size_t length);
    // Sends every queued datagram.
    void Flush();
    // Datagrams waiting for Flush.
    size_t QueuedDatagrams() const { return pending_.size(); }

    // Sends the same bytes, unframed, to each destination in order.
    void SendRaw(const sockaddr_in* destinations, int count, const uint8_t* data, size_t length);

    // Takes the bytes of an own datagram after the prefix. Returns the bytes of a complete
    // message, or null. A whole message comes back as data itself (mergeBuffer null); the
    // fragment that completes a message yields the message inside its merge buffer, which
    // the caller hands to ReleaseMergeBuffer once the message is built.
    const uint8_t* Receive(const sockaddr_in& sender, const uint8_t* data, size_t length,
                           size_t& messageLength, void*& mergeBuffer);
    void ReleaseMergeBuffer(void* mergeBuffer) { merges_.Release(mergeBuffer); }

    // Drops merge buffers older than the merge time-out.
    void Purge() { merges_.Purge(); }

    MergeBufferList& Merges() { return merges_; }
    uint32_t NextMessageId() const { return nextMessageId_; }

private:
    // A queued datagram: its destination and framing by index (they live in vectors that
    // may grow until Flush), its payload by address.
    struct Pending
    {
        uint32_t to;
        int32_t head; // index into heads, or kWholeMessage for the bare prefix
        const uint8_t* body;
        size_t bodyLength;
    };
    static constexpr int32_t kWholeMessage = -1;

    UDPSocket& socket_;
    uint32_t nextMessageId_ = 0;
    // Reused between flushes: destinations, the framing of each fragment, the queued
    // datagrams and the batch handed to the socket.
    std::vector<sockaddr_in> destinationsQueued_;
    std::vector<std::array<uint8_t, Datagram::kFrameRoomBytes>> heads_;
    std::vector<Pending> pending_;
    std::vector<UDPSocket::OutgoingDatagram> batch_;
    MergeBufferList merges_;
};
