// Update hand-over between the old program, the downloaded copy and the replaced program; the portable
// launcher.
#pragma once

#include <string>
#include <vector>

// The hand-over in three processes, ordered by the process switch:
//   1. the old program verifies the downloaded copy's signature and starts it with
//      "--updateto=<old program path>" (InitiateUpdate), then quits;
//   2. the copy waits for the old program to end, copies itself over the old program file
//      and starts it with "--updatefrom=<copy path>" (PerformUpdateTo), then ends;
//   3. the replaced program waits for the copy to end, deletes it and starts normally
//      with justUpdated set (FinishUpdateFrom).
// The copy must lie in the data directory's update folder; "--updateto=" names an existing
// program file outside it and "--updatefrom=" a file inside it, otherwise the argument is
// refused, so that no argument can make the program overwrite or delete other files.

// Old program: true when the verified copy was started under the process switch.
bool InitiateUpdate(const std::string& downloadedPath);

// Start-up step of every start: stores the arguments (args[0] is the program), acts on the
// first hand-over argument and checks the portable launcher. True when start-up must end.
bool HandleUpdateHandOver(const std::vector<std::string>& args);

void PerformUpdateTo(const std::string& oldPath);
void FinishUpdateFrom(const std::string& copyPath);
void CheckPortableLauncher();

// The stored arguments after the program name, without the hand-over arguments, in order.
std::vector<std::string> GetForwardedArguments();
// Full path of the running program file.
std::string GetProgramPath();
// The data directory's update folder.
std::string GetUpdateFolder();
// Copies source over destination through a temporary file in the destination's folder
// that is renamed into place with the executable bits; false (destination unchanged) on
// any failure.
bool CopyProgramFile(const std::string& destination, const std::string& source);
// Cuts the path at its last '/' (the separator included); no separator: unchanged.
void StripLastPathComponent(std::string& path);
// True when the file holds exactly the built-in launcher.
bool IsLauncherCurrent(const std::string& path);
// Writes the built-in launcher (executable); false on failure.
bool WriteLauncher(const std::string& path);
// Writes "line=20\n", creating the file's folder (one level) when missing.
bool WriteRecoveryFile(const std::string& path);

// The built-in launcher of the portable edition.
const std::vector<unsigned char>& BuiltInLauncher();
