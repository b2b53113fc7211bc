// Guards the QoS module thread: membership changes rebuild the receivers at the next tick,
// own capability changes are announced at once, members' capability messages are taken
// only from the member they name at its known address, unchanged records cause nothing,
// and the events after a recomputation come in their order.
#include "languages/service/language.h"
#include "mods/qos/qos.h"

#include "app/modules/group_info_qos_view.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "base/event/core_events.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "config/config_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/group_info.h"
#include "mods/network/qos_messages.h"
#include "qos_test_support.h"
#include "support/client_pieces.h"
#include "support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kPeerId = 2;
constexpr uint16_t kPeerPort = 10002;

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

UserInfo Peer(uint32_t id, uint16_t port)
{
    UserInfo info;
    info.SetId(id);
    IceCandidateList candidates;
    candidates.AddCandidate(IceCandidate(Loopback(port), "1", 100, "host", Loopback(port), 1));
    info.SetCandidateList(candidates);
    info.EditCapabilities().EditMediaCapabilities().SetFlags(3);
    ReceivedShares shares; // a budget that can take 1000 kbit/s of audio and video
    shares.audioDown = shares.videoDown = 1000;
    info.EditCapabilities().SetBandWidthCapabilities(MakeReceivedRecord(shares));
    return info;
}

// What the module sends down: the messages, in order.
class NetworkProbe : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        sent_.push_back(message);
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}
    std::vector<RefPtr<NetMessage>> Sent()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return sent_;
    }

private:
    std::mutex lock_;
    std::vector<RefPtr<NetMessage>> sent_;
};

// The module's events, in order: type id and the value that matters.
struct Seen
{
    int32_t type;
    int64_t value;             // rate or member id
    std::vector<uint32_t> ids; // receiver lists
};

class EventProbe : public EventReceiver
{
public:
    EventProbe()
    {
        for (int32_t id : {103, 104, 105, 106, 107, 108, 110, 111})
            Connect(id);
    }
    ~EventProbe() override { distributor_->Disconnect(this); }
    void Receive(const RefPtr<Event>& event) override
    {
        Seen seen{event->GetTypeId(), 0, {}};
        if (const auto* rate = dynamic_cast<const QosRateEvent*>(event.Get()))
            seen.value = rate->bitRate;
        if (const auto* list = dynamic_cast<const QosReceiverListEvent*>(event.Get()))
            seen.ids.assign(list->ids.begin(), list->ids.begin() + list->count);
        if (const auto* changed = dynamic_cast<const QosCapabilitiesChangedEvent*>(event.Get()))
            seen.value = changed->memberId;
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(seen);
    }
    std::vector<Seen> Events()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    size_t Count(int32_t type)
    {
        size_t n = 0;
        for (const Seen& seen : Events())
            n += seen.type == type ? 1 : 0;
        return n;
    }
    // Waits until an event of the type with the value has come; returns its position.
    int WaitFor(int32_t type, int64_t value, int timeoutMs = 5000)
    {
        int at = -1;
        WaitUntil(
            [&]
            {
                const std::vector<Seen> all = Events();
                for (size_t i = 0; i < all.size(); ++i)
                {
                    if (all[i].type == type && all[i].value == value)
                    {
                        at = static_cast<int>(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return at;
    }

private:
    std::mutex lock_;
    std::vector<Seen> events_;
};

class QosModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = GroupInfo::GetInstance();
        table->Reset();
        GroupInfo::SetOwnUserInfoSource([] { return Config::GetInstance()->GetUserInfo(); });
        Config* config = Config::GetInstance();
        Capabilities& own = config->BeginCapabilitiesUpdate();
        own.EditBandWidthCapabilities().SetBandWidth(128, 1024, 100, 100);
        QosMediaCapabilities& media = own.EditMediaCapabilities();
        media.SetFlags(3);
        const int16_t rates[8] = {32, 512, 64, 1024, 8, 64, 8, 96};
        for (int i = 0; i < 8; ++i)
            media.SetRate(i, rates[i]);
        config->EndCapabilitiesUpdate();

        ASSERT_EQ(table->AddMe(kOwnId), kOwnId);
        ASSERT_EQ(table->AddMember(7, Peer(kPeerId, kPeerPort)), kPeerId);

        qos.SetSender(&network);
        qos.SetGroupView(std::make_unique<GroupInfoQosView>());
        auto source = std::make_unique<QosMemoryListSource>();
        lists = source.get();
        qos.SetListSource(std::move(source));
        ASSERT_TRUE(qos.Run("qos"));
        ASSERT_GE(events.WaitFor(EventId::QosClusterUpdate, 0), 0);
    }
    void TearDown() override
    {
        sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Qos)));
        EXPECT_TRUE(qos.Wait(5000));
        table->Reset();
        GroupInfo::SetOwnUserInfoSource(nullptr);
    }

    void Tick() { sender.SendEvent(RefPtr<Event>(new Timer100msEvent())); }
    // Membership changed, then a tick: the receivers are rebuilt.
    void JoinAndTick()
    {
        sender.SendEvent(RefPtr<Event>(new GcpJoinConfirmEvent(7)));
        sender.SendEvent(RefPtr<Event>(new GcpJoinNotificationEvent(7, Peer(kPeerId, kPeerPort))));
        Tick();
    }
    void Deliver(NetMessage* message, uint16_t fromPort)
    {
        message->AddAddress(Loopback(fromPort));
        qos.ReceiveNetMessage(RefPtr<NetMessage>(message));
    }
    static QosLocalBandWidthMessage* BandWidthMessage(uint32_t sender, int16_t audioDown)
    {
        auto* message = new QosLocalBandWidthMessage();
        message->senderId = sender;
        ReceivedShares shares;
        shares.audioDown = audioDown;
        message->bandWidth = MakeReceivedRecord(shares);
        return message;
    }
    static QosLocalMediaCapsMessage* MediaMessage(uint32_t sender, int16_t videoMax)
    {
        auto* message = new QosLocalMediaCapsMessage();
        message->senderId = sender;
        message->media.SetFlags(3);
        message->media.SetRate(1, videoMax);
        return message;
    }

    GroupInfo* table = nullptr;
    QosMemoryListSource* lists = nullptr; // owned by the module
    EventSender sender;
    NetworkProbe network;
    EventProbe events;
    Qos qos;
};

} // namespace

TEST_F(QosModule, MembershipChangeRebuildsTheReceiversAtTheTick)
{
    JoinAndTick();
    bool found = WaitUntil(
        [&]
        {
            for (const Seen& seen : events.Events())
            {
                if (seen.type == EventId::QosSetAudioReceiverList &&
                    seen.ids == std::vector<uint32_t>{kPeerId})
                    return true;
            }
            return false;
        },
        5000);
    ASSERT_TRUE(found);
    EXPECT_TRUE(qos.GetStatus().audioTo == std::vector<uint32_t>{kPeerId});
    EXPECT_EQ(qos.GetStatus().ownId, kOwnId);
    EXPECT_EQ(qos.GetStatus().clients, 2);
    // Nobody shows video yet.
    EXPECT_TRUE(qos.GetStatus().videoTo.empty());
}

TEST_F(QosModule, OwnChangeIsAnnouncedAtTheNextTick)
{
    JoinAndTick();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 20000), 0);
    SendUpdateQosBandWidthEvent();
    ASSERT_GE(events.WaitFor(EventId::QosCapabilitiesChanged, kOwnId), 0);
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return network.Sent().size() >= 2; }, 5000));
    const auto sent = network.Sent();
    ASSERT_EQ(sent[0]->GetType(), QosLocalBandWidthMessage::kType);
    ASSERT_EQ(sent[1]->GetType(), QosLocalMediaCapsMessage::kType);
    const auto& bandWidth = static_cast<const QosLocalBandWidthMessage&>(*sent[0].Get());
    EXPECT_EQ(bandWidth.senderId, kOwnId);
    EXPECT_EQ(bandWidth.bandWidth.GetUploadCapacity(), 128);
    ASSERT_EQ(bandWidth.GetAddressCount(), 1);
    EXPECT_EQ(ntohs(bandWidth.GetAddress(0).sin_port), kPeerPort);
    EXPECT_EQ(static_cast<const QosLocalMediaCapsMessage&>(*sent[1].Get()).media.GetRate(5), 64);
}

TEST_F(QosModule, RatesFollowTheReceiversBudgetInOrder)
{
    JoinAndTick();
    // Own audio upload share 20 kbit/s (two members: limit 115, pool 100) for one receiver.
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 20000), 0);

    // The peer can take 10 kbit/s of audio: the own rate drops to 10,000.
    Deliver(BandWidthMessage(kPeerId, 10), kPeerPort);
    const int rate = events.WaitFor(EventId::QosSetAudioBitRate, 10000);
    ASSERT_GE(rate, 0);
    const int changed = events.WaitFor(EventId::QosCapabilitiesChanged, kPeerId);
    ASSERT_GT(changed, rate);
    // After the rate events: 111, 105, 106.
    const std::vector<Seen> all = events.Events();
    ASSERT_GT(all.size(), static_cast<size_t>(rate + 3));
    EXPECT_EQ(all[rate + 1].type, EventId::QosClusterUpdate);
    EXPECT_EQ(all[rate + 2].type, EventId::QosSetAudioReceiverList);
    EXPECT_EQ(all[rate + 3].type, EventId::QosSetVideoReceiverList);
    // The member table holds the new record.
    UserInfo peer;
    ASSERT_TRUE(table->GetUserInfo(kPeerId, peer));
    EXPECT_EQ(peer.GetCapabilities()
                  .GetBandWidthCapabilities()
                  .GetUse(QosBandWidthCapabilities::kAudio)
                  .downloadShare,
              10);
}

TEST_F(QosModule, CapabilityMessagesOnlyFromTheNamedMemberAtItsAddress)
{
    JoinAndTick();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 20000), 0);

    Deliver(BandWidthMessage(kPeerId, 10), kPeerPort + 1); // another address
    Deliver(BandWidthMessage(3, 10), kPeerPort);           // no member
    Deliver(BandWidthMessage(kOwnId, 10), kPeerPort);      // the own id
    Deliver(MediaMessage(kPeerId, 200), kPeerPort);        // a real change: reported
    ASSERT_GE(events.WaitFor(EventId::QosCapabilitiesChanged, kPeerId), 0);
    // None of the dropped records lowered the own rate to the 10 kbit/s they offer.
    for (const Seen& seen : events.Events())
        EXPECT_FALSE(seen.type == EventId::QosSetAudioBitRate && seen.value == 10000);
    UserInfo peer;
    ASSERT_TRUE(table->GetUserInfo(kPeerId, peer));
    EXPECT_EQ(peer.GetCapabilities().GetMediaCapabilities().GetRate(1), 200);
    // Every rate below 1 became 1 before it was stored.
    EXPECT_EQ(peer.GetCapabilities().GetMediaCapabilities().GetRate(0), 1);

    // The same record again: nothing; a later change is the second report.
    Deliver(MediaMessage(kPeerId, 200), kPeerPort);
    Deliver(MediaMessage(kPeerId, 300), kPeerPort);
    auto peerReports = [&]
    {
        size_t n = 0;
        for (const Seen& seen : events.Events())
            n += seen.type == EventId::QosCapabilitiesChanged && seen.value == kPeerId ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return peerReports() >= 2; }, 5000));
    ASSERT_TRUE(table->GetUserInfo(kPeerId, peer));
    EXPECT_EQ(peer.GetCapabilities().GetMediaCapabilities().GetRate(1), 300);
    // Once the 300 is handled, the repeated 200 has been too: it made no report.
    EXPECT_EQ(peerReports(), 2u);
}

TEST_F(QosModule, DistributionTreeMessagesAreDropped)
{
    JoinAndTick();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 20000), 0);
    Deliver(new QosAsTreeMessage(), kPeerPort);
    Deliver(new QosAsTreeAckMessage(), kPeerPort);
    Deliver(MediaMessage(kPeerId, 200), kPeerPort);
    ASSERT_GE(events.WaitFor(EventId::QosCapabilitiesChanged, kPeerId), 0);
}

TEST_F(QosModule, MainSpeakerSendsWithinItsOwnLimits)
{
    JoinAndTick();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 20000), 0);
    // A faster uplink: 177 kbit/s of audio for one receiver, cut to the 64 kbit/s maximum.
    Config* config = Config::GetInstance();
    config->BeginCapabilitiesUpdate().EditBandWidthCapabilities().SetBandWidth(1000, 1024, 100, 100);
    config->EndCapabilitiesUpdate();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 64000), 0);

    // The speaker list names the own member: the main speaker's maximum of 96 kbit/s holds.
    QosListView speakers;
    speakers.values = {kOwnId};
    lists->Set(QosListKind::Speaker, 0, speakers);
    sender.SendEvent(RefPtr<Event>(new Event(EventId::DLMSetDList)));
    Tick();
    ASSERT_GE(events.WaitFor(EventId::QosSetAudioBitRate, 96000), 0);
    EXPECT_EQ(qos.GetStatus().mainSpeakerId, kOwnId);
    EXPECT_EQ(qos.GetStatus().audioTo, std::vector<uint32_t>{kPeerId});
}
