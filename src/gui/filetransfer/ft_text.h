// The texts of the file-transfer window: cell formats, state texts, the default save name and
// the error messages.
#pragma once

#include <cstdint>
#include <string>

class FtTransferEntry;

// The part of a path after its last '/' or '\' (the whole path when it has neither).
std::string FtBaseName(const std::string& path);

// The name the save dialog proposes for a file a member offers: its base name only, without
// control characters and leading dots, at most 128 characters; "file" when nothing is left.
std::string FtSaveName(const std::string& offeredName);

// "%d B", "%4.1f kB" or "%4.1f MB".
std::string FtSizeText(int64_t bytes);
// Bits per second as "%3.1f kB/s" (1000 bytes); empty for 0 or less.
std::string FtRateText(int32_t bitsPerSecond);
// "%3.1f%%" of done of size (a size of 0 taken as 1), computed in 64 bits.
std::string FtProgressText(int64_t done, int64_t size);
// "N" when all sources are pure, else "M(N-M)"; red is set when there is no pure source.
std::string FtSourcesText(int32_t sources, int32_t pureSources, bool& red);

struct FtRgb
{
    unsigned char r, g, b;
    bool operator==(const FtRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// The untranslated state key of an entry in a grid and its colour.
struct FtStateText
{
    std::string key;
    FtRgb colour;
};
FtStateText FtEntryState(const FtTransferEntry& entry);

// The translated message of a failed transfer of name into path with the module's code; the
// full disk also names the system's reason.
std::string FtErrorMessage(int32_t code, const std::string& name, const std::string& path);
