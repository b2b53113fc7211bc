// The first-run wizard's field rules.
#include "gui/wizard/wizard_rules.h"

#include <cctype>
#include <cstring>
#include <limits>

// Holds the wizard's rules as plain functions that keep no state between calls. The preset table
// is built on the first call and handed out by reference; its row numbers are what
// FindWizardPreset returns and what the network page uses as list positions, so "User defined" has
// to stay last. Names, port, period and bandwidth are trimmed before they are judged. An import's
// user name and password are checked as they stand, so a blank at either end refuses them.
const std::array<WizardPreset, kWizardPresetCount>& WizardPresets()
{
    static const std::array<WizardPreset, kWizardPresetCount> presets = {{
        {"DSL light", 384, 64},
        {"DSL 1000", 1024, 128},
        {"DSL 2000", 2048, 192},
        {"DSL 2000+", 2048, 384},
        {"DSL 3000", 3072, 256},
        {"DSL 6000", 6144, 512},
        {"DSL 16000", 16384, 1024},
        {"User defined", 0, 0},
    }};
    return presets;
}

// Looks for the upload and the download separately and accepts a preset only if both lead to the
// same row. An upload of 384 with a download of 1024 finds rows 3 and 1, so the pair becomes
// user-defined.
WizardBandwidthRow FindWizardPreset(int upload, int download)
{
    const auto& presets = WizardPresets();
    WizardBandwidthRow found;
    int byUpload = kWizardUserDefined;
    for (int row = 0; row < kWizardUserDefined; ++row)
    {
        if (presets[row].upload == upload)
        {
            byUpload = row;
            break;
        }
    }
    if (byUpload == kWizardUserDefined)
        found.userUpload = upload;
    int byDownload = -1;
    // The row found by upload is tried first because 2048 stands in two rows. For 384 up and 2048
    // down this gives row 3, where a search from the top would stop at row 2 and miss the preset.
    if (presets[byUpload].download == download && byUpload != kWizardUserDefined)
    {
        byDownload = byUpload;
    }
    else
    {
        for (int row = 0; row < kWizardUserDefined; ++row)
        {
            if (presets[row].download == download)
            {
                byDownload = row;
                break;
            }
        }
    }
    if (byDownload == -1)
    {
        found.userDownload = download;
        byDownload = kWizardUserDefined;
    }
    if (byUpload != byDownload)
    {
        found.row = kWizardUserDefined;
        // Both values are set again, since a half that matched some preset has not been recorded
        // yet.
        found.userUpload = upload;
        found.userDownload = download;
        return found;
    }
    // Either one preset matched both values, or neither value was found and both rows are "User
    // defined" with the pair already recorded.
    found.row = byUpload;
    return found;
}

int32_t LeadingDecimal(const std::string& text)
{
    int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value stays far from overflowing however long
        // the text is.
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

std::string TrimBoth(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to keep, and substr would throw if given npos
    // as its start.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int TypedWizardBandwidth(const std::string& text)
{
    const std::string trimmed = TrimBoth(text);
    if (trimmed.empty())
        return kWizardMinimumKbps;
    // Text without leading digits reads as 0 and is raised too. While "1024" is being typed, the
    // results are 64, 64, 102 and 1024.
    const int value = LeadingDecimal(trimmed);
    return value < kWizardMinimumKbps ? kWizardMinimumKbps : value;
}

bool AreWizardNamesComplete(const std::string& forename, const std::string& surname)
{
    return !TrimBoth(forename).empty() && !TrimBoth(surname).empty();
}

namespace
{

bool AllDigits(const std::string& text)
{
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool InRangeOrEmpty(const std::string& text, int32_t low, int32_t high)
{
    const std::string trimmed = TrimBoth(text);
    if (trimmed.empty())
        return true;
    // Needed because LeadingDecimal stops at the first other character and would accept "80x" as
    // 80. Signs are refused here too.
    if (!AllDigits(trimmed))
        return false;
    // A number too long for 32 bits comes back as the largest int32_t, which is above both upper
    // limits in use, so it is refused and does not wrap into the range.
    const int32_t value = LeadingDecimal(trimmed);
    return value >= low && value <= high;
}

bool IsWordCharacter(char c)
{
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::isalnum is undefined for such values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The name part: word characters with single '.' or '-' between them, at least three word
// characters.
bool IsAccountName(const std::string& name)
{
    size_t words = 0;
    bool afterSeparator = true; // at the start a separator may not come
    for (char c : name)
    {
        if (IsWordCharacter(c))
        {
            ++words;
            afterSeparator = false;
        }
        else if ((c == '.' || c == '-') && !afterSeparator)
        {
            afterSeparator = true;
        }
        else
        {
            return false;
        }
    }
    // "a.b-c" passes with three word characters. "ab." fails for its count and "abc." for the
    // separator at its end.
    return words >= 3 && !afterSeparator;
}

// The domain: starts with a letter; letters, digits and hyphens, single dots between
// labels; at least one dot, and the last label is two letters or more.
bool IsAccountDomain(const std::string& domain)
{
    if (domain.empty() || !IsLetter(domain[0]))
        return false;
    const size_t lastDot = domain.rfind('.');
    if (lastDot == std::string::npos || lastDot == 0)
        return false;
    const std::string last = domain.substr(lastDot + 1);
    if (last.size() < 2)
        return false;
    for (char c : last)
    {
        if (!IsLetter(c))
            return false;
    }
    bool afterDot = false;
    // Checks what stands before the last dot. For "ab..cd" that is "ab.", which ends in a dot and
    // is refused by the return below.
    for (size_t i = 0; i < lastDot; ++i)
    {
        const char c = domain[i];
        if (c == '.')
        {
            if (afterDot)
                return false;
            afterDot = true;
        }
        else if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-')
        {
            afterDot = false;
        }
        else
        {
            return false;
        }
    }
    return !afterDot;
}

} // namespace

bool IsSipPortText(const std::string& text)
{
    return InRangeOrEmpty(text, 1, 65535);
}

bool IsRegistrationPeriodText(const std::string& text)
{
    return InRangeOrEmpty(text, 300, 3600);
}

bool IsImportUserName(const std::string& text)
{
    if (text.size() > kImportUserNameLimit)
        return false;
    const size_t at = text.find('@');
    if (at == std::string::npos)
        return IsAccountName(text);
    // The split is at the first "@". A second one falls into the domain part, where it is not an
    // accepted character, and a text ending in "@" leaves an empty domain, which is refused.
    return IsAccountName(text.substr(0, at)) && IsAccountDomain(text.substr(at + 1));
}

bool IsImportPassword(const std::string& text)
{
    static const char kOthers[] = "-.!#$%'*+/=?^_`{|}~";
    // The length is counted in bytes and tested before the characters are looked at.
    if (text.size() < 6 || text.size() > kImportPasswordLimit)
        return false;
    for (char c : text)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && std::strchr(kOthers, c) == nullptr)
            return false;
    }
    return true;
}

bool IsProviderFormComplete(const std::string& address, const std::string& port, const std::string& period)
{
    // Only the address is mandatory; an empty port or period passes its own check.
    return !TrimBoth(address).empty() && IsSipPortText(port) && IsRegistrationPeriodText(period);
}

std::string UserNameHelpWithExample(const std::string& help, const std::string& caption,
                                    const std::string& name, const std::string& domain)
{
    return help + " " + caption + "  " + name + "@" + domain + ".\n";
}
