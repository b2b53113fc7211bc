// QosMediaCapabilities: wire form, equality and filling from the media settings.
#include "member/qos_media_capabilities.h"

#include <algorithm>
#include <atomic>

namespace
{

// Collects a member's audio and video rate limits from two installable callbacks and keeps them as
// kbit/s. The callbacks are shared by all records and stored atomically, so installing one can
// overlap with InitFromInfo on another thread. Only InitFromInfo asks them, so a later install
// does not change a filled record.
std::atomic<QosMediaCapabilities::BitRateSource> videoSource{nullptr};
std::atomic<QosMediaCapabilities::BitRateSource> audioSource{nullptr};

int16_t ToKbits(int32_t bitRate)
{
    // The division drops the fraction: 64000 gives 64 and 999 gives 0, which Normalize would raise
    // to 1.
    const int32_t kbits = bitRate / 1000;
    return static_cast<int16_t>(std::clamp<int32_t>(kbits, INT16_MIN, INT16_MAX));
}

void Fill(QosMediaCapabilities::BitRateSource source, int16_t* rates)
{
    // Zeroed first, so a missing source yields four zero rates instead of indeterminate values.
    int32_t bitRates[4] = {};
    if (source != nullptr)
        source(bitRates);
    for (int i = 0; i < 4; ++i)
        rates[i] = ToKbits(bitRates[i]);
}

} // namespace

void QosMediaCapabilities::SetVideoBitRateSource(BitRateSource source)
{
    videoSource.store(source, std::memory_order_release);
}

void QosMediaCapabilities::SetAudioBitRateSource(BitRateSource source)
{
    audioSource.store(source, std::memory_order_release);
}

void QosMediaCapabilities::Serialize()
{
    SerializeU32(flags_);
    for (int16_t& rate : rates_)
        SerializeU16(rate);
    StartDynamic();
    EndDynamic();
}

void QosMediaCapabilities::InitFromInfo()
{
    // This also clears the capture bits, so flags have to be set after this call.
    flags_ = 0;
    Fill(videoSource.load(std::memory_order_acquire), rates_);
    Fill(audioSource.load(std::memory_order_acquire), rates_ + kFirstAudioRate);
}

void QosMediaCapabilities::Normalize()
{
    for (int16_t& rate : rates_)
        rate = std::max<int16_t>(rate, 1);
}

bool QosMediaCapabilities::IsEqual(const QosMediaCapabilities& other) const
{
    return flags_ == other.flags_ && std::equal(rates_, rates_ + kRateCount, other.rates_);
}
