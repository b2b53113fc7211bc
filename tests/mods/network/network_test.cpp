// Guards the network module over real loopback sockets: socket open, close and port-in-use
// results, sending to one, several and all members, the raw outgoing path, received own,
// STUN and SIP datagrams reaching the receiver with the sender's address, drops of what
// cannot be built, split messages end to end, the sender's size limit, and messages queued
// in one turn leaving together, whole and in order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "base/net_message/member_directory.h"
#include "mods/network/network.h"
#include "mods/network/posix_udp_socket.h"
#include "support/event_recorder.h"
#include "support/log_capture.h"
#include "support/udp_peer.h"

namespace
{

// Upper bound for each wait in these tests, not a delay: a wait ends as soon as its condition
// holds, so a large value costs time only when something fails to arrive.
constexpr int kTimeoutMs = 5000;
using Bytes = std::vector<uint8_t>;

// Collects what the network module hands up.
class CaptureNode : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    // Called by the module on its network thread while the test waits in Next(), so the queue is
    // changed only under the lock.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(message);
        changed_.notify_all();
    }
    // Takes the oldest message, or returns a null pointer on timeout. The predicate is checked
    // before sleeping, so a message that arrived before the call is returned at once.
    RefPtr<NetMessage> Next(int timeoutMs = kTimeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [this] { return !messages_.empty(); }))
            return RefPtr<NetMessage>();
        RefPtr<NetMessage> message = messages_.front();
        messages_.pop_front();
        return message;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<RefPtr<NetMessage>> messages_;
};

// A prepared datagram that goes out without the prefix.
class RawTestMessage : public NetMessage
{
public:
    RawTestMessage() : NetMessage(MakeMessageType(1, ModuleId::RawDatagram)) {}
    void Serialize() override
    {
        // The base call writes the four header bytes, and the text follows. Without it the message
        // would start with the text and carry no type.
        NetMessage::Serialize();
        SerializeBytes(text, sizeof text, sizeof text);
    }
    uint8_t text[5] = {'h', 'e', 'l', 'l', 'o'};
};

// A member table of three members at fixed addresses.
class ThreeMembers : public MemberDirectory
{
public:
    // The ports belong to ids 2, 3 and 4 in that order, so the vector needs at least three
    // entries: GetMemberAddress() indexes it with id - 2 unchecked.
    explicit ThreeMembers(const std::vector<uint16_t>& ports) : ports(ports) {}
    bool IsMember(uint32_t id) override { return id >= 2 && id <= 4; }
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override
    {
        if (!IsMember(id))
            return false;
        address = MakeIPv4Address(0x7F000001, ports[id - 2]);
        return true;
    }
    // Fills both arrays in step and returns the number of entries written. It stops at the smaller
    // of three and capacity, so a capacity of 0 writes nothing.
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) override
    {
        int n = 0;
        for (uint32_t id = 2; id <= 4 && n < capacity; ++id, ++n)
        {
            ids[n] = id;
            GetMemberAddress(id, addresses[n]);
        }
        return n;
    }
    // One more than GetOtherMembers() can return: the group size also counts the participant that
    // is not among the others.
    int GetGroupSize() override { return 4; }
    std::vector<uint16_t> ports;
};

// Gives the bytes of a message without prefix or fragment headers. The buffer is cut to the end
// pointer that WriteTo() returns. A null pointer fails the test and yields an empty vector; EXPECT
// is used because ASSERT macros cannot leave a function that returns a value.
Bytes Serialized(NetMessage& message)
{
    Bytes bytes(70000);
    const uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_NE(end, nullptr);
    bytes.resize(end ? static_cast<size_t>(end - bytes.data()) : 0);
    return bytes;
}

// Puts the six prefix bytes in front of a serialized message, which is how an unsplit message
// looks on the wire. Message byte n is therefore found at datagram byte n + 6.
Bytes Own(const Bytes& message)
{
    Bytes datagram = {'V', 'O', 'R', 'L', 'A', 'N'};
    datagram.insert(datagram.end(), message.begin(), message.end());
    return datagram;
}

// Builds the small message that also serves as a marker. Equal arguments give equal bytes, so a
// test can compare against a second instance. The payload counts 0, 1, 2 and so on, wrapping after
// 255; payloadLength must fit the message's payload array.
RefPtr<NetMessage> AudioPacket(uint32_t sender, uint16_t payloadLength)
{
    auto* audio = new AudioDataMessage();
    audio->senderId = sender;
    audio->sequence = 7;
    audio->codec = 2;
    audio->payloadLength = payloadLength;
    for (int i = 0; i < payloadLength; ++i)
        audio->payload[i] = static_cast<uint8_t>(i);
    return RefPtr<NetMessage>(audio);
}

class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(std::make_unique<Network>(), &above); }
    // Kept apart from SetUp() so that a derived fixture can pass its own module and receiver. The
    // receiver is set before Run(), so the thread has one from its first turn. Waiting for
    // ModuleInitialized ensures that the test body starts with a running module.
    void Start(std::unique_ptr<Network> module, NetworkCommunicationNode* receiver)
    {
        network = std::move(module);
        network->SetReceiver(receiver, 0);
        ASSERT_TRUE(network->Run("network", 50));
        ASSERT_TRUE(events.Next(EventId::ModuleInitialized, kTimeoutMs));
    }
    void TearDown() override
    {
        // The thread must have ended before the module is destroyed, so the terminate event and
        // the wait come before the reset. The member table is process-wide and is removed last, so
        // that it does not carry over into the next test.
        sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Network)));
        EXPECT_TRUE(network->Wait(kTimeoutMs));
        network.reset();
        MemberDirectory::Install(nullptr);
    }

    // Opens on port (0: any) and returns the result.
    int32_t Open(uint16_t port)
    {
        // Opening is asynchronous: the outcome comes back as two events. Both are awaited even
        // when the open fails, so that neither is left over to be mistaken for the answer to a
        // later request. A missing result gives -1, and a missing change leaves lastPort as it
        // was.
        sender.SendEvent(RefPtr<Event>(OpenNetworkSocketEvent::ForPort(port)));
        RefPtr<Event> result = events.Next(EventId::NetworkSocketResult, kTimeoutMs);
        EXPECT_TRUE(result);
        RefPtr<Event> changed = events.Next(EventId::NetworkSocketChanged, kTimeoutMs);
        EXPECT_TRUE(changed);
        if (changed)
            lastPort = static_cast<NetworkSocketChangedEvent*>(changed.Get())->GetPort();
        return result ? static_cast<NetworkSocketResultEvent*>(result.Get())->result : -1;
    }

    // Appends one loopback address per port to the message itself. Sending the same object twice
    // would keep the earlier addresses, so the tests build a new message for each call.
    void Send(RefPtr<NetMessage> message, const std::vector<uint16_t>& ports)
    {
        for (uint16_t p : ports)
            message->AddAddress(MakeIPv4Address(0x7F000001, p));
        network->SendNetMessage(message);
    }

    EventSender sender;
    EventRecorder events{
        {EventId::NetworkSocketResult, EventId::NetworkSocketChanged, EventId::ModuleInitialized}};
    CaptureNode above;
    std::unique_ptr<Network> network;
    // Port from the latest change event seen by Open(), 0 after a failed open. A close does not
    // update it.
    uint16_t lastPort = 0;
};

TEST_F(NetworkTest, PortInUseFailsWithBindResultThenAFreePortOpens)
{
    UdpPeer holder;
    // The peer already holds this port, so the bind must fail. The change event then reports port
    // 0, and the following Open(0) shows that the same module can still open after the failure.
    EXPECT_EQ(Open(holder.Port()), NetworkSocketResultEvent::kBindFailed);
    EXPECT_EQ(lastPort, 0);
    EXPECT_EQ(NetworkInfo::GetInstance()->GetPort(), 0);

    EXPECT_EQ(Open(0), NetworkSocketResultEvent::kOpened);
    EXPECT_NE(lastPort, 0);
    EXPECT_EQ(NetworkInfo::GetInstance()->GetPort(), lastPort);
}

TEST_F(NetworkTest, CloseReportsOnlyTheChangedAddress)
{
    ASSERT_EQ(Open(0), 0);
    sender.SendEvent(RefPtr<Event>(new CloseNetworkSocketEvent()));
    RefPtr<Event> changed = events.Next(EventId::NetworkSocketChanged, kTimeoutMs);
    ASSERT_TRUE(changed);
    EXPECT_EQ(static_cast<NetworkSocketChangedEvent*>(changed.Get())->GetPort(), 0);
    EXPECT_EQ(NetworkInfo::GetInstance()->GetPort(), 0);
    // Open() has already taken its own result event, so a count of zero means that closing added
    // none.
    EXPECT_EQ(events.Count(EventId::NetworkSocketResult), 0u);
}

TEST_F(NetworkTest, MessagesHandedDownWhileClosedAreLost)
{
    UdpPeer peer;
    Send(AudioPacket(1, 10), {peer.Port()}); // socket not open yet
    ASSERT_EQ(Open(0), 0);
    Send(AudioPacket(2, 10), {peer.Port()});
    Bytes got;
    ASSERT_TRUE(peer.Receive(got, kTimeoutMs));
    // Prefix 6 + header 4 + sender id 4 = 14 bytes must be present before byte 10 is read. That
    // byte is the lowest of the sender id: 2 for the second packet, 1 had the first one been kept.
    ASSERT_GE(got.size(), 14u);
    EXPECT_EQ(got[10], 2); // the second packet is the first to arrive
}

TEST_F(NetworkTest, SendsToOneSeveralAndAllMembers)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer a, b, c;
    const RefPtr<NetMessage> expected = AudioPacket(9, 20);
    const Bytes wire = Own(Serialized(*expected));

    Send(AudioPacket(9, 20), {a.Port()});
    Bytes got;
    ASSERT_TRUE(a.Receive(got, kTimeoutMs));
    EXPECT_EQ(got, wire);

    Send(AudioPacket(9, 20), {a.Port(), b.Port(), c.Port()});
    for (UdpPeer* p : {&a, &b, &c})
    {
        ASSERT_TRUE(p->Receive(got, kTimeoutMs));
        EXPECT_EQ(got, wire);
    }

    ThreeMembers members({a.Port(), b.Port(), c.Port()});
    MemberDirectory::Install(&members);
    RefPtr<NetMessage> all = AudioPacket(9, 20);
    // The addresses are filled in here from the installed table, not at sending time: the count is
    // already 3 before the message is handed down. The table must therefore be installed first.
    all->SetBroadcast();
    ASSERT_EQ(all->GetAddressCount(), 3);
    network->SendNetMessage(all);
    for (UdpPeer* p : {&a, &b, &c})
    {
        ASSERT_TRUE(p->Receive(got, kTimeoutMs));
        EXPECT_EQ(got, wire);
    }
}

TEST_F(NetworkTest, RawDatagramGoesOutUnframed)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    Send(RefPtr<NetMessage>(new RawTestMessage()), {peer.Port()});
    Bytes got;
    ASSERT_TRUE(peer.Receive(got, kTimeoutMs));
    // Four header bytes and the five of the text, nine in all; a framed message would have six
    // more in front.
    const Bytes expected = {0x07, 0x10, 0x01, 0x00, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(got, expected);
}

TEST_F(NetworkTest, ReceivedOwnMessageCarriesExactlyTheSendersAddress)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(lastPort, Own(Serialized(*AudioPacket(5, 30)))));
    RefPtr<NetMessage> message = above.Next();
    ASSERT_TRUE(message);
    ASSERT_EQ(message->GetType(), AudioDataMessage::kType);
    EXPECT_EQ(static_cast<AudioDataMessage*>(message.Get())->senderId, 5u);
    // Exactly one address is expected, since a reply to this message would go to each address it
    // carries.
    ASSERT_EQ(message->GetAddressCount(), 1);
    EXPECT_TRUE(IsSameAddress(message->GetAddress(0), MakeIPv4Address(0x7F000001, peer.Port())));
}

TEST_F(NetworkTest, StunAndSipDatagramsGoUpRawAndUnbuildableOwnMessagesAreDropped)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    // Each case is one datagram and the type expected to come up. STUN is told by its magic cookie
    // at byte 4, accepted in either byte order. Five bytes cannot hold the six-byte prefix and go
    // up as SIP, whereas a complete prefix with only two bytes behind it is dropped, because the
    // header needs four.
    struct Case
    {
        const char* what;
        Bytes datagram;
        uint32_t type; // 0: nothing arrives
    };
    const Bytes list = Own({0x01, 0x00, 0x80, 0x10, 1, 2, 3, 4}); // lists module: never direct
    const Bytes unknown = Own({0x01, 0x00, 0x34, 0x12});
    // Two bytes follow the header, while the sender id alone takes four, so reading the body runs
    // out of data.
    const Bytes badAudio = Own({0x02, 0x10, 0x01, 0x00, 1, 2}); // body cut short
    const Case cases[] = {
        {"STUN, cookie network order",
         {0x01, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 9, 9},
         StunIncomingMessage::kType},
        {"STUN, cookie little-endian",
         {0x01, 0x01, 0x00, 0x00, 0x42, 0xA4, 0x12, 0x21},
         StunIncomingMessage::kType},
        {"SIP request", {'O', 'P', 'T', 'I', 'O', 'N', 'S', ' ', 's', 'i', 'p'}, SipIncomingMessage::kType},
        {"five bytes", {'V', 'O', 'R', 'L', 'A'}, SipIncomingMessage::kType},
        {"prefix and two bytes", {'V', 'O', 'R', 'L', 'A', 'N', 1, 2}, 0},
        {"list message outside group data", list, 0},
        {"unknown module", unknown, 0},
        {"unreadable audio", badAudio, 0},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that a line logged for an earlier drop cannot satisfy
        // the check of this one.
        LogCapture log;
        ASSERT_TRUE(peer.SendTo(lastPort, c.datagram)) << c.what;
        // A marker behind every case shows what the case itself produced.
        ASSERT_TRUE(peer.SendTo(lastPort, Own(Serialized(*AudioPacket(77, 1)))));
        RefPtr<NetMessage> first = above.Next();
        ASSERT_TRUE(first) << c.what;
        if (c.type == 0)
        {
            // Getting the marker first means that the case's datagram was handled and produced
            // nothing. Its log line is written by then, so the size can be read without a further
            // wait.
            EXPECT_EQ(first->GetType(), AudioDataMessage::kType) << c.what;
            EXPECT_GE(log.Size(), 1u) << c.what; // the drop was logged
            continue;
        }
        ASSERT_EQ(first->GetType(), c.type) << c.what;
        const auto* raw = static_cast<RawIncomingMessage*>(first.Get());
        EXPECT_EQ(raw->GetData(), c.datagram) << c.what;
        ASSERT_EQ(first->GetAddressCount(), 1) << c.what;
        EXPECT_EQ(ntohs(first->GetAddress(0).sin_port), peer.Port()) << c.what;
        // The marker must be taken out here as well, or the next case would read it as its own
        // first message.
        RefPtr<NetMessage> marker = above.Next();
        ASSERT_TRUE(marker) << c.what;
        EXPECT_EQ(marker->GetType(), AudioDataMessage::kType) << c.what;
    }
}

TEST_F(NetworkTest, SplitMessageTravelsAsFragmentsAndIsRebuiltWhole)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    auto* video = new VideoDataMessage();
    video->senderId = 3;
    video->width = 320;
    video->height = 240;
    video->payload.resize(10000);
    for (size_t i = 0; i < video->payload.size(); ++i)
        video->payload[i] = static_cast<uint8_t>(i * 13);
    // Copied before sending: afterwards the test holds no reference to the message, and the thread
    // may already have released it.
    const Bytes expectedPayload = video->payload;
    Send(RefPtr<NetMessage>(video), {peer.Port()});

    // 21 + 10000 bytes: 8 fragments, all but the last of 1400 bytes.
    std::vector<Bytes> fragments;
    for (int i = 0; i < 8; ++i)
    {
        Bytes got;
        ASSERT_TRUE(peer.Receive(got, kTimeoutMs)) << i;
        // A full fragment carries 1378 message bytes behind 22 bytes of header. Seven of them
        // cover 9646 of the 10021 bytes, so the last has 375 + 22 = 397.
        EXPECT_EQ(got.size(), i < 7 ? 1400u : 22u + 10021u - 7u * 1378u) << i;
        fragments.push_back(got);
    }
    // Handed back in reverse order, they make the message again.
    for (auto it = fragments.rbegin(); it != fragments.rend(); ++it)
        ASSERT_TRUE(peer.SendTo(lastPort, *it));
    // The piece with the highest offset came in first, so placing must go by offset and not by
    // arrival. The payload pattern repeats every 256 bytes and 1378 is no multiple of that, so
    // exchanged pieces would show in the comparison.
    RefPtr<NetMessage> message = above.Next();
    ASSERT_TRUE(message);
    ASSERT_EQ(message->GetType(), VideoDataMessage::kType);
    const auto* rebuilt = static_cast<VideoDataMessage*>(message.Get());
    EXPECT_EQ(rebuilt->width, 320);
    EXPECT_EQ(rebuilt->payload, expectedPayload);
}

TEST_F(NetworkTest, MessageTooLargeToReassembleIsRefusedWithALogLine)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    LogCapture log;
    auto* video = new VideoDataMessage();
    // The other fields of a video message take 21 bytes, so this payload makes the whole message
    // one byte larger than the limit: 65493 against 65492.
    video->payload.resize(Datagram::kLargestMessageBytes - 21 + 1);
    Send(RefPtr<NetMessage>(video), {peer.Port()});
    Send(AudioPacket(1, 1), {peer.Port()});
    Bytes got;
    ASSERT_TRUE(peer.Receive(got, kTimeoutMs));
    EXPECT_EQ(got.size(), 6u + 19u); // the small packet comes first: nothing of the big one was sent
    // The small packet was queued behind the large one, so once it has arrived the refusal has
    // been logged.
    EXPECT_TRUE(log.Contains("refused to send a message of 65493 bytes"));
}

// The module's reassembly table asks the member table and the peers being checked: with
// its table crowded by strangers, a member and a checked peer still get their place.
TEST(NetworkExpectedSenders, GroupMembersAndCheckedPeersKeepTheirReassemblyRoom)
{
    ThreeMembers members({7001, 7002, 7003});
    MemberDirectory::Install(&members);
    const sockaddr_in peer = MakeIPv4Address(0x7F000009, 7100);
    ExpectedPeers::Get().Set({peer});
    {
        // This module is never run, so the test can use its table directly from its own thread.
        // The inner block ends the module's life before the peers and the member table are taken
        // away.
        Network network;
        MergeBufferList& table = network.GetSplitter().Merges();
        const Bytes head(Datagram::kFragmentPayloadBytes, 1);
        const auto start = [&](const sockaddr_in& from)
        {
            SplitterHeader header;
            header.messageId = 1;
            // More than the 1378 bytes that the first piece holds, so the message stays unfinished
            // and keeps its place in the table. Insert() returns null for it.
            header.total = 2000;
            header.offset = 0;
            size_t length = 0;
            void* merge = nullptr;
            EXPECT_EQ(table.Insert(from, header, head.data(), head.size(), length, merge), nullptr);
        };
        // Forty senders on the members' own host but on other ports: an address counts as a member
        // only if the port matches too. The final count shows that the strangers were held to
        // their maximum while the three expected senders came on top.
        for (uint16_t port = 1; port <= 40; ++port)
            start(MakeIPv4Address(0x7F000001, port));
        const sockaddr_in expected[] = {MakeIPv4Address(0x7F000001, 7001), MakeIPv4Address(0x7F000001, 7003),
                                        peer};
        for (const sockaddr_in& from : expected)
            start(from);
        for (const sockaddr_in& from : expected)
            EXPECT_EQ(table.MessagesInProgress(from), 1) << AddressToString(from);
        EXPECT_EQ(table.SenderCount(), MergeBufferList::kMaxStrangers + 3);
        EXPECT_FALSE(ExpectedPeers::IsExpected(MakeIPv4Address(0x7F000001, 7004)));
    }
    ExpectedPeers::Get().Clear();
    MemberDirectory::Install(nullptr);
}

// The real socket, with a record of how the datagrams were handed to the system: the
// number of datagrams of each batch call, 0 for a single send.
class RecordingPosixSocket : public PosixUDPSocket
{
public:
    int SendBatch(const OutgoingDatagram* datagrams, int count) override
    {
        // Recorded before the real send, so when the peer has received a datagram, the call that
        // carried it is already in the list.
        Record(count);
        return PosixUDPSocket::SendBatch(datagrams, count);
    }
    bool SendTo(const sockaddr_in& address, const void* data, size_t length) override
    {
        Record(0);
        return PosixUDPSocket::SendTo(address, data, length);
    }
    // Returns a copy taken under the lock, because the network thread may add entries while the
    // test looks at the result.
    std::vector<int> Calls()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    void Record(int count)
    {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(count);
    }
    std::mutex lock_;
    std::vector<int> calls_;
};

// Holds the network thread inside the first delivery until released, so that messages can
// be queued for one turn of the thread.
class GateNode : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    // The wait lets go of the lock, so WaitEntered() and Release() can get in. It is bounded, so a
    // test that never releases the gate does not hang. After the release the flag stays set, and
    // later deliveries pass straight through.
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(guard, std::chrono::milliseconds(kTimeoutMs), [this] { return released_; });
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(kTimeoutMs), [this] { return entered_; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

class NetworkTurnTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        auto recording = std::make_unique<RecordingPosixSocket>();
        // The pointer is taken before ownership moves into the module. It only observes the socket
        // and must not be used once TearDown() has destroyed the module.
        socket = recording.get();
        auto module = std::make_unique<Network>(std::move(recording));
        module->SetMergePeriodMs(3600 * 1000); // no timer event among the queued messages
        Start(std::move(module), &gate);
    }
    void TearDown() override
    {
        // A test that stops early leaves the thread held in the gate, where it cannot handle the
        // terminate event. Releasing first lets the base class wait succeed promptly.
        gate.Release();
        NetworkTest::TearDown();
    }
    RecordingPosixSocket* socket = nullptr;
    // Destroyed before the base fixture's members, which is harmless because TearDown() has
    // already destroyed the module that refers to it.
    GateNode gate;
};

// The sender is mixed into the pattern, so the same position holds different values in messages
// from different senders and bytes overwritten by a neighbour are noticed.
RefPtr<NetMessage> VideoPacket(uint32_t sender, size_t payloadLength)
{
    auto* video = new VideoDataMessage();
    video->senderId = sender;
    video->payload.resize(payloadLength);
    for (size_t i = 0; i < payloadLength; ++i)
        video->payload[i] = static_cast<uint8_t>(i * 7 + sender);
    return RefPtr<NetMessage>(video);
}

// Messages queued while the thread is busy are serialized one behind the other and leave
// in one call to the system; a raw datagram among them sends what was queued before it
// first. Every message arrives whole and in order: none overwrites another's bytes.
TEST_F(NetworkTurnTest, MessagesQueuedInOneTurnLeaveTogetherWholeAndInOrder)
{
    ASSERT_EQ(Open(0), 0);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(lastPort, Own(Serialized(*AudioPacket(9, 4)))));
    ASSERT_TRUE(gate.WaitEntered());
    // Calls made up to this point are cut off the record later, leaving only those that the queued
    // messages caused.
    const std::vector<int> before = socket->Calls();

    // 100 bytes whole; 5021 in 4 fragments; exactly 1400 whole; raw; 60021 in 44
    // fragments; 25 whole.
    const RefPtr<NetMessage> queued[] = {AudioPacket(1, 81),    VideoPacket(2, 5000),
                                         VideoPacket(3, 1379),  RefPtr<NetMessage>(new RawTestMessage()),
                                         VideoPacket(4, 60000), AudioPacket(5, 6)};
    struct Expected
    {
        Bytes message;
        size_t datagrams;
        bool raw;
    };
    std::vector<Expected> expected;
    for (const RefPtr<NetMessage>& message : queued)
    {
        const Bytes bytes = Serialized(*message);
        const bool raw = message->GetModuleId() == ModuleId::RawDatagram;
        // The limit applies to the message without its prefix, so 1400 bytes still go out whole,
        // as a datagram of 1406. Above it the division rounds up: (5021 + 1377) / 1378 = 4 and
        // (60021 + 1377) / 1378 = 44.
        const size_t datagrams =
            bytes.size() <= Datagram::kFragmentBytes
                ? 1
                : (bytes.size() + Datagram::kFragmentPayloadBytes - 1) / Datagram::kFragmentPayloadBytes;
        expected.push_back({bytes, datagrams, raw});
        Send(message, {peer.Port()});
    }
    gate.Release();

    for (const Expected& e : expected)
    {
        SCOPED_TRACE(::testing::Message() << e.message.size() << " bytes");
        Bytes got;
        if (e.raw || e.datagrams == 1)
        {
            ASSERT_TRUE(peer.Receive(got, kTimeoutMs));
            EXPECT_EQ(got, e.raw ? e.message : Own(e.message));
            continue;
        }
        Bytes rebuilt;
        for (size_t k = 0; k < e.datagrams; ++k)
        {
            ASSERT_TRUE(peer.Receive(got, kTimeoutMs)) << k;
            ASSERT_GT(got.size(), Datagram::kFrameRoomBytes) << k;
            // Pieces are joined in the order of arrival without looking at their offsets, so the
            // comparison below also fails if fragments leave out of order.
            rebuilt.insert(rebuilt.end(), got.begin() + Datagram::kFrameRoomBytes, got.end());
        }
        EXPECT_EQ(rebuilt, e.message);
    }
    std::vector<int> calls = socket->Calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before.size()));
    // The raw datagram divides the turn in two: a batch of 6 before it, the single send recorded
    // as 0, then a batch of 45.
    EXPECT_EQ(calls, (std::vector<int>{1 + 4 + 1, 0, 44 + 1}));
}

TEST_F(NetworkTest, TerminateForAnotherModuleKeepsTheThreadRunning)
{
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Gcp)));
    // The open request is sent after the terminate event, so an answer shows that the thread went
    // past that event without ending.
    ASSERT_EQ(Open(0), 0); // still answers
    EXPECT_TRUE(network->IsRunning());
}

} // namespace

namespace
{

TEST(NetworkInterfaceListTest, ListsLoopbackWithItsNetmask)
{
    NetworkInterfaceList list;
    bool found = false;
    for (const NetworkInterface& entry : list.interfaces)
    {
        EXPECT_EQ(entry.address.sin_family, AF_INET);
        EXPECT_EQ(entry.address.sin_port, 0);
        EXPECT_FALSE(entry.name.empty());
        // Every entry must have a name, the IPv4 family and port 0; the loopback flag and the
        // eight-bit netmask are checked only on the standard loopback address.
        if (ntohl(entry.address.sin_addr.s_addr) != 0x7F000001)
            continue;
        found = true;
        EXPECT_TRUE(entry.loopback);
        EXPECT_EQ(ntohl(entry.netmask.sin_addr.s_addr), 0xFF000000u);
    }
    EXPECT_TRUE(found);
    // Refreshing a list that is already filled must succeed as well.
    EXPECT_TRUE(list.Refresh());
}

} // namespace
