// The data directory's path and the creation of private folders.
#include "base/file/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/file/user_account.h"

namespace
{

std::string UserHome()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        return home;
    }
    return UserAccountField(&passwd::pw_dir).value_or("/tmp");
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string DataDirectory()
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        return std::string(dataHome) + "/vorlan";
    }
    return UserHome() + "/.local/share/vorlan";
}

bool CreateDirectories(const std::string& path)
{
    if (path.empty())
    {
        return false;
    }
    size_t next = 1;
    while (true)
    {
        size_t slash = path.find('/', next);
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            return false;
        }
        if (slash == std::string::npos)
        {
            break;
        }
        next = slash + 1;
    }
    return IsDirectory(path);
}

int OpenPrivateFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
    {
        return -1;
    }
    if (slash > 0 && !CreateDirectories(path.substr(0, slash)))
    {
        return -1;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        return -1;
    }
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
