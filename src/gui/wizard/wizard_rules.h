// The first-run wizard's field rules without a window: the network page's preset table and
// typed bandwidths, the names, and the SIP account page's field checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One row of the network page's list (kbit/s).
struct WizardPreset
{
    const char* name;
    int download;
    int upload;
};

constexpr int kWizardPresetCount = 8;
constexpr int kWizardUserDefined = kWizardPresetCount - 1;
// Less is never taken from a typed field.
constexpr int kWizardMinimumKbps = 64;
constexpr int kWizardNameLimit = 40;

// The seven line types and "User defined" (its values 0, 0 until typed or loaded).
const std::array<WizardPreset, kWizardPresetCount>& WizardPresets();

// The row a stored pair selects, with the values "User defined" holds afterwards.
struct WizardBandwidthRow
{
    int row = kWizardUserDefined;
    int userUpload = 0;
    int userDownload = 0;
};
WizardBandwidthRow FindWizardPreset(int upload, int download);

// A typed bandwidth field: empty is 64, a number below 64 is raised to 64.
int TypedWizardBandwidth(const std::string& text);

std::string TrimBoth(const std::string& text);
// Forename and surname (trimmed) both given.
bool AreWizardNamesComplete(const std::string& forename, const std::string& surname);

// The leading decimal number of a text (0 when it has none; values past the 32-bit range are
// capped there).
int32_t LeadingDecimal(const std::string& text);
// The provider's port: empty, or 1-65535.
bool IsSipPortText(const std::string& text);
// The registration period: empty, or 300-3600 seconds.
bool IsRegistrationPeriodText(const std::string& text);

// An account's user name for an import: at least three letters, digits or underscores with
// single dots or hyphens only between them, optionally "@" and a domain whose labels are made
// of letters, digits and inner hyphens or dots and whose last label has at least two letters.
// Read in one pass (the written pattern nests repetitions and could make a matcher
// backtrack without end); longer than kImportUserNameLimit is refused.
constexpr size_t kImportUserNameLimit = 254;
bool IsImportUserName(const std::string& text);
// 6 to 25 of the characters the account service accepts.
constexpr size_t kImportPasswordLimit = 25;
bool IsImportPassword(const std::string& text);

// Whether another provider's account may go on: an address (trimmed) given, the port and the
// registration period valid. All three together: a valid field typed after an invalid one
// never lets an invalid value through.
bool IsProviderFormComplete(const std::string& address, const std::string& port, const std::string& period);

// The creation form's user-name help with the address a valid name would give:
// help + " " + caption + "  " + name + "@" + domain + ".\n" (the name is the user's text and
// is joined, never used as a format).
std::string UserNameHelpWithExample(const std::string& help, const std::string& caption,
                                    const std::string& name, const std::string& domain);
