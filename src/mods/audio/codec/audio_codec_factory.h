// The coder factories: an encoder or decoder for the codec type carried in audio packets.
#pragma once

#include <cstdint>

#include "mods/audio/codec/audio_decoder.h"
#include "mods/audio/codec/audio_encoder.h"

// Codec types of the audio packets.
namespace AudioCodecType
{
constexpr int32_t None = 0;
constexpr int32_t SpeexNarrowBand = 1; // 8000 Hz, 160 samples per frame
constexpr int32_t SpeexWideBand = 2;   // 16000 Hz, 320 samples per frame
} // namespace AudioCodecType

// A new coder without state (the caller calls Init and deletes it when that fails), or
// null for a type without a coder.
AudioEncoder* CreateAudioEncoder(int32_t codecType);
AudioDecoder* CreateAudioDecoder(int32_t codecType);
