// The update check's protocol: the request address, the answer's blocks and values, the
// offered build, the parsed update information, the rule for showing the offer, and the
// download progress texts.
#pragma once

#include <cstdint>
#include <string>

namespace UpdateCheck
{
// The product line this program belongs to; an answer's block must be headed by exactly it.
constexpr int32_t kProductLine = 20;
// The platform name the request sends and an answer's os= must name (any case).
constexpr char kSystemName[] = "linux";
} // namespace UpdateCheck

// The update information of an answer that offered a newer build.
class UpdateCheckParams
{
public:
    virtual ~UpdateCheckParams() = default;

    // Takes the values of the block's name=, download=, licensetext=, binary=, date=, lang=,
    // note=, info= and news= lines (one leading and one trailing double quote dropped from
    // the note) and marks the information parsed. build is left as it is.
    void Parse(const std::string& block);
    // Parsed, with a licence text and a program file to download: installable from here.
    bool IsValid() const { return parsed && !licensetext.empty() && !binary.empty(); }

    bool parsed = false;
    std::string name;        // name and version of the offered program
    std::string download;    // web page for a manual download
    std::string licensetext; // address of the licence text
    std::string binary;      // address of the program file (its signature: the same with ".sig")
    std::string date;
    std::string lang;
    std::string note;
    std::string info; // address of the list of changes
    std::string news; // address opened once after an update
    int32_t build = 0;
};

// The value of the line starting (after blanks, tabs and line breaks) with key (which
// includes its '='), or empty. The value ends at the first line break that is not escaped;
// "\n" gives a line feed, "\t" a tab, "\\" one backslash, a backslash before anything else
// stays with it; trailing white space is cut.
std::string GetUpdateValue(const std::string& block, const std::string& key);

// The block headed by "line=<line>" at the text's start or after a blank or line break, and
// followed by a line break, a blank or the end (so "line=205" is not line 20's). It ends before
// the next "\nline=" or "\rline=". Without one: false, and rest is what the search left (the
// text behind the last occurrence that did not count, or the whole text).
bool ExtractUpdateBlock(const std::string& text, int32_t line, std::string& block, std::string& rest);

// The block's build= read as strtol does, or -1 when os= is not this platform or build= is
// missing.
int32_t ParseBuildNumber(const std::string& block);

// "<address>/updatechecker.php?current=<build>&line=20&os=linux&lang=<code>&ver=0"; an address
// without a scheme is plain HTTP. Empty for an empty address.
std::string BuildCheckUrl(const std::string& serviceAddress, int32_t ownBuild,
                          const std::string& languageCode);

// True for an address whose scheme is https (any case).
bool IsSecureUrl(const std::string& url);

// What a check answer offers.
struct CheckOutcome
{
    // A newer build with something to do about it (a download page, or a licence and a program file).
    bool newer = false;
    UpdateCheckParams params; // parsed from the block (or from what the search left)
};
CheckOutcome EvaluateCheckAnswer(const std::string& answer, int32_t ownBuild);

// The four flags of a check.
struct CheckFlags
{
    bool reportFailure = false;
    bool reportUpToDate = false;
    bool offerUpdate = false;
    bool ignoreRemind = false;
};

// Whether an offered build shows the update-available dialog: always with ignoreRemind; with
// offerUpdate when the user wants to be reminded, the build is newer than the last one shown
// or the stored product line is another.
bool ShouldShowUpdateDialog(const CheckFlags& flags, bool remind, int32_t storedBuild, int32_t storedLine,
                            int32_t offeredBuild);

// The download's texts at a moment.
struct ProgressTexts
{
    std::string received;  // "%i kB  ( <rate> )"
    std::string elapsed;   // "h:mm:ss"
    std::string fileSize;  // "%i kB", empty when the length is not known
    std::string remaining; // "h:mm:ss", empty when not known
    int percent = -1;      // -1: length not known (the gauge pulses)
};
// received and total in bytes (total <= 0: not known), elapsedMs since the download began.
ProgressTexts FormatProgress(int64_t received, int64_t total, int64_t elapsedMs);
// "h:mm:ss".
std::string FormatDuration(int64_t seconds);
