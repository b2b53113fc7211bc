// The first-run wizard's audio and video pages: views of the shared audio and video settings
// controllers, with the devices, their tests and the camera preview.
#pragma once

#include "gui/wizard/wizard_pages.h"

class AudioDevicePanel;

class AudioWizardPage : public WizardPageBase
{
public:
    explicit AudioWizardPage(ConfigWizard* wizard);
    void Apply();
    void StopTests();
    void MarkCalibrationNeeded();

private:
    AudioDevicePanel* devices_ = nullptr;
};

class VideoWizardPage : public WizardPageBase
{
public:
    explicit VideoWizardPage(ConfigWizard* wizard);
    void Apply() {}
    void FocusDevices() {}
    void StartPreview() { previewUsers_++; }
    void StopPreview()
    {
        if (previewUsers_ > 0)
            previewUsers_--;
    }

private:
    int previewUsers_ = 0;
};
