// The update check's protocol: request, answer blocks and values, the rule and the progress texts.
#include "gui/update/update_check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace
{

// Both characters count, so a "\r\n" answer simply gives an empty line between two lines, which
// GetUpdateValue skips along with the blanks.
bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlankOrBreak(char c)
{
    return c == ' ' || c == '\t' || IsLineBreak(c);
}

// The value behind position start, up to the first unescaped line break.
std::string ReadValue(const std::string& block, size_t start)
{
    // Escapes are resolved before the trim, so an escaped "\n" or "\t" at the end of a value is
    // cut like real white space. A lone backslash as the block's last character is kept, because
    // nothing follows it to escape.
    std::string value;
    for (size_t i = start; i < block.size() && !IsLineBreak(block[i]); ++i)
    {
        if (block[i] != '\\' || i + 1 >= block.size())
        {
            value += block[i];
            continue;
        }
        const char next = block[++i];
        switch (next)
        {
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case '\\':
            value += '\\';
            break;
        default:
            // Kept as written, a line break too; the value goes on.
            value += std::string(1, '\\') + next;
            break;
        }
    }
    // The cast is needed: isspace is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    return value;
}

std::string Printed(const char* format, int32_t a, int32_t b = 0, int32_t c = 0)
{
    // snprintf cuts a longer text at 63 characters. Arguments the format does not use are ignored,
    // which is why b and c can have defaults.
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

std::string GetUpdateValue(const std::string& block, const std::string& key)
{
    size_t i = 0;
    while (i < block.size())
    {
        // The skip crosses empty lines too, so i then stands on a line's first visible character
        // or at the end. At the end compare is still valid and sees an empty string, which does
        // not match a non-empty key.
        while (i < block.size() && IsBlankOrBreak(block[i]))
            ++i;
        if (block.compare(i, key.size(), key) == 0)
            return ReadValue(block, i + key.size());
        while (i < block.size() && !IsLineBreak(block[i]))
            ++i;
    }
    return std::string();
}

bool ExtractUpdateBlock(const std::string& text, int32_t line, std::string& block, std::string& rest)
{
    const std::string head = "line=" + std::to_string(line);
    // rest is set before the search, so it is filled even when the number occurs nowhere; block is
    // left untouched on failure.
    rest = text;
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + head.size()))
    {
        const size_t end = at + head.size();
        const bool startsLine = at == 0 || IsBlankOrBreak(text[at - 1]);
        // The whole number: "line=205" is not line 20.
        const bool wholeNumber = end == text.size() || IsBlankOrBreak(text[end]);
        if (!startsLine || !wholeNumber)
        {
            rest = text.substr(end);
            continue;
        }
        // npos is the largest size_t, so min picks whichever break was found, and gives npos when
        // neither was; the block then runs to the end of the text.
        const size_t next = std::min(text.find("\nline=", end), text.find("\rline=", end));
        block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        return true;
    }
    return false;
}

int32_t ParseBuildNumber(const std::string& block)
{
    const std::string os = GetUpdateValue(block, "os=");
    const std::string build = GetUpdateValue(block, "build=");
    if (os.empty() || strcasecmp(os.c_str(), UpdateCheck::kSystemName) != 0 || build.empty())
        return -1;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number. Text behind the digits is ignored ("1200b" gives 1200), and
    // text without leading digits gives 0.
    errno = 0;
    const long value = std::strtol(build.c_str(), nullptr, 10);
    // An offer beyond the 32-bit range is no build this program can compare with.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return -1;
    return static_cast<int32_t>(value);
}

void UpdateCheckParams::Parse(const std::string& block)
{
    name = GetUpdateValue(block, "name=");
    download = GetUpdateValue(block, "download=");
    licensetext = GetUpdateValue(block, "licensetext=");
    binary = GetUpdateValue(block, "binary=");
    date = GetUpdateValue(block, "date=");
    lang = GetUpdateValue(block, "lang=");
    note = GetUpdateValue(block, "note=");
    info = GetUpdateValue(block, "info=");
    news = GetUpdateValue(block, "news=");
    // Emptiness is tested again for the closing quote, since a note of one single quote character
    // is already empty after the first step.
    if (!note.empty() && note.front() == '"')
        note.erase(0, 1);
    if (!note.empty() && note.back() == '"')
        note.pop_back();
    parsed = true;
}

std::string BuildCheckUrl(const std::string& serviceAddress, int32_t ownBuild,
                          const std::string& languageCode)
{
    std::string address = serviceAddress;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (address.empty())
        return std::string();
    char query[160];
    std::snprintf(query, sizeof query, "updatechecker.php?current=%d&line=%d&os=%s&lang=%s&ver=0", ownBuild,
                  UpdateCheck::kProductLine, UpdateCheck::kSystemName, languageCode.c_str());
    return address + "/" + query;
}

bool IsSecureUrl(const std::string& url)
{
    return strncasecmp(url.c_str(), "https://", 8) == 0;
}

CheckOutcome EvaluateCheckAnswer(const std::string& answer, int32_t ownBuild)
{
    CheckOutcome outcome;
    std::string block;
    std::string rest;
    // Parsing happens before the build comparison, so values such as news are filled in even when
    // nothing newer is offered. The caller relies on this for the page it opens after an update.
    const bool found = ExtractUpdateBlock(answer, UpdateCheck::kProductLine, block, rest);
    const int32_t offered = found ? ParseBuildNumber(block) : -1;
    outcome.params.Parse(found ? block : rest);
    // An equal build is not newer. On this path params.build keeps its 0 and newer stays false.
    if (offered <= ownBuild)
        return outcome;
    outcome.params.build = offered;
    const UpdateCheckParams& p = outcome.params;
    outcome.newer = !p.download.empty() || (!p.binary.empty() && !p.licensetext.empty());
    return outcome;
}

bool ShouldShowUpdateDialog(const CheckFlags& flags, bool remind, int32_t storedBuild, int32_t storedLine,
                            int32_t offeredBuild)
{
    if (flags.ignoreRemind)
        return true;
    // With remind off and the same product line, a stored build of 1200 hides an offer of 1200 but
    // shows 1201.
    return flags.offerUpdate &&
           (remind || storedBuild < offeredBuild || storedLine != UpdateCheck::kProductLine);
}

std::string FormatDuration(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 3725 seconds give 1, 62 % 60 = 2 and 5, printed "1:02:05". Hours are not wrapped at a day:
    // 90000 seconds give "25:00:00".
    const auto hours = static_cast<int32_t>(seconds / 3600);
    return Printed("%i:%2.2i:%2.2i", hours, static_cast<int32_t>(seconds / 60 % 60),
                   static_cast<int32_t>(seconds % 60));
}

ProgressTexts FormatProgress(int64_t received, int64_t total, int64_t elapsedMs)
{
    // Example: 2048000 of 4096000 bytes after 4000 ms give a rate of 512, so "2000 kB  ( 512 kB/s
    // )", 50 percent and "0:00:04" elapsed.
    ProgressTexts texts;
    const int64_t receivedKb = received >> 10;
    // Bytes per millisecond; before any time passed, the received kB stand in.
    const double rate = elapsedMs > 0 ? static_cast<double>(received) / static_cast<double>(elapsedMs)
                                      : static_cast<double>(receivedKb);
    char rateText[48];
    if (rate < 10)
    {
        std::snprintf(rateText, sizeof rateText, "%.1f kB/s", rate);
    }
    else
    {
        std::snprintf(rateText, sizeof rateText, "%lld kB/s", static_cast<long long>(rate));
    }
    char line[96];
    std::snprintf(line, sizeof line, "%lld kB  ( %s )", static_cast<long long>(receivedKb), rateText);
    texts.received = line;
    texts.elapsed = FormatDuration(elapsedMs / 1000);
    // With an unknown length, percent stays -1 and fileSize and remaining stay empty, which tells
    // the dialog to show no such values.
    if (total <= 0)
        return texts;
    // In 64 bits and as a fraction first, so a large file's percentage cannot overflow.
    texts.percent = static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    // A rate of 0, when nothing has arrived yet, would divide by zero; remaining stays empty
    // instead. If more than total has arrived, the negative rest is shown as "0:00:00" by
    // FormatDuration.
    if (rate > 0)
    {
        texts.remaining =
            FormatDuration(static_cast<int64_t>(static_cast<double>(total - received) / (rate * 1024)));
    }
    std::snprintf(line, sizeof line, "%lld kB", static_cast<long long>(total >> 10));
    texts.fileSize = line;
    return texts;
}
