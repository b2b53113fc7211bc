// AudioPacketizer: audio and sync packets from the input processing's frames.
#include "mods/audio/processor/audio_packetizer.h"

#include <cstring>

#include "mods/audio/audio_info.h"
#include "mods/audio/processor/audio_input_processor.h"

namespace
{
// The part of a granted rate that the packet headers use (spread over the frames of a packet).
constexpr int32_t kOverheadBps = 16800;
} // namespace

// Cuts the captured sound into packets: ProcessCapture feeds a block to input_, takes out as many
// whole packets as it holds and hands them to emit on the same thread. input is not owned and must
// outlive this object. Call SetBitRate after Start, which goes back to one frame per packet.
AudioPacketizer::AudioPacketizer(AudioInputProcessor* input, Emit emit)
    : input_(input), emit_(std::move(emit))
{
}

void AudioPacketizer::Start(uint16_t sequence)
{
    sequence_ = sequence;
    silenceLengthMs_ = 0.0;
    framesPerPacket_ = 1;
    silenceState_ = true;
    inputActive_ = true;
}

int32_t AudioPacketizer::FramesPerPacketFor(int32_t bitRate)
{
    // Each match overwrites the one before, so the tests must run from high to low: 12000 passes
    // the first two and ends at 3.
    int32_t n = 1;
    if (bitRate < 35000)
        n = 2;
    if (bitRate < 18000)
        n = 3;
    if (bitRate <= 10000)
        n = 4;
    return n;
}

void AudioPacketizer::SetBitRate(int32_t bitRate)
{
    framesPerPacket_ = FramesPerPacketFor(bitRate);
    // Longer packets need fewer headers: 40000 with one frame leaves 40000 - 16800 = 23200 for the
    // encoder, 24000 with two frames leaves 24000 - 8400 = 15600.
    input_->SetBitRate(bitRate - kOverheadBps / framesPerPacket_);
}

void AudioPacketizer::ProcessCapture(const int16_t* samples, int32_t frames,
                                     const AudioStreamParameters& parameters)
{
    // While muted, blocks are dropped unless a calibration is running, which needs them.
    if (!inputActive_ && !input_->IsCalibrating())
        return;
    input_->ProcessInput(samples, frames, parameters);
    const double minimumSilenceMs = AudioInfo::GetInstance()->minSilenceLengthMs;

    while (input_->FramesAvailable() >= framesPerPacket_)
    {
        const int32_t n = framesPerPacket_;
        uint8_t flags = AudioPacket::kFlagSilent;
        for (int32_t i = 0; i < n; ++i)
        {
            if (input_->IsSilent(i))
            {
                silenceLengthMs_ += input_->FrameDuration();
            }
            else
            {
                silenceState_ = false;
                silenceLengthMs_ = 0.0;
                // One audible frame is enough to send the whole packet as audio without the silent
                // flag.
                flags = 0;
            }
        }
        // With one frame of 20 ms per packet and a minimum of 100 ms, five silent frames reach 100
        // and change nothing; the sixth makes 120, and its packet already goes out as sync.
        if (!silenceState_ && silenceLengthMs_ > minimumSilenceMs)
            silenceState_ = true;

        packet_.senderId = ownMemberId_;
        packet_.codec = codecType_;
        packet_.frames = static_cast<uint8_t>(n);
        uint16_t timeCode = 0;
        int32_t bytes = 0;
        if (!silenceState_)
        {
            input_->Normalise(n, parameters);
            bytes = input_->EncodePacket(packet_.payload, AudioPacket::kMaxPayloadBytes, n, &timeCode,
                                         parameters);
            packet_.sync = false;
            packet_.flags = flags;
        }
        else
        {
            bytes = input_->SkipPacket(AudioPacket::kMaxPayloadBytes, n, &timeCode, parameters);
            packet_.sync = true;
            packet_.flags = AudioPacket::kFlagSilent;
            // The payload may still hold the last encoded packet.
            if (bytes > 0)
                std::memset(packet_.payload, 0, static_cast<size_t>(bytes));
        }
        if (bytes <= 0)
        {
            // Nothing consumed (no encoder): stop rather than loop on the same frames.
            if (!input_->HasEncoder())
                return;
            continue;
        }
        packet_.timeCode = timeCode;
        packet_.payloadLength = static_cast<uint16_t>(bytes);
        // A packet that failed above takes no number, so emitted ones are consecutive, with 0
        // after 65535.
        packet_.sequence = sequence_++;
        // packet_ is filled again for the next packet, so emit_ has to copy what it keeps.
        emit_(packet_);
    }
}
