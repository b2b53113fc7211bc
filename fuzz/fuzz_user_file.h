// The set-up and the check shared by the fuzz targets that read a user's file, save it and read it again.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "config/config.h"
#include "fuzz/fuzz_data_home.h"

// Empties the private data directory (made at the first call and created by the client's own
// look-up) and writes the input into it as fileName; returns the file's path.
inline std::string WriteFuzzUserFile(const char* fileName, const uint8_t* data, size_t size)
{
    static const std::string dataDirectory = MakeFuzzDataHome();
    Config::GetDataDirectory(); // creates it
    EmptyFuzzDataDirectory(dataDirectory);
    const std::string path = dataDirectory + "/" + fileName;
    WriteFuzzFile(path, data, size);
    return path;
}

// Aborts, showing both reads, when the read after the save differs from the first one.
inline void AbortUnlessSameAfterSave(const char* what, const std::string& first, const std::string& second)
{
    if (first == second)
        return;
    const char* firstEnd = !first.empty() && first.back() == '\n' ? "" : "\n";
    const char* secondEnd = !second.empty() && second.back() == '\n' ? "" : "\n";
    fprintf(stderr, "%s:\n--- first\n%s%s--- second\n%s%s", what, first.c_str(), firstEnd, second.c_str(),
            secondEnd);
    abort();
}
