// SplitterHeader: reading and writing the fragment header.
#include "mods/network/splitter_header.h"

uint32_t ReadU32LE(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

void WriteU32LE(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

void SplitterHeader::WriteTo(uint8_t* out) const
{
    WriteU32LE(out, typeWord);
    WriteU32LE(out + 4, messageId);
    WriteU32LE(out + 8, total);
    WriteU32LE(out + 12, offset);
}

bool SplitterHeader::ReadFrom(const uint8_t* in, size_t length)
{
    if (length < kBytes)
        return false;
    typeWord = ReadU32LE(in);
    messageId = ReadU32LE(in + 4);
    total = ReadU32LE(in + 8);
    offset = ReadU32LE(in + 12);
    return true;
}
