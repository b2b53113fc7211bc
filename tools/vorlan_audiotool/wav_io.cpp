// Reading and writing WAV files for the audio tool.
#include "wav_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "mods/audio/processor/audio_wave_header.h"

namespace
{
// Loads a whole WAV file into memory, has the engine's wave parser check it, and turns its samples
// into interleaved 16-bit values. The way back builds a complete mono file in memory and writes it
// in one call. Both directions report failure as false, with a message that begins with the path.
// The bound below is checked before the read buffer is allocated.
constexpr int64_t kMaxFileBytes = 512ll * 1024 * 1024;

void PutU16(std::vector<uint8_t>* bytes, uint32_t value)
{
    bytes->push_back(static_cast<uint8_t>(value));
    bytes->push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so 0x00010002 is stored as 02 00 01 00.
void PutU32(std::vector<uint8_t>* bytes, uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}
} // namespace

bool ReadWav(const std::string& path, WavSamples* out, std::string* error)
{
    // Opening at the end lets tellg give the file size; the read has to seek back to the start.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
    {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    const int64_t size = file.tellg();
    if (size < 0 || size > kMaxFileBytes)
    {
        *error = path + ": unreadable or too large";
        return false;
    }
    std::vector<uint8_t> image(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(image.data()), size))
    {
        *error = path + ": short read";
        return false;
    }
    const AudioWaveLimits limits = AudioWaveLimits::Recording();
    AudioWaveFormat format;
    std::string reason;
    if (!ParseWaveImage(image.data(), size, &format, &reason, limits))
    {
        *error = path + ": not a playable WAV file: " + reason;
        return false;
    }
    // Nothing in out changes before this point, so a failed read leaves the caller's samples as
    // they were.
    out->channels = format.channels;
    out->sampleRate = format.sampleRate;
    const int64_t count = format.frames * format.channels;
    out->samples.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        if (format.sampleType == AudioWaveFormat::kSigned16)
        {
            // Joining the bytes by hand needs no alignment and no particular host byte order: FF
            // FF gives 65535, which becomes -1.
            const uint8_t* p = format.data + 2 * i;
            out->samples[i] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        }
        else
        {
            // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            out->samples[i] = static_cast<int16_t>((format.data[i] - 128) * 256);
        }
    }
    return true;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate,
              std::string* error)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight-byte chunk header: 44 - 8 = 36, plus the samples.
    PutU32(&bytes, 36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(&bytes, 16);
    PutU16(&bytes, 1);
    PutU16(&bytes, 1);
    PutU32(&bytes, static_cast<uint32_t>(sampleRate));
    // Bytes per second: at 48000 Hz with two bytes per mono frame this is 96000.
    PutU32(&bytes, static_cast<uint32_t>(sampleRate) * 2);
    PutU16(&bytes, 2);
    PutU16(&bytes, 16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutU32(&bytes, dataBytes);
    for (int16_t sample : samples)
        PutU16(&bytes, static_cast<uint16_t>(sample));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file ||
        !file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    {
        *error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    return true;
}
