// AudioDevicePanel and AudioAdvancedPanel: the audio settings views the options window and the first-run
// wizard show.
#pragma once

#include <wx/panel.h>

#include "gui/audio_settings/audio_device_choices.h"
#include "gui/audio_settings/audio_settings_view.h"
#include "gui/controls/controls.h"

class wxCommandEvent;
class wxScrollEvent;
class wxStaticText;
class AudioVolumePanel;
class Button;
class CheckBox;
class ComboBox;
class Slider;

// The device of each audio role (and the microphone's port), a Test button and a volume panel
// per role. Every choice goes to the controller at once; container (may be null) is told of
// every change the user makes here, in the volume panels and in the test dialogs opened here.
// Construct it with its parent window; it attaches to the controller itself.
class AudioDevicePanel : public wxPanel,
                         public AbstractControl,
                         public AudioDeviceChoices,
                         public AudioSettingsObserver
{
public:
    static constexpr int kMicrophoneDeviceId = 1000;
    static constexpr int kMicrophonePortId = 1001;
    static constexpr int kVoiceDeviceId = 1002;
    static constexpr int kSoundDeviceId = 1003;
    static constexpr int kMicrophoneTestId = 1004;
    static constexpr int kVoiceTestId = 1005;
    static constexpr int kSoundTestId = 1006;

    AudioDevicePanel(wxWindow* parent, AudioSettingsObserver* container);
    ~AudioDevicePanel() override;

    void AudioPlaybackDevicesChanged() override;
    void SetAudioPlaybackDevice(int32_t position) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override;

private:
    void OnChoice(wxCommandEvent& event);
    void OnTest(wxCommandEvent& event);
    void SetToolTips();

    ComboBox* sound_ = nullptr;
    Button* microphoneTest_ = nullptr;
    Button* voiceTest_ = nullptr;
    Button* soundTest_ = nullptr;
};

// The rates, the amplifier, the latencies, the two mutes and the noise filter.
class AudioAdvancedPanel : public wxPanel,
                           public AbstractControl,
                           public AudioSettingsView,
                           public AudioSettingsObserver
{
public:
    static constexpr int kMuteMicrophoneId = 2000;
    static constexpr int kMutePlaybackId = 2001;
    static constexpr int kMicrophoneRateId = 2002;
    static constexpr int kVoiceRateId = 2003;
    static constexpr int kSoundRateId = 2004;
    static constexpr int kAmplifierId = 2005;
    static constexpr int kVoiceLatencyId = 2006;
    static constexpr int kSoundLatencyId = 2007;
    static constexpr int kFilterId = 2008;

    AudioAdvancedPanel(wxWindow* parent, AudioSettingsObserver* container);
    ~AudioAdvancedPanel() override;

    void MicrophoneSampleRatesChanged() override;
    void VoicePlaybackSampleRatesChanged() override;
    void AudioPlaybackSampleRatesChanged() override;
    void SetMicrophoneSampleRate(int32_t position) override;
    void SetVoicePlaybackSampleRate(int32_t position) override;
    void SetAudioPlaybackSampleRate(int32_t position) override;
    void SetMicrophoneVolume(double decibels) override;
    void SetMicrophoneAvailable(bool available) override;
    void SetMicrophoneMuted(bool muted) override;
    void SetPlaybackMuted(bool muted) override;
    void SetVoicePlaybackLatency(double seconds) override;
    void SetAudioPlaybackLatency(double seconds) override;
    void SetSeparateAudioPlaybackDevice(bool separate) override;
    void SetEchoCancellation(bool on) override;
    void SetDenoiser(bool on) override;
    void SetDereverberation(bool on) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override;

private:
    void OnChoice(wxCommandEvent& event);
    void OnMute(wxCommandEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);
    void ShowFilterState();
    void RefreshLabels();

    CheckBox* muteMicrophone_ = nullptr;
    CheckBox* mutePlayback_ = nullptr;
    ComboBox* microphoneRate_ = nullptr;
    ComboBox* voiceRate_ = nullptr;
    ComboBox* soundRate_ = nullptr;
    Slider* amplifier_ = nullptr;
    Slider* voiceLatency_ = nullptr;
    Slider* soundLatency_ = nullptr;
    CheckBox* filter_ = nullptr;
    wxStaticText* amplifierValue_ = nullptr;
    wxStaticText* voiceLatencyValue_ = nullptr;
    wxStaticText* soundLatencyValue_ = nullptr;
    int amplifierMinimum_ = -10;
    int amplifierMaximum_ = 10;
};
