// PosixUDPSocket: open, bind, send, receive and the combined wait on socket and wake-ups.
#include "mods/network/posix_udp_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/debug/debug.h"

// Keeps two descriptors: the eventfd lives as long as the object, while the UDP socket comes and
// goes with Open and Close and is -1 in between. WaitForSignals blocks on both and says which to
// serve; Signal ends that wait from another thread. Sends and reads do not block, apart from the
// bounded waits for buffer room in SendBatch. With the socket closed they return 0 or false.
PosixUDPSocket::PosixUDPSocket()
{
    // In semaphore mode a read takes one from the counter instead of emptying it, so each Signal
    // is matched by one TakeWakeUp. Non-blocking mode lets TakeWakeUp return false when the
    // counter is 0.
    wakeFd_ = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        DEBUG_CRITICAL("Can't create local event, error=%d", errno);
}

PosixUDPSocket::~PosixUDPSocket()
{
    Close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// Expects Close to have run before: the descriptor member is overwritten here, not closed.
int PosixUDPSocket::Open(const sockaddr_in& address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
    {
        socketFd_ = -1;
        return kCreateFailed;
    }
    // No SO_REUSEADDR: a port that is in use must make the open fail.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        socketFd_ = -1;
        return kBindFailed;
    }
    socketFd_ = fd;
    // The result is not checked: smaller buffers than asked for do not make the open fail.
    AdjustBuffers();
    return kOpened;
}

void PosixUDPSocket::Close()
{
    if (socketFd_ < 0)
        return;
    ::close(socketFd_);
    // Marks the socket as closed for the other methods, and makes a second Close, such as the
    // destructor's, do nothing.
    socketFd_ = -1;
}

bool PosixUDPSocket::GetLocalAddress(sockaddr_in& address) const
{
    if (socketFd_ < 0)
        return false;
    // After a bind to port 0 this yields the port the system chose, which the address given to
    // Open does not show.
    socklen_t length = sizeof address;
    std::memset(&address, 0, sizeof address);
    if (::getsockname(socketFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    return address.sin_family == AF_INET;
}

namespace
{

// Returns the system's own figure, which SendBufferBytes and ReceiveBufferBytes pass on unhalved;
// 0 stands for a closed socket or a failed query.
int BufferBytes(int fd, int option)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, option, &size, &length) != 0)
        return 0;
    return size;
}

} // namespace

int PosixUDPSocket::AdjustBuffers()
{
    const int options[] = {SO_SNDBUF, SO_RCVBUF};
    const int forced[] = {SO_SNDBUFFORCE, SO_RCVBUFFORCE};
    const char* names[] = {"SO_SNDBUF", "SO_RCVBUF"};
    // Shared by all sockets and both options, so a small buffer is logged once per process, not at
    // each reopen.
    static std::atomic<bool> smallReported{false};
    for (int i = 0; i < 2; ++i)
    {
        int size = kBufferBytes;
        // The forced form passes the system limit (net.core.rmem_max) when the process is
        // allowed to; otherwise the plain one gives what the limit allows.
        if (::setsockopt(socketFd_, SOL_SOCKET, forced[i], &size, sizeof size) == 0)
            continue;
        if (::setsockopt(socketFd_, SOL_SOCKET, options[i], &size, sizeof size) != 0)
            DEBUG_ERROR("setsockopt(sock=%d, %s) failed %d", socketFd_, names[i], errno);
        // The system reports twice the usable size.
        const int granted = BufferBytes(socketFd_, options[i]) / 2;
        if (granted < kBufferBytes && !smallReported.exchange(true))
        {
            DEBUG_INFO("%s is %d bytes, not the %d asked for (system limit; bursts may be lost)", names[i],
                       granted, kBufferBytes);
        }
    }
    return 0;
}

int PosixUDPSocket::SendBufferBytes() const
{
    return BufferBytes(socketFd_, SO_SNDBUF);
}

int PosixUDPSocket::ReceiveBufferBytes() const
{
    return BufferBytes(socketFd_, SO_RCVBUF);
}

int PosixUDPSocket::SendBatch(const OutgoingDatagram* datagrams, int count)
{
    if (socketFd_ < 0)
        return 0;
    // Counts the datagrams dealt with, sent or skipped, and is also the index of the next one to
    // try.
    int sent = 0;
    int fullWaits = 0;
    mmsghdr messages[kBatchCount];
    iovec parts[kBatchCount][2];
    while (sent < count)
    {
        const int n = count - sent < kBatchCount ? count - sent : kBatchCount;
        for (int i = 0; i < n; ++i)
        {
            const OutgoingDatagram& d = datagrams[sent + i];
            // Head and body are gathered by the system into one datagram, so they need not be
            // adjacent in memory. The casts only satisfy the iovec type; sending does not write to
            // the data.
            parts[i][0] = {const_cast<uint8_t*>(d.head), d.headLength};
            parts[i][1] = {const_cast<uint8_t*>(d.body), d.bodyLength};
            std::memset(&messages[i], 0, sizeof messages[i]);
            messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(d.to);
            messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            messages[i].msg_hdr.msg_iov = parts[i];
            messages[i].msg_hdr.msg_iovlen = 2;
        }
        // sendmmsg stops at the first datagram it cannot send and returns how many went before it;
        // the error shows when the next round starts with that one. With five datagrams in one
        // batch and the third unreachable, it returns 2, then -1; the third is skipped and the
        // last two follow.
        const int done =
            ::sendmmsg(socketFd_, messages, static_cast<unsigned>(n), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (done <= 0)
        {
            // A full send buffer drains within milliseconds: wait for room (bounded) and try
            // the same datagram again, so that a burst is paced rather than losing its tail.
            const bool full = errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
            if (full && fullWaits < kMaxFullWaits)
            {
                ++fullWaits;
                pollfd writable = {socketFd_, POLLOUT, 0};
                ::poll(&writable, 1, kFullWaitMs);
                continue;
            }
            // Another failure (unreachable destination), or a buffer that stays full: skip
            // the datagram, as a single send would, and go on with the rest.
            ++sent;
            continue;
        }
        // Only a successful send renews the waits. While the buffer stays full after the last
        // wait, the remaining datagrams are skipped without waiting, which bounds the time spent
        // in one call.
        fullWaits = 0;
        sent += done;
    }
    return sent;
}

int PosixUDPSocket::ReceiveBatch(ReceiveSlot* slots, int count)
{
    if (socketFd_ < 0 || count <= 0)
        return 0;
    mmsghdr messages[kBatchCount];
    iovec parts[kBatchCount];
    // At most kBatchCount slots are filled per call, however many are offered.
    const int n = count < kBatchCount ? count : kBatchCount;
    for (int i = 0; i < n; ++i)
    {
        parts[i] = {slots[i].data, slots[i].capacity};
        std::memset(&messages[i], 0, sizeof messages[i]);
        // Cleared so that an address the system does not fill in has family 0 and fails the
        // AF_INET check below.
        std::memset(&slots[i].from, 0, sizeof slots[i].from);
        messages[i].msg_hdr.msg_name = &slots[i].from;
        messages[i].msg_hdr.msg_namelen = sizeof slots[i].from;
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int received = ::recvmmsg(socketFd_, messages, static_cast<unsigned>(n), MSG_DONTWAIT, nullptr);
    // An empty socket and a failed read both give 0.
    if (received <= 0)
        return 0;
    for (int i = 0; i < received; ++i)
    {
        ReceiveSlot& slot = slots[i];
        slot.length = messages[i].msg_len;
        slot.ok = true;
        if (messages[i].msg_hdr.msg_flags & MSG_TRUNC)
        {
            DEBUG_ERROR("dropped a datagram longer than the %zu-byte buffer", slot.capacity);
            slot.ok = false;
        }
        else if (slot.from.sin_family != AF_INET)
        {
            slot.ok = false;
        }
    }
    // Includes the slots marked not ok, so the caller has to test ok before using a slot's data.
    return received;
}

bool PosixUDPSocket::SendTo(const sockaddr_in& address, const void* data, size_t length)
{
    if (socketFd_ < 0)
        return false;
    const ssize_t sent = ::sendto(socketFd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(length);
}

// size carries the buffer's capacity in and the datagram's length out; it keeps the capacity when
// the result is false.
bool PosixUDPSocket::ReceiveFrom(sockaddr_in& address, void* buffer, size_t& size)
{
    if (socketFd_ < 0)
        return false;
    socklen_t addressLength = sizeof address;
    std::memset(&address, 0, sizeof address);
    // MSG_TRUNC reports the datagram's real length, so an oversized one is recognised.
    const ssize_t received = ::recvfrom(socketFd_, buffer, size, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&address), &addressLength);
    if (received < 0)
        return false;
    // A 1500-byte datagram read into 1400 bytes reports 1500 here. It has already left the
    // socket's queue, so the next call reads the one after it.
    if (static_cast<size_t>(received) > size)
    {
        DEBUG_ERROR("dropped a datagram of %zd bytes: longer than the %zu-byte buffer", received, size);
        return false;
    }
    if (address.sin_family != AF_INET)
        return false;
    size = static_cast<size_t>(received);
    return true;
}

// Adds one to the eventfd counter, which persists: a signal given before WaitForSignals starts
// makes that wait return at once.
void PosixUDPSocket::Signal()
{
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) != sizeof one)
        DEBUG_ERROR("wake-up signal failed, error=%d", errno);
}

bool PosixUDPSocket::TakeWakeUp()
{
    uint64_t value = 0;
    return ::read(wakeFd_, &value, sizeof value) == sizeof value;
}

int PosixUDPSocket::WaitForSignals()
{
    // poll ignores a negative descriptor, so while the socket is closed only a wake-up is waited
    // for.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socketFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0)
    {
        // A signal handler that interrupts the wait is no error; the caller gets kNothing and can
        // wait again.
        if (errno != EINTR)
            DEBUG_CRITICAL("poll failed %d", errno);
        return kNothing;
    }
    // Queued work first, then the socket.
    if ((fds[0].revents & POLLIN) && TakeWakeUp())
        return kWokenUp;
    // A pending socket error counts as readable because the read that follows fetches and clears
    // it; left alone, it would make every later poll return at once.
    if (fds[1].revents & (POLLIN | POLLERR))
        return kReadable;
    if (fds[1].revents & POLLNVAL)
    {
        DEBUG_CRITICAL("unexpected socket event %#x", static_cast<unsigned>(fds[1].revents));
    }
    return kNothing;
}
