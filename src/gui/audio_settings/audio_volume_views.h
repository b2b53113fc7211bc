// The small audio views: the three volume panels (level meter and volume slider), the two test-sound panels
// and the calibration panel.
#pragma once

#include <string>

#include "gui/audio_settings/audio_settings_view.h"
#include "gui/controls/panels.h"

class wxGauge;
class wxScrollEvent;
class BitmapButton;
class PlaybackStatusPanel;
class Slider;
class StaticBitmap;

// A level meter beside a volume slider for one audio role. The slider tells the controller of
// every move (and the container); the controller's values and levels move slider and meter.
class AudioVolumePanel : public Panel, public AudioSettingsView
{
public:
    enum class Role
    {
        MicrophoneMixer, // 0..100 for 0..1
        VoicePlayback,   // -10..10 dB
        SoundPlayback    // -10..10 dB
    };

    AudioVolumePanel(wxWindow* parent, AudioSettingsObserver* container, Role role);
    ~AudioVolumePanel() override;

    void SetMicrophoneMixerVolume(double volume) override;
    void SetVoicePlaybackVolume(double decibels) override;
    void SetAudioPlaybackVolume(double decibels) override;
    void SetMixerAvailable(bool available) override;
    void SetVoiceAvailable(bool available) override;
    void SetAudioAvailable(bool available) override;
    void SetMicrophoneLevel(double decibels) override;
    void SetVoicePlaybackLevel(double decibels) override;
    void SetAudioPlaybackLevel(double decibels) override;
    void SetEnabled(bool enabled) override;

    Slider* GetSlider() const { return slider_; }
    wxGauge* GetMeter() const { return meter_; }

private:
    void OnScroll(wxScrollEvent& event);

    Role role_;
    wxGauge* meter_ = nullptr;
    Slider* slider_ = nullptr;
    int minimum_;
    int maximum_;
};

class VoiceInputMixerVolumePanel : public AudioVolumePanel
{
public:
    VoiceInputMixerVolumePanel(wxWindow* parent, AudioSettingsObserver* container)
        : AudioVolumePanel(parent, container, Role::MicrophoneMixer)
    {
    }
};

class VoiceOutputVolumePanel : public AudioVolumePanel
{
public:
    VoiceOutputVolumePanel(wxWindow* parent, AudioSettingsObserver* container)
        : AudioVolumePanel(parent, container, Role::VoicePlayback)
    {
    }
};

class AudioOutputVolumePanel : public AudioVolumePanel
{
public:
    AudioOutputVolumePanel(wxWindow* parent, AudioSettingsObserver* container)
        : AudioVolumePanel(parent, container, Role::SoundPlayback)
    {
    }
};

// Play and Stop of one test sound over a progress bar; the controller drives both.
class TestSoundPanel : public Panel, public AudioSettingsView
{
public:
    TestSoundPanel(wxWindow* parent, bool applicationSound);
    ~TestSoundPanel() override;

    void SetVoiceTestProgress(double fraction) override;
    void SetAudioTestProgress(double fraction) override;
    void SetVoiceTestPlaying(bool playing) override;
    void SetAudioTestPlaying(bool playing) override;
    void SetEnabled(bool enabled) override;

    PlaybackStatusPanel* GetProgress() const { return progress_; }

private:
    void Play(bool play);
    void ShowPlaying(bool playing);

    bool applicationSound_;
    BitmapButton* play_ = nullptr;
    BitmapButton* stop_ = nullptr;
    PlaybackStatusPanel* progress_ = nullptr;
};

class VoiceTestSoundPanel : public TestSoundPanel
{
public:
    explicit VoiceTestSoundPanel(wxWindow* parent) : TestSoundPanel(parent, false) {}
};

class AudioTestSoundPanel : public TestSoundPanel
{
public:
    explicit AudioTestSoundPanel(wxWindow* parent) : TestSoundPanel(parent, true) {}
};

// The calibration explanation, "Start calibration" and the voice-activity light.
class CalibrationPanel : public Panel, public AudioSettingsView
{
public:
    explicit CalibrationPanel(wxWindow* parent);
    ~CalibrationPanel() override;

    void SetVoiceActivity(bool active) override;
    void SetEnabled(bool enabled) override;
    bool ShowsVoiceActivity() const { return active_; }

private:
    StaticBitmap* light_ = nullptr;
    bool active_ = false;
};
