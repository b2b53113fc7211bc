// InstallMediaSettings: the audio settings controller's ties to the main window, the modules, the profiles
// and the conference.
#pragma once

#include <cstdint>
#include <string>

#include "base/event/event.h"

class Gui;

// Creates the audio and video settings controllers with the main window as the parent of their
// boxes; they go with the window. From then on: a media module's start builds its device lists,
// every profile start loads the profile's choices (reporting a gone device except during the
// first-run wizard), entering and leaving a conference starts and stops audio and capture, and
// the shown preview is a user of the camera.
void InstallMediaSettings(Gui* gui);

// For the widget dump: ,"videoCapture":{"running":B,"pending":B,"previewUsers":N,"sinceStartMs":N}
// (empty before the controllers exist): whether the camera runs, which no window shows.
std::string MediaSettingsDumpJson();
