// QosBandWidthSelector: stream counting and the rate rules.
#include "mods/qos/qos_band_width_selector.h"

#include <algorithm>

namespace
{
constexpr int64_t kNoLimit = 10000000; // bit/s
// Media capability rate indices.
constexpr int kVideoMin = 0, kVideoMax = 1, kVideoSpeakerMin = 2, kVideoSpeakerMax = 3;
// Together with the video indices above, these are positions in the own media record that GetRate
// reads; their order has to match that record's layout.
constexpr int kAudioMin = 4, kAudioMax = 5, kAudioSpeakerMin = 6, kAudioSpeakerMax = 7;

// Saturates instead of wrapping: 3,000,000 kbit/s times 1000 is 3,000,000,000, which does not fit
// and becomes 2,147,483,647.
int32_t To32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
} // namespace

// Keeps references only, so all five objects must outlive the selector. In return, later changes
// to the records are seen without any call.
QosBandWidthSelector::QosBandWidthSelector(const QosClientList& clients,
                                           const QosBandWidthCapabilities& ownBandWidth,
                                           const QosMediaCapabilities& ownMedia,
                                           QosConnectionSet& connections, ClusterManager& clusters)
    : clients_(clients), ownBandWidth_(ownBandWidth), ownMedia_(ownMedia), connections_(connections),
      clusters_(clusters)
{
}

QosClientCounter QosBandWidthSelector::CountStreams(const QosConnectionMatrix& matrix)
{
    QosClientCounter counter;
    for (int32_t r = 0; r < matrix.GetRowCount(); ++r)
    {
        const QosConnectionList& row = matrix.Row(r);
        uint32_t ids[QosConnectionList::kCapacity];
        int32_t count = row.GetCount();
        // ExtractClusterHeads edits the list it is given, so it works on a copy and the matrix row
        // stays intact. Receivers it moves to direct are not counted, as they use no wide-area
        // bandwidth.
        std::copy(row.Receivers(), row.Receivers() + count, ids);
        uint32_t direct[QosConnectionList::kCapacity];
        int32_t directCount = 0;
        clusters_.ExtractClusterHeads(ids, count, direct, QosConnectionList::kCapacity, directCount,
                                      row.GetOwner());
        for (int32_t i = 0; i < count; ++i)
        {
            // Main-speaker streams are counted apart so that SelectRate can give them double
            // weight.
            if (row.GetOwner() == mainSpeakerId_)
            {
                counter.IncrementMainSpeaker(ids[i]);
            }
            else
            {
                counter.IncrementClient(ids[i]);
            }
        }
    }
    return counter;
}

// Finds one rate for all own receivers: the smallest fair share of any receiver's download budget,
// bounded by the own upload share per receiver and then by the media limits. The result is per
// stream; total receives the sum over the wide-area streams.
int32_t QosBandWidthSelector::SelectRate(const QosConnectionMatrix& matrix, QosBandWidthCapabilities::Use use,
                                         const MediaLimits& limits, int32_t& total)
{
    // Reset first, so that each early return leaves 0 and file transfer does not subtract a stale
    // total.
    total = 0;
    if (memberCount_ == 0)
        return To32(int64_t{limits.minimum} * 1000);

    // GetAudioBitRate and GetVideoBitRate already hold this lock, so it has to be one that the
    // same thread can take twice.
    SharedObjectLocker lock(&connections_);
    const QosClientCounter counter = CountStreams(matrix);
    const int32_t row = matrix.FindRow(ownId_);
    if (ownId_ == 0 || row < 0)
        return To32(int64_t{limits.minimum} * 1000);

    const bool speaker = ownId_ == mainSpeakerId_;
    const int64_t minimum = int64_t{speaker ? limits.speakerMinimum : limits.minimum} * 1000;
    const int64_t maximum = int64_t{speaker ? limits.speakerMaximum : limits.maximum} * 1000;

    uint32_t receivers[QosConnectionList::kCapacity];
    int32_t n = matrix.Row(row).GetCount();
    std::copy(matrix.Row(row).Receivers(), matrix.Row(row).Receivers() + n, receivers);
    uint32_t direct[QosConnectionList::kCapacity];
    int32_t directCount = 0;
    clusters_.ExtractClusterHeads(receivers, n, direct, QosConnectionList::kCapacity, directCount, ownId_);
    // Every receiver is reached directly, so no wide-area budget applies. The maximum is used and
    // total stays 0.
    if (n == 0)
        return To32(maximum);

    int64_t limit = kNoLimit;
    for (int32_t i = 0; i < n; ++i)
    {
        const QosClientList::Client* client = clients_.Find(receivers[i]);
        const QosClientCounter::Entry* load = counter.Find(receivers[i]);
        // A receiver without a record or a count sets no download limit, but it remains in n and
        // still takes its part of the upload share.
        if (client == nullptr || load == nullptr)
            continue;
        // With two ordinary streams and one from the main speaker, the weight is 2 + 2 * 1 = 4. A
        // download share of 400 kbit/s gives 100,000 bit/s per ordinary stream and 200,000 for the
        // speaker, which together use exactly 400,000.
        const int64_t streams = int64_t{load->ordinary} + 2 * int64_t{load->mainSpeaker};
        if (streams <= 0)
            continue;
        int64_t per = int64_t{client->bandWidth.GetUse(use).downloadShare} * 1000 / streams;
        if (speaker)
            per *= 2;
        // The same stream goes to everyone, so the receiver with the least room decides.
        limit = std::min(limit, per);
    }
    // An upload share of 600 kbit/s over three receivers allows 200,000 bit/s each; with a
    // download limit of 100,000 the rate is 100,000.
    int64_t rate = std::min<int64_t>(limit, int64_t{ownBandWidth_.GetUse(use).uploadShare} * 1000 / n);
    // The minimum is applied before the maximum, so the maximum wins if the two conflict. The
    // minimum can also lift the rate above what the shares allow.
    rate = std::max(rate, minimum);
    rate = std::min(rate, maximum);
    total = To32(rate * n);
    return To32(rate);
}

int32_t QosBandWidthSelector::GetAudioBitRate()
{
    const MediaLimits limits{ownMedia_.GetRate(kAudioMin), ownMedia_.GetRate(kAudioMax),
                             ownMedia_.GetRate(kAudioSpeakerMin), ownMedia_.GetRate(kAudioSpeakerMax)};
    SharedObjectLocker lock(&connections_); // the matrix is read under it in SelectRate
    return SelectRate(connections_.AudioMatrix(), QosBandWidthCapabilities::kAudio, limits, audioTotal_);
}

int32_t QosBandWidthSelector::GetVideoBitRate()
{
    const MediaLimits limits{ownMedia_.GetRate(kVideoMin), ownMedia_.GetRate(kVideoMax),
                             ownMedia_.GetRate(kVideoSpeakerMin), ownMedia_.GetRate(kVideoSpeakerMax)};
    SharedObjectLocker lock(&connections_); // the matrix is read under it in SelectRate
    return SelectRate(connections_.VideoMatrix(), QosBandWidthCapabilities::kVideo, limits, videoTotal_);
}

// Gives file transfer its own share plus whatever upload audio and video leave unused. It depends
// on audioTotal_ and videoTotal_ from the same recomputation.
int32_t QosBandWidthSelector::GetFtmBandWidth()
{
    if (!ownBandWidth_.IsFtmUploading())
        return 0;
    using Q = QosBandWidthCapabilities;
    const int64_t share = int64_t{ownBandWidth_.GetUse(Q::kFileTransfer).uploadShare} * 1000;
    // A pool of 1000 kbit/s with shares of 50, 50 and 200 leaves 700,000 bit/s. Video at 400,000
    // and audio at 100,000 reduce that to a spare 200,000, so the result is 400,000, or 300,000
    // while the fifth use is uploading too.
    const int64_t spare =
        (int64_t{ownBandWidth_.GetUploadPool()} - ownBandWidth_.GetUse(Q::kFifthUse).uploadShare -
         ownBandWidth_.GetUse(Q::kWhiteboard).uploadShare -
         ownBandWidth_.GetUse(Q::kFileTransfer).uploadShare) *
            1000 -
        videoTotal_ - audioTotal_;
    // The spare can be negative, for instance when minimum rates push the media totals above their
    // shares. File transfer then keeps its plain share.
    if (spare <= 0)
        return To32(share);
    if (ownBandWidth_.IsFifthUseUploading())
        return To32(share + spare / 2);
    return To32(share + spare);
}

int32_t QosBandWidthSelector::GetWBBandWidth()
{
    // A fixed share, converted from kbit/s; unused media bandwidth is not added here.
    return To32(int64_t{ownBandWidth_.GetUse(QosBandWidthCapabilities::kWhiteboard).uploadShare} * 1000);
}
