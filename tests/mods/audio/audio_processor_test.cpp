// The audio processor's network side: own packets to the cluster heads and a relayed copy to
// the own cluster, received packets taken only from the member they name at its addresses and
// relayed once, and a received packet never changed by relaying or by local use.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/audio_group_view.h"
#include "mods/audio/processor/audio_processor.h"
#include "mods/gcp/group_info.h"
#include "mods/network/media_messages.h"
#include "support/client_pieces.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// FakeView reports this id as the own one and the group table must return it from AddMe. The peers
// take 2 to 4, so it never collides with them.
constexpr uint32_t kOwnId = 1;

// The port carries the member id: member 3 is at port 41003. The host is the same for each member,
// so only the port tells them apart, and an id outside 2 to 4, such as 99 at port 41099, gives a
// stranger's address.
sockaddr_in AddressOf(uint32_t id)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001);
    address.sin_port = htons(static_cast<uint16_t>(41000 + id));
    return address;
}

// Members 2..4 at 127.0.0.1:41000+id; members 3 and 4 share the own LAN cluster.
class FakeView : public AudioGroupView
{
public:
    uint32_t GetMyUserID() override { return kOwnId; }
    bool IsKnownAddress(uint32_t id, const sockaddr_in& address) override
    {
        // Comparing the port is enough because the addresses in these tests all come from
        // AddressOf. Both sides are in network byte order, so no conversion is needed.
        return id >= 2 && id <= 4 && address.sin_port == AddressOf(id).sin_port;
    }
    uint32_t FindMemberByAddress(const sockaddr_in& address) override
    {
        for (uint32_t id = 2; id <= 4; ++id)
            if (IsKnownAddress(id, address))
                return id;
        // 0 means that no member has the address, so 0 can't serve as a member id.
        return 0;
    }
    // Splits the list in place: ids 3 and 4 are appended to the cluster, the rest are packed to
    // the front and count shrinks to match. {2, 3, 4} becomes list {2} and cluster {3, 4}. A
    // cluster member beyond the capacity stays in the list, and clusterCount is added to, not
    // reset, so the caller has to initialise it.
    void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* cluster, int32_t capacity,
                             int32_t& clusterCount, uint32_t) override
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if ((list[i] == 3 || list[i] == 4) && clusterCount < capacity)
                cluster[clusterCount++] = list[i];
            else
                list[kept++] = list[i];
        }
        count = kept;
    }
    int32_t GetClusterSize(uint32_t) override { return clusterSize; }
    // The sender is left out so that its packet doesn't come back to it: sender 2 gives {3, 4},
    // sender 3 gives {4}. The count is output only here and its incoming value is ignored.
    void GetRelayTargets(uint32_t sender, uint32_t, uint32_t* ids, int32_t& count) override
    {
        count = 0;
        for (uint32_t id : {3u, 4u})
            if (id != sender)
                ids[count++] = id;
    }
    // Only GetClusterSize reads this. With 0 the relay targets above would still be 3 and 4, so
    // the "no cluster" case passes only if the processor lets the size decide.
    int32_t clusterSize = 3;
};

// The group table is a process-wide singleton, so the fixture empties it before and after each
// test and fills it with the same members that FakeView knows.
class AudioProcessorNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GroupInfo* table = GroupInfo::GetInstance();
        table->Reset();
        GroupInfo::SetOwnUserInfoSource([] { return UserInfo(); });
        ASSERT_EQ(table->AddMe(kOwnId), kOwnId);
        for (uint32_t id = 2; id <= 4; ++id)
        {
            UserInfo peer;
            peer.SetId(id);
            IceCandidateList candidates;
            // The one candidate of each peer is its AddressOf address, which keeps the table in
            // agreement with FakeView.
            candidates.AddCandidate(IceCandidate(AddressOf(id), "1", 1, "host", AddressOf(id), 1));
            peer.SetCandidateList(candidates);
            ASSERT_EQ(table->AddMember(static_cast<int>(id), peer), id);
        }
        // No sound devices: the processor runs on the blocks the test hands it.
        AudioServer::SetDeviceList(std::make_shared<AudioDeviceList>());
        ASSERT_TRUE(processor.Start());
        processor.SetOwnMemberId(kOwnId);
        for (uint32_t id = 2; id <= 4; ++id)
            processor.AddSpeaker(id);
    }
    void TearDown() override
    {
        // The processor stops first, while the members and the view it was set up with still
        // exist.
        processor.Stop();
        GroupInfo::GetInstance()->Reset();
        GroupInfo::SetOwnUserInfoSource(nullptr);
    }

    // Keeps the order of the message, so the comparisons in the tests check the order of the
    // receivers too.
    static std::vector<uint32_t> MembersOf(const NetMessage& message)
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < message.GetMemberIdCount(); ++i)
            ids.push_back(message.GetMemberId(i));
        return ids;
    }

    // The view and the sent list are declared before the processor because it gets a pointer to
    // the one and a callback filling the other. They are built before it and destroyed after it.
    FakeView view;
    std::vector<RefPtr<NetMessage>> sent;
    AudioProcessor processor{[this](const RefPtr<NetMessage>& message) { sent.push_back(message); }, &view};
};

TEST_F(AudioProcessorNetwork, OwnPacketsGoToTheHeadsAndARelayedCopyToTheOwnCluster)
{
    ASSERT_TRUE(processor.SetEncoder(1));
    processor.SetBitRate(40000);
    const uint32_t receivers[] = {2, 3, 4};
    processor.SetReceivers(receivers, 3);
    // Of the three receivers 3 and 4 move to the own cluster, which leaves member 2 as the only
    // head.
    EXPECT_EQ(processor.GetReceiverCount(), 1);
    // Two seconds of a loud sweep at 48 kHz mono in device blocks.
    AudioStreamParameters capture{0, -1, 1, 48000.0, 0.08};
    std::vector<int16_t> block(AudioServer::kBlockFrames);
    for (int64_t frame = 0; frame < 2 * 48000; frame += AudioServer::kBlockFrames)
    {
        for (int32_t i = 0; i < AudioServer::kBlockFrames; ++i)
        {
            // The phase is 2 pi (300 + 400 t) t, so the momentary frequency is 300 + 800 t: it
            // rises from 300 Hz to 1900 Hz over the two seconds.
            const double t = (frame + i) / 48000.0;
            block[static_cast<size_t>(i)] =
                static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265 * (300.0 + 400.0 * t) * t));
        }
        processor.ProcessCapture(block.data(), AudioServer::kBlockFrames, capture);
    }
    ASSERT_GE(sent.size(), 20u);
    ASSERT_EQ(sent.size() % 2, 0u) << "every packet goes out as a pair";
    int data = 0;
    // Each step takes one pair: the copy for the cluster comes first, the packet for the heads
    // second.
    for (size_t i = 0; i < sent.size(); i += 2)
    {
        SCOPED_TRACE(i);
        const auto& copy = static_cast<const AudioPacketMessage&>(*sent[i]);
        const auto& head = static_cast<const AudioPacketMessage&>(*sent[i + 1]);
        EXPECT_EQ(MembersOf(copy), (std::vector<uint32_t>{3, 4}));
        EXPECT_EQ(MembersOf(head), (std::vector<uint32_t>{2}));
        EXPECT_EQ(copy.flags & AudioPacket::kFlagRelayed, AudioPacket::kFlagRelayed);
        EXPECT_EQ(head.flags & AudioPacket::kFlagRelayed, 0);
        EXPECT_EQ(copy.sequence, head.sequence);
        EXPECT_EQ(copy.GetType(), head.GetType());
        EXPECT_EQ(head.senderId, kOwnId);
        // The two must be separate objects, since their flags and receivers differ while both are
        // held.
        EXPECT_NE(sent[i].Get(), sent[i + 1].Get());
        if (i >= 2)
        {
            // sent[i - 1] is the head packet of the previous pair. The sum is computed as int, so
            // the cast is needed for 65535 to be followed by 0.
            EXPECT_EQ(head.sequence, static_cast<uint16_t>(
                                         static_cast<const AudioPacketMessage&>(*sent[i - 1]).sequence + 1));
        }
        // The comparison adds 1 for each audio packet. Without this count the test would also pass
        // if no audio went out at all.
        data += head.GetType() == AudioDataMessage::kType;
    }
    EXPECT_GT(data, 0) << "a loud signal goes out as audio";
    EXPECT_GT(processor.GetSendBitRate(), 0);
}

TEST_F(AudioProcessorNetwork, ReceivedPacketsAreTakenOnlyFromTheirSenderAndRelayedOnce)
{
    struct Case
    {
        const char* what;
        uint32_t sender;
        uint32_t fromMember; // the address the datagram came from: this member's (0: a stranger's)
        uint8_t flags;
        bool sync;
        int32_t clusterSize;
        std::vector<uint32_t> relayedTo; // empty: not relayed
    } cases[] = {
        {"audio from its sender", 2, 2, 0, false, 3, {3, 4}},
        {"sync from its sender", 2, 2, 0, true, 3, {3, 4}},
        {"a cluster member's packet skips itself", 3, 3, 0, false, 3, {4}},
        {"no cluster: nothing to relay", 2, 2, 0, false, 0, {}},
        {"named sender at another member's address", 2, 4, 0, false, 3, {}},
        {"from a stranger's address", 2, 0, 0, false, 3, {}},
        {"naming the own member", kOwnId, 2, 0, false, 3, {}},
        {"naming no member", 0, 2, 0, false, 3, {}},
        {"a relayed copy is not relayed again", 2, 3, AudioPacket::kFlagRelayed, false, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sent.clear();
        view.clusterSize = c.clusterSize;
        // The casts give both branches of the conditional the same pointer type.
        AudioPacketMessage* message = c.sync ? static_cast<AudioPacketMessage*>(new AudioSyncMessage())
                                             : static_cast<AudioPacketMessage*>(new AudioDataMessage());
        // The handle keeps the message alive, so the raw pointer stays usable for the checks after
        // Receive.
        RefPtr<NetMessage> handle(message);
        message->senderId = c.sender;
        message->sequence = 7;
        message->codec = 2;
        message->frames = 1;
        message->payloadLength = 20;
        message->flags = c.flags;
        const sockaddr_in from = c.fromMember ? AddressOf(c.fromMember) : AddressOf(99);
        processor.Receive(handle, &from);
        EXPECT_EQ(message->flags, c.flags) << "the received message stays as it came";
        // The relay targets belong on the relayed copy, so the received message must still name no
        // receivers.
        EXPECT_EQ(message->GetMemberIdCount(), 0);
        if (c.relayedTo.empty())
        {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const auto& relay = static_cast<const AudioPacketMessage&>(*sent[0]);
        EXPECT_NE(sent[0].Get(), handle.Get());
        EXPECT_EQ(relay.GetType(), message->GetType());
        EXPECT_EQ(MembersOf(relay), c.relayedTo);
        // The relayed cases all come in with flags 0, so comparing the whole value shows that the
        // relayed flag is the only one added.
        EXPECT_EQ(relay.flags, AudioPacket::kFlagRelayed) << "relayed, and never marked for local use";
        EXPECT_EQ(relay.senderId, c.sender);
        EXPECT_EQ(relay.payloadLength, 20);
    }
}

} // namespace
