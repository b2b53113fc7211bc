// AudioSpeakerStream: one member's jitter buffer and decoder, with latency adaptation and lip-sync time code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/bandwidth/qos_band_width_estimator.h"
#include "mods/audio/codec/audio_decoder.h"
#include "mods/audio/converter/audio_sample_rate_converter.h"
#include "mods/audio/filter/audio_level_meter.h"
#include "mods/audio/processor/audio_packet.h"
#include "mods/audio/processor/audio_stream.h"

// Received packets are filed by sequence number into a ring of 128 slots; each pull from
// the playback side plays as many slots as needed, in order: decoding the slot's packet,
// concealing a missing one, or producing silence for a sync packet. The waits of the
// played packets move the play position by one packet at a time, so the latency follows
// the network's jitter. Used under the owning processor's lock only.
class AudioSpeakerStream : public AudioStream
{
public:
    static constexpr int32_t kSlots = 128;
    static constexpr int32_t kDecodeFloats = 16384;
    static constexpr int32_t kOutputFloats = 524288;
    static constexpr int32_t kMaxRequest = 262144;
    // The lip-sync interval of the video settings: a time code older than this is unknown.
    static constexpr int32_t kSyncIntervalMs = 5000;

    using Clock = std::function<uint32_t()>;

    explicit AudioSpeakerStream(uint32_t memberId, Clock clock = {});
    ~AudioSpeakerStream() override;

    void SetSampleRate(double rate) override { SetRates(rate, codecRate_); }
    int32_t GetChannels() override { return 1; }
    int32_t GetSampleType() override { return kSampleFloat; }
    const void* GetFrame(int32_t* count) override;

    void AddPacket(const AudioPacket& packet);
    void SetRates(double deviceRate, double codecRate);
    void SetDeviceLatency(double value);
    void SetBlocked(bool blocked);
    bool GetTimeCode(uint16_t* timeCode);
    int32_t GetBitRate();
    double GetLevel() const { return meter_.level; }
    void ResetLevel() { meter_.level = 0.0; }

    uint32_t MemberId() const { return memberId_; }
    bool IsSilent() const { return silent_; }
    bool IsStarted() const { return started_; }
    bool IsBlocked() const { return blocked_; }
    int32_t PlaySlot() const { return playSlot_; }
    double LatencyMs() const { return latencyMs_; }
    int32_t CodecType() const { return codecType_; }
    // Counters of the played slots: with a fresh packet, and without one (concealed or
    // old); and the wait of the last packet played.
    int64_t PlayedPackets() const { return playedPackets_; }
    int64_t EmptySlots() const { return emptySlots_; }
    int32_t LastWaitMs() const { return lastWaitMs_; }
    // Sequence of the last packet played.
    uint16_t LastSequence() const { return lastSequence_; }
    // How often a change of the blocked state emptied the ring.
    int64_t BlockFlushes() const { return blockFlushes_; }

private:
    struct QueuedPacket
    {
        AudioPacket packet;
        uint32_t arrival = 0;
        int32_t wait = 0;
        bool present = false;
        bool unplayed = false;
    };

    void SetCodec(int32_t codecType);
    void RecomputeLatency();
    int32_t PreBufferSlots() const;
    double FrameMs() const { return frameSize_ * 1000.0 / codecRate_; }
    void Resync(const AudioPacket& packet);
    void Shift(int32_t k);
    void EmptySlotsAll();
    // What the play slot gives the decoder: the payload (null: conceal a lost packet) and
    // whether it is a sync packet (silence).
    struct PlayedPayload
    {
        const uint8_t* payload = nullptr;
        int32_t length = 0;
        bool sync = false;
    };

    // Plays the play slot; the number of samples it produced.
    int32_t ProcessPacket();
    // Takes the play slot's packet, if one is there and newer than the last played, and
    // keeps the silence and played counts.
    PlayedPayload TakePlaySlot(uint32_t now);
    // Decodes (or conceals, or fills silence for) one packet at the write position; the
    // number of samples written.
    int32_t Produce(const PlayedPayload& played);
    // Shortens or lengthens the jitter buffer by one packet from the waits of played packets.
    void AdaptLatency();
    void UpdateTimeCode(uint16_t timeCode);
    uint32_t Now() const { return clock_(); }
    // later - earlier in milliseconds, correct across the clock's wrap.
    static int32_t Elapsed(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

    uint32_t memberId_;
    Clock clock_;
    std::vector<QueuedPacket> slots_;
    std::unique_ptr<AudioDecoder> decoder_;
    int32_t codecType_ = 0;
    AudioSampleRateConverter converter_;
    std::vector<float> decode_;
    std::vector<float> output_;
    int32_t writePos_ = 0;
    int32_t readPos_ = 0;
    int32_t frameSize_ = 128;
    double codecRate_ = 6000.0;
    double deviceRate_ = 1.0;
    int32_t framesPerPacket_ = 1;
    int32_t playSlot_ = 0;
    uint16_t lastSequence_ = 0;
    double silenceLengthMs_ = 0.0;
    bool silent_ = true;
    bool started_ = false;
    bool blocked_ = false;
    int32_t lateCount_ = 0;
    uint32_t lastArrival_ = 0;
    double deviceLatency_ = 0.0;
    double latencyMs_ = 0.0;
    uint16_t timeCodeOffset_ = 0;
    uint32_t lastPacketTime_ = 0;
    AudioLevelMeter meter_;
    double preBufferMs_;
    double maxLatencyMs_;
    double minSilenceMs_;

    // Received bytes over the last second (payload plus the 14 header bytes).
    QosBandWidthEstimator receiveEstimator_;

    int64_t playedPackets_ = 0;
    int64_t blockFlushes_ = 0;
    int64_t emptySlots_ = 0;
    int32_t lastWaitMs_ = 0;
};
