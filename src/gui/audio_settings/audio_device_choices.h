// AudioDeviceChoices: the microphone, its port and the voice playback device as choice boxes, the
// part that the options window's device panel and the first-run wizard's audio page share.
#pragma once

#include <cstdint>

#include "gui/audio_settings/audio_settings_view.h"

class ComboBox;

// A view that shows the three device lists in boxes it makes itself: it refills a box on the
// controller's list notice and selects the controller's position (a position the list does not
// have clears the selection).
class AudioDeviceChoices : public AudioSettingsView
{
public:
    void MicrophoneDevicesChanged() override;
    void MicrophonePortsChanged() override;
    void VoicePlaybackDevicesChanged() override;
    void SetMicrophoneDevice(int32_t position) override;
    void SetMicrophonePort(int32_t position) override;
    void SetVoicePlaybackDevice(int32_t position) override;

protected:
    AudioDeviceChoices() = default;
    explicit AudioDeviceChoices(AudioSettingsObserver* container) : AudioSettingsView(container) {}

    ComboBox* microphone_ = nullptr;
    ComboBox* port_ = nullptr;
    ComboBox* voice_ = nullptr;
};
