// The first-run wizard's audio and video pages: views of the shared audio and video settings
// controllers, with the devices, their tests and the camera preview.
#pragma once

#include <cstdint>

#include "gui/audio_settings/audio_device_choices.h"
#include "gui/video_settings/video_settings_view.h"
#include "gui/wizard/wizard_pages.h"

class ComboBox;
class VideoDevicePanel;
class VideoFramePanel;
class wxButton;
class wxCommandEvent;

// The microphone and the one playback device for voice and application sounds, each with a
// Test that opens the controller's test dialog. The choices go to the controller at once.
class AudioWizardPage : public WizardPageBase, public AudioDeviceChoices
{
public:
    static constexpr int kMicrophoneDeviceId = 0;
    static constexpr int kMicrophonePortId = 1;
    static constexpr int kPlaybackDeviceId = 2;
    static constexpr int kMicrophoneTestId = 3;
    static constexpr int kPlaybackTestId = 4;

    explicit AudioWizardPage(ConfigWizard* wizard);
    ~AudioWizardPage() override;

    // Writes every audio setting, changed or not.
    bool Apply();
    // Closes any open test dialog.
    void StopTests();
    // The next microphone test asks for a new silence calibration first.
    void MarkCalibrationNeeded();
    void OnLanguageSwitched() override;

    void SetEnabled(bool enabled) override;

private:
    void OnChoice(wxCommandEvent& event);
    void OnTest(wxCommandEvent& event);
    void NameControls();

    wxButton* microphoneTest_ = nullptr;
    wxButton* playbackTest_ = nullptr;
};

// The capture device and port choices and a 256 x 192 preview of the chosen camera. While the
// page is shown it is one preview user of the video settings controller (capture runs).
class VideoWizardPage : public WizardPageBase, public VideoSettingsView
{
public:
    static constexpr int kPreviewWidth = 256;
    static constexpr int kPreviewHeight = 192;

    explicit VideoWizardPage(ConfigWizard* wizard);
    ~VideoWizardPage() override;

    // Writes every video setting, changed or not.
    bool Apply();
    void FocusDevices();
    // The camera's pictures (the "cannot" picture without a camera); capture starts as needed.
    void StartPreview();
    // Capture may stop again. Nothing happens without a preview started.
    void StopPreview();
    bool IsPreviewing() const { return previewing_; }
    void OnLanguageSwitched() override;

    void SetEnabled(bool enabled) override;

private:
    VideoDevicePanel* devices_ = nullptr;
    VideoFramePanel* preview_ = nullptr;
    bool previewing_ = false;
};
