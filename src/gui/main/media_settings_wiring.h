// InstallMediaSettings: the audio settings controller's ties to the main window, the modules, the profiles
// and the conference.
#pragma once

#include <cstdint>

#include "base/event/event.h"

class Gui;

// Creates the audio settings controller with the main window as the parent of its boxes; it
// goes with the window. From then on: the audio module's start builds its device lists, every
// profile start loads the profile's choices (reporting a gone device except during the first-run
// wizard), entering and leaving a conference starts and stops audio.
void InstallMediaSettings(Gui* gui);

// From the event bridge, in the GUI thread.
void MediaSettingsModuleStarted(int32_t moduleNumber);
void MediaSettingsEvent(const Event& event);
void MediaSettingsTick();
// Whether the settings controllers need the 100 ms tick now (a start waits, a test sound plays).
bool MediaSettingsWantTick();
