// UDPSocket: the one datagram socket of the process, as the network thread sees it.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// Besides the socket, the object carries a wake-up signal so that the network thread can
// sleep in one wait that ends when a datagram has arrived or when another thread has
// queued work for it. Everything but Signal runs on the network thread.
class UDPSocket
{
public:
    // One datagram to send, in two parts that go out as one: a head (framing) and a body.
    struct OutgoingDatagram
    {
        const sockaddr_in* to;
        const uint8_t* head;
        size_t headLength;
        const uint8_t* body;
        size_t bodyLength;
    };
    // A place for one received datagram.
    struct ReceiveSlot
    {
        uint8_t* data;
        size_t capacity;
        sockaddr_in from;
        size_t length; // set by ReceiveBatch
        bool ok;       // false: the datagram was unusable (already reported) and is to be skipped
    };

    // WaitForSignals results.
    static constexpr int kNothing = 0;
    static constexpr int kReadable = 1;
    static constexpr int kWokenUp = 2;
    static constexpr int kReadableAndWokenUp = 3; // never returned; accepted by the caller

    // Open results.
    static constexpr int kOpened = 0;
    static constexpr int kCreateFailed = 1;
    static constexpr int kBindFailed = 2;

    virtual ~UDPSocket() = default;

    // One datagram to an IPv4 address; false when no socket is open or the send failed.
    virtual bool SendTo(const sockaddr_in& address, const void* data, size_t length) = 0;
    // One datagram into buffer (capacity size); size becomes the datagram's length. False
    // when no socket is open, the read failed or the datagram was longer than the buffer.
    virtual bool ReceiveFrom(sockaddr_in& address, void* buffer, size_t& size) = 0;
    // Sends the datagrams in order; the number sent. The base sends them one by one.
    virtual int SendBatch(const OutgoingDatagram* datagrams, int count);
    // Reads up to count waiting datagrams without blocking; returns how many slots were
    // used (0 when none was waiting). The base reads at most one.
    virtual int ReceiveBatch(ReceiveSlot* slots, int count);
    // Blocks until a wake-up is pending (kWokenUp, one per Signal, looked at first) or a
    // datagram can be read (kReadable); kNothing after a failure, already reported.
    virtual int WaitForSignals() = 0;
    // Counts one wake-up and ends a wait. Callable from any thread.
    virtual void Signal() = 0;
    virtual bool IsOpen() const = 0;
    // Creates and binds the socket: kOpened, kCreateFailed or kBindFailed (closed again).
    virtual int Open(const sockaddr_in& address) = 0;
    virtual void Close() = 0;
    // The address the open socket is bound to (the port the system chose for port 0);
    // false when no socket is open.
    virtual bool GetLocalAddress(sockaddr_in& address) const = 0;
};
