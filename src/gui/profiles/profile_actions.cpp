// Profile actions: activation with the first-run wizard, fallback, duplicate and new profiles.
#include "gui/profiles/profile_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/debug/debug.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/safe_file.h"
#include "config/start_flags.h"

namespace
{

// Carries out profile operations on the GlobalConfig together with the settings files in the data
// directory. Activation reaches the window layout and the wizard through callbacks kept in one
// static object; a callback that is not set is skipped. New and duplicated profiles get their file
// before they are added to the configuration, which is then saved. Functions that return an id use
// -1 for failure.
constexpr uint64_t kMaxSettingsBytes = 16ull * 1024 * 1024;

Profiles::Surroundings& Installed()
{
    // Created at first use, so either setter may be called first.
    static Profiles::Surroundings surroundings;
    return surroundings;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void SetProfileSurroundings(Profiles::Surroundings surroundings)
{
    // The wizard runner has a setter of its own and may already be installed. It is moved out
    // before the assignment overwrites it, and put back if the new surroundings bring none.
    std::function<bool(int32_t)> wizard = std::move(Installed().runWizard);
    Installed() = std::move(surroundings);
    if (!Installed().runWizard)
        Installed().runWizard = std::move(wizard);
}

void SetProfileWizardRunner(std::function<bool(int32_t page)> runWizard)
{
    Installed().runWizard = std::move(runWizard);
}

bool ActivateProfile(GlobalConfig& config, int32_t id)
{
    const Profiles::Surroundings& around = Installed();
    const int32_t previous = config.GetActiveProfileId();
    // The layout is saved before the switch, while the previous profile is still the active one.
    if (around.saveLayout)
        around.saveLayout();
    if (!config.SwitchProfile(id))
        return false;
    Config* settings = Config::GetInstance();
    if (config.FindProfile(id) != nullptr && settings->GetWizardStarted() && around.runWizard &&
        !around.runWizard(settings->GetWizardPageIndex()))
    {
        // The wizard was not finished: back to the previous profile, and the new one goes.
        if (id != previous && config.SwitchProfile(previous))
            config.RemoveProfile(id);
        config.Save();
        if (around.restoreLayout)
            around.restoreLayout();
        return false;
    }
    // config.ini names the active profile from now on, not only once the program ends.
    config.Save();
    if (around.restoreLayout)
        around.restoreLayout();
    return true;
}

int32_t FindFallbackProfile(GlobalConfig& config, int32_t excludedId)
{
    const std::string folder = Config::GetDataDirectory();
    for (int32_t index = 0; index < config.GetProfileCount(); ++index)
    {
        const Profile* profile = config.GetProfile(index);
        if (profile == nullptr || profile->GetId() == excludedId)
            continue;
        // The path is checked before it is joined to the folder, so a file outside the data
        // directory is not considered. The first match in configuration order wins.
        if (IsConfinedRelativePath(profile->GetFile()) && FileExists(folder + profile->GetFile()))
            return profile->GetId();
    }
    return -1;
}

bool OtherProfileUsesAddressBook(GlobalConfig& config, int32_t profileId)
{
    const Profile* profile = config.FindProfile(profileId);
    if (profile == nullptr)
        return false;
    for (int32_t index = 0; index < config.GetProfileCount(); ++index)
    {
        const Profile* other = config.GetProfile(index);
        if (other != nullptr && other->GetId() != profileId &&
            other->GetAddressBookId() == profile->GetAddressBookId())
            return true;
    }
    return false;
}

int32_t NewProfile(GlobalConfig& config)
{
    Profile* profile = config.CreateProfile();
    if (profile == nullptr)
        return -1;
    const std::string path = Config::GetDataDirectory() + profile->GetFile();
    // An existing file keeps its contents, and kiosk mode writes none.
    if (!kioskMode && !FileExists(path))
        WriteFileAtomically(path, std::string());
    if (config.GetAddressBookCount() > 0 && config.GetAddressBook(0) != nullptr)
        profile->SetAddressBookId(config.GetAddressBook(0)->GetId());
    const int32_t id = profile->GetId();
    config.AddProfile(profile);
    config.Save();
    return id;
}

int32_t DuplicateProfile(GlobalConfig& config, int32_t sourceId)
{
    const Profile* source = config.FindProfile(sourceId);
    if (source == nullptr || !IsConfinedRelativePath(source->GetFile()))
        return -1;
    const std::string folder = Config::GetDataDirectory();
    // The active profile's file holds its present settings once saved.
    if (sourceId == config.GetActiveProfileId())
        config.SaveProfile();
    // Read before the copy is created, so a failure here leaves nothing to undo. The limit passed
    // is 16 * 1024 * 1024 = 16777216 bytes.
    const FileRead read = ReadRegularFile(folder + source->GetFile(), kMaxSettingsBytes);
    if (read.status != FileRead::Status::Read)
    {
        DEBUG_ERROR("the settings of profile \"%s\" cannot be read; it is not duplicated",
                    LogSafeText(source->GetName()).c_str());
        return -1;
    }
    Profile* copy = config.CreateProfile();
    if (copy == nullptr)
        return -1;
    copy->SetAddressBookId(source->GetAddressBookId());
    if (!kioskMode && !WriteFileAtomically(folder + copy->GetFile(), read.bytes))
    {
        // Until AddProfile takes it, the copy belongs to this function and must be deleted on
        // failure. After AddProfile it must not be.
        delete copy;
        return -1;
    }
    const int32_t id = copy->GetId();
    config.AddProfile(copy);
    config.Save();
    return id;
}
