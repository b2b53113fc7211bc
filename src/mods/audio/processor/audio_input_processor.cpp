// AudioInputProcessor: the capture chain, the encoder ring, the sample clock and calibration.
#include "mods/audio/processor/audio_input_processor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "mods/audio/audio_info.h"
#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/filter/audio_echo_canceller.h"

namespace
{
// Turns 16-bit capture blocks into encoded packets with time codes. ProcessInput converts, meters,
// mixes down and filters a block in the scratch area, brings it to the encoder's rate and appends
// it to a ring. IsSilent and Normalise work on the unread samples without consuming them;
// EncodePacket or SkipPacket then takes one packet and advances the sample clock. Prepare must
// succeed before samples are accepted, and SetEncoder sets the frame size by which the ring is
// read. The masked difference of write and read index is the unread count, so equal indices mean
// an empty ring.
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow32 = 4294967296.0;
constexpr double kNormalizerAttackS = 0.0001;
constexpr double kNormalizerTarget = 0.8;
} // namespace

// An empty clock falls back to GetTimeMs. The buffer is not allocated here, so ProcessInput drops
// blocks until Prepare has run.
AudioInputProcessor::AudioInputProcessor(AudioEchoCanceller* echoCanceller, Clock clock)
    : echoCanceller_(echoCanceller), clock_(clock ? std::move(clock) : Clock(&GetTimeMs))
{
    const AudioInfo* info = AudioInfo::GetInstance();
    inputVolume_ = info->inputProcessorFactor;
    normalizerScaleFactor_ = info->inputNormalizerScale;
    silenceDetection_ = info->silenceDetection;
    bitRate_ = info->audioMinimumBps;
    silenceDetector_.SetTolerances(info->energyTolerance, info->energyChangeTolerance,
                                   info->zeroCrossingRateTolerance);
    normalizer_.Reset();
    normalizer_.Configure(kNormalizerAttackS, info->inputNormalizerReleaseS, kNormalizerTarget);
    ReloadThresholds();
}

AudioInputProcessor::~AudioInputProcessor() = default;

bool AudioInputProcessor::Prepare()
{
    try
    {
        buffer_.assign(kBufferFloats, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // An empty buffer is the sign of an unprepared processor that the capture and packet
        // methods test, so a failed allocation leaves them idle.
        buffer_.clear();
        return false;
    }
    Reset();
    return true;
}

void AudioInputProcessor::Release()
{
    encoder_.reset();
    frameSize_ = 0;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(buffer_);
}

// Restarts the signal path and the clock but keeps the rates, the silence thresholds and the
// normalizer's gain.
void AudioInputProcessor::Reset()
{
    dcFilter_.Reset();
    converter_.Reset();
    sampleClockMs_ = 0.0;
    ringWrite_ = ringRead_ = 0;
    if (encoder_)
        encoder_->Reset();
}

// An illegal index keeps the current encoder. After any later failure there is none and the frame
// size is 0, so FramesAvailable reports nothing to encode.
bool AudioInputProcessor::SetEncoder(int32_t codecIndex)
{
    if (codecIndex < 0 || codecIndex >= AudioCodecList::kCount)
    {
        DEBUG_ASSERT("illegal codec index");
        return false;
    }
    encoder_.reset(CreateAudioEncoder(AudioCodecList::GetCodecType(codecIndex)));
    frameSize_ = 0;
    if (!encoder_)
        return false;
    if (!encoder_->Init())
    {
        encoder_.reset();
        return false;
    }
    frameSize_ = encoder_->GetFrameSize();
    SetRates(encoder_->GetSampleRate(), captureRate_);
    // The bit rate is remembered in bitRate_, so one set before the encoder existed, or for the
    // previous one, is applied here.
    encoder_->SetBitRate(bitRate_);
    return true;
}

void AudioInputProcessor::SetBitRate(int32_t bitRate)
{
    bitRate_ = bitRate;
    if (encoder_)
        encoder_->SetBitRate(bitRate);
}

void AudioInputProcessor::SetRates(double encoderRate, double captureRate)
{
    if (encoderRate == encoderRate_ && captureRate == captureRate_)
        return;
    encoderRate_ = encoderRate;
    captureRate_ = captureRate;
    converter_.SetRate(encoderRate_, captureRate_);
    converter_.Reset();
    meter_.sampleRate = captureRate_;
    // Unread samples have the old rate and would play at the wrong speed among new ones, so the
    // ring is emptied. Unchanged rates return early and lose nothing.
    ringWrite_ = ringRead_;
}

void AudioInputProcessor::ProcessInput(const int16_t* samples, int32_t frames,
                                       const AudioStreamParameters& parameters)
{
    if (buffer_.empty())
        return;
    // Refused before anything is written: the block must fit the conversion scratch.
    if (frames > kRing)
    {
        DEBUG_ASSERT("sampleCount %i too high, should be <= %i", frames, kRing);
        return;
    }
    if (frames <= 0 || parameters.channels <= 0 ||
        static_cast<int64_t>(frames) * parameters.channels > kScratch || !(parameters.sampleRate > 0.0))
    {
        DEBUG_ASSERT("capture block of %i frames and %i channels refused", frames, parameters.channels);
        return;
    }
    if (parameters.sampleRate != captureRate_)
        SetRates(encoderRate_, parameters.sampleRate);

    const int32_t channels = parameters.channels;
    float* scratch = Scratch();
    ConvertInt16ToFloat(scratch, samples, frames * channels);
    // Metered before the down-mix, so the level is the peak over all captured channels at the
    // capture rate.
    meter_.Process(scratch, frames, channels);
    DownMix(scratch, scratch, frames, channels);
    dcFilter_.Process(scratch, frames, 1);
    // The canceller gets its samples after any conversion, so its processing rate is the
    // encoder's, not the device's.
    if (echoCanceller_)
        echoCanceller_->SetProcessingRate(encoderRate_);

    float* ring = Ring();
    if (captureRate_ == encoderRate_)
    {
        if (echoCanceller_)
            echoCanceller_->Apply(scratch, frames);
        for (int32_t i = 0; i < frames; ++i)
            ring[(ringWrite_ + i) & kRingMask] = scratch[i];
        ringWrite_ = (ringWrite_ + frames) & kRingMask;
        return;
    }

    // The converted block continues into the mirror area; it must fit there.
    if (converter_.MaxOutputs(frames) > kRing)
    {
        DEBUG_ASSERT("buffer limit exceeded.");
        return;
    }
    float* target = ring + ringWrite_;
    // Written in one piece from the write index, even past the ring's end, which lets the
    // canceller work on contiguous samples.
    const int32_t produced = converter_.Resample(target, scratch, frames, 1);
    if (echoCanceller_)
        echoCanceller_->Apply(target, produced);
    ringWrite_ += produced;
    if (ringWrite_ > kRing)
        std::copy(ring + kRing, ring + ringWrite_, ring);
    ringWrite_ &= kRingMask;
}

int32_t AudioInputProcessor::FramesAvailable() const
{
    if (frameSize_ <= 0)
        return 0;
    // Counts whole frames only: 500 unread samples with a frame size of 160 give 3. The mask keeps
    // the difference right after the write index has wrapped.
    return ((ringWrite_ - ringRead_) & kRingMask) / frameSize_;
}

double AudioInputProcessor::FrameDuration() const
{
    return frameSize_ * 1000.0 / encoderRate_;
}

// Returns the next samples as one contiguous run. If they cross the ring's end, the wrapped part
// is first copied from the front to behind the end. Callers check beforehand that this many
// samples are unread.
float* AudioInputProcessor::PacketSamples(int32_t needed)
{
    float* ring = Ring();
    const int32_t end = ringRead_ + needed;
    if (end > kRing)
        std::copy(ring, ring + (end - kRing), ring + kRing);
    return ring + ringRead_;
}

bool AudioInputProcessor::IsSilent(int32_t frame)
{
    bool silent = false;
    if (frameSize_ > 0 && !buffer_.empty() && frame >= 0 && frame < FramesAvailable())
    {
        // Asks for everything up to the end of this frame, so that a later frame of the packet is
        // contiguous too.
        const float* samples =
            PacketSamples((frame + 1) * frameSize_) + static_cast<size_t>(frame) * frameSize_;
        silent = silenceDetector_.Analyse(samples, frameSize_, encoderRate_, 1);
    }
    if (calibrationTimeLeftMs_ != 0.0)
    {
        // Manual calibration holds the countdown of a timed one, and its frames count as silent.
        if (manualCalibration_)
            return true;
        // Each call counts off one frame: 1000 ms with 20 ms frames ends at the 50th call. Exactly
        // 0 marks that no timed calibration runs, hence the reset below.
        calibrationTimeLeftMs_ -= FrameDuration();
        if (calibrationTimeLeftMs_ <= 0.0)
        {
            const AudioSilenceThresholds thresholds = silenceDetector_.FinishCalibration();
            StoreThresholds(thresholds);
            calibrationTimeLeftMs_ = 0.0;
        }
        return true;
    }
    if (manualCalibration_)
        return true;
    // Switching detection off affects only this result; calibration above still reports silence.
    return silent && silenceDetection_;
}

void AudioInputProcessor::Normalise(int32_t framesPerPacket, const AudioStreamParameters& parameters)
{
    const int32_t needed = framesPerPacket * frameSize_;
    // With less than a full packet unread, nothing is changed, since the samples are processed in
    // place.
    if (needed <= 0 || buffer_.empty() || ((ringWrite_ - ringRead_) & kRingMask) < needed)
        return;
    normalizer_.SetSampleRate(parameters.sampleRate);
    normalizer_.SetScale(inputVolume_ * normalizerScaleFactor_);
    normalizer_.Process(PacketSamples(needed), needed, 1);
}

uint16_t AudioInputProcessor::PacketTimeCode() const
{
    const int32_t delayMs = static_cast<int32_t>(encoder_->GetDelay() * 1000.0);
    // Floor rather than truncation, because the clock becomes negative after its wrap.
    const int32_t clock = static_cast<int32_t>(std::floor(sampleClockMs_));
    // Keeps the low 16 bits: clock 70000 minus a delay of 20 gives 69980, sent as 4444.
    return static_cast<uint16_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(delayMs));
}

int32_t AudioInputProcessor::EncodePacket(uint8_t* output, int32_t capacity, int32_t framesPerPacket,
                                          uint16_t* timeCode, const AudioStreamParameters& parameters)
{
    if (!encoder_ || buffer_.empty() || framesPerPacket <= 0)
        return 0;
    const int32_t needed = framesPerPacket * frameSize_;
    // Too few samples return 0 with the read index, the clock and the time code untouched.
    if (((ringWrite_ - ringRead_) & kRingMask) < needed)
        return 0;
    const float* samples = PacketSamples(needed);
    // Must come before PacketTimeCode, which therefore refers to the packet's end less the
    // encoder's delay.
    UpdateClock(needed, parameters);
    const int32_t bytes = encoder_->EncodeFrames(output, samples, capacity, framesPerPacket);
    ringRead_ = (ringRead_ + needed) & kRingMask;
    *timeCode = PacketTimeCode();
    return bytes;
}

int32_t AudioInputProcessor::SkipPacket(int32_t capacity, int32_t framesPerPacket, uint16_t* timeCode,
                                        const AudioStreamParameters& parameters)
{
    if (!encoder_ || buffer_.empty() || framesPerPacket <= 0)
        return 0;
    const int32_t needed = framesPerPacket * frameSize_;
    if (((ringWrite_ - ringRead_) & kRingMask) < needed)
        return 0;
    PacketSamples(needed);
    UpdateClock(needed, parameters);
    ringRead_ = (ringRead_ + needed) & kRingMask;
    *timeCode = PacketTimeCode();
    if (encoderRate_ <= 0.0)
        return 1;
    const int64_t frameMs = static_cast<int64_t>(frameSize_ * 1000.0 / encoderRate_);
    // Estimates the size the packet would have had: two 20 ms frames at 16000 bit/s give 80 bytes.
    // The frame duration is cut to whole milliseconds first.
    const int64_t bytes = frameMs * bitRate_ * framesPerPacket / 8000;
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, capacity));
}

void AudioInputProcessor::UpdateClock(int32_t consumed, const AudioStreamParameters& parameters)
{
    // Time advances by samples taken, not by the wall clock: 320 samples at 16000 Hz add 20 ms.
    sampleClockMs_ += consumed * 1000.0 / encoderRate_;
    // Wraps like a signed 32-bit counter, so that the cast below stays in range: 2147483650
    // becomes -2147483646.
    if (sampleClockMs_ >= kTwoPow31)
        sampleClockMs_ -= kTwoPow32;
    const int32_t t = static_cast<int32_t>(std::floor(sampleClockMs_));
    const uint32_t now = clock_();

    // The window within which the offset may drift before it is re-based: about one
    // capture latency, rounded up to whole packets.
    int64_t windowMs = 0;
    if (parameters.latencyS > 0.0 && captureRate_ > 0.0 && consumed > 0)
    {
        const double perLatency = std::min(captureRate_ / parameters.latencyS, 1e9);
        const double n = static_cast<int32_t>(perLatency);
        windowMs = static_cast<int64_t>(std::ceil(n / consumed) * consumed * 1000.0 / captureRate_);
    }
    // Time codes are 16-bit: the drift is their signed 16-bit difference.
    const int16_t drift =
        static_cast<int16_t>(static_cast<uint32_t>(ownTimeOffset_) + now - static_cast<uint32_t>(t));
    // Positive drift means the wall clock ran ahead of the sample clock. An offset of -4000 with
    // now 5030 and t 1020 gives 10, which is kept if the window is larger; a negative drift
    // re-bases at once.
    if (drift >= 0 && drift < windowMs)
        return;
    ownTimeOffset_ = static_cast<int16_t>(static_cast<uint32_t>(t) - now);
}

void AudioInputProcessor::SetManualCalibration(bool on)
{
    if (on)
    {
        manualCalibration_ = true;
        silenceDetector_.StartCalibration();
        return;
    }
    manualCalibration_ = false;
    // Without any analysed frame this stores the current thresholds again, unchanged.
    StoreThresholds(silenceDetector_.FinishCalibration());
}

void AudioInputProcessor::StartTimedCalibration(double milliseconds)
{
    // Zero selects the configured duration. The detector's statistics are shared with manual
    // calibration, so starting either one discards what the other had collected.
    calibrationTimeLeftMs_ = milliseconds == 0.0 ? AudioInfo::GetInstance()->calibrationTimeMs : milliseconds;
    silenceDetector_.StartCalibration();
}

// Puts the thresholds into use and into Config together, so that a later ReloadThresholds brings
// back the same calibration.
void AudioInputProcessor::StoreThresholds(const AudioSilenceThresholds& thresholds)
{
    silenceDetector_.SetThresholds(thresholds.energy, thresholds.change, thresholds.zeroCrossing);
    Config* config = Config::GetInstance();
    config->SetAudioSdEnergyThreshold(thresholds.energy);
    config->SetAudioSdEnergyChangeThreshold(thresholds.change);
    config->SetAudioSdZcrThreshold(thresholds.zeroCrossing);
}

// Replaces the detector's thresholds but leaves a running calibration and its statistics alone.
void AudioInputProcessor::ReloadThresholds()
{
    Config* config = Config::GetInstance();
    silenceDetector_.SetThresholds(config->GetAudioSdEnergyThreshold(),
                                   config->GetAudioSdEnergyChangeThreshold(),
                                   config->GetAudioSdZcrThreshold());
}
