// The three audio test dialogs, the silence calibration dialog and the boxes the audio settings controller
// shows.
#pragma once

#include <wx/timer.h>

#include <cstdint>
#include <memory>

#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/audio_settings/audio_settings_view.h"
#include "gui/dialogs/dialog.h"

class wxGauge;
class AudioVolumePanel;

// A modeless test: its test panel beside its volume panel and "Close". The volume panel's
// changes reach the container of the panel whose Test button opened it. Closing asks the
// controller to end the test (which destroys the dialog).
class AudioTestDialog : public Dialog, public AudioSettingsView, public AudioSettingsObserver
{
public:
    AudioTestDialog(wxWindow* parent, AudioSettingsObserver* container, AudioTest test);
    ~AudioTestDialog() override;

    void SettingsChanged() override { TellContainer(); }
    void SetEnabled(bool /*enabled*/) override {}
    AudioTest GetTest() const { return test_; }
    AudioVolumePanel* GetVolumePanel() const { return volume_; }

private:
    void OnCloseRequest();

    AudioTest test_;
    AudioVolumePanel* volume_ = nullptr;
};

class VoiceInputTestDialog : public AudioTestDialog
{
public:
    VoiceInputTestDialog(wxWindow* parent, AudioSettingsObserver* container)
        : AudioTestDialog(parent, container, AudioTest::Microphone)
    {
    }
};

class VoiceOutputTestDialog : public AudioTestDialog
{
public:
    VoiceOutputTestDialog(wxWindow* parent, AudioSettingsObserver* container)
        : AudioTestDialog(parent, container, AudioTest::VoicePlayback)
    {
    }
};

class AudioOutputTestDialog : public AudioTestDialog
{
public:
    AudioOutputTestDialog(wxWindow* parent, AudioSettingsObserver* container)
        : AudioTestDialog(parent, container, AudioTest::SoundPlayback)
    {
    }
};

// One silence calibration of about two seconds: tells the audio module when it starts, shows
// the time passing on a gauge and tells the module when it ends (always as a pair).
class CalibrationDialog : public Dialog
{
public:
    static constexpr int kDurationMs = 2000;
    static constexpr int kTickMs = 100;

    explicit CalibrationDialog(wxWindow* parent);
    ~CalibrationDialog() override;

    void Run();

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer timer_;
    wxGauge* gauge_ = nullptr;
    uint32_t startMs_ = 0;
};

// The real boxes and dialogs of the audio settings controller.
class AudioSettingsDialogs : public AudioSettingsPrompts
{
public:
    void ShowDeviceError(wxWindow* parent, const std::string& caption, const std::string& message) override;
    bool OfferCalibration(wxWindow* parent, const std::string& caption, const std::string& message) override;
    void RunCalibrationDialog(wxWindow* parent) override;
    AudioTestWindow* CreateTestDialog(AudioTest test, wxWindow* parent) override;
};
