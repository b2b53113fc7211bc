// FileTransfer: the file-transfer family: its window, made once and kept for the run, the module's
// reports handed to it from the event bridge, and its commands of the main window.
#pragma once

#include <cstdint>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"

class CommandRegistry;
class FtView;
class wxWindow;

namespace FileTransfer
{
// The window, made hidden on first use (GUI thread).
FtView* GetWindow();
// The window if it was made.
FtView* GetExistingWindow();
// Destroys the window (its model unshares what is still shared) while the modules still run.
void DeleteWindow();

// What the user may be told of by a pop-up after a module report.
enum class Notice
{
    None,
    FileReceived, // a download of the window arrived whole and verified
    FileSent,     // a member finished downloading a file of the window
};

// The module's report events and the group's leave events (GUI thread, from the event bridge).
Notice OnModuleEvent(const RefPtr<Event>& event);
void OnMemberLeft(uint32_t userId);
void OnConferenceLeft();
void OnTick();
// Transfers that leaving the conference would break.
int CountActiveTransfers();
// Asked before the user leaves a conference: true when no transfer runs or the user answered
// Yes to breaking them.
bool MayLeaveConference(wxWindow* parent);
} // namespace FileTransfer

// The main window's "File Transfer" entry (105).
void RegisterFileTransferCommands(CommandRegistry& registry);
