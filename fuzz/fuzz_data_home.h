// A private data directory for the fuzz targets that read the user's files, emptied between runs.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

// Creates a fresh folder, makes it XDG_DATA_HOME and returns its "vorlan" data directory.
inline std::string MakeFuzzDataHome()
{
    char pattern[] = "/tmp/vorlan-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    setenv("XDG_DATA_HOME", pattern, 1);
    return std::string(pattern) + "/vorlan";
}

// Removes everything below the data directory (the directory itself stays).
inline void EmptyFuzzDataDirectory(const std::string& dataDirectory)
{
    nftw(
        dataDirectory.c_str(),
        [](const char* path, const struct stat*, int, struct FTW* where)
        { return where->level == 0 ? 0 : remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

// Writes bytes to path (mode 0600); aborts when that fails, since the run would test nothing.
inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0)
        abort();
}
