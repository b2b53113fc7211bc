// Small text and file helpers shared by the reading of config.ini and the profile operations.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace config_file_text
{

// The format (a key pattern with one %d, or the like) with the number put in.
inline std::string Format1(const char* format, int32_t number)
{
    char text[128];
    snprintf(text, sizeof text, format, number);
    return text;
}

// Whether anything (a file, a folder, a link) stands at the path.
inline bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

} // namespace config_file_text
