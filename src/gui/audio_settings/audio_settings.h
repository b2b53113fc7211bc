// RegisterAudioSettingsCommands: the audio settings family's place in the program (the options window's Audio
// page).
#pragma once

class CommandRegistry;

// The family has no command of its own; it hands the options window's Audio page its views:
// the device panel on "General", the advanced panel on "Advanced", Apply and Cancel to the
// controller, and the tests closed with the window.
void RegisterAudioSettingsCommands(CommandRegistry& registry);
