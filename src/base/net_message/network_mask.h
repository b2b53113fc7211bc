// NetworkMask: an IPv4 network mask as a 32-bit number.
#pragma once

#include <cstdint>

#include "base/net_message/serializable.h"

//   field  kind
//   mask   u32 (0xFFFFFFFF by default)
class NetworkMask : public Serializable
{
public:
    explicit NetworkMask(uint32_t mask = 0xFFFFFFFFu) : mask_(mask) {}
    void Serialize() override { SerializeU32(mask_); }
    uint32_t GetMask() const { return mask_; }
    void SetMask(uint32_t mask) { mask_ = mask; }

private:
    uint32_t mask_;
};
