// AudioAlsaMixer: the ALSA simple mixer of one sound device: ports, mutes and volumes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mods/audio/server/audio_device_list.h"

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;

class AudioAlsaMixer
{
public:
    AudioAlsaMixer() = default;
    ~AudioAlsaMixer() { Close(); }
    AudioAlsaMixer(const AudioAlsaMixer&) = delete;
    AudioAlsaMixer& operator=(const AudioAlsaMixer&) = delete;

    // The control device of a PCM: "hw:N" when it lies on card N, else a control of the
    // PCM's own name (plugins such as pulse define one). False when none opens.
    bool OpenForPcm(const std::string& pcmName, int32_t card);
    bool Open(const std::string& ctlName);
    void Close();
    bool IsOpen() const { return mixer_ != nullptr; }

    // The capture side as enumeration records it: ports (the items of a capture source
    // selector, else the lines with a capture switch), the microphone as default port and
    // the master capture volume.
    void ReadCapture(std::vector<AudioPortInfo>* ports, int32_t* defaultPort, double* masterVolume,
                     bool* hasMasterVolume);
    // The playback master volume: "PCM" when it has a volume, else "Master".
    void ReadPlayback(double* masterVolume, bool* hasMasterVolume);

    // Selects the capture port (port < 0: keeps the selection), switches capture on for it
    // and off for the other lines, switches the master capture on; true when a capture
    // volume exists afterwards (the port's, else the master's).
    bool SetUpCapture(int32_t port);
    // Unmutes "PCM" and "Master"; true when one of them has a playback volume.
    bool SetUpPlayback();

    void SetCaptureVolume(double volume);
    void SetPlaybackVolume(double volume);
    double GetCaptureVolume();
    double GetPlaybackVolume();

    // min + trunc(trunc(steps * x) * (max - min) / steps), steps = max - min (1 when 0).
    static long VolumeValue(long minimum, long maximum, double x);

private:
    snd_mixer_elem_t* Find(const char* name);
    snd_mixer_elem_t* CaptureSelector();
    // ReadCapture's two sources of ports: the capture selector's items (none when one cannot be
    // read), else the capture switches apart from the master.
    void ReadSelectorPorts(snd_mixer_elem_t* selector, std::vector<AudioPortInfo>* ports,
                           int32_t* defaultPort);
    void ReadSwitchPorts(std::vector<AudioPortInfo>* ports, int32_t* defaultPort);

    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_elem_t* captureVolume_ = nullptr;
    snd_mixer_elem_t* playbackVolume_ = nullptr;
};
