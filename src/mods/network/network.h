// Network: the bottom of the message stack and the only owner of the UDP socket.
//
// This is the public header of the network module: it also brings in its events, the
// socket record (NetworkInfo), the interface table, the address helpers and the message
// classes it defines (audio, video, QoS, raw STUN and SIP datagrams).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "mods/network/binary_buddy_pool.h"
#include "mods/network/datagram_format.h"
#include "mods/network/expected_peers.h"
#include "mods/network/media_messages.h"
#include "mods/network/message_splitter.h"
#include "mods/network/network_address.h"
#include "mods/network/network_events.h"
#include "mods/network/network_info.h"
#include "mods/network/network_interface_list.h"
#include "mods/network/network_message_factory.h"
#include "mods/network/network_timer.h"
#include "mods/network/qos_messages.h"
#include "mods/network/raw_datagram_messages.h"
#include "mods/network/udp_socket.h"

// Modules above hand it messages (SendNetMessage, any thread); its thread serializes,
// frames and sends them. It reads every datagram, tells own messages, STUN and SIP apart,
// reassembles split messages, rebuilds them with the message factory, puts the sender's
// address first in their destination list and hands them to its receiver (the
// demultiplexer above it). Its socket opens and closes on OpenNetworkSocketEvent and
// CloseNetworkSocketEvent, reported by NetworkSocketResultEvent and
// NetworkSocketChangedEvent; NetworkInfo holds the bound address.
//
// The thread waits on the socket and its queue at once. A wake-up serves everything queued
// (up to a bound), and a readable socket is read until it is empty (up to a bound, several
// datagrams per call); queued work is served before the next datagrams. AppTerminateEvent
// with the network's module number ends it.
class Network : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    Network();
    // For tests: a socket of the caller's making.
    explicit Network(std::unique_ptr<UDPSocket> socket);
    ~Network() override;

    // Queues the message for sending when the socket is open; drops it when it is closed.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    // Nothing is below the network module: a call is a programming error.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;
    // Queues the event and wakes the thread.
    void Receive(const RefPtr<Event>& event) override;

    // The factory received messages are built with; modules of test tools add their ids
    // here before the thread runs.
    NetworkMessageFactory& GetMessageFactory() { return factory_; }

    // The merge period, for tests that do not want to wait 5 s.
    void SetMergePeriodMs(int32_t periodMs) { timer_.SetOwner(this, periodMs); }
    // The reassembly table (network thread only; for tests before the thread runs).
    MessageSplitter& GetSplitter() { return splitter_; }
    bool GetPoolKeep() const { return pool_.GetKeep(); }
    // The block pool of the reassembly table (for tests that count the blocks in use).
    const BinaryBuddyPool& GetPool() const { return pool_; }

    // What the thread does with one received datagram: classifies it, reassembles and builds
    // the product's own messages, wraps STUN and SIP datagrams, and hands the result to the
    // receiver above. Network thread only; fuzzers and tests call it on a module whose
    // thread does not run.
    void HandleDatagram(const sockaddr_in& from, uint8_t* data, size_t length);
    // Called with every message that is not sent (socket closed, no destination, too long
    // to serialize or to reassemble) and why; on the sending or the network thread. For
    // tools that must tell their user; the log has a line for each as well.
    void SetRefusedSendHook(std::function<void(const NetMessage&, const std::string&)> hook);

protected:
    void Entry() override;

private:
    void Subscribe();
    void WakeUp();
    void HandleQueued();
    void ReadDatagrams();
    void Refuse(const NetMessage& message, const std::string& why);
    void SendMsg(const RefPtr<NetMessage>& message);
    // Sends the datagrams of every message serialized since the last flush.
    void FlushSends();
    void Deliver(const RefPtr<NetMessage>& message, const sockaddr_in& from);

    void OnGcpJoinConfirm(RefPtr<Event> event);
    void OnGcpLeaveConfirm(RefPtr<Event> event);
    void OnAppTerminate(RefPtr<Event> event);
    void OnMergeTimer(RefPtr<Event> event);
    void OnOpenNetworkSocket(RefPtr<Event> event);
    void OnCloseNetworkSocket(RefPtr<Event> event);

    SafeQueue<QueueObject> queue_;
    NetworkTimer timer_;
    NetworkMessageFactory factory_;
    BinaryBuddyPool pool_;
    std::unique_ptr<UDPSocket> socket_;
    MessageSplitter splitter_;
    std::atomic<bool> socketOpen_{false};
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> wakeUpPending_{false};
    Mutex refusedHookLock_;
    std::function<void(const NetMessage&, const std::string&)> refusedHook_ GUARDED_BY(refusedHookLock_);
    // Messages taken from the queue in one turn are serialized one behind the other here
    // and their datagrams leave together when the turn ends (or the area is full).
    std::vector<uint8_t> sendArea_;
    size_t sendAreaUsed_ = 0;
    std::vector<uint8_t> receiveArea_; // kReceiveSlots datagrams of up to kBufferBytes
};
