// The private update folder and the files written into it.
#include "gui/update/update_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/debug/debug.h"

namespace
{
constexpr char kEditionFolder[] = "selvane_opal";
} // namespace

std::string UpdateDownloadFolder(const std::string& dataDirectory, int32_t ownBuild)
{
    return dataDirectory + "/update/" + kEditionFolder + "_1.5.1.20." + std::to_string(ownBuild);
}

bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        DEBUG_ERROR("cannot create the folder %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    // O_NOFOLLOW|O_DIRECTORY: a link planted in its place is refused, not followed.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        DEBUG_ERROR("%s is not a folder of its own: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    struct stat info
    {
    };
    bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (!ok)
        DEBUG_ERROR("the folder %s belongs to another user", LogSafeText(path).c_str());
    ok = ok && fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
    {
        DEBUG_ERROR("cannot remove the earlier %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
    {
        DEBUG_ERROR("cannot create %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size())
    {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += static_cast<size_t>(written);
    }
    // The mode asked for, whatever the umask made of it.
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
    {
        DEBUG_ERROR("cannot write %s: %s", LogSafeText(path).c_str(), std::strerror(errno));
        unlink(path.c_str());
    }
    return ok;
}
