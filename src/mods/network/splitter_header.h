// SplitterHeader: the 16-byte header in front of every fragment of a split message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mods/network/datagram_format.h"

// Wire layout (little-endian):
//   offset  size  field
//   0       4     type word 0x1001 (module id 0x1001, message number 0)
//   4       4     message id, the same for every fragment of one message
//   8       4     total length of the serialized message
//   12      4     offset of this fragment's payload within the message
struct SplitterHeader
{
    static constexpr uint16_t kModuleId = 0x1001;
    static constexpr uint32_t kTypeWord = kModuleId;
    static constexpr size_t kBytes = Datagram::kSplitterHeaderBytes;

    uint32_t typeWord = kTypeWord;
    uint32_t messageId = 0;
    uint32_t total = 0;
    uint32_t offset = 0;

    void WriteTo(uint8_t* out) const;
    // False when fewer than kBytes are given.
    bool ReadFrom(const uint8_t* in, size_t length);
};

// Little-endian 32-bit access to unaligned bytes.
uint32_t ReadU32LE(const uint8_t* in);
void WriteU32LE(uint8_t* out, uint32_t value);
