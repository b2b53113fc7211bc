// SystemSettings: reading the machine-wide settings file.
#include "app/system_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "base/debug/debug.h"

namespace
{

const char kSystemSettingsPath[] = "/etc/vorlan/system.ini";
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kMaxKeys = 256;
constexpr off_t kMaxFileBytes = 1024 * 1024;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string SystemSettings::GetPath()
{
#ifdef VORLAN_TEST_HOOKS
    const char* path = std::getenv("VORLAN_SYSTEM_INI");
    if (path && *path)
        return path;
#endif
    return kSystemSettingsPath;
}

namespace
{

// The file's bytes: only a regular file is read, opened without blocking, so that a pipe
// or a device at the path is refused instead of waited on; a missing file gives nothing.
std::string ReadSystemFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::string();
    std::string bytes;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)
    {
        DEBUG_ERROR("%s is not a regular file of at most %lld bytes; it is ignored",
                    LogSafeText(path).c_str(), static_cast<long long>(kMaxFileBytes));
        close(fd);
        return bytes;
    }
    char buffer[4096];
    while (bytes.size() <= static_cast<size_t>(kMaxFileBytes))
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return bytes;
}

} // namespace

SystemSettings::SystemSettings(const std::string& path) : path_(path)
{
    std::istringstream file(ReadSystemFile(path));
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line))
    {
        ++lineNumber;
        if (line.size() > kMaxLineBytes)
        {
            DEBUG_ERROR("%s:%d: line too long, ignored", LogSafeText(path).c_str(), lineNumber);
            continue;
        }
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[')
            continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
        {
            DEBUG_ERROR("%s:%d: no '=' in line, ignored", LogSafeText(path).c_str(), lineNumber);
            continue;
        }
        if (values_.size() >= kMaxKeys)
        {
            DEBUG_ERROR("%s: too many keys, the rest is ignored", LogSafeText(path).c_str());
            break;
        }
        values_[Trim(text.substr(0, equals))] = Trim(text.substr(equals + 1));
    }
}

std::string SystemSettings::GetValue(const std::string& key) const
{
    const auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
}

bool SystemSettings::IsKioskMode() const
{
    if (GetValue("kiosk-mode") != "1")
        return false;
    // access() answers for the real user, who is the one running the program.
    return access(path_.c_str(), W_OK) != 0;
}

std::string SystemSettings::GetUpdatePublicKeyPath() const
{
    return GetValue("update-public-key");
}

std::string SystemSettings::GetUpdateServiceAddress() const
{
    return GetValue("update-service");
}
