// Guards the rate selection: receivers' download budgets shared among the streams they
// receive (the main speaker's twice), LAN receivers, the media limits, and the
// file-transfer and whiteboard bandwidth.
#include "mods/qos/qos_band_width_selector.h"

#include <gtest/gtest.h>

#include "qos_test_support.h"

namespace
{
constexpr uint32_t kBoth = ClusterManager::kClusteringFlag | ClusterManager::kMayHeadFlag;

// The own member's media limits (kbit/s): video 32..512, as speaker 64..1024; audio 8..64,
// as speaker 8..96.
QosMediaCapabilities OwnMedia()
{
    QosMediaCapabilities media;
    media.SetFlags(3);
    const int16_t rates[8] = {32, 512, 64, 1024, 8, 64, 8, 96};
    for (int i = 0; i < 8; ++i)
        media.SetRate(i, rates[i]);
    return media;
}

// Members 1 (own), 2 and 3 in full audio mesh; each member's audio and video download
// shares given as the received records would carry them.
struct Group
{
    TestLists lists;
    QosMembers members = MakeMembers({2, 3}, 1);
    QosClientList clients;
    QosBandWidthCapabilities own;
    QosMediaCapabilities media = OwnMedia();
    QosConnectionSet connections;
    ClusterManager clusters;
    QosBandWidthSelector selector{clients, own, media, connections, clusters};

    Group(int16_t down2, int16_t down3, int16_t ownUp, uint32_t flags = 0)
    {
        ReceivedShares s1, s2, s3;
        s1.flags = s2.flags = s3.flags = flags;
        s1.audioUp = s1.videoUp = ownUp;
        s1.audioDown = s1.videoDown = 1000;
        s2.audioDown = s2.videoDown = down2;
        s3.audioDown = s3.videoDown = down3;
        const ReceivedShares shares[3] = {s1, s2, s3};
        clients.Update(members,
                       [&shares](uint32_t id, UserInfo& record)
                       {
                           record.EditCapabilities().SetBandWidthCapabilities(
                               MakeReceivedRecord(shares[id - 1]));
                           record.EditCapabilities().EditMediaCapabilities().SetFlags(3);
                           return true;
                       });
        own = clients.Find(1)->bandWidth;
        connections.Rebuild(clients, members);
        clusters.Build(clients, own, members);
        selector.SetMemberCount(3);
        selector.SetOwnId(1);
    }
};
} // namespace

TEST(QosBandWidthSelector, ReceiverBudgetsLimitTheRate)
{
    struct Case
    {
        const char* name;
        int16_t down2, down3, ownUp;
        uint32_t speaker;
        int32_t audio;
    };
    const Case cases[] = {
        {"a receiver of 60 kbit/s with two ordinary streams: 30,000 each", 1000, 60, 1000, 0, 30000},
        {"one main-speaker and one ordinary stream: load 3, the ordinary sender 20,000", 1000, 60, 1000, 2,
         20000},
        {"the main speaker itself gets twice: 40,000", 1000, 60, 1000, 1, 40000},
        {"the own upload share divided among the two receivers", 1000, 1000, 80, 0, 40000},
        {"raised to the audio minimum", 1000, 10, 1000, 0, 8000},
        {"lowered to the audio maximum", 1000, 1000, 1000, 0, 64000},
        {"lowered to the main speaker's maximum", 1000, 1000, 1000, 1, 96000},
    };
    for (const Case& c : cases)
    {
        Group group(c.down2, c.down3, c.ownUp);
        group.selector.SetMainSpeaker(c.speaker);
        EXPECT_EQ(group.selector.GetAudioBitRate(), c.audio) << c.name;
    }
}

TEST(QosBandWidthSelector, VideoFollowsTheVideoMatrix)
{
    Group group(1000, 150, 1000);
    // Nobody shows video: the own member has no row, the rate is the minimum.
    EXPECT_EQ(group.selector.GetVideoBitRate(), 32000);

    // 3 shows 1 and 2, 2 shows 1: member 3 receives two ordinary streams of 150 kbit/s.
    group.lists.Members(QosListKind::ShownVideo, {1, 2}, 0, "3");
    group.lists.Members(QosListKind::ShownVideo, {1}, 1, "2");
    group.connections.Rebuild(group.clients, group.members);
    EXPECT_EQ(group.selector.GetVideoBitRate(), 75000);
    group.selector.SetMainSpeaker(2); // load 3 at member 3
    EXPECT_EQ(group.selector.GetVideoBitRate(), 50000);
    group.selector.SetMainSpeaker(1); // load 3, twice for the main speaker
    EXPECT_EQ(group.selector.GetVideoBitRate(), 100000);
}

TEST(QosBandWidthSelector, ReceiversInTheOwnLanGetTheMaximum)
{
    Group group(10, 10, 10, kBoth);
    group.lists.OneLan({1, 2, 3});
    group.clusters.Build(group.clients, group.own, group.members);
    EXPECT_EQ(group.selector.GetAudioBitRate(), 64000);
    group.selector.SetMainSpeaker(1);
    EXPECT_EQ(group.selector.GetAudioBitRate(), 96000);
}

TEST(QosBandWidthSelector, StreamsToOneClusterCountOnceAtItsHead)
{
    // 2 and 3 share a LAN; the own member 1 is elsewhere: its audio crosses the wide-area
    // link once, to the head of higher capacity (2), which receives 1's stream only (3's
    // stream to 2 stays in the LAN).
    Group group(40, 30, 1000, kBoth);
    group.lists.OneLan({2, 3});
    group.clusters.Build(group.clients, group.own, group.members);
    SharedObjectLocker lock(&group.connections);
    const QosClientCounter counter = group.selector.CountStreams(group.connections.AudioMatrix());
    ASSERT_NE(counter.Find(2), nullptr);
    EXPECT_EQ(counter.Find(2)->ordinary, 1);
    ASSERT_NE(counter.Find(1), nullptr);
    EXPECT_EQ(counter.Find(1)->ordinary, 2);
    EXPECT_EQ(counter.Find(3), nullptr);
    // One receiver over the wide-area link with 40 kbit/s for one stream.
    EXPECT_EQ(group.selector.GetAudioBitRate(), 40000);
}

TEST(QosBandWidthSelector, OutsideAGroupTheMinimums)
{
    QosClientList clients;
    QosBandWidthCapabilities own;
    own.SetBandWidth(128, 128, 100, 100); // pool 113 outside a group
    const QosMediaCapabilities media = OwnMedia();
    QosConnectionSet connections;
    ClusterManager clusters;
    QosBandWidthSelector selector(clients, own, media, connections, clusters);
    EXPECT_EQ(selector.GetAudioBitRate(), 8000);
    EXPECT_EQ(selector.GetVideoBitRate(), 32000);
    EXPECT_EQ(selector.GetFtmBandWidth(), 0);
    EXPECT_EQ(selector.GetWBBandWidth(), 0);
}

TEST(QosBandWidthSelector, FileTransferTakesTheSpare)
{
    struct Case
    {
        const char* name;
        bool uploading;
        int32_t audioMax, videoMax; // -1: no limit
        int32_t ftm;
    };
    const Case cases[] = {
        {"not uploading", false, -1, -1, 0},
        // Audio and video get nothing: the file transfer's share is the whole pool and the
        // spare is exactly 0.
        {"no spare: the share only", true, 0, 0, 113000},
        // Audio 22, file transfer 22 (25 % of 91), video 69: outside a group nothing is
        // sent, so the spare is 113 - 22 = 91 kbit/s.
        {"share plus the whole spare", true, -1, -1, 22000 + 91000},
    };
    for (const Case& c : cases)
    {
        QosClientList clients;
        QosBandWidthCapabilities own;
        own.SetBandWidth(128, 128, 100, 100);
        if (c.uploading)
            own.SetFtmUpload(1, -1);
        own.SetAudioBandWidth(0, c.audioMax);
        own.SetVideoBandWidth(0, c.videoMax);
        const QosMediaCapabilities media = OwnMedia();
        QosConnectionSet connections;
        ClusterManager clusters;
        QosBandWidthSelector selector(clients, own, media, connections, clusters);
        selector.GetAudioBitRate();
        selector.GetVideoBitRate();
        EXPECT_EQ(selector.GetFtmBandWidth(), c.ftm) << c.name;
    }
}

TEST(QosBandWidthSelector, FileTransferSpareLessTheOwnStreams)
{
    // In a group, the upload the last audio and video rates take is not spare.
    Group group(1000, 1000, 1000);
    group.own.SetBandWidth(256, 1024, 100, 100); // outside a directory: pool 241
    group.own.SetFtmUpload(1, -1);
    const int32_t share = group.own.GetUse(QosBandWidthCapabilities::kFileTransfer).uploadShare;
    EXPECT_EQ(share, 48); // audio 48, then 25 % of 193
    const int32_t audio = group.selector.GetAudioBitRate();
    EXPECT_EQ(audio, 24000); // own audio share 48 over two receivers
    group.selector.GetVideoBitRate();
    // No video row: the video total is 0. Spare = (241 - 48) kbit/s - 2 x 24,000.
    EXPECT_EQ(group.selector.GetFtmBandWidth(), 48000 + 193000 - 48000);
}
