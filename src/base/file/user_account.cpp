// The current user's password-file entry, looked up without the shared static buffer.
#include "base/file/user_account.h"

#include <unistd.h>

std::optional<std::string> UserAccountField(char* passwd::*field)
{
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) != 0 || result == nullptr ||
        result->*field == nullptr)
    {
        return std::nullopt;
    }
    return std::string(result->*field);
}
