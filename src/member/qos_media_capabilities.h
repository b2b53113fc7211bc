// QosMediaCapabilities: a member's media flags and its audio and video rate limits.
#pragma once

#include <cstdint>

#include "base/net_message/serializable.h"

//   field                              kind
//   flags (bit 0 audio capture, bit 1 video capture)   u32
//   video min, video max, video min / max as main speaker   4 x s16, kbit/s
//   audio min, audio max, audio min / max as main speaker   4 x s16, kbit/s
//   dynamic block                      empty
class QosMediaCapabilities : public Serializable
{
public:
    static constexpr int kRateCount = 8;
    static constexpr int kFirstAudioRate = 4;

    // Fills four bit rates in bit/s, in the order of the record's four video (or audio)
    // fields. The media modules install their sources when they are built in.
    using BitRateSource = void (*)(int32_t bitRates[4]);
    static void SetVideoBitRateSource(BitRateSource source);
    static void SetAudioBitRateSource(BitRateSource source);

    void Serialize() override;

    // Flags 0, then the four video and four audio limits from the installed sources, each
    // bit rate divided by 1000 (kbit/s); a missing source gives 0.
    void InitFromInfo();

    // Every rate below 1 becomes 1 (a received record, before it is compared or stored).
    void Normalize();

    // The flags and all eight rates are equal.
    bool IsEqual(const QosMediaCapabilities& other) const;

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    int16_t GetRate(int index) const { return rates_[index]; }
    void SetRate(int index, int16_t rate) { rates_[index] = rate; }

private:
    uint32_t flags_ = 0;
    int16_t rates_[kRateCount] = {};
};
