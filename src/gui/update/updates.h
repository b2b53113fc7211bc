// Updates: the update family: the one update controller, the start-up check, the success box
// after an update, and the main window's "Check for updates" entry.
#pragma once

#include "gui/update/update_controller.h"

class CommandRegistry;
class wxWindow;

namespace Updates
{
// Made once at start-up with what the controller needs from the program around it.
void Install(UpdateController::Surroundings surroundings);
// The controller, or null before Install and after DeleteController.
UpdateController* GetController();
// Ends the controller (its transfers are aborted) while the HTTP module still runs.
void DeleteController();

// No check is made in kiosk mode, and none at start-up with --no-update-check.
bool IsCheckAllowed();
bool IsStartupCheckWanted();

// Once the main window runs: the success box when this start finished an update hand-over,
// then the start-up check unless it is switched off.
void OnProgramReady(wxWindow* mainWindow);
} // namespace Updates

// "Check for updates" (121): a check that reports every outcome and shows an offer.
void RegisterUpdateCommands(CommandRegistry& registry);
