// Capabilities: what a member announces about its group size, link, media and features.
#pragma once

#include <cstdint>

#include "base/net_message/serializable.h"
#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"

//   field                       kind
//   maximum group size          u8
//   bandwidth                   nested QosBandWidthCapabilities
//   media                       nested QosMediaCapabilities
//   (reserved)                  u16
//   capability flags            u32
//   dynamic block:
//     (reserved)                u8
class Capabilities : public Serializable
{
public:
    // The member takes the replicated lists as compressed copies.
    static constexpr uint32_t kCompressedListsFlag = 0x200;
    // The member takes multi-message (packed) group data transfers.
    static constexpr uint32_t kMultiTransferFlag = 0x400;

    void Serialize() override;

    QosBandWidthCapabilities GetBandWidthCapabilities() const { return bandWidth_; }
    QosMediaCapabilities GetMediaCapabilities() const { return media_; }
    void SetBandWidthCapabilities(const QosBandWidthCapabilities& record) { bandWidth_ = record; }
    void SetMediaCapabilities(const QosMediaCapabilities& record) { media_ = record; }
    // The records themselves, for changing the own record in place under its owner's lock.
    QosBandWidthCapabilities& EditBandWidthCapabilities() { return bandWidth_; }
    QosMediaCapabilities& EditMediaCapabilities() { return media_; }

    uint8_t GetMaxGroupSize() const { return maxGroupSize_; }
    void SetMaxGroupSize(uint8_t size) { maxGroupSize_ = size; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    uint16_t GetReserved16() const { return reserved16_; }
    uint8_t GetBlockValue() const { return blockValue_; }

private:
    uint8_t maxGroupSize_ = 0;
    QosBandWidthCapabilities bandWidth_;
    QosMediaCapabilities media_;
    uint16_t reserved16_ = 0;
    uint32_t flags_ = 0;
    uint8_t blockValue_ = 0;
};
