// Update hand-over: the three processes of an update, the program file copy and the portable launcher.
#include "app/update_hand_over.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/process_switch.h"
#include "app/update_signature.h"
#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/update_termination_dialog.h"
#include "languages/service/language.h"

namespace
{

const char kUpdateToPrefix[] = "--updateto=";
const char kUpdateFromPrefix[] = "--updatefrom=";
const char kUpdateFolderName[] = "/update";
const char kSignatureSuffix[] = ".sig";
const char kLauncherFileName[] = "/VorlanPortable";
const char kRecoveryFileName[] = "/Data/recovery.ini";
const char kRecoveryFormat[] = "line=%i\n";
constexpr int kProductLine = 20;
constexpr size_t kCopyBlockBytes = 32768;
constexpr uint32_t kCopyEndWaitMs = 5000;

// The process's arguments, stored by HandleUpdateHandOver.
std::vector<std::string> storedArguments;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void ShowErrorBox(const char* key)
{
    Language* language = Language::GetInstance();
    MessageBoxW box(nullptr, -1, language->Translate("Error"), language->Translate(key),
                    MessageBoxW::IconError, MessageBoxW::ButtonOk);
    box.ShowModal();
}

// The canonical form of an existing path; empty when it does not exist.
std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

// True when path (canonical) lies below folder (canonical).
bool IsBelow(const std::string& path, const std::string& folder)
{
    return !path.empty() && !folder.empty() && path.size() > folder.size() + 1 &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writes data to a temporary file beside path and renames it into place.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, mode_t mode)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
    {
        DEBUG_ERROR("cannot create a file beside %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size)
    {
        const ssize_t written = write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            ok = false;
            break;
        }
        done += static_cast<size_t>(written);
    }
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
    {
        DEBUG_ERROR("cannot write %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        unlink(temp.c_str());
    }
    return ok;
}

std::vector<std::string> HandOverArguments(const std::string& program, const char* prefix,
                                           const std::string& path)
{
    std::vector<std::string> argv{program};
    for (const std::string& argument : GetForwardedArguments())
        argv.push_back(argument);
    argv.push_back(prefix + path);
    return argv;
}

} // namespace

std::string GetProgramPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

std::string GetUpdateFolder()
{
    return DataDirectory() + kUpdateFolderName;
}

std::vector<std::string> GetForwardedArguments()
{
    std::vector<std::string> forwarded;
    for (size_t i = 1; i < storedArguments.size(); ++i)
    {
        const std::string& argument = storedArguments[i];
        if (StartsWith(argument, kUpdateToPrefix) || StartsWith(argument, kUpdateFromPrefix))
            continue;
        forwarded.push_back(argument);
    }
    return forwarded;
}

void StripLastPathComponent(std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos)
        path.erase(separator);
}

bool CopyProgramFile(const std::string& destination, const std::string& source)
{
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
    {
        DEBUG_ERROR("cannot read %s: %s", LogSafeText(source).c_str(), std::strerror(errno));
        return false;
    }
    std::vector<unsigned char> data;
    bool ok = fseeko(in, 0, SEEK_END) == 0;
    const off_t size = ok ? ftello(in) : -1;
    ok = ok && size >= 0 && fseeko(in, 0, SEEK_SET) == 0;
    if (ok)
    {
        data.resize(static_cast<size_t>(size));
        // Whole blocks, then the remainder (which may be empty).
        const size_t blocks = data.size() / kCopyBlockBytes;
        for (size_t block = 0; ok && block < blocks; ++block)
        {
            ok = std::fread(data.data() + block * kCopyBlockBytes, 1, kCopyBlockBytes, in) == kCopyBlockBytes;
        }
        const size_t rest = data.size() % kCopyBlockBytes;
        ok = ok && (rest == 0 || std::fread(data.data() + blocks * kCopyBlockBytes, 1, rest, in) == rest);
    }
    std::fclose(in);
    if (!ok)
    {
        DEBUG_ERROR("cannot read %s completely", LogSafeText(source).c_str());
        return false;
    }
    return WriteFileReplacing(destination, data.data(), data.size(), 0755);
}

bool IsLauncherCurrent(const std::string& path)
{
    const std::vector<unsigned char>& launcher = BuiltInLauncher();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<unsigned char> content(launcher.size() + 1);
    const size_t read = std::fread(content.data(), 1, content.size(), file);
    std::fclose(file);
    return read == launcher.size() && std::equal(launcher.begin(), launcher.end(), content.begin());
}

bool WriteLauncher(const std::string& path)
{
    const std::vector<unsigned char>& launcher = BuiltInLauncher();
    return WriteFileReplacing(path, launcher.data(), launcher.size(), 0755);
}

bool WriteRecoveryFile(const std::string& path)
{
    std::string folder = path;
    StripLastPathComponent(folder);
    struct stat info;
    if (!folder.empty() && stat(folder.c_str(), &info) != 0 && mkdir(folder.c_str(), 0700) != 0)
    {
        DEBUG_ERROR("cannot create %s: %s", LogSafeText(folder).c_str(), std::strerror(errno));
        return false;
    }
    char content[64];
    const int length = std::snprintf(content, sizeof content, kRecoveryFormat, kProductLine);
    return WriteFileReplacing(path, content, static_cast<size_t>(length), 0600);
}

void CheckPortableLauncher()
{
    if (!portableMode)
        return;
    std::string launcherPath;
    if (const char* value = std::getenv("VORLAN_LAUNCHERPATH"))
    {
        launcherPath = value;
    }
    else
    {
        launcherPath = GetProgramPath();
        StripLastPathComponent(launcherPath);
        StripLastPathComponent(launcherPath);
        launcherPath += kLauncherFileName;
    }
    if (!IsLauncherCurrent(launcherPath))
        WriteLauncher(launcherPath);

    std::string recoveryPath;
    if (const char* value = std::getenv("VORLAN_RECOVERYPATH"))
    {
        recoveryPath = value;
    }
    else
    {
        recoveryPath = launcherPath;
        StripLastPathComponent(recoveryPath);
        recoveryPath += kRecoveryFileName;
    }
    WriteRecoveryFile(recoveryPath);
}

bool InitiateUpdate(const std::string& downloadedPath)
{
    if (!VerifyUpdateSignature(downloadedPath))
    {
        ShowErrorBox("InitiateUpdateFailedError");
        return false;
    }
    // The downloaded file is started as a program of its own.
    chmod(downloadedPath.c_str(), 0700);
    GlobalConfig::GetInstance()->Save();
    Config::GetInstance()->Save();
    if (!StartWithProcessSwitch(HandOverArguments(downloadedPath, kUpdateToPrefix, GetProgramPath())))
    {
        ShowErrorBox("InitiateUpdateFailedError");
        return false;
    }
    return true;
}

void PerformUpdateTo(const std::string& oldPath)
{
    const std::string updateFolder = Canonical(GetUpdateFolder());
    const std::string ownPath = Canonical(GetProgramPath());
    if (!IsBelow(ownPath, updateFolder))
    {
        DEBUG_ERROR("%s refused: this program is not a downloaded update", kUpdateToPrefix);
        return;
    }
    const std::string target = Canonical(oldPath);
    if (target.empty() || !IsRegularFile(target) || IsBelow(target, updateFolder) || target == ownPath ||
        access(target.c_str(), X_OK) != 0)
    {
        DEBUG_ERROR("%s refused: %s is not the installed program", kUpdateToPrefix,
                    LogSafeText(oldPath).c_str());
        return;
    }

    GlobalConfig::GetInstance()->SetUpdateHandOver(true);
    GlobalConfig::GetInstance()->Load();

    int result = 0;
    {
        UpdateTerminationDialog dialog(nullptr, [] { return WaitForProcessSwitch(0); });
        result = dialog.ShowModal();
    }
    if (result == wxID_CANCEL)
        return;
    if (result == wxID_ABORT)
    {
        ShowErrorBox("TerminateUpdateFailedError");
        return;
    }
    if (!CopyProgramFile(target, ownPath))
    {
        ShowErrorBox("CopyUpdateFailedError");
        return;
    }
    if (!StartWithProcessSwitch(HandOverArguments(target, kUpdateFromPrefix, ownPath)))
    {
        ShowErrorBox("StartUpdateFailedError");
    }
}

void FinishUpdateFrom(const std::string& copyPath)
{
    const std::string updateFolder = Canonical(GetUpdateFolder());
    const std::string copy = Canonical(copyPath);
    if (!IsBelow(copy, updateFolder) || !IsRegularFile(copy) || copy == Canonical(GetProgramPath()))
    {
        DEBUG_ERROR("%s refused: %s is not a downloaded update", kUpdateFromPrefix,
                    LogSafeText(copyPath).c_str());
        return;
    }
    GlobalConfig::GetInstance()->SetUpdateHandOver(false);
    if (!WaitForProcessSwitch(kCopyEndWaitMs))
    {
        DEBUG_ERROR("the update copy has not ended yet");
    }
    unlink(copy.c_str());
    // The copy's detached signature went with it.
    unlink((copy + kSignatureSuffix).c_str());
    std::string folder = copy;
    StripLastPathComponent(folder);
    // A folder that holds more than the copy stays.
    if (folder != updateFolder)
        rmdir(folder.c_str());
    justUpdated = true;
    DEBUG_INFO("update finished");
}

bool HandleUpdateHandOver(const std::vector<std::string>& args)
{
    storedArguments = args;
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (StartsWith(args[i], kUpdateToPrefix))
        {
            PerformUpdateTo(args[i].substr(std::strlen(kUpdateToPrefix)));
            return true;
        }
        if (StartsWith(args[i], kUpdateFromPrefix))
        {
            FinishUpdateFrom(args[i].substr(std::strlen(kUpdateFromPrefix)));
            CheckPortableLauncher();
            return false;
        }
    }
    CheckPortableLauncher();
    return false;
}
