// The file-transfer module thread: its start and stop reports, the two message roads (control messages only
// by the group, transfer messages only by the network), and the share, offer and unshare actions reaching the
// group protocol's node.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "base/net_message/ipv4_address.h"
#include "mods/ftm/ftm.h"
#include "mods/gcp/gcp_events.h"
#include "mods/gcp/group_info.h"
#include "mods/qos/qos_events.h"
#include "support/event_recorder.h"
#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

// The node below: records what the module sends.
class RecordingNode : public NetworkCommunicationNode
{
public:
    // Runs on the module's thread while the test thread polls Types, hence the lock around the
    // list.
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        sent_.push_back(message);
    }
    // Nothing is delivered to this node; the tests hand incoming messages straight to the module.
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}
    // Returns a copy made under the lock, in sending order, so the caller can compare it while the
    // module goes on sending.
    std::vector<uint32_t> Types()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<uint32_t> types;
        for (const RefPtr<NetMessage>& message : sent_)
            types.push_back(message->GetType());
        return types;
    }

private:
    std::mutex lock_;
    std::vector<RefPtr<NetMessage>> sent_;
};

// The member table as the application shows it to the module.
class TableView : public FtmGroupView
{
public:
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        return GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
    int GetOtherMemberIds(uint32_t* ids, int capacity) override
    {
        GroupInfo::GetInstance()->GetOtherMemberIds(ids, capacity);
        return capacity;
    }
};

// These two ids are the whole group; any other id, such as 99 below, belongs to a stranger.
constexpr uint32_t kOwnId = 21;
constexpr uint32_t kPeerId = 22;

// Serves both as the peer's candidate in the member table and as the address on its offers, so the
// two agree.
sockaddr_in PeerAddress()
{
    return MakeIPv4Address(INADDR_LOOPBACK, 40022);
}

// Runs a real module thread between two recording nodes. A test sends events or messages in, then
// waits for the outcome, because the work happens on the other thread.
class FtmModule : public ::testing::Test
{
protected:
    // The order matters: the member table is filled and the view and nodes are attached before the
    // thread starts. The join confirmation follows once the module has reported its start.
    void SetUp() override
    {
        GroupInfo* table = GroupInfo::GetInstance();
        table->Reset();
        GroupInfo::SetOwnUserInfoSource([] { return UserInfo(); });
        ASSERT_EQ(table->AddMe(kOwnId), kOwnId);
        UserInfo peer;
        peer.SetId(kPeerId);
        IceCandidateList candidates;
        candidates.AddCandidate(IceCandidate(PeerAddress(), "1", 1, "host", PeerAddress(), 1));
        peer.SetCandidateList(candidates);
        ASSERT_EQ(table->AddMember(7, peer), kPeerId);

        ftm.SetGroupView(&view);
        ftm.SetSender(&group);
        ftm.SetDirectNode(&network);
        ASSERT_TRUE(ftm.Run("ftm"));
        ASSERT_TRUE(events.Next(EventId::ModuleInitialized, 5000));
        // The own id comes with the join.
        auto confirm = new GcpJoinConfirmEvent();
        // Takes ownership at once, so the event is released even if a later step leaves early; the
        // raw pointer is only for filling it in.
        RefPtr<Event> handle(confirm);
        UserInfo own;
        own.SetId(kOwnId);
        UserInfo other;
        other.SetId(kPeerId);
        confirm->AddRecord(other);
        confirm->AddRecord(own);
        confirm->ownJoinFlag = 1;
        sender.SendEvent(handle);
        // The confirmation is handled on the module's thread. Without this wait a test could send
        // its first message before the module knows its own id.
        ASSERT_TRUE(WaitUntil([&] { return ftm.GetStatus().ownId == kOwnId; }, 5000));
    }

    // The thread has to end before the table is reset, since the module reads the table through
    // the view as long as it runs.
    void TearDown() override
    {
        sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Ftm)));
        EXPECT_TRUE(ftm.Wait(5000));
        GroupInfo::GetInstance()->Reset();
        GroupInfo::SetOwnUserInfoSource(nullptr);
    }

    // The address is the peer's whatever the sender, so offers from the stranger and from the own
    // id differ from a good one in the sender and file name alone.
    RefPtr<NetMessage> OfferFrom(uint32_t sender, const std::string& name)
    {
        auto* offer = new FtmOfferFileMessage();
        RefPtr<NetMessage> handle(offer);
        offer->sender = sender;
        offer->specs = FtmFileSpecs(4, name);
        offer->AddAddress(PeerAddress());
        return handle;
    }

    // Members are destroyed in reverse order, so ftm, declared last, goes before the view and the
    // nodes it holds pointers to.
    EventRecorder events{{EventId::ModuleInitialized, EventId::FtmFileOffered, EventId::FtmFileError}};
    EventSender sender;
    TableView view;
    RecordingNode group;
    RecordingNode network;
    Ftm ftm;
};

// The three offers to be ignored go in first. If one of them were taken, its event would come
// ahead of the valid one and the name check on the first event would fail, so no waiting for
// silence is needed.
TEST_F(FtmModule, ControlMessagesCountOnlyWhenTheGroupDeliversThem)
{
    ftm.DirectReceiver()->ReceiveNetMessage(OfferFrom(kPeerId, "by the network.txt"));
    ftm.ReceiveNetMessage(OfferFrom(99, "from a stranger.txt"));
    ftm.ReceiveNetMessage(OfferFrom(kOwnId, "own, handed back.txt"));
    ftm.ReceiveNetMessage(OfferFrom(kPeerId, "by the group.txt"));
    const RefPtr<Event> offered = events.Next(EventId::FtmFileOffered, 5000);
    ASSERT_TRUE(offered);
    sender.SendEvent(RefPtr<Event>(new AppTerminateEvent(ModuleNumber::Sip))); // not ours: keeps running
    ftm.ReceiveNetMessage(OfferFrom(kPeerId, "second.txt"));
    // A second offer getting through shows that the thread survived the terminate event addressed
    // to another module.
    const RefPtr<Event> second = events.Next(EventId::FtmFileOffered, 5000);
    ASSERT_TRUE(second);
    const auto* first = static_cast<const FtmFileOfferedEvent*>(offered.Get());
    EXPECT_EQ(first->specs.name, "by the group.txt");
    EXPECT_EQ(first->memberId, kPeerId);
    EXPECT_EQ(first->specs.local, 0);
    EXPECT_EQ(static_cast<const FtmFileOfferedEvent*>(second.Get())->specs.name, "second.txt");
}

TEST_F(FtmModule, SharingOfferingAndUnsharingGoThroughTheGroup)
{
    TempDir dir;
    const std::string path = dir.File("notes.txt");
    // The file has to exist with its content before the share event, because the module opens it
    // on its own thread.
    ASSERT_TRUE(WriteTextFile(path, "some notes"));
    RefPtr<FileInterface> file(new RealFile(path));
    sender.SendEvent(RefPtr<Event>(new ShareFileEvent(file, FtmFileSpecs(4, "notes.txt"))));
    // Offer and unshare name the file by the same FileInterface object that was shared, not by its
    // path.
    sender.SendEvent(RefPtr<Event>(new OfferFileEvent(file)));
    sender.SendEvent(RefPtr<Event>(new UnshareFileEvent(file)));
    const std::vector<uint32_t> expected = {MakeMessageType(FtmMessageNumber::ShareFile, ModuleId::Ftm),
                                            MakeMessageType(FtmMessageNumber::OfferFile, ModuleId::Ftm),
                                            MakeMessageType(FtmMessageNumber::UnshareFile, ModuleId::Ftm)};
    // The whole list is compared, so a missing, extra or reordered message fails. Polling is
    // needed because the three events are handled one by one on the module's thread.
    EXPECT_TRUE(WaitUntil([&] { return group.Types() == expected; }, 5000));
    // Checked after the group has received all three, when a message sent the wrong way would
    // already be recorded.
    EXPECT_TRUE(network.Types().empty());
    // The module thread sends the unshare message before it drops the file from its table.
    EXPECT_TRUE(WaitUntil([&] { return ftm.GetStatus().files.empty(); }, 5000));

    // A file that cannot be read is reported and leaves nothing behind.
    RefPtr<FileInterface> missing(new RealFile(dir.File("missing")));
    sender.SendEvent(RefPtr<Event>(new ShareFileEvent(missing, FtmFileSpecs(4, "missing"))));
    const RefPtr<Event> error = events.Next(EventId::FtmFileError, 5000);
    ASSERT_TRUE(error);
    // The cast relies on the recorder having returned an event of exactly the id asked for.
    EXPECT_EQ(static_cast<const FtmFileErrorEvent*>(error.Get())->error, FtmError::kOpenReadFailed);
    EXPECT_TRUE(ftm.GetStatus().files.empty());

    // The grant QoS sends is what the transfers may use.
    sender.SendEvent(RefPtr<Event>(new QosSetFtmBandWidthEvent(123456)));
    EXPECT_TRUE(WaitUntil([&] { return ftm.GetStatus().grantedBps == 123456; }, 5000));
}

} // namespace
