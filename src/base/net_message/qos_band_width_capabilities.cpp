// QosBandWidthCapabilities: wire form, budget division, normalization and equality.
#include "base/net_message/qos_band_width_capabilities.h"

#include <algorithm>
#include <cstdint>

#include "base/net_message/member_directory.h"

namespace
{

// Per use: first-pass percentage, weight, upload min / max, download min / max.
struct UseDefaults
{
    int32_t percentage, weight, uploadMin, uploadMax, downloadMin, downloadMax;
};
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

constexpr int32_t kWeightTotal = 58; // fifth use and video share these
constexpr int32_t kMinCapacity = 50;
constexpr int32_t kMinBaseShare = 10;

int16_t To16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t To32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

QosBandWidthCapabilities::QosBandWidthCapabilities()
{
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
    usableUpload_ = To16(int64_t{uploadCapacity_} * uploadPercentage_ / 100);
    usableDownload_ = To16(int64_t{downloadCapacity_} * downloadPercentage_ / 100);

    // The member factor in percent: 100 outside a group, 5 less per member, at least 65.
    MemberDirectory* directory = MemberDirectory::Get();
    const int members = directory != nullptr ? directory->GetGroupSize() : 0;
    const int64_t factor = std::max<int64_t>((20 - int64_t{members}) * 5, 65);

    // The fifth use and video share their weight by the number of video receivers.
    const double x = 6.0 / (std::max(videoReceiverCount_, 0) + 3);
    const double p = splitPercentage_ / 100.0;
    const double y = splitPercentage_ < 50 ? x * p : x + p * (2 - x) - 1;
    uses_[kFifthUse].percentage = To32(static_cast<int64_t>(100 * y));
    uses_[kFifthUse].weight = To32(static_cast<int64_t>(kWeightTotal * y));
    uses_[kVideo].weight = kWeightTotal - uses_[kFifthUse].weight;

    int64_t uploadLimit = factor * uploadCapacity_ * uploadPercentage_ / 10000;
    uploadLimit = std::min<int64_t>(uploadLimit, factor * clusterUploadShare_ / 100);
    uploadLimit_ = To16(uploadLimit);
    downloadLimit_ = To16(factor * downloadCapacity_ * downloadPercentage_ / 10000);

    UseRecord& base = uses_[kBase];
    base.uploadShare = base.uploadExclusiveShare = To16(base.uploadMin);
    base.downloadShare = base.downloadExclusiveShare = To16(base.downloadMin);
    uploadPool_ = To32(int64_t{uploadLimit_} - base.uploadMin);
    downloadPool_ = To32(int64_t{downloadLimit_} - base.downloadMin);

    Divide(uploadPool_, true, -1);
    Divide(downloadPool_, false, -1);
    for (int use = kAudio; use <= kVideo; ++use)
        Divide(uploadPool_, true, use);
    for (int use = kAudio; use <= kVideo; ++use)
        Divide(downloadPool_, false, use);
    Normalize();
}

void QosBandWidthCapabilities::Divide(int32_t pool, bool upload, int exclusiveUse)
{
    struct Slot
    {
        int16_t* share;
        int64_t min, max; // max < 0: no limit
        int64_t weight;
        int64_t value;
    };
    Slot slots[kUseCount - 1];
    for (int use = kAudio; use <= kVideo; ++use)
    {
        UseRecord& record = uses_[use];
        Slot& slot = slots[use - kAudio];
        const bool exclusive = use == exclusiveUse;
        if (exclusive)
        {
            slot.share = upload ? &record.uploadExclusiveShare : &record.downloadExclusiveShare;
            slot.min = upload ? record.exclusiveUploadMin : record.exclusiveDownloadMin;
            slot.max = upload ? record.exclusiveUploadMax : record.exclusiveDownloadMax;
        }
        else if (exclusiveUse >= 0)
        {
            slot.share = upload ? &record.uploadSecondShare : &record.downloadSecondShare;
            slot.min = upload ? record.uploadMin : record.downloadMin;
            slot.max = upload ? record.uploadMax : record.downloadMax;
        }
        else
        {
            slot.share = upload ? &record.uploadShare : &record.downloadShare;
            slot.min = upload ? record.uploadMin : record.downloadMin;
            slot.max = upload ? record.uploadMax : record.downloadMax;
        }
        slot.weight = record.weight;
    }

    // First pass: each use takes its percentage of what is left, within its limits.
    int64_t left = pool;
    for (Slot& slot : slots)
    {
        const int64_t percentage = uses_[kAudio + (&slot - slots)].percentage;
        int64_t share = To16(std::max<int64_t>(left, 0) * percentage / 100);
        if (slot.max >= 0)
            share = std::min(share, slot.max);
        share = std::max(share, slot.min);
        slot.value = share;
        left -= share;
        if (slot.max >= 0 && share >= slot.max)
            slot.weight = 0;
    }

    // Later passes: the leftover goes by weight to the uses that are below their maximum.
    if (left > 0)
    {
        int64_t total = 0;
        for (const Slot& slot : slots)
            total += std::max<int64_t>(slot.weight, 0);
        while (total > 0)
        {
            int64_t running = total;
            for (Slot& slot : slots)
            {
                if (slot.weight <= 0 || left <= 0)
                    continue;
                const int64_t h = std::max<int64_t>(left * slot.weight / total, 1);
                if (slot.max < 0 || h < slot.max - slot.value)
                {
                    slot.value += h;
                    left -= h;
                }
                else
                {
                    const int64_t room = std::max<int64_t>(slot.max - slot.value, 0);
                    slot.value += room;
                    left -= room;
                    running -= slot.weight;
                    slot.weight = 0;
                }
            }
            if (left <= 0)
                break;
            total = running;
        }
    }
    for (Slot& slot : slots)
        *slot.share = To16(slot.value);
}

void QosBandWidthCapabilities::Normalize()
{
    uploadCapacity_ = std::max<int16_t>(uploadCapacity_, kMinCapacity);
    downloadCapacity_ = std::max<int16_t>(downloadCapacity_, kMinCapacity);
    usableUpload_ = std::max(usableUpload_, uploadCapacity_);
    usableDownload_ = std::max(usableDownload_, downloadCapacity_);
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
