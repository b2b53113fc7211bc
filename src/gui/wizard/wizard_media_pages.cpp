// The first-run wizard's audio and video pages.
#include "gui/wizard/wizard_media_pages.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/audio_settings/audio_device_panels.h"
#include "gui/audio_settings/audio_settings_controller.h"

AudioWizardPage::AudioWizardPage(ConfigWizard* wizard) : WizardPageBase(wizard, WizardPage::Audio, " Audio ")
{
    AddText("Audio configuration is needed to configure your microphone (input)\nand playback (output) audio "
            "devices.");
    if (AudioSettingsController::GetExisting() != nullptr)
    {
        devices_ = new AudioDevicePanel(GetBox()->GetStaticBox(), nullptr);
        GetBox()->Add(devices_, 0, wxEXPAND | wxALL, 10);
    }
    FinishLayout();
}

void AudioWizardPage::Apply()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->SaveConfig(this, true, false);
}

void AudioWizardPage::StopTests()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
    {
        controller->ShowVoiceInputTest(this, false, nullptr, false);
        controller->ShowVoiceOutputTest(this, false, nullptr, false);
        controller->ShowAudioOutputTest(this, false, nullptr, false);
    }
}

void AudioWizardPage::MarkCalibrationNeeded()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->MarkCalibrationAdvised();
}

VideoWizardPage::VideoWizardPage(ConfigWizard* wizard) : WizardPageBase(wizard, WizardPage::Video, " Video ")
{
    AddText("video intro 2");
    FinishLayout();
}
