// QosBandWidthCapabilities: wire form, the inputs of the budget and its results, normalization and equality.
#include "member/qos_band_width_capabilities.h"

#include <algorithm>
#include <cstdint>

#include "base/bandwidth/band_width_budget.h"
#include "base/net_message/member_directory.h"

namespace
{

// Per use: first-pass percentage, weight, upload min / max, download min / max.
struct UseDefaults
{
    // Turns a member's link capacities and per-use limits into shares for six uses of the link.
    // Each setter stores its input and calls Recompute, which derives limits and pools, runs
    // Divide for the normal and exclusive cases and ends with Normalize. Serialize carries only
    // the flags, capacities, usable rates and the normal and exclusive shares. Limits, weights,
    // pools and second shares stay local, so a record that was read holds results but not the
    // inputs behind them.
    int32_t percentage, weight, uploadMin, uploadMax, downloadMin, downloadMax;
};
// Indexed by Use, so the rows must keep the enum's order, which differs from the wire order below.
// A maximum of 0 shuts a use off, while -1 leaves it unlimited.
constexpr UseDefaults kUseDefaults[QosBandWidthCapabilities::kUseCount] = {
    {0, 0, 15, 15, 15, 15},  // base
    {20, 20, 0, -1, 0, -1},  // audio
    {25, 20, 0, 0, 0, 0},    // file transfer
    {3, 2, 0, 0, 0, 0},      // whiteboard
    {50, 29, 0, 0, 0, 0},    // fifth use
    {100, 29, 0, -1, 0, -1}, // video
};

// Wire order of the uses.
constexpr QosBandWidthCapabilities::Use kWireOrder[QosBandWidthCapabilities::kUseCount] = {
    QosBandWidthCapabilities::kBase,       QosBandWidthCapabilities::kVideo,
    QosBandWidthCapabilities::kAudio,      QosBandWidthCapabilities::kFileTransfer,
    QosBandWidthCapabilities::kWhiteboard, QosBandWidthCapabilities::kFifthUse,
};

constexpr int32_t kMinCapacity = 50;
constexpr int32_t kMinBaseShare = 10;

int16_t To16(int64_t value)
{
    // Clamping before the cast keeps a large rate from wrapping to a negative one: 40000 becomes
    // 32767.
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t To32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

QosBandWidthCapabilities::QosBandWidthCapabilities()
{
    // The exclusive limits are not in the table and keep their field defaults, minimum 0 and no
    // maximum. Nothing is divided here, so the shares stay 0 until the first Recompute.
    for (int i = 0; i < kUseCount; ++i)
    {
        UseRecord& use = uses_[i];
        use.percentage = kUseDefaults[i].percentage;
        use.weight = kUseDefaults[i].weight;
        use.uploadMin = kUseDefaults[i].uploadMin;
        use.uploadMax = kUseDefaults[i].uploadMax;
        use.downloadMin = kUseDefaults[i].downloadMin;
        use.downloadMax = kUseDefaults[i].downloadMax;
    }
}

void QosBandWidthCapabilities::Serialize()
{
    SerializeU32(flags_);
    SerializeU16(uploadCapacity_);
    SerializeU16(downloadCapacity_);
    SerializeU16(usableUpload_);
    SerializeU16(usableDownload_);
    for (Use use : kWireOrder)
    {
        SerializeU16(uses_[use].uploadShare);
        SerializeU16(uses_[use].downloadShare);
    }
    // The exclusive shares go into the dynamic block, after the fixed fields and in the same wire
    // order of uses.
    StartDynamic();
    for (Use use : kWireOrder)
    {
        SerializeU16(uses_[use].uploadExclusiveShare);
        SerializeU16(uses_[use].downloadExclusiveShare);
    }
    EndDynamic();
}

void QosBandWidthCapabilities::SetBandWidth(int32_t upload, int32_t download, int32_t uploadPercentage,
                                            int32_t downloadPercentage)
{
    uploadPercentage_ = uploadPercentage;
    downloadPercentage_ = downloadPercentage;
    // Only the upper end is capped here. The floor of 50 comes from Normalize at the end of
    // Recompute.
    uploadCapacity_ = To16(std::min(upload, kMaxCapacity));
    downloadCapacity_ = To16(std::min(download, kMaxCapacity));
    Recompute();
}

void QosBandWidthCapabilities::SetAudioBandWidth(int32_t minimum, int32_t maximum)
{
    SetUseLimits(kAudio, true, minimum, maximum);
}

void QosBandWidthCapabilities::SetVideoBandWidth(int32_t minimum, int32_t maximum)
{
    SetUseLimits(kVideo, true, minimum, maximum);
}

void QosBandWidthCapabilities::SetUseLimits(Use use, bool upload, int32_t minimum, int32_t maximum)
{
    UseRecord& record = uses_[use];
    (upload ? record.uploadMin : record.downloadMin) = minimum;
    (upload ? record.uploadMax : record.downloadMax) = maximum;
    Recompute();
}

void QosBandWidthCapabilities::SetVideoReceiverCount(int32_t count)
{
    videoReceiverCount_ = count;
    Recompute();
}

void QosBandWidthCapabilities::SetFtmUpload(int32_t minimum, int32_t maximum)
{
    // A maximum other than 0 also makes IsFtmUploading return true, so (1, -1) switches the
    // transfer state on and (0, 0) switches it off.
    SetUseLimits(kFileTransfer, true, minimum, maximum);
}

void QosBandWidthCapabilities::SetFtmDownload(int32_t minimum, int32_t maximum)
{
    SetUseLimits(kFileTransfer, false, minimum, maximum);
}

void QosBandWidthCapabilities::SetClusterUploadShare(int32_t share)
{
    clusterUploadShare_ = share;
    Recompute();
}

void QosBandWidthCapabilities::Recompute()
{
    // The product is formed in 64 bits, since a capacity times a 32-bit percentage can exceed 32
    // bits.
    usableUpload_ = To16(int64_t{uploadCapacity_} * uploadPercentage_ / 100);
    usableDownload_ = To16(int64_t{downloadCapacity_} * downloadPercentage_ / 100);

    MemberDirectory* directory = MemberDirectory::Get();
    // Without a directory the group counts as size 0, so the budget can be computed before one
    // exists.
    const int64_t factor = BandWidthMemberFactorPercent(directory != nullptr ? directory->GetGroupSize() : 0);

    // This must come before the divisions, which read these weights. It overwrites the fifth use's
    // percentage and weight and video's weight from the table, while video keeps its first-pass
    // percentage of 100.
    const VideoWeightSplit split = SplitVideoWeight(videoReceiverCount_, splitPercentage_);
    uses_[kFifthUse].percentage = split.fifthPercentage;
    uses_[kFifthUse].weight = split.fifthWeight;
    uses_[kVideo].weight = split.videoWeight;

    // The member factor and the percentage are both in percent, hence the division by 10000. With
    // factor 100, capacity 20000 and 100 percent this gives 20000.
    int64_t uploadLimit = factor * uploadCapacity_ * uploadPercentage_ / 10000;
    // Only upload is capped by the cluster share. At its default of 8000 and factor 100, the 20000
    // above drops to 8000.
    uploadLimit = std::min<int64_t>(uploadLimit, factor * clusterUploadShare_ / 100);
    uploadLimit_ = To16(uploadLimit);
    downloadLimit_ = To16(factor * downloadCapacity_ * downloadPercentage_ / 10000);

    UseRecord& base = uses_[kBase];
    // The base takes its fixed minimum off the top and has no part in the division, so its normal
    // and exclusive shares are the same.
    base.uploadShare = base.uploadExclusiveShare = To16(base.uploadMin);
    base.downloadShare = base.downloadExclusiveShare = To16(base.downloadMin);
    // With the default base minimum of 15, a limit of 8000 leaves a pool of 7985. A limit below
    // the minimum gives a negative pool.
    uploadPool_ = To32(int64_t{uploadLimit_} - base.uploadMin);
    downloadPool_ = To32(int64_t{downloadLimit_} - base.downloadMin);

    // No use has index -1, so all five claim with their normal limits and the results go to the
    // normal shares.
    Divide(uploadPool_, true, -1);
    Divide(downloadPool_, false, -1);
    // Each pass gives one use its exclusive share and rewrites the second shares of the other
    // four. The last pass wins, so video's second share comes from the fifth-use pass and the
    // others' from the video pass.
    for (int use = kAudio; use <= kVideo; ++use)
        Divide(uploadPool_, true, use);
    for (int use = kAudio; use <= kVideo; ++use)
        Divide(downloadPool_, false, use);
    // The floors come last, so they change the stored capacities and shares but not the limits and
    // pools already derived from them.
    Normalize();
}

namespace
{
using UseRecord = QosBandWidthCapabilities::UseRecord;

// A use's claim in one direction: its exclusive limits when it is the exclusive use, else its
// normal ones.
BandWidthClaim ClaimOf(const UseRecord& record, bool upload, bool exclusive)
{
    BandWidthClaim claim;
    if (exclusive)
    {
        claim.min = upload ? record.exclusiveUploadMin : record.exclusiveDownloadMin;
        claim.max = upload ? record.exclusiveUploadMax : record.exclusiveDownloadMax;
    }
    else
    {
        claim.min = upload ? record.uploadMin : record.downloadMin;
        claim.max = upload ? record.uploadMax : record.downloadMax;
    }
    // Weight and percentage are the same in both cases; being exclusive changes only the limits.
    claim.weight = record.weight;
    claim.percentage = record.percentage;
    return claim;
}

// Where a division's result goes: the exclusive share of the exclusive use, the second share
// of the others beside it, the normal share in a normal division.
int16_t* ShareOf(UseRecord& record, bool upload, bool exclusive, bool normal)
{
    if (exclusive)
        return upload ? &record.uploadExclusiveShare : &record.downloadExclusiveShare;
    if (!normal)
        return upload ? &record.uploadSecondShare : &record.downloadSecondShare;
    return upload ? &record.uploadShare : &record.downloadShare;
}
} // namespace

void QosBandWidthCapabilities::Divide(int32_t pool, bool upload, int exclusiveUse)
{
    // Five uses, 6 - 1. Use and array index differ by kAudio, so audio is claims[0] and video
    // claims[4].
    constexpr int kShared = kUseCount - kAudio; // the uses after the base
    BandWidthClaim claims[kShared];
    for (int use = kAudio; use <= kVideo; ++use)
        claims[use - kAudio] = ClaimOf(uses_[use], upload, use == exclusiveUse);
    int64_t shares[kShared];
    // Shares come back in 64 bits and are clamped to 16 when stored, so a share above 32767 is
    // held at 32767.
    DivideBandWidth(pool, claims, shares, kShared);
    for (int use = kAudio; use <= kVideo; ++use)
        *ShareOf(uses_[use], upload, use == exclusiveUse, exclusiveUse < 0) = To16(shares[use - kAudio]);
}

void QosBandWidthCapabilities::Normalize()
{
    uploadCapacity_ = std::max<int16_t>(uploadCapacity_, kMinCapacity);
    downloadCapacity_ = std::max<int16_t>(downloadCapacity_, kMinCapacity);
    usableUpload_ = std::max(usableUpload_, uploadCapacity_);
    usableDownload_ = std::max(usableDownload_, downloadCapacity_);
    // The base has its own floor of 10, while the other uses may drop to 0, meaning no bandwidth.
    uses_[kBase].uploadShare = std::max<int16_t>(uses_[kBase].uploadShare, kMinBaseShare);
    uses_[kBase].downloadShare = std::max<int16_t>(uses_[kBase].downloadShare, kMinBaseShare);
    for (int use = kAudio; use <= kVideo; ++use)
    {
        uses_[use].uploadShare = std::max<int16_t>(uses_[use].uploadShare, 0);
        uses_[use].downloadShare = std::max<int16_t>(uses_[use].downloadShare, 0);
    }
}

bool QosBandWidthCapabilities::IsEqual(const QosBandWidthCapabilities& other) const
{
    if (flags_ != other.flags_ || uploadCapacity_ != other.uploadCapacity_ ||
        downloadCapacity_ != other.downloadCapacity_ || usableUpload_ != other.usableUpload_ ||
        usableDownload_ != other.usableDownload_)
        return false;
    // Local inputs such as limits and weights are not compared, so two records with different
    // inputs but the same compared results count as equal.
    for (int use = 0; use < kUseCount; ++use)
    {
        const UseRecord& a = uses_[use];
        const UseRecord& b = other.uses_[use];
        if (a.uploadShare != b.uploadShare || a.downloadShare != b.downloadShare ||
            a.uploadExclusiveShare != b.uploadExclusiveShare)
            return false;
    }
    return true;
}
