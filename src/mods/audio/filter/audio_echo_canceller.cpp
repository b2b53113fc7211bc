// AudioEchoCanceller: the three rings, the reference alignment and the Speex echo and
// preprocessor states.
#include "mods/audio/filter/audio_echo_canceller.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

#include "base/debug/debug.h"
#include "mods/audio/converter/audio_sample_conversion.h"

namespace
{
// The length of echo the filter can model: 3200 samples at 16000 Hz.
constexpr double kTailMs = 200.0;
// How far the write positions of reference and microphone may drift apart before Apply moves the
// reference: 1600 samples at 16000 Hz.
constexpr double kDriftLimitMs = 100.0;
} // namespace

// The reference ring has double length: its second half catches a converted block that runs past
// kRing, until AddOutputFrame copies that part to the front.
AudioEchoCanceller::AudioEchoCanceller()
    : captureRing_(kRing, 0.0f), referenceRing_(2 * kRing, 0.0f), downMix_(kDownMix, 0.0f),
      outputRing_(kRing, 0)
{
}

AudioEchoCanceller::~AudioEchoCanceller()
{
    DestroyStates();
}

// The preprocessor goes first because it may still point to the echo state.
void AudioEchoCanceller::DestroyStates()
{
    if (preprocess_)
        speex_preprocess_state_destroy(preprocess_);
    preprocess_ = nullptr;
    if (echo_)
        speex_echo_state_destroy(echo_);
    echo_ = nullptr;
}

void AudioEchoCanceller::SetRates(double processingRate, double playbackRate)
{
    // Unchanged rates return here, since a reset would throw away the buffered audio and what the
    // echo filter has learned.
    if (processingRate == processingRate_ && playbackRate == playbackRate_)
        return;
    processingRate_ = processingRate;
    playbackRate_ = playbackRate;
    Reset();
    referenceConverter_.SetRate(processingRate_, playbackRate_);
    referenceConverter_.Reset();
}

// A real change rebuilds the Speex states through Reset, so the buffered audio and the adapted
// filter are lost; repeating the current value costs nothing. The two switches below work the same
// way.
void AudioEchoCanceller::SetEchoCancellation(bool on)
{
    if (on == echoCancellation_)
        return;
    echoCancellation_ = on;
    Reset();
}

void AudioEchoCanceller::SetNoiseSuppression(bool on)
{
    if (on == noiseSuppression_)
        return;
    noiseSuppression_ = on;
    Reset();
}

void AudioEchoCanceller::SetDereverberation(bool on)
{
    if (on == dereverberation_)
        return;
    dereverberation_ = on;
    Reset();
}

// Setting all positions to 0 together empties the rings and aligns microphone and reference again.
// The output ring needs no clearing, because Apply reads only what was written to it since.
void AudioEchoCanceller::Reset()
{
    captureWrite_ = captureRead_ = 0;
    referenceWrite_ = referenceRead_ = 0;
    outputWrite_ = outputRead_ = 0;
    std::fill(captureRing_.begin(), captureRing_.end(), 0.0f);
    std::fill(referenceRing_.begin(), referenceRing_.end(), 0.0f);
    if (processingRate_ > 1.0)
        Rebuild();
}

void AudioEchoCanceller::Rebuild()
{
    DestroyStates();
    const int rate = static_cast<int>(std::lround(processingRate_));
    const int tail = static_cast<int>(rate * kTailMs * 0.001);
    silentReferenceFrames_ = 0;
    // The tail in frames, rounded up, plus two more. A tail of 3200 with frames of 160, for
    // example, gives 20 + 2 = 22.
    silentFramesToSpare_ = (tail + kFrame - 1) / kFrame + 2;
    echoAttached_ = false;
    if (echoCancellation_)
    {
        // If this fails, the preprocessor can still run alone: Apply chooses its path by echo_,
        // not by the switch.
        echo_ = speex_echo_state_init(kFrame, tail);
        if (echo_)
        {
            spx_int32_t sampleRate = rate;
            speex_echo_ctl(echo_, SPEEX_ECHO_SET_SAMPLING_RATE, &sampleRate);
        }
    }
    // With all three switches off preprocess_ stays null, which makes Apply leave the samples as
    // they are.
    if (!echoCancellation_ && !noiseSuppression_ && !dereverberation_)
        return;
    preprocess_ = speex_preprocess_state_init(kFrame, rate);
    if (!preprocess_)
        return;
    if (echoCancellation_ && echo_)
    {
        speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
        // Mirrors what the preprocessor was told last, so that CancelEcho sends the control only
        // on a change.
        echoAttached_ = true;
    }
    spx_int32_t on = 1;
    if (noiseSuppression_)
        speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    if (dereverberation_)
        speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_DEREVERB, &on);
}

// Takes one frame from a ring and moves the caller's read index past it. It does not check that a
// whole frame is there; Apply counts the frames beforehand.
void AudioEchoCanceller::ConvertToSpeex(int16_t* destination, const float* ring, int32_t* readIndex,
                                        int32_t ringSize)
{
    int32_t index = *readIndex;
    for (int32_t i = 0; i < kFrame; ++i)
    {
        // Saturating: an overdriven sample clips instead of wrapping to the other sign.
        destination[i] = FloatToInt16(ring[index]);
        index = (index + 1) % ringSize;
    }
    *readIndex = index;
}

// Works on the pair of frames Apply has put into frameBuffer_, the microphone first and the
// reference behind it. Needs both Speex states.
void AudioEchoCanceller::CancelEcho(int16_t* out)
{
    const int16_t* reference = frameBuffer_ + kFrame;
    bool silent = true;
    for (int32_t i = 0; i < kFrame && silent; ++i)
        silent = reference[i] >= -kSilentReferencePeak && reference[i] <= kSilentReferencePeak;
    // The count stops at the threshold, so long silence cannot overflow it, and one louder frame
    // sets it back to 0. With a threshold of 22, the first 21 silent frames still go through the
    // canceller and the 22nd is the first to be copied.
    silentReferenceFrames_ = silent ? std::min(silentReferenceFrames_ + 1, silentFramesToSpare_) : 0;
    if (silentReferenceFrames_ < silentFramesToSpare_)
    {
        // Something was played within the filter's length: the canceller runs, and the
        // preprocessor takes its residual echo into account.
        if (!echoAttached_)
            speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
        echoAttached_ = true;
        speex_echo_cancellation(echo_, frameBuffer_, reference, out);
        ++cancelledFrames_;
        return;
    }
    // Nothing but silence in the whole filter length: the canceller's estimate of the echo is
    // silence, so the microphone passes as it is (the canceller's filter is kept for the next
    // sound) and the preprocessor has no residual echo to suppress.
    if (echoAttached_)
        speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_ECHO_STATE, nullptr);
    echoAttached_ = false;
    std::copy(frameBuffer_, frameBuffer_ + kFrame, out);
    ++sparedFrames_;
}

void AudioEchoCanceller::CatchUpReference()
{
    // Only frames with both microphone and reference are cleaned, so a reference behind the
    // microphone would hold the cleaned microphone back by as much (up to the drift limit). What
    // it lacks has not been played yet and cannot be in the microphone: it is silence.
    int32_t behind = (captureWrite_ - referenceWrite_) & kMask;
    // Reads the masked distance as signed: from half the ring on, the reference is ahead. In a
    // ring of 4096, capture at 100 and reference at 4000 give 196 behind; swapped, they give 3900,
    // which becomes -196.
    if (behind >= kRing / 2)
        behind -= kRing;
    if (behind <= 0)
        return;
    for (int32_t i = 0; i < behind; ++i)
        referenceRing_[(referenceWrite_ + i) & kMask] = 0.0f;
    referenceWrite_ = captureWrite_;
}

// Feeds the played sound into the reference ring, as mono at the processing rate. A block too
// large for a buffer is dropped whole, leaving the ring unchanged.
void AudioEchoCanceller::AddOutputFrame(const float* samples, int32_t frames, int32_t channels)
{
    if (frames <= 0 || channels <= 0)
        return;
    const float* mono = samples;
    if (channels > 1)
    {
        if (frames > kDownMix)
        {
            DEBUG_ASSERT("buffer limit exceeded.");
            return;
        }
        DownMix(downMix_.data(), samples, frames, channels);
        mono = downMix_.data();
    }
    if (processingRate_ == playbackRate_)
    {
        if (frames > kRing)
        {
            DEBUG_ASSERT("buffer limit exceeded.");
            return;
        }
        for (int32_t i = 0; i < frames; ++i)
            referenceRing_[(referenceWrite_ + i) & kMask] = mono[i];
        referenceWrite_ = (referenceWrite_ + frames) & kMask;
        return;
    }
    // Checked before writing: the converted block must fit the overflow area.
    if (referenceConverter_.MaxOutputs(frames) > kRing)
    {
        DEBUG_ASSERT("buffer limit exceeded.");
        return;
    }
    // The converter writes straight on without wrapping. It starts below kRing and adds at most
    // kRing values, so it stays inside the doubled ring.
    const int32_t produced =
        referenceConverter_.Resample(referenceRing_.data() + referenceWrite_, mono, frames, 1);
    referenceWrite_ += produced;
    // With a ring of 4096, 200 values written from 4000 end at 4200: the last 104 move to the
    // front and the position becomes 104.
    if (referenceWrite_ > kRing)
    {
        std::copy(referenceRing_.begin() + kRing, referenceRing_.begin() + referenceWrite_,
                  referenceRing_.begin());
    }
    referenceWrite_ &= kMask;
}

// Cleans count microphone samples in place. Speex needs whole frames, so the samples pass through
// the rings, and what comes back may be input from earlier calls.
void AudioEchoCanceller::Apply(float* samples, int32_t count)
{
    if (count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        captureRing_[(captureWrite_ + i) & kMask] = samples[i];
    captureWrite_ = (captureWrite_ + count) & kMask;
    if (!preprocess_)
        return;
    // Has to come before the fill levels are taken, so that the added silence counts as available
    // reference.
    if (echo_)
        CatchUpReference();

    const int32_t captureAvailable = (captureWrite_ - captureRead_) & kMask;
    const int32_t referenceAvailable = (referenceWrite_ - referenceRead_) & kMask;
    if (echo_)
    {
        // Each step uses up one frame from both rings, so the emptier one decides and the
        // remainder waits for the next call: 500 and 400 samples with frames of 160 give two.
        const int32_t frames = std::min(captureAvailable, referenceAvailable) / kFrame;
        for (int32_t f = 0; f < frames; ++f)
        {
            ConvertToSpeex(frameBuffer_, captureRing_.data(), &captureRead_, kRing);
            ConvertToSpeex(frameBuffer_ + kFrame, referenceRing_.data(), &referenceRead_, kRing);
            // Speex writes a frame in one piece. The position moves only in steps of kFrame from
            // 0, so a frame never crosses the end of a ring that is a multiple of kFrame.
            int16_t* out = outputRing_.data() + outputWrite_;
            CancelEcho(out);
            speex_preprocess_run(preprocess_, out);
            outputWrite_ = (outputWrite_ + kFrame) & kMask;
        }
    }
    else
    {
        const int32_t frames = captureAvailable / kFrame;
        for (int32_t f = 0; f < frames; ++f)
        {
            int16_t* out = outputRing_.data() + outputWrite_;
            // Without an echo state no reference is needed: the frame goes directly into the
            // output ring and is processed there.
            ConvertToSpeex(out, captureRing_.data(), &captureRead_, kRing);
            speex_preprocess_run(preprocess_, out);
            outputWrite_ = (outputWrite_ + kFrame) & kMask;
        }
    }

    // Keeps the reference within the drift limit of the microphone.
    const int32_t limit = static_cast<int32_t>(processingRate_ * kDriftLimitMs * 0.001);
    int32_t drift = (referenceWrite_ - captureWrite_) & kMask;
    if (drift >= kRing / 2)
        drift -= kRing;
    // Moves by half the limit rather than to zero drift. At 16000 Hz the limit is 1600, so a drift
    // of 1700 becomes 900, and the next reference block overwrites the newest 800 samples.
    if (limit > 0 && drift >= limit)
    {
        referenceWrite_ = (referenceWrite_ - limit / 2) & kMask;
    }
    else if (limit > 0 && drift <= -limit)
    {
        referenceWrite_ = (referenceWrite_ + limit / 2) & kMask;
    }

    // While fewer than count processed samples are ready, the caller's buffer keeps the microphone
    // input unchanged; what is ready stays in the ring for a later call.
    if (((outputWrite_ - outputRead_) & kMask) >= count)
    {
        for (int32_t i = 0; i < count; ++i)
            samples[i] = outputRing_[(outputRead_ + i) & kMask] / 32768.0f;
        outputRead_ = (outputRead_ + count) & kMask;
    }
}
