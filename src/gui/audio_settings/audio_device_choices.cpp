// AudioDeviceChoices: the device boxes filled from the controller's lists.
#include "gui/audio_settings/audio_device_choices.h"

#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/controls/choice_controls.h"

namespace
{

// Selects a position the list has; anything else clears the selection.
void Select(ComboBox* box, int32_t position)
{
    // In a box of 3 entries the positions 0 to 2 are selected; 3 and -1 both end as wxNOT_FOUND.
    const bool listed = position >= 0 && static_cast<unsigned>(position) < box->GetCount();
    box->SetSelection(listed ? position : wxNOT_FOUND);
}

} // namespace

// The list notices use the boxes and the controller without a null test. The boxes start out null,
// so a derived class has to make all three before it attaches to the controller.
void AudioDeviceChoices::MicrophoneDevicesChanged()
{
    GetController()->Fill(AudioList::InputDevices, microphone_, microphone_);
}

void AudioDeviceChoices::MicrophonePortsChanged()
{
    GetController()->Fill(AudioList::InputPorts, port_, port_);
}

void AudioDeviceChoices::VoicePlaybackDevicesChanged()
{
    GetController()->Fill(AudioList::VoiceDevices, voice_, voice_);
}

void AudioDeviceChoices::SetMicrophoneDevice(int32_t position)
{
    Select(microphone_, position);
}

void AudioDeviceChoices::SetMicrophonePort(int32_t position)
{
    Select(port_, position);
}

void AudioDeviceChoices::SetVoicePlaybackDevice(int32_t position)
{
    Select(voice_, position);
}
