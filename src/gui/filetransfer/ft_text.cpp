// Texts of the file-transfer window.
#include "gui/filetransfer/ft_text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "gui/conference_control/peer_text.h"
#include "gui/filetransfer/ft_model.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"
#include "mods/ftm/ftm_file_id.h"

namespace
{
// Turns sizes, rates, paths and codes of file transfer into the strings the window shows. Size,
// rate and progress texts share the small formatter below, while entry states come back as
// untranslated keys for the caller to translate. No function keeps state between calls, so their
// order does not matter. FtErrorMessage is the one that looks up its translation itself.
std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
} // namespace

std::string FtBaseName(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FtSaveName(const std::string& offeredName)
{
    // The first pass drops control characters before the leading dots are looked for, and allows
    // four times the final length so that stripped dots and spaces do not use up the final limit.
    // An offered "../..report" ends as "report".
    std::string name = SanitizePeerText(FtBaseName(offeredName), FtmLimits::kMaxNameChars * 4);
    const size_t firstShown = name.find_first_not_of(". ");
    name = firstShown == std::string::npos ? std::string() : name.substr(firstShown);
    name = SanitizePeerText(name, FtmLimits::kMaxNameChars);
    return name.empty() ? std::string("file") : name;
}

std::string FtSizeText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    // The width of 4 pads short numbers on the left: 1536 bytes give " 1.5 kB".
    if (bytes < 1048576)
        return Format("%4.1f kB", static_cast<double>(bytes) / 1024.0);
    return Format("%4.1f MB", static_cast<double>(bytes) / 1048576.0);
}

std::string FtRateText(int32_t bitsPerSecond)
{
    // A kB is 8000 bits here, so 1000000 bits per second read "125.0 kB/s".
    return bitsPerSecond > 0 ? Format("%3.1f kB/s", bitsPerSecond * 0.000125) : std::string();
}

std::string FtProgressText(int64_t done, int64_t size)
{
    const double whole = size > 0 ? static_cast<double>(size) : 1.0;
    return Format("%3.1f%%", static_cast<double>(done) * 100.0 / whole);
}

std::string FtSourcesText(int32_t sources, int32_t pureSources, bool& red)
{
    // Red depends on the pure count alone: 5 sources with 3 pure give "3(2)", while 0 of 0 gives a
    // red "0".
    red = pureSources == 0;
    if (pureSources == sources)
        return std::to_string(sources);
    return std::to_string(pureSources) + "(" + std::to_string(sources - pureSources) + ")";
}

FtStateText FtEntryState(const FtTransferEntry& entry)
{
    // The tests run in order of precedence: a negative state hides completion and rates, so a
    // failed entry is not shown as uploading.
    if (entry.GetState() < 0)
        return {entry.GetState() == kFtStateCancelled ? "Cancelled" : "Failed", {128, 0, 0}};
    const FtRgb green{0, 96, 0};
    const bool up = entry.GetUploadRate() > 0;
    const bool down = entry.GetDownloadRate() > 0;
    if (entry.IsOwnShare())
        return {up ? "Uploading" : "Shared", green};
    if (entry.IsCompleted())
        return {up ? "Uploading" : "Completed", green};
    const FtRgb colour = entry.GetPureSourceCount() == 0 ? FtRgb{96, 96, 0} : green;
    if (up && down)
        return {"Transfering", colour};
    if (up)
        return {"Uploading", colour};
    return {down ? "Downloading" : "Waiting", colour};
}

std::string FtErrorMessage(int32_t code, const std::string& name, const std::string& path)
{
    const TextKeys::FtmError error = TextKeys::FileTransferError(code);
    const std::string text = Translate(error.key);
    std::string message;
    // There is no default: a kind outside these three leaves the message empty at this point.
    switch (error.values)
    {
    case TextKeys::FtmError::NamePath:
        message = TextKeys::FillPlaceholders(text, {name, path});
        break;
    case TextKeys::FtmError::NamePathLimit:
        message = TextKeys::FillPlaceholders(text, {name, path, "1024"});
        break;
    case TextKeys::FtmError::NameCodePath:
        message = TextKeys::FillPlaceholders(text, {name, std::to_string(code), path});
        break;
    }
    if (error.systemError != 0)
        message += "\n\n" + std::string(std::strerror(error.systemError));
    return message;
}
