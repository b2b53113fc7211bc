// PosixUDPSocket: UDPSocket on a POSIX datagram socket, poll() and an eventfd for wake-ups.
#pragma once

#include "mods/network/udp_socket.h"

// The eventfd counts as a semaphore: each Signal adds one, each kWokenUp result takes
// one, so a burst of N signals yields N wake-ups. Pending wake-ups are reported before
// readable datagrams, so queued work is served first.
class PosixUDPSocket : public UDPSocket
{
public:
    // Requested size of the socket's send and receive buffers: room for a burst of some
    // thousand datagrams while the network thread is busy elsewhere.
    static constexpr int kBufferBytes = 8 * 1048576;
    // Datagrams handed to the system in one sendmmsg or recvmmsg call at most.
    static constexpr int kBatchCount = 64;
    // A send that finds the socket's buffer full waits up to kFullWaitMs for room and tries
    // again, at most kMaxFullWaits times in a row within one batch.
    static constexpr int kFullWaitMs = 5;
    static constexpr int kMaxFullWaits = 20;

    PosixUDPSocket();
    ~PosixUDPSocket() override;

    PosixUDPSocket(const PosixUDPSocket&) = delete;
    PosixUDPSocket& operator=(const PosixUDPSocket&) = delete;

    bool SendTo(const sockaddr_in& address, const void* data, size_t length) override;
    bool ReceiveFrom(sockaddr_in& address, void* buffer, size_t& size) override;
    // sendmmsg, each datagram as a head and a body part.
    int SendBatch(const OutgoingDatagram* datagrams, int count) override;
    // recvmmsg.
    int ReceiveBatch(ReceiveSlot* slots, int count) override;
    int WaitForSignals() override;
    void Signal() override;
    bool IsOpen() const override { return socketFd_ >= 0; }
    int Open(const sockaddr_in& address) override;
    void Close() override;
    bool GetLocalAddress(sockaddr_in& address) const override;

    // Asks for kBufferBytes of send and receive buffer, beyond the system's default limit
    // where the process may; a smaller result is logged once, failures are logged only.
    int AdjustBuffers();
    // The buffer sizes the system granted (0 while closed).
    int SendBufferBytes() const;
    int ReceiveBufferBytes() const;

private:
    bool TakeWakeUp();

    int socketFd_ = -1;
    int wakeFd_ = -1;
};
