// SystemSettings: reading the machine-wide settings file.
#include "base/app/system_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/debug/debug.h"

namespace
{

// Reads "key=value" lines from an ini file into a map once, in the constructor, and answers later
// queries from that map. A file that cannot be opened leaves the map empty, so lookups then give
// empty strings and kiosk mode is off. Bad lines are logged and skipped.
const char kSystemSettingsPath[] = "/etc/vorlan/system.ini";
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kMaxKeys = 256;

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

SystemSettings::SystemSettings(const std::string& path) : path(path)
{
    std::ifstream file(path);
    if (!file)
        return;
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
        // Section headers are skipped like comments, so keys of different sections share one map.
        if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[')
            continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
        {
            DEBUG_ERROR("%s:%d: no '=' in line, ignored", LogSafeText(path).c_str(), lineNumber);
            continue;
        }
        if (values.size() >= kMaxKeys)
        {
            DEBUG_ERROR("%s: too many keys, the rest is ignored", LogSafeText(path).c_str());
            break;
        }
        // The first '=' splits the line: "a = b=c" stores "b=c" under "a". A key that is repeated
        // keeps its last value.
        values[Trim(text.substr(0, equals))] = Trim(text.substr(equals + 1));
    }
}

std::string SystemSettings::GetValue(const std::string& key) const
{
    const auto found = values.find(key);
    // An absent key and an empty value look the same to the caller.
    return found == values.end() ? std::string() : found->second;
}

bool SystemSettings::IsKioskMode() const
{
    if (GetValue("kiosk-mode") != "1")
        return false;
    // access() answers for the real user, who is the one running the program.
    return access(path.c_str(), W_OK) != 0;
}

std::string SystemSettings::GetUpdatePublicKeyPath() const
{
    return GetValue("update-public-key");
}
