// ConfigWrapper: the toolkit's file configuration fed from checked bytes and saved atomically.
#include "config/config_wrapper.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "base/debug/debug.h"
#include "config/ini_text.h"
#include "config/start_flags.h"

namespace
{

// Settings files are small; anything larger is not one of ours.
constexpr uint64_t kMaxFileBytes = 4 * 1024 * 1024;
// Bound on the copies of one key that a deletion removes.
constexpr int kMaxKeyCopies = 1000;

// Why a settings file could not be read, as the log names it.
std::string ReadProblemText(const FileRead& read)
{
    switch (read.problem)
    {
    case FileRead::Problem::Link:
        return "a symbolic link, which is not followed";
    case FileRead::Problem::Folder:
    case FileRead::Problem::NotRegular:
        return "not a regular file";
    case FileRead::Problem::TooLarge:
        return "file too large";
    case FileRead::Problem::System:
        // strerror may reuse its buffer at a later call; returning a std::string copies the text
        // at once.
        return strerror(read.error);
    case FileRead::Problem::None:
        break;
    }
    return std::string();
}

// One settings file write at a time, and per file the generation of the image last written
// (snapshots are numbered as they are taken; an older one is never written over a newer).
std::mutex& WriteLock()
{
    // A function-local static is built at the first call, so the lock is usable even while other
    // static objects are still being constructed.
    static std::mutex lock;
    return lock;
}

// Call it with WriteLock held, as WriteSnapshot and Supersede do. A path looked up for the first
// time gets generation 0, below any number handed out, so its first snapshot passes.
std::map<std::string, uint64_t>& WrittenGenerations()
{
    static std::map<std::string, uint64_t> generations;
    return generations;
}

uint64_t NextGeneration()
{
    // fetch_add returns the value before the addition: the first caller gets 1, and 0 stays free
    // for "nothing written yet". Being atomic, it needs no lock, so TakeSnapshot can number an
    // image without waiting for a write in progress.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

// The toolkit keeps its log switch and its converters in process-wide state; every use
// of the toolkit from configuration code runs under this lock.
std::recursive_mutex& ToolkitLock()
{
    // Recursive because Changed runs the owner's handler with this lock held: a handler that comes
    // back into GetText or a read on the same thread would otherwise block on itself.
    static std::recursive_mutex lock;
    return lock;
}

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string FromWx(const wxString& text)
{
    // The buffer is kept in a local because data() points into it until the std::string has copied
    // the bytes.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// A decimal integer with optional blanks before it and a sign, nothing after it.
bool ParseDecimal(const std::string& text, long long* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll does not clear errno, so a stale ERANGE from an earlier call would reject a good
    // number. Without digits end stays at begin, and a tail leaves *end nonzero: "12" passes, ""
    // and "12px" do not.
    errno = 0;
    long long parsed = strtoll(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE)
    {
        return false;
    }
    *value = parsed;
    return true;
}

// The locale's conversion of the whole text.
bool ParseLocaleDouble(const std::string& text, double* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double parsed = strtod(begin, &end);
    // In a locale with a decimal comma "1.5" stops at the dot and fails here, which is what lets
    // ReadDouble try the other separator. A value out of range, such as "1e999", fails through
    // ERANGE.
    if (end == begin || *end != '\0' || errno == ERANGE)
    {
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace

// The base constructor parses the whole stream before the body runs. Turning expansion off
// afterwards is still in time, because the toolkit expands variables when a value is read: "$HOME"
// comes back as "$HOME".
ConfigWrapper::ConfigWrapper(wxInputStream& input, const std::string& path)
    : wxFileConfig(input, wxConvUTF8), path_(path)
{
    SetExpandEnvVars(false); // texts are stored as they are
}

std::unique_ptr<ConfigWrapper> ConfigWrapper::Open(const std::string& path, OpenResult* result)
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    std::string text;
    OpenResult outcome = OpenResult::Read;
    if (!kioskMode)
    {
        // Skipped in kiosk mode, where opening a file must not change anything on disk.
        RemoveInterruptedSaves(path);
    }
    const FileRead read = ReadRegularFile(path, kMaxFileBytes);
    // Each outcome other than a usable file leaves text empty, so the code after the switch builds
    // an empty image and only *result tells the cases apart.
    switch (read.status)
    {
    case FileRead::Status::Missing:
        outcome = OpenResult::Missing;
        break;
    case FileRead::Status::Failed:
        DEBUG_ERROR("cannot read the settings file %s: %s", LogSafeText(path).c_str(),
                    ReadProblemText(read).c_str());
        outcome = OpenResult::Unreadable;
        break;
    case FileRead::Status::Read:
        if (!DecodeText(read.bytes, &text))
        {
            DEBUG_ERROR("the settings file %s is not text", LogSafeText(path).c_str());
            outcome = OpenResult::Unreadable;
            text.clear();
            break;
        }
        // Every file written here ends with a line end: one that does not was cut off,
        // and reading what is left would lose the rest at the next save.
        if (!text.empty() && text.back() != '\n')
        {
            DEBUG_ERROR("the settings file %s ends in the middle of a line: it was cut off",
                        LogSafeText(path).c_str());
            outcome = OpenResult::Unreadable;
            text.clear();
            break;
        }
        int dropped = 0;
        int entries = 0;
        text = DropMalformedLines(text, &dropped, &entries);
        // Three malformed lines and no setting make the file unreadable, so the owner can keep it
        // aside; three malformed lines beside one setting only cost a log line, and the setting is
        // used.
        if (dropped > 0 && entries == 0)
        {
            DEBUG_ERROR("the settings file %s has %d lines and none of them is a setting",
                        LogSafeText(path).c_str(), dropped);
            outcome = OpenResult::Unreadable;
            text.clear();
            break;
        }
        if (dropped > 0)
        {
            DEBUG_ERROR("the settings file %s has %d malformed lines; they are ignored",
                        LogSafeText(path).c_str(), dropped);
        }
        int repeated = 0;
        text = MergeRepeatedEntries(text, &repeated);
        if (repeated > 0)
        {
            DEBUG_ERROR(
                "the settings file %s repeats %d groups or settings; of a setting the last value is used",
                LogSafeText(path).c_str(), repeated);
        }
        break;
    }
    *result = outcome;
    // The stream reads straight from text's memory, so text has to outlive the constructor call,
    // which consumes the stream. The constructor is private, which rules out std::make_unique.
    wxMemoryInputStream input(text.data(), text.size());
    return std::unique_ptr<ConfigWrapper>(new ConfigWrapper(input, path));
}

ConfigWrapper::~ConfigWrapper()
{
    // Changes dropped by DiscardChanges or already taken by a snapshot leave dirty_ false, and
    // nothing is written here.
    if (dirty_)
    {
        Flush();
    }
}

bool ConfigWrapper::HasEntryKey(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    return HasEntry(ToWx(key));
}

bool ConfigWrapper::HasGroupKey(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    return HasGroup(ToWx(key));
}

bool ConfigWrapper::ReadText(const std::string& key, std::string* value) const
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    wxString text;
    // The output is assigned only after a successful read; the number readers build on this to
    // leave their own outputs alone.
    if (!const_cast<ConfigWrapper*>(this)->Read(ToWx(key), &text))
    {
        return false;
    }
    *value = FromWx(text);
    return true;
}

bool ConfigWrapper::ReadInt32(const std::string& key, int32_t* value) const
{
    std::string text;
    if (!ReadText(key, &text))
    {
        return false;
    }
    long long parsed = 0;
    // Parsing in long long makes the range check possible: 2147483648 parses but is one above
    // INT32_MAX, so it is refused instead of wrapping to a negative number.
    if (!ParseDecimal(text, &parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
    {
        DEBUG_INFO("setting %s holds no number (\"%s\"); its default is used", key.c_str(),
                   LogSafeText(text, 64).c_str());
        return false;
    }
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool ConfigWrapper::ReadBool(const std::string& key, bool* value) const
{
    int32_t number = 0;
    if (!ReadInt32(key, &number))
    {
        // Any nonzero number counts as true, so "2" and "-1" do as well as "1"; a word such as
        // "true" is no number and fails in ReadInt32.
        return false;
    }
    *value = number != 0;
    return true;
}

bool ConfigWrapper::ReadDoubleDefault(const std::string& key, double* value, double defaultValue) const
{
    if (!ReadDouble(key, value))
    {
        *value = defaultValue;
        return false;
    }
    return true;
}

bool ConfigWrapper::ReadDouble(const std::string& key, double* value) const
{
    std::string text;
    if (!ReadText(key, &text))
    {
        return false;
    }
    // With a decimal comma in the locale, "0.5" becomes "0,5" and converts at once. With a decimal
    // point that attempt fails, the comma is turned back and "0.5" converts. A stored "0,5" has no
    // dot and takes the same two attempts.
    size_t dot = text.find('.');
    if (dot != std::string::npos)
    {
        text[dot] = ',';
    }
    if (ParseLocaleDouble(text, value))
    {
        return true;
    }
    size_t comma = text.find(',');
    if (comma != std::string::npos)
    {
        text[comma] = '.';
    }
    if (ParseLocaleDouble(text, value))
    {
        return true;
    }
    DEBUG_INFO("setting %s holds no number (\"%s\"); its default is used", key.c_str(),
               LogSafeText(text, 64).c_str());
    return false;
}

bool ConfigWrapper::WriteString(ConfigWrapper* wrapper, const std::string& key, const std::string& value)
{
    if (kioskMode || wrapper == nullptr)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    const wxString name = ToWx(key);
    const wxString text = ToWx(value);
    wxString stored;
    // Skipping an equal value keeps dirty_ and the change handler quiet, so repeated saves of the
    // same setting cause no file write. A missing entry fails the Read, so even an empty text is
    // then stored.
    if (wrapper->Read(name, &stored) && stored == text)
    {
        return true; // the image holds it already: nothing to write
    }
    bool written = wrapper->Write(name, text);
    if (written)
    {
        wrapper->Changed();
    }
    return written;
}

bool ConfigWrapper::WriteLong(ConfigWrapper* wrapper, const std::string& key, long value)
{
    if (kioskMode || wrapper == nullptr)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    const wxString name = ToWx(key);
    wxString stored;
    // The comparison is on the text, not the number: a stored "007" differs from "7" and is
    // rewritten in the plain form.
    if (wrapper->Read(name, &stored) && stored == wxString::Format("%ld", value))
    {
        return true; // the image holds it already: nothing to write
    }
    bool written = wrapper->Write(name, value);
    if (written)
    {
        wrapper->Changed();
    }
    return written;
}

bool ConfigWrapper::WriteInt(ConfigWrapper* wrapper, const std::string& key, int32_t value)
{
    return WriteLong(wrapper, key, static_cast<long>(value));
}

bool ConfigWrapper::WriteDouble(ConfigWrapper* wrapper, const std::string& key, double value)
{
    // "%g" in the current locale, as the toolkit writes doubles; the reading side accepts
    // either decimal separator.
    char text[64];
    // "%g" keeps six significant digits: 0.1234567 is stored as 0.123457. Two values that agree in
    // those digits give the same text, and WriteString then sees no change. The longest result is
    // far below 64 characters.
    snprintf(text, sizeof text, "%g", value);
    return WriteString(wrapper, key, text);
}

bool ConfigWrapper::WriteBool(ConfigWrapper* wrapper, const std::string& key, bool value)
{
    return WriteLong(wrapper, key, value ? 1 : 0);
}

bool ConfigWrapper::DeleteKey(ConfigWrapper* wrapper, const std::string& key)
{
    if (kioskMode || wrapper == nullptr)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    const wxString name = ToWx(key);
    // A hand-edited file may hold a key more than once: every copy goes, so that none
    // comes back at the next read.
    bool deleted = false;
    // The false argument keeps a group that becomes empty. The loop also ends when a deletion
    // fails, so an entry that cannot be removed does not hold it for all the rounds.
    for (int copy = 0; copy < kMaxKeyCopies && wrapper->HasEntry(name) && wrapper->DeleteEntry(name, false);
         ++copy)
    {
        deleted = true;
    }
    // An entry takes precedence: when one of that name was deleted, a group of the same name
    // stays.
    if (!deleted && wrapper->HasGroup(name))
    {
        deleted = wrapper->DeleteGroup(name);
    }
    if (deleted)
    {
        wrapper->Changed();
    }
    return deleted;
}

std::string ConfigWrapper::GetText()
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    wxStringOutputStream output;
    Save(output, wxConvUTF8);
    return FromWx(output.GetString());
}

void ConfigWrapper::Changed()
{
    // Set before the handler runs, so a handler that flushes at once finds the change pending.
    dirty_ = true;
    if (changeHandler_)
    {
        changeHandler_();
    }
}

bool ConfigWrapper::Flush(bool /*currentOnly*/)
{
    Snapshot snapshot;
    // TakeSnapshot returns false for two reasons, and dirty_ separates them: clean means there was
    // nothing to write, which is success; still dirty means the file may not be replaced.
    if (!TakeSnapshot(&snapshot))
    {
        return !dirty_;
    }
    if (!WriteSnapshot(snapshot))
    {
        // TakeSnapshot has already cleared the flag, so without this the failed changes would
        // never be retried.
        dirty_ = true;
        return false;
    }
    return true;
}

bool ConfigWrapper::TakeSnapshot(Snapshot* snapshot)
{
    if (!dirty_)
    {
        return false;
    }
    if (protected_)
    {
        // Both refusals share this flag, so a wrapper logs one refusal however often its owner
        // retries.
        if (!refusalReported_)
        {
            DEBUG_ERROR("the settings file %s is not written: it could not be read and was not moved aside",
                        LogSafeText(path_).c_str());
            refusalReported_ = true;
        }
        return false;
    }
    // Asked again at each attempt, so once the obstacle is gone the pending changes can still be
    // written.
    std::string refusal = WhyNotReplaceable(path_);
    if (!refusal.empty())
    {
        if (!refusalReported_)
        {
            DEBUG_ERROR("the settings file %s is not changed: %s", LogSafeText(path_).c_str(),
                        refusal.c_str());
            refusalReported_ = true;
        }
        return false;
    }
    snapshot->path = path_;
    // The owner's lock has to cover the steps from here to clearing dirty_: a change made after
    // GetText but before the clearing would be in neither the snapshot nor the pending state.
    snapshot->text = GetText();
    snapshot->generation = NextGeneration();
    dirty_ = false;
    return true;
}

bool ConfigWrapper::WriteSnapshot(const Snapshot& snapshot)
{
    std::lock_guard<std::mutex> guard(WriteLock());
    uint64_t& written = WrittenGenerations()[snapshot.path];
    // If snapshot 8 reached the disk before snapshot 7, then 7 is dropped and reported as success,
    // since 8 was taken later.
    if (snapshot.generation < written)
    {
        return true; // a later image of the file is on disk already
    }
    if (!WriteFileAtomically(snapshot.path, snapshot.text))
    {
        return false;
    }
    // Advanced only after success, so a failed write does not block another attempt with the same
    // snapshot.
    written = snapshot.generation;
    return true;
}

void ConfigWrapper::Supersede(const std::string& path)
{
    // With snapshots 7 and 8 still unwritten this takes 9, and WriteSnapshot then drops both.
    // Changes still pending in a wrapper are not covered: their snapshot would get 10 and be
    // written, unless DiscardChanges forgets them.
    const uint64_t generation = NextGeneration();
    std::lock_guard<std::mutex> guard(WriteLock());
    WrittenGenerations()[path] = generation;
}
