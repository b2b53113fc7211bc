// AudioOutputProcessor: speaker and wave streams mixed, limited and metered into each playback block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mods/audio/audio_stream_parameters.h"
#include "mods/audio/filter/audio_level_meter.h"
#include "mods/audio/filter/audio_normalizer.h"
#include "mods/audio/mixer/audio_mixer.h"
#include "mods/audio/processor/audio_packet.h"
#include "mods/audio/processor/audio_speaker_stream.h"
#include "mods/audio/processor/audio_wave_stream.h"

class AudioEchoCanceller;

// Owns the members' speaker streams and the sounds being played, mixes them into the voice
// and the sound mix, adds the two, limits the sum, meters voice, sound and total, hands the
// final block to the echo canceller as its reference and converts it to 16 bits. Process
// runs on the playback thread, the rest on the audio module thread, all under the owning
// processor's lock.
class AudioOutputProcessor
{
public:
    static constexpr int32_t kMaxSpeakers = 20;
    static constexpr int32_t kMaxWaveStreams = 5;
    static constexpr int32_t kMixHalf = 65536;

    explicit AudioOutputProcessor(AudioEchoCanceller* echoCanceller, AudioSpeakerStream::Clock clock = {});
    virtual ~AudioOutputProcessor();

    AudioOutputProcessor(const AudioOutputProcessor&) = delete;
    AudioOutputProcessor& operator=(const AudioOutputProcessor&) = delete;

    bool Prepare();
    void Release();

    void AddSpeaker(uint32_t memberId);
    void RemoveSpeaker(uint32_t memberId);
    // Files a received packet in its sender's stream; a packet without a stream is dropped.
    void AddPacket(const AudioPacket& packet);
    // The same for a sync packet, which is marked as such first.
    void AddSync(const AudioPacket& packet);
    void SetSpeakerBlocked(uint32_t memberId, bool blocked);
    void SetAllSpeakersBlocked(bool blocked);
    void SetSpeakerVolume(uint32_t memberId, double volume);
    void SetSpeakerPan(uint32_t memberId, double pan);
    void SetSpeakerMuted(uint32_t memberId, bool muted);
    double GetSpeakerLevel(uint32_t memberId);
    bool GetSpeakerTimeCode(uint32_t memberId, uint16_t* timeCode);
    int32_t GetSpeakerBitRate(uint32_t memberId);
    void SetVoiceVolume(double volume) { voiceMixer_.SetVolume(volume); }
    void SetSoundVolume(double volume) { soundMixer_.SetVolume(volume); }
    void SetMuted(bool muted);

    // Takes the stream; false (and the stream deleted) when five sounds play already.
    bool AddWaveStream(std::unique_ptr<AudioWaveStream> stream);
    void RemoveAllWaveStreams() { waveStreams_.clear(); }
    // A sound from memory (the image must outlive it) or from a file; false when it does
    // not play: an unreadable image or file, or five sounds playing already.
    bool PlayWave(const uint8_t* image, int64_t size, double gain, double pan, bool soundOutput);
    bool PlayWaveFile(const std::string& fileName, double gain, double pan, bool soundOutput);
    bool IsPlayingWave() const { return !waveStreams_.empty(); }

    // The own member's stream for monitoring, added or removed.
    void SetMonitor(bool on, uint32_t ownMemberId);

    void SetSampleRate(double rate);
    void Process(int16_t* output, int32_t frames, const AudioStreamParameters& parameters);

    double GetTotalLevel() const { return totalMeter_.level; }
    double GetVoiceLevel() const { return voiceMeter_.level; }
    double GetSoundLevel() const { return soundMeter_.level; }
    void ResetLevels();

    int32_t SpeakerCount() const { return static_cast<int32_t>(speakers_.size()); }
    const std::vector<std::unique_ptr<AudioSpeakerStream>>& Speakers() const { return speakers_; }
    int32_t WaveStreamCount() const { return static_cast<int32_t>(waveStreams_.size()); }
    AudioSpeakerStream* FindSpeaker(uint32_t memberId);
    // The longest time the last packet played by any speaker stream waited in its ring.
    int32_t LongestPacketWaitMs() const;

private:
    // Adds a sound whose source is set, with its volume and pan; false when it cannot start.
    bool StartWave(std::unique_ptr<AudioWaveStream> stream, double gain, double pan);

    AudioNormalizer normalizer_;
    AudioMixer voiceMixer_;
    AudioMixer soundMixer_;
    AudioEchoCanceller* echoCanceller_;
    AudioSpeakerStream::Clock clock_;
    double deviceRate_ = 1.0;
    std::vector<std::unique_ptr<AudioSpeakerStream>> speakers_;
    std::vector<std::unique_ptr<AudioWaveStream>> waveStreams_;
    std::vector<float> mix_;
    bool monitor_ = false;
    uint32_t monitorId_ = 0;
    AudioLevelMeter totalMeter_, voiceMeter_, soundMeter_;
};
