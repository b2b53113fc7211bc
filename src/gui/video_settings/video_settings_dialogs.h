// VideoSettingsDialogs: the message box the video settings controller shows for capture errors.
#pragma once

#include "gui/video_settings/video_settings_controller.h"

class VideoSettingsDialogs : public VideoSettingsPrompts
{
public:
    void ShowVideoError(wxWindow* parent, const std::string& caption, const std::string& message) override;
};
