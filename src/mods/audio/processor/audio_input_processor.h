// AudioInputProcessor: microphone blocks to encoder-ready mono frames, silence decisions and packets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mods/audio/audio_stream_parameters.h"
#include "mods/audio/codec/audio_encoder.h"
#include "mods/audio/converter/audio_sample_rate_converter.h"
#include "mods/audio/filter/audio_dc_filter.h"
#include "mods/audio/filter/audio_level_meter.h"
#include "mods/audio/filter/audio_normalizer.h"
#include "mods/audio/filter/audio_silence_detector.h"

class AudioEchoCanceller;

// Chain of one capture block: 16-bit to float, microphone meter, down-mix, DC filter,
// conversion to the encoder's rate, echo canceller, ring. Chain of one packet: a silence
// decision per frame, then normaliser and encoder, or a skip that only advances the ring.
// The sample clock gives every packet its time code. Called under the owning processor's
// lock only.
class AudioInputProcessor
{
public:
    static constexpr int32_t kScratch = 32768;
    static constexpr int32_t kRing = 131072;
    static constexpr int32_t kRingMask = kRing - 1;
    static constexpr int32_t kBufferFloats = kScratch + 2 * kRing;

    // The millisecond clock the own time offset is measured against (GetTimeMs).
    using Clock = std::function<uint32_t()>;

    explicit AudioInputProcessor(AudioEchoCanceller* echoCanceller, Clock clock = {});
    virtual ~AudioInputProcessor();

    AudioInputProcessor(const AudioInputProcessor&) = delete;
    AudioInputProcessor& operator=(const AudioInputProcessor&) = delete;

    bool Prepare();
    void Release();
    void Reset();
    // Creates the encoder of a codec index of the codec list; false (and no encoder)
    // when the index is outside the list or the encoder cannot start.
    bool SetEncoder(int32_t codecIndex);
    void SetBitRate(int32_t bitRate);
    void SetRates(double encoderRate, double captureRate);
    void SetInputVolume(double volume) { inputVolume_ = volume; }

    void ProcessInput(const int16_t* samples, int32_t frames, const AudioStreamParameters& parameters);
    int32_t FramesAvailable() const;
    double FrameDuration() const;
    bool IsSilent(int32_t frame);
    void Normalise(int32_t framesPerPacket, const AudioStreamParameters& parameters);
    // Bytes of the encoded packet, 0 when not enough samples are buffered or there is no
    // encoder, -1 when the packet does not fit capacity.
    int32_t EncodePacket(uint8_t* output, int32_t capacity, int32_t framesPerPacket, uint16_t* timeCode,
                         const AudioStreamParameters& parameters);
    // The bytes these frames would have used at the current bit rate (at most capacity).
    int32_t SkipPacket(int32_t capacity, int32_t framesPerPacket, uint16_t* timeCode,
                       const AudioStreamParameters& parameters);

    void SetManualCalibration(bool on);
    void StartTimedCalibration(double milliseconds);
    void ReloadThresholds();
    double GetLevel() const { return meter_.level * inputVolume_; }
    void ResetLevel() { meter_.level = 0.0; }

    bool HasEncoder() const { return encoder_ != nullptr; }
    AudioEncoder* Encoder() const { return encoder_.get(); }
    int32_t FrameSize() const { return frameSize_; }
    double EncoderRate() const { return encoderRate_; }
    double CaptureRate() const { return captureRate_; }
    int16_t OwnTimeOffset() const { return ownTimeOffset_; }
    double SampleClockMs() const { return sampleClockMs_; }
    bool IsCalibrating() const { return manualCalibration_ || calibrationTimeLeftMs_ != 0.0; }
    const AudioSilenceDetector& SilenceDetector() const { return silenceDetector_; }
    void SetSilenceDetection(bool on) { silenceDetection_ = on; }

private:
    float* Scratch() { return buffer_.data(); }
    float* Ring() { return buffer_.data() + kScratch; }
    // The next packet's samples, contiguous (the mirror area continues the ring).
    float* PacketSamples(int32_t needed);
    void UpdateClock(int32_t consumed, const AudioStreamParameters& parameters);
    void StoreThresholds(const AudioSilenceThresholds& thresholds);
    uint16_t PacketTimeCode() const;

    std::unique_ptr<AudioEncoder> encoder_;
    AudioSampleRateConverter converter_;
    AudioDCFilter dcFilter_;
    AudioNormalizer normalizer_;
    AudioSilenceDetector silenceDetector_;
    AudioLevelMeter meter_;
    AudioEchoCanceller* echoCanceller_;
    Clock clock_;

    std::vector<float> buffer_;
    int32_t ringWrite_ = 0;
    int32_t ringRead_ = 0;
    int32_t frameSize_ = 0;
    double encoderRate_ = 1.0;
    double captureRate_ = 1.0;
    double sampleClockMs_ = 0.0;
    int16_t ownTimeOffset_ = 0;
    double inputVolume_;
    double normalizerScaleFactor_;
    double calibrationTimeLeftMs_ = 0.0;
    bool manualCalibration_ = false;
    bool silenceDetection_;
    int32_t bitRate_;
};
