// AudioPacketizer: the capture side's packet rhythm: frames per packet, silence state, sync packets.
#pragma once

#include <cstdint>
#include <functional>

#include "mods/audio/audio_stream_parameters.h"
#include "mods/audio/processor/audio_packet.h"

class AudioInputProcessor;

// Runs after every capture block: while the input holds whole packets, decides per packet
// whether it goes out as audio (encoded) or, after more than the minimum silence length of
// silent frames, as a sync packet as large as the audio would have been. Every packet of
// either kind takes the next sequence number. The owner sends what Emit receives.
class AudioPacketizer
{
public:
    using Emit = std::function<void(const AudioPacket& packet)>;

    AudioPacketizer(AudioInputProcessor* input, Emit emit);

    // Back to the start state: the given sequence, silence state on, one frame per packet.
    void Start(uint16_t sequence);
    // The granted audio bit rate: frames per packet from it, and the encoder's share.
    void SetBitRate(int32_t bitRate);
    // Frames per packet for a granted bit rate: 1 from 35000, 2 from 18000, 3 above 10000, else 4.
    static int32_t FramesPerPacketFor(int32_t bitRate);

    void SetCodecType(uint16_t codecType) { codecType_ = codecType; }
    void SetOwnMemberId(uint32_t id) { ownMemberId_ = id; }
    void SetInputActive(bool active) { inputActive_ = active; }
    bool InputActive() const { return inputActive_; }

    // One captured block through the input processing and out as packets.
    void ProcessCapture(const int16_t* samples, int32_t frames, const AudioStreamParameters& parameters);

    int32_t FramesPerPacket() const { return framesPerPacket_; }
    uint16_t NextSequence() const { return sequence_; }
    bool InSilenceState() const { return silenceState_; }

private:
    AudioInputProcessor* input_;
    Emit emit_;
    AudioPacket packet_;
    uint16_t sequence_ = 0;
    uint16_t codecType_ = 0;
    uint32_t ownMemberId_ = 0;
    int32_t framesPerPacket_ = 1;
    double silenceLengthMs_ = 0.0;
    bool silenceState_ = true;
    bool inputActive_ = true;
};
