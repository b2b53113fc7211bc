// AudioEchoCanceller: removes the echo of the own playback from the microphone and suppresses noise.
#pragma once

#include <cstdint>
#include <vector>

#include "mods/audio/converter/audio_sample_rate_converter.h"

struct SpeexEchoState_;
struct SpeexPreprocessState_;

// Sits between the playback path (AddOutputFrame, the reference) and the capture path
// (Apply). Works in frames of 256 samples at the microphone's processing rate, converts
// the reference to that rate, and keeps the reference within 100 ms of the microphone by
// moving the reference's write position; a reference that falls behind the microphone is
// continued with silence (nothing of it was played yet). While the reference has been silent
// for longer than the echo filter, the Speex canceller is spared (its estimate would be
// silence) and keeps what it learnt for the next sound. Both paths call it under their
// processor's lock.
class AudioEchoCanceller
{
public:
    static constexpr int32_t kFrame = 256;
    static constexpr int32_t kRing = 16384;
    static constexpr int32_t kMask = kRing - 1;
    static constexpr int32_t kDownMix = 8192;
    // A reference frame whose samples all stay within this 16-bit value counts as silent (about
    // -72 dBFS: decoded silence, or nothing played).
    static constexpr int16_t kSilentReferencePeak = 8;

    AudioEchoCanceller();
    virtual ~AudioEchoCanceller();

    AudioEchoCanceller(const AudioEchoCanceller&) = delete;
    AudioEchoCanceller& operator=(const AudioEchoCanceller&) = delete;

    void SetRates(double processingRate, double playbackRate);
    void SetProcessingRate(double rate) { SetRates(rate, playbackRate_); }
    void SetPlaybackRate(double rate) { SetRates(processingRate_, rate); }
    void SetEchoCancellation(bool on);
    void SetNoiseSuppression(bool on);
    void SetDereverberation(bool on);
    void Reset();

    // Appends one playback block (interleaved, playback rate) to the reference. A block
    // whose reference samples would not fit the ring's overflow area is refused.
    void AddOutputFrame(const float* samples, int32_t frames, int32_t channels);
    // Appends one microphone block (one channel, processing rate) and replaces it in
    // place with cleaned samples once enough are ready.
    void Apply(float* samples, int32_t count);

    // 256 samples from a float ring at *readIndex (wrapping) to 16 bits; the read index
    // advances by 256 modulo ringSize.
    static void ConvertToSpeex(int16_t* destination, const float* ring, int32_t* readIndex, int32_t ringSize);

    double ProcessingRate() const { return processingRate_; }
    double PlaybackRate() const { return playbackRate_; }
    bool HasPreprocessor() const { return preprocess_ != nullptr; }
    // Microphone frames the Speex echo canceller ran on, and the frames it was spared because
    // the whole filter length of reference before them was silent.
    int64_t CancelledFrames() const { return cancelledFrames_; }
    int64_t SparedFrames() const { return sparedFrames_; }
    int32_t ReferenceWriteIndex() const { return referenceWrite_; }
    int32_t CaptureWriteIndex() const { return captureWrite_; }

private:
    void Rebuild();
    // Continues a reference that fell behind the microphone with silence up to it.
    void CatchUpReference();
    // Cleans one microphone frame against one reference frame (both in frameBuffer_) into out.
    void CancelEcho(int16_t* out);
    void DestroyStates();

    std::vector<float> captureRing_;
    std::vector<float> referenceRing_; // the ring and its overflow area behind it
    std::vector<float> downMix_;
    std::vector<int16_t> outputRing_;
    int16_t frameBuffer_[2 * kFrame] = {};
    int32_t captureWrite_ = 0, captureRead_ = 0;
    int32_t referenceWrite_ = 0, referenceRead_ = 0;
    int32_t outputWrite_ = 0, outputRead_ = 0;

    AudioSampleRateConverter referenceConverter_;
    double processingRate_ = 6000.0;
    double playbackRate_ = 6000.0;
    SpeexEchoState_* echo_ = nullptr;
    SpeexPreprocessState_* preprocess_ = nullptr;
    bool echoCancellation_ = true;
    bool noiseSuppression_ = true;
    bool dereverberation_ = true;
    // Consecutive silent reference frames, and how many of them make the echo filter's whole
    // input silent (its length in frames and the frame in hand, with one to spare).
    int32_t silentReferenceFrames_ = 0;
    int32_t silentFramesToSpare_ = 0;
    bool echoAttached_ = false;
    int64_t cancelledFrames_ = 0;
    int64_t sparedFrames_ = 0;
};
