// The audio module's events: device parameters and start/stop, volumes, results and reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/event/event.h"
#include "mods/audio/audio_stream_parameters.h"

class SetAudioParamsEvent : public Event
{
public:
    SetAudioParamsEvent(const AudioStreamParameters& capture, const AudioStreamParameters& voicePlayback,
                        const AudioStreamParameters& soundPlayback)
        : Event(EventId::SetAudioParams), capture(capture), voicePlayback(voicePlayback),
          soundPlayback(soundPlayback)
    {
    }
    AudioStreamParameters capture;
    AudioStreamParameters voicePlayback;
    AudioStreamParameters soundPlayback;
};

class RunAudioEvent : public Event
{
public:
    explicit RunAudioEvent(int32_t reason = 0) : Event(EventId::RunAudio), reason(reason) {}
    int32_t reason;
};

class StopAudioEvent : public Event
{
public:
    StopAudioEvent() : Event(EventId::StopAudio) {}
};

// 44 input volume (dB), 52 mixer input volume (0..1).
class AudioVolumeEvent : public Event
{
public:
    AudioVolumeEvent(int32_t typeId, double volume) : Event(typeId), volume(volume) {}
    double volume;
};

class SetAudioOutputVolumeEvent : public Event
{
public:
    SetAudioOutputVolumeEvent(double volume, bool voice, bool sound)
        : Event(EventId::SetAudioOutputVolume), volume(volume), voice(voice), sound(sound)
    {
    }
    double volume;
    bool voice;
    bool sound;
};

// 45 input muted, 47 output muted, 54 monitor.
class AudioSwitchEvent : public Event
{
public:
    AudioSwitchEvent(int32_t typeId, bool on) : Event(typeId), on(on) {}
    bool on;
};

// Plays a sound: a built-in image (data, which lives as long as the program) or, when data is
// null, the file named. volume in dB, pan -1..1; voiceOutput plays it on the voice device,
// soundOutput on the separate sound device when there is one.
class PlayWaveEvent : public Event
{
public:
    PlayWaveEvent(const std::string& name, const uint8_t* data, int32_t size, double volume, double pan,
                  bool voiceOutput, bool soundOutput)
        : Event(EventId::PlayWave), name(name), size(size), data(data), volume(volume), pan(pan),
          voiceOutput(voiceOutput), soundOutput(soundOutput)
    {
    }
    std::string name;
    int32_t size;
    const uint8_t* data;
    double volume;
    double pan;
    bool voiceOutput;
    bool soundOutput;
};

// A sound that could not be played, by the name its PlayWaveEvent gave.
class AudioPlayWaveFailedEvent : public Event
{
public:
    explicit AudioPlayWaveFailedEvent(const std::string& name)
        : Event(EventId::AudioPlayWaveFailed), name(name)
    {
    }
    std::string name;
};

// Silence calibration: manual switches it on or off by start; otherwise a timed one of
// durationMs starts.
class CalibrateAudioEvent : public Event
{
public:
    CalibrateAudioEvent(bool start, bool manual, double durationMs)
        : Event(EventId::CalibrateAudio), start(start), manual(manual), durationMs(durationMs)
    {
    }
    bool start;
    bool manual;
    double durationMs;
};

class SetAudioFiltersEvent : public Event
{
public:
    SetAudioFiltersEvent(bool echoCancellation, bool noiseSuppression, bool dereverberation)
        : Event(EventId::SetAudioFilters), echoCancellation(echoCancellation),
          noiseSuppression(noiseSuppression), dereverberation(dereverberation)
    {
    }
    bool echoCancellation;
    bool noiseSuppression;
    bool dereverberation;
};

// Ends every sound being played.
class StopAudioStreamsEvent : public Event
{
public:
    StopAudioStreamsEvent() : Event(EventId::StopAudioStreams) {}
};

// 0 when the devices run, else the device server's code and the failing device's name.
class AudioRunResultEvent : public Event
{
public:
    AudioRunResultEvent(int32_t code, int32_t reason, const std::string& deviceName)
        : Event(EventId::AudioRunResult), code(code), reason(reason), deviceName(deviceName)
    {
    }
    int32_t code;
    int32_t reason;
    std::string deviceName;
};

class AudioLevelUpdateEvent : public Event
{
public:
    static constexpr int kCapacity = 20;
    static constexpr double kNoSignal = -10000.0;
    struct Entry
    {
        uint32_t memberId = 0;
        double level = kNoSignal;
    };
    AudioLevelUpdateEvent() : Event(EventId::AudioLevelUpdate) {}
    std::array<Entry, kCapacity> entries{};
    int32_t count = 0;
    double microphone = kNoSignal;
    double voicePlayback = kNoSignal;
    double soundPlayback = kNoSignal;
    uint8_t flag = 0;
};

class AudioTimeCodeUpdateEvent : public Event
{
public:
    static constexpr int kCapacity = 20;
    struct Entry
    {
        uint32_t memberId = 0;
        uint16_t timeCode = 0;
    };
    AudioTimeCodeUpdateEvent() : Event(EventId::AudioTimeCodeUpdate) {}
    std::array<Entry, kCapacity> entries{};
    int32_t count = 0;
    uint16_t ownTimeCode = 0;
};

class AudioBandWidthUpdateEvent : public Event
{
public:
    static constexpr int kCapacity = 20;
    struct Entry
    {
        uint32_t memberId = 0;
        int32_t bitRate = 0;
    };
    AudioBandWidthUpdateEvent() : Event(EventId::AudioBandWidthUpdate) {}
    std::array<Entry, kCapacity> entries{};
    int32_t count = 0;
    int32_t sendBitRate = -1;
    int32_t receiverCount = 0;
};
