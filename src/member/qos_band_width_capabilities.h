// QosBandWidthCapabilities: a member's link capacities and the budget they give each use of the link.
#pragma once

#include <cstdint>

#include "base/net_message/serializable.h"

// All rates in kbit/s. The upload and download budget is divided among six uses; the
// division runs only in the member that owns the record (by the rules of
// base/bandwidth/band_width_budget.h), the results travel on the wire.
//
// Wire form:
//   field                                              kind
//   flags (bit 0 clustering, bit 1 may head a cluster) u32
//   upload capacity, download capacity                 2 x s16 (-1: not known)
//   usable upload, usable download                     2 x s16
//   upload share, download share of the uses
//     base, video, audio, file transfer, whiteboard, fifth use   12 x s16
//   dynamic block:
//     upload exclusive share, download exclusive share
//     of the same uses in the same order              12 x s16
class QosBandWidthCapabilities : public Serializable
{
public:
    // The uses, in the order of the budget division (base first).
    enum Use
    {
        kBase = 0,
        kAudio,
        kFileTransfer,
        kWhiteboard,
        kFifthUse,
        kVideo,
        kUseCount
    };

    // One use of the link: its results and its limits (a maximum below 0: no limit).
    struct UseRecord
    {
        int16_t uploadShare = 0;
        int16_t downloadShare = 0;
        int16_t uploadExclusiveShare = 0;
        int16_t downloadExclusiveShare = 0;
        int16_t uploadSecondShare = 0;
        int16_t downloadSecondShare = 0;
        int32_t uploadMin = 0;
        int32_t uploadMax = -1;
        int32_t downloadMin = 0;
        int32_t downloadMax = -1;
        int32_t exclusiveUploadMin = 0;
        int32_t exclusiveUploadMax = -1;
        int32_t exclusiveDownloadMin = 0;
        int32_t exclusiveDownloadMax = -1;
        int32_t percentage = 0; // first-pass share, in percent of what is left
        int32_t weight = 0;     // part of the leftover in later passes
    };

    static constexpr int32_t kMaxCapacity = 32767;

    QosBandWidthCapabilities();

    void Serialize() override;

    // Stores both percentages and both capacities (capped at 32767), then recomputes
    // the budget.
    void SetBandWidth(int32_t upload, int32_t download, int32_t uploadPercentage, int32_t downloadPercentage);
    // The audio use's upload limits (the media module passes its receivers times its
    // bit-rate limits, in kbit/s), then recomputes.
    void SetAudioBandWidth(int32_t minimum, int32_t maximum);
    // The video use's upload limits, then recomputes.
    void SetVideoBandWidth(int32_t minimum, int32_t maximum);
    // How many members receive the own video (it moves weight between video and the fifth
    // use), then recomputes.
    void SetVideoReceiverCount(int32_t count);
    // The file-transfer use's upload resp. download limits: (1, -1) while it transfers,
    // (0, 0) otherwise; then recomputes.
    void SetFtmUpload(int32_t minimum, int32_t maximum);
    void SetFtmDownload(int32_t minimum, int32_t maximum);
    // The own cluster's share of its best uplink, kbit/s; then recomputes.
    void SetClusterUploadShare(int32_t share);

    bool IsFtmUploading() const { return uses_[kFileTransfer].uploadMax != 0; }
    bool IsFifthUseUploading() const { return uses_[kFifthUse].uploadMax != 0; }

    // Derives the usable rates, the limits and the pools and divides them among the uses,
    // then normalizes. The member factor comes from the size of the own group.
    void Recompute();
    // Capacities at least 50, usable rates at least the capacities, the base shares at
    // least 10, no negative shares of the other uses.
    void Normalize();

    // Equal flags, capacities and usable rates, and per use equal upload, download and
    // upload exclusive shares.
    bool IsEqual(const QosBandWidthCapabilities& other) const;

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    int16_t GetUploadCapacity() const { return uploadCapacity_; }
    int16_t GetDownloadCapacity() const { return downloadCapacity_; }
    int16_t GetUsableUpload() const { return usableUpload_; }
    int16_t GetUsableDownload() const { return usableDownload_; }
    int32_t GetUploadPercentage() const { return uploadPercentage_; }
    int32_t GetDownloadPercentage() const { return downloadPercentage_; }
    int32_t GetUploadPool() const { return uploadPool_; }
    int32_t GetDownloadPool() const { return downloadPool_; }
    int32_t GetClusterUploadShare() const { return clusterUploadShare_; }
    int16_t GetUploadLimit() const { return uploadLimit_; }
    int16_t GetDownloadLimit() const { return downloadLimit_; }
    int32_t GetSplitPercentage() const { return splitPercentage_; }
    int32_t GetVideoReceiverCount() const { return videoReceiverCount_; }
    const UseRecord& GetUse(Use use) const { return uses_[use]; }

private:
    // Stores one use's upload or download limits, then recomputes.
    void SetUseLimits(Use use, bool upload, int32_t minimum, int32_t maximum);
    // Divides pool among the five uses after the base. exclusiveUse < 0: a normal division
    // into the normal shares; otherwise that use works with its exclusive limits into its
    // exclusive share and the others into their second shares.
    void Divide(int32_t pool, bool upload, int exclusiveUse);

    uint32_t flags_ = 0;
    int16_t uploadCapacity_ = -1;
    int16_t downloadCapacity_ = -1;
    int16_t usableUpload_ = -1;
    int16_t usableDownload_ = -1;
    UseRecord uses_[kUseCount];
    int32_t uploadPercentage_ = -1;
    int32_t downloadPercentage_ = -1;
    int32_t uploadPool_ = -1;
    int32_t downloadPool_ = -1;
    int32_t clusterUploadShare_ = 8000;
    int16_t uploadLimit_ = -1;
    int16_t downloadLimit_ = -1;
    int32_t splitPercentage_ = 50;
    int32_t videoReceiverCount_ = 0;
};
