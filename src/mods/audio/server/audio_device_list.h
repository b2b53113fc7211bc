// AudioDeviceList: the process's sound devices (capture first, then playback), their ports and defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AudioHostApiInfo
{
    std::string name;
    int32_t type = 0;
};

// An input line of a capture device's mixer.
struct AudioPortInfo
{
    std::string name;
    double volume = 0.5;
    bool hasVolume = false;
};

struct AudioDeviceInfo
{
    std::string name; // the ALSA PCM name, which also identifies the device
    std::string description;
    int32_t hostApi = 0; // 0 capture, 1 playback
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    double defaultSampleRate = 48000.0;
    double defaultLowLatencyS = 0.0;
    double defaultHighLatencyS = 0.0;
    std::vector<AudioPortInfo> ports;
    int32_t defaultPort = -1;
    double masterVolume = 0.5;
    bool hasMasterVolume = false;
};

// What probing one PCM found out, before it becomes a device record.
struct AudioPcmProbe
{
    std::string name;
    std::string description;
    bool capture = false;  // the PCM offers a capture stream
    bool playback = false; // the PCM offers a playback stream
    int32_t captureChannels = 0;
    uint32_t captureRateMask = 0; // bit 0: 11025, 1: 22050, 2: 44100, 3: 48000 Hz in 16 bits
    int32_t playbackChannels = 0;
    double playbackMaxRate = 0.0;
    std::vector<AudioPortInfo> capturePorts;
    int32_t captureDefaultPort = -1;
    double captureMasterVolume = 0.5;
    bool captureHasMasterVolume = false;
    double playbackMasterVolume = 0.5;
    bool playbackHasMasterVolume = false;
};

struct AudioDeviceList
{
    static constexpr double kCaptureLatencyS = 0.08;
    static constexpr double kPlaybackLatencyS = 0.05;
    // The PCM the system prefers for general use and for voice.
    static constexpr const char* kPreferredName = "default";

    std::vector<AudioHostApiInfo> hostApis;
    std::vector<AudioDeviceInfo> devices;
    int32_t defaultCapture = -1;
    int32_t defaultPlayback = -1;
    int32_t defaultVoiceCapture = -1;
    int32_t defaultVoicePlayback = -1;

    // Capture records in probe order, then playback records, with the defaults: the
    // preferred PCM when it is listed, else the first record of that direction.
    static AudioDeviceList Build(const std::vector<AudioPcmProbe>& probes,
                                 const std::string& preferredName = kPreferredName);
    // Keeps the sound libraries that probing loads from starting a sound server of their own.
    // It changes the process environment, so a program calls it once at its start, before it
    // runs any other thread: a change while another thread reads the environment can crash it.
    static void KeepSoundServersFromStarting();
    // Probes the PCMs that ALSA's device hints list (and the extra names, when not listed).
    static std::vector<AudioPcmProbe> ProbeAlsa(const std::vector<std::string>& extraNames = {});
    // Probes one PCM; false when neither direction can be opened.
    static bool ProbeAlsaPcm(const std::string& name, const std::string& description, AudioPcmProbe* probe);

    // Index of the first record of a direction (0 capture, 1 playback) with that name, or -1.
    int32_t Find(const std::string& name, int32_t hostApi) const;
    // The record at index, or null outside the list.
    const AudioDeviceInfo* At(int32_t index) const;
};

// The highest 16-bit rate of the mask, 48000 when none is set.
double AudioCaptureRateOf(uint32_t rateMask);
