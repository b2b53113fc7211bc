// Profile actions without a window: activating a profile (with its first-run wizard and the
// roll-back when that is cancelled), the fallback of a removal, duplicating a profile.
#pragma once

#include <cstdint>
#include <functional>

class GlobalConfig;

// What activating a profile asks of the main window and of the first-run wizard. Without a
// layout hook nothing is saved or restored; without a wizard runner a profile whose wizard is
// pending is taken as it is (the program has no wizard yet to run).
namespace Profiles
{
struct Surroundings
{
    std::function<void()> saveLayout;
    std::function<void()> restoreLayout;
    // Runs the first-run wizard from the page; true when it was finished.
    std::function<bool(int32_t page)> runWizard;
};
} // namespace Profiles
void SetProfileSurroundings(Profiles::Surroundings surroundings);
// The one place the first-run wizard is handed in (by the family that builds it).
void SetProfileWizardRunner(std::function<bool(int32_t page)> runWizard);

// Makes the profile active: the layout saved into the current profile, the switch, the
// first-run wizard when the new profile's settings say it was started and not finished (a
// wizard that is not finished switches back and removes the new profile), the new profile's
// layout. False when the switch failed or was rolled back.
bool ActivateProfile(GlobalConfig& config, int32_t id);

// The first profile in list order, other than the excluded one, whose settings file exists;
// -1 when there is none.
int32_t FindFallbackProfile(GlobalConfig& config, int32_t excludedId);

// Whether another profile than the given one uses the same address book.
bool OtherProfileUsesAddressBook(GlobalConfig& config, int32_t profileId);

// A new profile with the selected profile's address book and a byte copy of its settings file,
// listed in config.ini; not activated. Returns its id, -1 when nothing was made (the source is
// gone, or its settings could not be copied: then no profile is left behind).
int32_t DuplicateProfile(GlobalConfig& config, int32_t sourceId);

// A new profile (generated name and file, an empty settings file, the first address book),
// added to the list; returns its id, -1 when none could be made.
int32_t NewProfile(GlobalConfig& config);
