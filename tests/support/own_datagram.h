// OwnDatagram: one own message whole in one datagram, as a hand-made or forged peer sends it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/net_message/net_message.h"

// The product prefix "VORLAN", then the message as it serializes itself (empty when it does not
// fit in 2000 bytes).
inline std::vector<uint8_t> OwnDatagram(NetMessage& message)
{
    std::vector<uint8_t> bytes(2000);
    std::memcpy(bytes.data(), "VORLAN", 6);
    uint8_t* end = message.WriteTo(bytes.data() + 6, static_cast<int32_t>(bytes.size() - 6));
    bytes.resize(end ? static_cast<size_t>(end - bytes.data()) : 0);
    return bytes;
}
