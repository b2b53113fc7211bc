// AppInstanceChecker: the per-user instance lock and the warning about a second instance.
#include "app/app_instance_checker.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

const char kInstanceLockFormat[] = "VORLAN-";
// Held exclusively while an instance tests and takes the instance lock, so that two
// instances starting at the same moment cannot both find the lock free.
const char kInstanceGuardSuffix[] = ".guard";

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the folder is there but cannot be read or written: a folder without the user's
// rights, or one below a folder the user may not enter.
bool IsUnreadableFolder(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == EACCES;
    if (!S_ISDIR(info.st_mode))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    close(fd);
    return access(path.c_str(), R_OK | W_OK | X_OK) != 0;
}

} // namespace

std::string LoginName()
{
    std::string name;
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_name &&
        *result->pw_name)
    {
        name = result->pw_name;
    }
    else
    {
        name = std::to_string(static_cast<unsigned long>(geteuid()));
    }
    for (char& c : name)
    {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    return name;
}

std::string LockDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsDirectory(runtime))
    {
        const std::string base = std::string(runtime) + "/vorlan";
        const int folderFd = OpenPrivateFolder(base);
        if (folderFd >= 0)
        {
            close(folderFd);
            return base;
        }
        DEBUG_ERROR("the lock folder %s is not a folder (a link is not followed); the data directory is used",
                    LogSafeText(base).c_str());
    }
    const std::string base = DataDirectory();
    if (!CreateDirectories(base))
    {
        DEBUG_ERROR("cannot create the lock folder %s: %s", LogSafeText(base).c_str(), std::strerror(errno));
        return std::string();
    }
    return base;
}

namespace
{

// Opens (creating, mode 0600) the lock file of that name in the folder, close-on-exec and
// never through a link; -1 when that fails (logged). The folder itself is followed only
// when followFolder is set (the data directory may be a link to where the data lives).
int OpenLockFileIn(const std::string& directory, const std::string& name, bool followFolder)
{
    const int folderFd =
        open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFolder ? 0 : O_NOFOLLOW));
    if (folderFd < 0)
    {
        DEBUG_ERROR("cannot open the lock folder %s: %s", LogSafeText(directory).c_str(),
                    std::strerror(errno));
        return -1;
    }
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = openat(folderFd, name.c_str(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
    {
        fd = openat(folderFd, name.c_str(), O_RDONLY | flags); // a lock works on a read-only file too
    }
    const int error = errno;
    close(folderFd);
    const std::string path = directory + "/" + name;
    if (fd < 0)
    {
        DEBUG_ERROR("cannot open the lock file %s: %s", LogSafeText(path).c_str(),
                    error == ELOOP ? "it is a symbolic link" : std::strerror(error));
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        DEBUG_ERROR("the lock file %s is not a regular file", LogSafeText(path).c_str());
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int OpenLockFile(const std::string& name)
{
    const std::string directory = LockDirectory();
    if (directory.empty())
        return -1;
    return OpenLockFileIn(directory, name, directory == DataDirectory());
}

AppInstanceChecker::AppInstanceChecker()
{
    const std::string name = kInstanceLockFormat + LoginName();
    // The lock of the user's session, and the one of the data: an instance that could
    // take neither cannot tell whether another one runs.
    std::vector<std::string> folders;
    const std::string lockFolder = LockDirectory();
    if (!lockFolder.empty())
        folders.push_back(lockFolder);
    const std::string dataFolder = DataDirectory();
    if (dataFolder != lockFolder && CreateDirectories(dataFolder))
        folders.push_back(dataFolder);
    for (const std::string& folder : folders)
    {
        const int fd = TakeInstanceLock(folder, name, folder == dataFolder);
        if (fd >= 0)
            lockFds_.push_back(fd);
    }
    lockFailed_ = lockFds_.empty();
    if (lockFailed_)
    {
        DEBUG_ERROR("no instance lock could be taken: whether another instance runs is unknown");
        if (IsUnreadableFolder(dataFolder))
        {
            unreadableDataFolder_ = dataFolder;
            DEBUG_ERROR("the data folder %s cannot be read", LogSafeText(dataFolder).c_str());
        }
    }
}

int AppInstanceChecker::TakeInstanceLock(const std::string& folder, const std::string& name,
                                         bool followFolder)
{
    const int guardFd = OpenLockFileIn(folder, name + kInstanceGuardSuffix, followFolder);
    if (guardFd < 0)
        return -1;
    while (flock(guardFd, LOCK_EX) != 0)
    {
        if (errno == EINTR)
            continue;
        DEBUG_ERROR("flock on the instance guard failed: %s", std::strerror(errno));
        close(guardFd);
        return -1;
    }
    int lockFd = OpenLockFileIn(folder, name, followFolder);
    if (lockFd >= 0)
    {
        // Free for an exclusive lock: no other instance holds its shared one.
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EWOULDBLOCK)
            {
                alreadyExisted_ = true;
            }
            else
            {
                DEBUG_ERROR("flock on the instance lock failed: %s", std::strerror(errno));
                close(lockFd);
                lockFd = -1;
            }
        }
    }
    // Every instance holds a shared lock, so that the name stays taken as long as any
    // instance runs (also one started without the instance check).
    while (lockFd >= 0 && flock(lockFd, LOCK_SH) != 0)
    {
        if (errno == EINTR)
            continue;
        DEBUG_ERROR("cannot take the instance lock: %s", std::strerror(errno));
        close(lockFd);
        lockFd = -1;
    }
    close(guardFd);
    return lockFd;
}

AppInstanceChecker::~AppInstanceChecker()
{
    for (int fd : lockFds_)
        close(fd);
}

bool AppInstanceChecker::WarnIfAnotherInstance() const
{
    const std::string message = WarningText();
    if (message.empty())
        return false;
    Language* language = Language::GetInstance();
    MessageBoxW box(nullptr, -1, language->Translate("Multiple VORLAN instances"), message,
                    MessageBoxW::IconWarning, MessageBoxW::ButtonOk);
    box.ShowModal();
    return true;
}

std::string AppInstanceChecker::WarningText() const
{
    if (!IsAnotherInstanceRunning() && !lockFailed_)
        return std::string();
    Language* language = Language::GetInstance();
    std::string message;
    if (!lockFailed_)
    {
        message = language->Translate("Another VORLAN instance is already running, aborting.");
    }
    else if (!unreadableDataFolder_.empty())
    {
        // The folder's name takes the place of the text's one "%s".
        message = language->Translate("The data folder\n%s\ncannot be read, aborting.");
        const size_t slot = message.find("%s");
        if (slot != std::string::npos)
            message.replace(slot, 2, unreadableDataFolder_);
    }
    else
    {
        message =
            language->Translate("Whether another VORLAN instance is running cannot be checked, aborting.");
    }
    return message;
}
