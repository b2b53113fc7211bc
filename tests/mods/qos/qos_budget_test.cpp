// Guards the budget setters of a member's bandwidth capabilities: limits of the uses, the
// cluster share, the video receiver split and the normalisation of media records.
#include <gtest/gtest.h>

#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"
#include "qos_test_support.h"

using Q = QosBandWidthCapabilities;

TEST(QosBudget, ClusterShareLowersTheUploadLimit)
{
    struct Case
    {
        const char* name;
        int32_t upload, share;
        int16_t limit;
    };
    const Case cases[] = {
        {"share above the capacity: the capacity holds", 1000, 8000, 900},
        {"two members behind one 256 kbit/s uplink", 1000, 128, 115},
        {"share equal to what the capacity gives", 128, 128, 115},
    };
    for (const Case& c : cases)
    {
        SizedGroup group(2);
        Q record;
        record.SetBandWidth(c.upload, 1000, 100, 100);
        record.SetClusterUploadShare(c.share);
        EXPECT_EQ(record.GetClusterUploadShare(), c.share) << c.name;
        EXPECT_EQ(record.GetUploadLimit(), c.limit) << c.name;
        EXPECT_EQ(record.GetUploadPool(), c.limit - 15) << c.name;
    }
}

TEST(QosBudget, FileTransferTakesItsShareOnlyWhileItUploads)
{
    SizedGroup group(2);
    Q record;
    record.SetBandWidth(128, 128, 100, 100); // limit 115, pool 100
    EXPECT_FALSE(record.IsFtmUploading());
    EXPECT_EQ(record.GetUse(Q::kFileTransfer).uploadShare, 0);
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 20);
    EXPECT_EQ(record.GetUse(Q::kVideo).uploadShare, 80);

    // Uploading: 25 % of the 80 audio left, video the remaining 60.
    record.SetFtmUpload(1, -1);
    EXPECT_TRUE(record.IsFtmUploading());
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 20);
    EXPECT_EQ(record.GetUse(Q::kFileTransfer).uploadShare, 20);
    EXPECT_EQ(record.GetUse(Q::kVideo).uploadShare, 60);

    // Video capped at 30: the 30 left go by weight (20 : 20) to audio and file transfer.
    record.SetVideoBandWidth(0, 30);
    EXPECT_EQ(record.GetUse(Q::kVideo).uploadShare, 30);
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 40);
    EXPECT_EQ(record.GetUse(Q::kFileTransfer).uploadShare, 30);
    EXPECT_EQ(record.GetUse(Q::kWhiteboard).uploadShare, 0);
    EXPECT_EQ(record.GetUse(Q::kFifthUse).uploadShare, 0);

    // The audio module's limits: a minimum is kept even when the percentage gives less.
    record.SetAudioBandWidth(50, 50);
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 50);

    record.SetFtmUpload(0, 0);
    EXPECT_FALSE(record.IsFtmUploading());
    EXPECT_EQ(record.GetUse(Q::kFileTransfer).uploadShare, 0);
    record.SetFtmDownload(1, -1);
    EXPECT_GT(record.GetUse(Q::kFileTransfer).downloadShare, 0);
    EXPECT_FALSE(record.IsFifthUseUploading());
}

TEST(QosBudget, VideoReceiversMoveWeightFromTheFifthUse)
{
    struct Case
    {
        int32_t receivers;
        int32_t fifthPercentage, fifthWeight, videoWeight;
    };
    const Case cases[] = {{0, 100, 58, 0}, {3, 50, 29, 29}, {9, 25, 14, 44}};
    for (const Case& c : cases)
    {
        Q record;
        record.SetBandWidth(256, 256, 100, 100);
        record.SetVideoReceiverCount(c.receivers);
        EXPECT_EQ(record.GetVideoReceiverCount(), c.receivers);
        EXPECT_EQ(record.GetUse(Q::kFifthUse).percentage, c.fifthPercentage) << c.receivers;
        EXPECT_EQ(record.GetUse(Q::kFifthUse).weight, c.fifthWeight) << c.receivers;
        EXPECT_EQ(record.GetUse(Q::kVideo).weight, c.videoWeight) << c.receivers;
    }
}

TEST(QosBudget, MediaRatesBelowOneBecomeOne)
{
    QosMediaCapabilities media;
    const int16_t rates[8] = {0, -5, 1, 2, 32767, -32768, 64, 0};
    const int16_t expected[8] = {1, 1, 1, 2, 32767, 1, 64, 1};
    for (int i = 0; i < 8; ++i)
        media.SetRate(i, rates[i]);
    media.Normalize();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(media.GetRate(i), expected[i]) << i;
}

TEST(QosBudget, ReceivedRecordIsBoundedByNormalisation)
{
    // A peer's record with impossible values: capacities below 50, usable rates below the
    // capacities, a negative base and negative shares.
    ReceivedShares shares;
    shares.upload = -400;
    shares.download = 10;
    shares.audioUp = -7;
    shares.videoDown = -32768;
    Q record = MakeReceivedRecord(shares);
    record.Normalize();
    EXPECT_EQ(record.GetUploadCapacity(), 50);
    EXPECT_EQ(record.GetDownloadCapacity(), 50);
    EXPECT_GE(record.GetUsableUpload(), 50);
    EXPECT_EQ(record.GetUse(Q::kAudio).uploadShare, 0);
    EXPECT_EQ(record.GetUse(Q::kVideo).downloadShare, 0);
    EXPECT_GE(record.GetUse(Q::kBase).uploadShare, 10);
}
