// AudioWaveHeader and the RIFF WAVE image parser.
#include "mods/audio/processor/audio_wave_header.h"

#include <cstring>

// Turns the bytes of a RIFF WAVE image into a checked description of its PCM frames.
// ParseWaveImage finds the "fmt " chunk with FindChunk, reads it into an AudioWaveHeader, tests
// each field against the limits and then looks for "data". The caller's format is filled only
// after the last check, so a refused image leaves it untouched. The order of the calls in
// Serialize is the byte layout of the chunk (2+2+4+4+2+2 = 16 bytes) and must not change.
void AudioWaveHeader::Serialize()
{
    SerializeU16(formatTag);
    SerializeU16(channels);
    SerializeU32(sampleRate);
    SerializeU32(byteRate);
    SerializeU16(blockAlign);
    SerializeU16(bitsPerSample);
}

namespace
{
constexpr int64_t kFirstChunk = 12;
constexpr int64_t kChunkHeader = 8;

// Builds the value byte by byte as little-endian, so neither the host's byte order nor the
// alignment of the chunk matters.
uint32_t ReadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Finds chunk id; its data offset and size on success. All offsets are 64-bit, so a size
// near 2^32 cannot wrap the search back into the image.
bool FindChunk(const uint8_t* image, int64_t length, const char* id, int64_t* dataOffset, int64_t* size)
{
    int64_t offset = kFirstChunk;
    // Requires a whole chunk header before the id and size are read. A foreign chunk with a size
    // beyond the image pushes offset past length and ends the search.
    while (offset + kChunkHeader <= length)
    {
        const int64_t chunkSize = ReadU32(image + offset + 4);
        if (std::memcmp(image + offset, id, 4) == 0)
        {
            if (offset + kChunkHeader + chunkSize > length)
                return false;
            *dataOffset = offset + kChunkHeader;
            *size = chunkSize;
            return true;
        }
        // Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
        offset += kChunkHeader + chunkSize + (chunkSize & 1);
    }
    return false;
}
} // namespace

bool ParseWaveImage(const uint8_t* image, int64_t length, AudioWaveFormat* format, std::string* error,
                    const AudioWaveLimits& limits)
{
    // Twelve bytes are the least that hold both tags; the RIFF size in bytes 4 to 7 is not
    // consulted, only length counts.
    if (!image || length <= 11 || std::memcmp(image, "RIFF", 4) != 0 ||
        std::memcmp(image + 8, "WAVE", 4) != 0)
    {
        *error = "not a RIFF WAVE image";
        return false;
    }
    int64_t fmtOffset = 0, fmtSize = 0;
    if (!FindChunk(image, length, "fmt ", &fmtOffset, &fmtSize) || fmtSize < AudioWaveHeader::kSize)
    {
        *error = "missing or truncated \"fmt \" chunk";
        return false;
    }
    AudioWaveHeader header;
    if (!header.ReadFrom(image + fmtOffset, AudioWaveHeader::kSize, true))
    {
        *error = "unreadable \"fmt \" chunk";
        return false;
    }
    constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;
    constexpr int64_t kExtensibleSize = 40, kSubFormatOffset = 24;
    // The chunk must have its full 40 bytes before the sub-format is looked at; its first two
    // bytes, 1 and 0, are the PCM tag in little-endian order.
    const bool extensiblePcm = limits.extensible && header.formatTag == kExtensible &&
                               fmtSize >= kExtensibleSize && image[fmtOffset + kSubFormatOffset] == kPcm &&
                               image[fmtOffset + kSubFormatOffset + 1] == 0;
    if (header.formatTag != kPcm && !extensiblePcm)
    {
        *error = "not PCM (format tag " + std::to_string(header.formatTag) + ")";
        return false;
    }
    if (header.channels < 1 || header.channels > limits.maxChannels)
    {
        *error = std::to_string(header.channels) + " channels (1 to " + std::to_string(limits.maxChannels) +
                 " are accepted)";
        return false;
    }
    if (header.sampleRate < limits.minRate || header.sampleRate > limits.maxRate)
    {
        *error = "sample rate " + std::to_string(header.sampleRate) + " Hz outside " +
                 std::to_string(limits.minRate) + ".." + std::to_string(limits.maxRate);
        return false;
    }
    if (header.bitsPerSample != 8 && header.bitsPerSample != 16)
    {
        *error = std::to_string(header.bitsPerSample) + " bits per sample (8 or 16 are played)";
        return false;
    }
    // For 16-bit stereo at 44100 Hz the block align must be 2 * 16 / 8 = 4 and the byte rate 44100
    // * 4 = 176400.
    if (header.blockAlign != header.channels * header.bitsPerSample / 8 ||
        static_cast<uint64_t>(header.sampleRate) * header.blockAlign != header.byteRate)
    {
        *error = "inconsistent block align or byte rate";
        return false;
    }
    int64_t dataOffset = 0, dataSize = 0;
    if (!FindChunk(image, length, "data", &dataOffset, &dataSize))
    {
        *error = "missing or truncated \"data\" chunk";
        return false;
    }
    format->sampleType =
        header.bitsPerSample == 16 ? AudioWaveFormat::kSigned16 : AudioWaveFormat::kUnsigned8;
    format->channels = header.channels;
    format->sampleRate = header.sampleRate;
    format->blockAlign = header.blockAlign;
    // Points into the caller's image without a copy, so the image must live as long as the format
    // is used.
    format->data = image + dataOffset;
    // The checks above make blockAlign at least 1. The division drops an incomplete last frame: 10
    // data bytes at 4 bytes per frame give 2 frames.
    format->frames = dataSize / header.blockAlign;
    return true;
}
