// AudioOutputProcessor: stream management, the mix, limiter, meters and echo reference.
#include "mods/audio/processor/audio_output_processor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/debug/debug.h"
#include "mods/audio/audio_info.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/filter/audio_echo_canceller.h"

// Keeps one stream per speaker and turns their packets, together with the sounds being played,
// into 16-bit device blocks. AddPacket and AddSync look the sender up with FindSpeaker and leave
// the packet in its stream; Process later pulls the streams into two halves of mix_, adds the
// halves and passes the sum through the normaliser, the total meter and the echo canceller.
// Prepare has to come first, because with an empty mix_ Process gives out silence. The streams
// share deviceRate_: a new one starts with it, and a block at another rate changes it for all.
AudioOutputProcessor::AudioOutputProcessor(AudioEchoCanceller* echoCanceller, AudioSpeakerStream::Clock clock)
    : echoCanceller_(echoCanceller), clock_(std::move(clock))
{
    const double factor = AudioInfo::GetInstance()->outputProcessorFactor;
    voiceMixer_.SetVolume(factor);
    soundMixer_.SetVolume(factor);
}

AudioOutputProcessor::~AudioOutputProcessor() = default;

bool AudioOutputProcessor::Prepare()
{
    try
    {
        // Two halves of kMixHalf floats, 131072 in all: the sound mix first, the voice mix behind
        // it.
        mix_.assign(2 * kMixHalf, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // Left empty, so that Process refuses its blocks instead of writing into a buffer that is
        // not there.
        mix_.clear();
        return false;
    }
    normalizer_.Reset();
    return true;
}

void AudioOutputProcessor::Release()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do. From here
    // on Process fills its blocks with zeros.
    std::vector<float>().swap(mix_);
}

AudioSpeakerStream* AudioOutputProcessor::FindSpeaker(uint32_t memberId)
{
    for (const auto& speaker : speakers_)
    {
        if (speaker->MemberId() == memberId)
            return speaker.get();
    }
    return nullptr;
}

void AudioOutputProcessor::AddSpeaker(uint32_t memberId)
{
    // A full list refuses the member, whose packets then find no stream and are dropped.
    if (static_cast<int32_t>(speakers_.size()) >= kMaxSpeakers)
    {
        DEBUG_ASSERT("speaker count is greater than maximum group size");
        return;
    }
    speakers_.push_back(std::make_unique<AudioSpeakerStream>(memberId, clock_));
    // A stream that joins during playback must get the rate here, since Process passes it on only
    // when it changes.
    speakers_.back()->SetSampleRate(deviceRate_);
}

void AudioOutputProcessor::RemoveSpeaker(uint32_t memberId)
{
    for (size_t i = 0; i < speakers_.size(); ++i)
    {
        if (speakers_[i]->MemberId() != memberId)
            continue;
        // The last stream fills the gap, so the order changes: removing A from A, B, C leaves C,
        // B. For the last entry this is a move onto itself, which unique_ptr withstands, and
        // pop_back then deletes it.
        speakers_[i] = std::move(speakers_.back());
        speakers_.pop_back();
        return;
    }
}

void AudioOutputProcessor::AddPacket(const AudioPacket& packet)
{
    if (AudioSpeakerStream* speaker = FindSpeaker(packet.senderId))
        speaker->AddPacket(packet);
}

void AudioOutputProcessor::AddSync(const AudioPacket& packet)
{
    AudioSpeakerStream* speaker = FindSpeaker(packet.senderId);
    if (!speaker)
        return;
    // The marks go on a copy, so the caller's packet keeps the flags it came with.
    AudioPacket marked = packet;
    marked.sync = true;
    marked.flags |= AudioPacket::kFlagSync;
    speaker->AddPacket(marked);
}

void AudioOutputProcessor::SetSpeakerBlocked(uint32_t memberId, bool blocked)
{
    if (AudioSpeakerStream* speaker = FindSpeaker(memberId))
        speaker->SetBlocked(blocked);
}

void AudioOutputProcessor::SetAllSpeakersBlocked(bool blocked)
{
    // Each stream flushes only when its own state changes.
    for (const auto& speaker : speakers_)
        speaker->SetBlocked(blocked);
}

void AudioOutputProcessor::SetSpeakerVolume(uint32_t memberId, double volume)
{
    if (AudioSpeakerStream* speaker = FindSpeaker(memberId))
        speaker->SetVolume(volume);
}

void AudioOutputProcessor::SetSpeakerPan(uint32_t memberId, double pan)
{
    if (AudioSpeakerStream* speaker = FindSpeaker(memberId))
        speaker->SetPan(pan);
}

void AudioOutputProcessor::SetSpeakerMuted(uint32_t memberId, bool muted)
{
    if (AudioSpeakerStream* speaker = FindSpeaker(memberId))
        speaker->SetMuted(muted);
}

double AudioOutputProcessor::GetSpeakerLevel(uint32_t memberId)
{
    AudioSpeakerStream* speaker = FindSpeaker(memberId);
    return speaker ? speaker->GetLevel() : 0.0;
}

bool AudioOutputProcessor::GetSpeakerTimeCode(uint32_t memberId, uint16_t* timeCode)
{
    AudioSpeakerStream* speaker = FindSpeaker(memberId);
    return speaker && speaker->GetTimeCode(timeCode);
}

int32_t AudioOutputProcessor::GetSpeakerBitRate(uint32_t memberId)
{
    AudioSpeakerStream* speaker = FindSpeaker(memberId);
    // -1 stands for a member without a stream, where GetSpeakerLevel gives 0.0.
    return speaker ? speaker->GetBitRate() : -1;
}

void AudioOutputProcessor::SetMuted(bool muted)
{
    voiceMixer_.SetMuted(muted);
    soundMixer_.SetMuted(muted);
}

bool AudioOutputProcessor::AddWaveStream(std::unique_ptr<AudioWaveStream> stream)
{
    if (static_cast<int32_t>(waveStreams_.size()) >= kMaxWaveStreams)
        return false;
    stream->SetSampleRate(deviceRate_);
    waveStreams_.push_back(std::move(stream));
    return true;
}

bool AudioOutputProcessor::StartWave(std::unique_ptr<AudioWaveStream> stream, double gain, double pan)
{
    // Taken before the move, which empties stream. It may be used once AddWaveStream has returned
    // true and waveStreams_ owns the object; after false it points to a deleted one.
    AudioWaveStream* added = stream.get();
    // A sound that cannot start is reported as failed, not as played.
    if (!AddWaveStream(std::move(stream)))
    {
        DEBUG_ERROR("sound not played: %d sounds play already", kMaxWaveStreams);
        return false;
    }
    added->SetVolume(gain);
    added->SetPan(pan);
    return true;
}

bool AudioOutputProcessor::PlayWave(const uint8_t* image, int64_t size, double gain, double pan,
                                    bool soundOutput)
{
    auto stream = std::make_unique<AudioWaveStream>(soundOutput);
    // The image is parsed before the stream is added, so an unreadable one takes up no place in
    // waveStreams_.
    return stream->Parse(image, size, false) && StartWave(std::move(stream), gain, pan);
}

bool AudioOutputProcessor::PlayWaveFile(const std::string& fileName, double gain, double pan,
                                        bool soundOutput)
{
    auto stream = std::make_unique<AudioWaveStream>(soundOutput);
    return stream->SetSource(fileName) && StartWave(std::move(stream), gain, pan);
}

int32_t AudioOutputProcessor::LongestPacketWaitMs() const
{
    int32_t longest = 0;
    for (const auto& speaker : speakers_)
        longest = std::max(longest, speaker->LastWaitMs());
    return longest;
}

void AudioOutputProcessor::SetMonitor(bool on, uint32_t ownMemberId)
{
    // A repeated call changes nothing; without this test a second on would add another stream for
    // the same member.
    if (on == monitor_)
        return;
    monitor_ = on;
    if (on)
    {
        monitorId_ = ownMemberId;
        AddSpeaker(monitorId_);
    }
    else
    {
        // Uses the id stored when monitoring began, so the right stream goes even if the own id
        // has changed since.
        RemoveSpeaker(monitorId_);
    }
}

void AudioOutputProcessor::SetSampleRate(double rate)
{
    deviceRate_ = rate;
    for (const auto& speaker : speakers_)
        speaker->SetSampleRate(rate);
    for (const auto& wave : waveStreams_)
        wave->SetSampleRate(rate);
}

void AudioOutputProcessor::ResetLevels()
{
    totalMeter_.level = voiceMeter_.level = soundMeter_.level = 0.0;
}

void AudioOutputProcessor::Process(int16_t* output, int32_t frames, const AudioStreamParameters& parameters)
{
    const int32_t channels = parameters.channels;
    const double rate = parameters.sampleRate;
    const int64_t values = static_cast<int64_t>(frames) * channels;
    // Written as !(rate > 0.0) so that NaN is refused too. The limit counts the samples of all
    // channels: 65536 allows 32768 stereo frames.
    if (mix_.empty() || frames <= 0 || channels <= 0 || values > kMixHalf || !(rate > 0.0))
    {
        DEBUG_ASSERT("playback block of %i frames and %i channels refused", frames, channels);
        // The device still gets a defined block, silence, rather than what the buffer held before.
        // The max keeps a negative count from putting the end before the start.
        std::fill(output, output + std::max<int64_t>(values, 0), int16_t(0));
        return;
    }
    // deviceRate_ starts at 1.0, so the first block at a real device rate passes it to the streams
    // here.
    if (rate != deviceRate_)
        SetSampleRate(rate);

    float* sound = mix_.data();
    float* voice = mix_.data() + kMixHalf;
    voiceMixer_.Begin(voice, frames, channels);
    soundMixer_.Begin(sound, frames, channels);

    if (!speakers_.empty())
    {
        // The device latency in blocks per second, as the streams expect it.
        double latency = 0.0;
        if (parameters.latencyS > 0.0)
        {
            // The cap keeps the cast within int32_t when the latency is tiny.
            const int32_t n = static_cast<int32_t>(std::min(rate / parameters.latencyS, 1e9));
            latency = std::ceil(static_cast<double>(n) / frames) * frames / rate;
        }
        for (const auto& speaker : speakers_)
        {
            speaker->SetDeviceLatency(latency);
            voiceMixer_.AddStream(speaker.get());
        }
    }
    for (size_t i = 0; i < waveStreams_.size();)
    {
        AudioWaveStream* wave = waveStreams_[i].get();
        // A wave that is not sound output goes into the voice mix and so follows the voice volume
        // and shows on the voice meter.
        AudioMixer& mixer = wave->IsSoundOutput() ? soundMixer_ : voiceMixer_;
        if (mixer.AddStream(wave))
        {
            ++i;
            continue;
        }
        // The sound has ended: the last one takes its place and is mixed next.
        waveStreams_[i] = std::move(waveStreams_.back());
        waveStreams_.pop_back();
    }

    voiceMeter_.sampleRate = soundMeter_.sampleRate = totalMeter_.sampleRate = rate;
    // Both mixes are metered before the addition below, which overwrites the sound half with the
    // sum.
    voiceMeter_.Process(voice, frames, channels);
    soundMeter_.Process(sound, frames, channels);
    for (int64_t i = 0; i < values; ++i)
        sound[i] += voice[i];
    normalizer_.SetSampleRate(rate);
    normalizer_.Process(sound, frames, channels);
    // Metered after the normaliser, so the total shows what is played and not the raw sum.
    totalMeter_.Process(sound, frames, channels);
    if (echoCanceller_)
    {
        echoCanceller_->SetPlaybackRate(rate);
        // The reference is taken after volumes, mixing and normaliser, because the microphone
        // picks up the block as it is finally played.
        echoCanceller_->AddOutputFrame(sound, frames, channels);
    }
    ConvertFloatToInt16(output, sound, static_cast<int32_t>(values));
}
