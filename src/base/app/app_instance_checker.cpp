// AppInstanceChecker: the per-user instance lock and the warning about a second instance.
#include "base/app/app_instance_checker.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/debug/debug.h"
#include "mods/gui/main/language/language.h"
#include "mods/gui/main/message_box_w.h"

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
    std::string base;
    if (runtime && runtime[0] == '/' && IsDirectory(runtime))
    {
        base = std::string(runtime) + "/vorlan";
    }
    else
    {
        base = DataDirectory();
    }
    if (!CreateDirectories(base))
    {
        DEBUG_ERROR("cannot create the lock folder %s: %s", LogSafeText(base).c_str(), std::strerror(errno));
        return std::string();
    }
    return base;
}

int OpenLockFile(const std::string& name)
{
    const std::string directory = LockDirectory();
    if (directory.empty())
        return -1;
    const std::string path = directory + "/" + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        DEBUG_ERROR("cannot open the lock file %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
    }
    return fd;
}

AppInstanceChecker::AppInstanceChecker()
{
    const std::string name = kInstanceLockFormat + LoginName();
    const int guardFd = OpenLockFile(name + kInstanceGuardSuffix);
    if (guardFd >= 0)
    {
        while (flock(guardFd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    lockFd = OpenLockFile(name);
    if (lockFd >= 0)
    {
        // Free for an exclusive lock: no other instance holds its shared one.
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        {
            alreadyExisted = false;
        }
        else if (errno == EWOULDBLOCK)
        {
            alreadyExisted = true;
        }
        else
        {
            DEBUG_ERROR("flock on the instance lock failed: %s", std::strerror(errno));
        }
        // Every instance holds a shared lock, so that the name stays taken as long as any
        // instance runs (also one started without the instance check).
        while (flock(lockFd, LOCK_SH) != 0)
        {
            if (errno == EINTR)
                continue;
            DEBUG_ERROR("cannot take the instance lock: %s", std::strerror(errno));
            close(lockFd);
            lockFd = -1;
            break;
        }
    }
    if (guardFd >= 0)
        close(guardFd);
}

AppInstanceChecker::~AppInstanceChecker()
{
    if (lockFd >= 0)
        close(lockFd);
}

bool AppInstanceChecker::WarnIfAnotherInstance() const
{
    if (!IsAnotherInstanceRunning())
        return false;
    Language* language = Language::GetInstance();
    MessageBoxW box(nullptr, -1, language->Translate("Multiple VORLAN instances"),
                    language->Translate("Another VORLAN instance is already running, aborting."),
                    MessageBoxW::IconWarning, MessageBoxW::ButtonOk);
    box.ShowModal();
    return true;
}
