// ConfigWrapper: reading, checking, writing and atomically replacing configuration files.
#include "config/config_wrapper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/convauto.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/debug/debug.h"
#include "base/debug/utf8.h"
#include "base/net_message/string_copy.h"
#include "config/start_flags.h"

namespace
{

// Settings files are small; anything larger is not one of ours.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr size_t kMaxRelativePathBytes = 1024;
constexpr int kMaxAsideNumber = 100;
// Bound on the copies of one key that a deletion removes.
constexpr int kMaxKeyCopies = 1000;
// mkostemp's "XXXXXX" of a temporary file name.
constexpr size_t kTemporarySuffixChars = 6;

// The toolkit keeps its log switch and its converters in process-wide state; every use
// of the toolkit from configuration code runs under this lock.
std::recursive_mutex& ToolkitLock()
{
    static std::recursive_mutex lock;
    return lock;
}

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

enum class ReadStatus
{
    Ok,
    Missing,
    Failed
};

// Reads a whole regular file into bytes. The kind is checked before the file is opened,
// and it is opened without following a link and without blocking, so that a link, a pipe
// or a device at the path is refused instead of read or waited on.
ReadStatus ReadWholeFile(const std::string& path, std::string* bytes, std::string* reason)
{
    struct stat kind;
    if (lstat(path.c_str(), &kind) != 0)
    {
        if (errno == ENOENT)
        {
            return ReadStatus::Missing;
        }
        *reason = strerror(errno);
        return ReadStatus::Failed;
    }
    if (S_ISLNK(kind.st_mode))
    {
        *reason = "a symbolic link, which is not followed";
        return ReadStatus::Failed;
    }
    if (!S_ISREG(kind.st_mode))
    {
        *reason = "not a regular file";
        return ReadStatus::Failed;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT)
        {
            return ReadStatus::Missing;
        }
        *reason = errno == ELOOP ? "a symbolic link, which is not followed" : strerror(errno);
        return ReadStatus::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        *reason = "not a regular file";
        close(fd);
        return ReadStatus::Failed;
    }
    if (info.st_size > kMaxFileBytes)
    {
        *reason = "file too large";
        close(fd);
        return ReadStatus::Failed;
    }
    bytes->clear();
    char buffer[16384];
    while (true)
    {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            *reason = strerror(errno);
            close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0)
        {
            break;
        }
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > static_cast<size_t>(kMaxFileBytes))
        {
            *reason = "file too large";
            close(fd);
            return ReadStatus::Failed;
        }
    }
    close(fd);
    return ReadStatus::Ok;
}

// Latin-1 bytes as UTF-8 text.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        AppendUtf8(c, text); // a Latin-1 byte is the code point of the same number
    }
    return text;
}

// Decodes the file's bytes as the toolkit's automatic conversion does (a byte-order mark
// names the encoding; otherwise UTF-8, else Latin-1) into UTF-8 text. False for bytes
// that are no text at all: a zero byte, or wide text that does not convert.
bool DecodeText(const std::string& bytes, std::string* text)
{
    auto startsWith = [&bytes](const char* mark, size_t length)
    { return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0; };
    if (startsWith("\xEF\xBB\xBF", 3))
    {
        *text = bytes.substr(3);
    }
    else if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2) || startsWith("\0\0\xFE\xFF", 4))
    {
        wxConvAuto converter(wxFONTENCODING_MAX); // wide text by its mark, no legacy fallback
        const size_t length = converter.ToWChar(nullptr, 0, bytes.data(), bytes.size());
        if (length == wxCONV_FAILED)
        {
            return false;
        }
        std::vector<wchar_t> wide(length + 1);
        converter.ToWChar(wide.data(), wide.size(), bytes.data(), bytes.size());
        *text = FromWx(wxString(wide.data(), length));
    }
    else
    {
        *text = bytes;
    }
    if (!IsValidUtf8(text->data(), text->size()))
    {
        *text = Latin1ToUtf8(*text);
    }
    return text->find('\0') == std::string::npos;
}

// Whether the toolkit's parser would stop at the line with an error or skip it: an entry
// line without "=" or with an empty name, or a group line without its closing "]" (the
// toolkit skips it, and its entries stay in the group before).
bool IsMalformedEntryLine(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos)
    {
        return false;
    }
    char first = line[start];
    if (first == '[')
    {
        size_t pos = start + 1;
        while (pos < line.size() && line[pos] != ']')
        {
            pos += line[pos] == '\\' && pos + 1 < line.size() ? 2 : 1;
        }
        return pos >= line.size();
    }
    if (first == ';' || first == '#')
    {
        return false;
    }
    size_t pos = start;
    while (pos < line.size() && line[pos] != '=')
    {
        if (line[pos] == '\\' && pos + 1 < line.size())
        {
            ++pos;
        }
        ++pos;
    }
    if (pos >= line.size())
    {
        return true;
    }
    std::string name = line.substr(start, pos - start);
    return name.find_first_not_of(" \t") == std::string::npos;
}

// Whether the line is an entry (not blank, a comment or a group line).
bool IsEntryLine(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos)
    {
        return false;
    }
    char first = line[start];
    return first != ';' && first != '#' && first != '[';
}

// Keeps the well-formed lines; counts the dropped ones and the entries kept.
std::string DropMalformedLines(const std::string& text, int* dropped, int* entries)
{
    std::string kept;
    kept.reserve(text.size());
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, next - start);
        std::string body = line;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        {
            body.pop_back();
        }
        if (IsMalformedEntryLine(body))
        {
            ++*dropped;
        }
        else
        {
            *entries += IsEntryLine(body) ? 1 : 0;
            kept += line;
        }
        start = next;
    }
    return kept;
}

// The name of an entry line (before its "="), blanks around it removed.
std::string EntryName(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    size_t pos = start;
    while (pos < line.size() && line[pos] != '=')
    {
        pos += line[pos] == '\\' && pos + 1 < line.size() ? 2 : 1;
    }
    std::string name = line.substr(start, pos - start);
    size_t end = name.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// The name of a group line ("[name]"), blanks around it removed.
std::string GroupName(const std::string& line)
{
    size_t open = line.find('[');
    size_t pos = open + 1;
    while (pos < line.size() && line[pos] != ']')
    {
        pos += line[pos] == '\\' && pos + 1 < line.size() ? 2 : 1;
    }
    std::string name = line.substr(open + 1, pos - open - 1);
    size_t first = name.find_first_not_of(" \t");
    size_t last = name.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

// The name under which the toolkit files a group or an entry: escapes removed, case
// ignored, and a group's path normalised the way the toolkit resolves it ("/a//b/./c" and
// "A/b/c" name one group). Two lines that the toolkit takes for one key must be merged
// here too, or the copy it keeps in its line list comes back at the next read.
std::string ToolkitName(const std::string& name, bool group)
{
    std::string plain;
    plain.reserve(name.size());
    for (size_t pos = 0; pos < name.size(); ++pos)
    {
        if (name[pos] == '\\' && pos + 1 < name.size())
        {
            ++pos;
        }
        plain += name[pos];
    }
    if (group)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= plain.size())
        {
            size_t slash = plain.find('/', start);
            if (slash == std::string::npos)
            {
                slash = plain.size();
            }
            std::string part = plain.substr(start, slash - start);
            if (part == "..")
            {
                if (!parts.empty())
                {
                    parts.pop_back();
                }
            }
            else if (!part.empty() && part != ".")
            {
                parts.push_back(part);
            }
            start = slash + 1;
        }
        plain.clear();
        for (const std::string& part : parts)
        {
            plain += (plain.empty() ? "" : "/") + part;
        }
    }
    return FromWx(ToWx(plain).Lower());
}

// Gives every group one block and every entry one line, as a hand-edited file may repeat
// them and the toolkit then loses group lines when it writes the file again. A repeated
// entry keeps the last value, the one the toolkit reads; a file without repetitions is
// returned unchanged.
std::string MergeRepeatedEntries(const std::string& text, int* repeated)
{
    struct Group
    {
        std::string header; // empty for the entries before the first group line
        std::vector<std::string> lines;
        std::map<std::string, size_t> entries; // name -> index in lines
    };
    std::vector<Group> groups(1);
    std::map<std::string, size_t> groupIndex{{std::string(), 0}}; // "[]" and "[/]" are the root
    size_t current = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, next - start);
        start = next;
        std::string body = line;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        {
            body.pop_back();
        }
        size_t first = body.find_first_not_of(" \t");
        if (first != std::string::npos && body[first] == '[')
        {
            const std::string name = ToolkitName(GroupName(body), true);
            auto found = groupIndex.find(name);
            if (found != groupIndex.end())
            {
                current = found->second;
                ++*repeated;
                continue;
            }
            groups.push_back(Group{line, {}, {}});
            current = groups.size() - 1;
            groupIndex[name] = current;
            continue;
        }
        Group& group = groups[current];
        if (!IsEntryLine(body))
        {
            group.lines.push_back(line);
            continue;
        }
        const std::string name = ToolkitName(EntryName(body), false);
        auto found = group.entries.find(name);
        if (found != group.entries.end())
        {
            group.lines[found->second] = line;
            ++*repeated;
            continue;
        }
        group.entries[name] = group.lines.size();
        group.lines.push_back(line);
    }
    if (*repeated == 0)
    {
        return text;
    }
    std::string merged;
    merged.reserve(text.size());
    for (const Group& group : groups)
    {
        merged += group.header;
        for (const std::string& line : group.lines)
        {
            merged += line;
        }
    }
    return merged;
}

// A decimal integer with optional blanks before it and a sign, nothing after it.
bool ParseDecimal(const std::string& text, long long* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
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
    if (end == begin || *end != '\0' || errno == ERANGE)
    {
        return false;
    }
    *value = parsed;
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

ConfigWrapper::ConfigWrapper(wxInputStream& input, const std::string& path)
    : wxFileConfig(input, wxConvUTF8), path_(path)
{
    SetExpandEnvVars(false); // texts are stored as they are
}

std::unique_ptr<ConfigWrapper> ConfigWrapper::Open(const std::string& path, OpenResult* result)
{
    std::lock_guard<std::recursive_mutex> toolkit(ToolkitLock());
    wxLogNull quiet;
    std::string bytes;
    std::string reason;
    std::string text;
    OpenResult outcome = OpenResult::Read;
    if (!kioskMode)
    {
        RemoveInterruptedSaves(path);
    }
    switch (ReadWholeFile(path, &bytes, &reason))
    {
    case ReadStatus::Missing:
        outcome = OpenResult::Missing;
        break;
    case ReadStatus::Failed:
        DEBUG_ERROR("cannot read the settings file %s: %s", LogSafeText(path).c_str(), reason.c_str());
        outcome = OpenResult::Unreadable;
        break;
    case ReadStatus::Ok:
        if (!DecodeText(bytes, &text))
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
    wxMemoryInputStream input(text.data(), text.size());
    return std::unique_ptr<ConfigWrapper>(new ConfigWrapper(input, path));
}

ConfigWrapper::~ConfigWrapper()
{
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
    bool written = wrapper->Write(ToWx(key), ToWx(value));
    wrapper->dirty_ = wrapper->dirty_ || written;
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
    bool written = wrapper->Write(ToWx(key), value);
    wrapper->dirty_ = wrapper->dirty_ || written;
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
    for (int copy = 0; copy < kMaxKeyCopies && wrapper->HasEntry(name) && wrapper->DeleteEntry(name, false);
         ++copy)
    {
        deleted = true;
    }
    if (!deleted && wrapper->HasGroup(name))
    {
        deleted = wrapper->DeleteGroup(name);
    }
    wrapper->dirty_ = wrapper->dirty_ || deleted;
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

bool ConfigWrapper::Flush(bool /*currentOnly*/)
{
    if (!dirty_)
    {
        return true;
    }
    if (protected_)
    {
        DEBUG_ERROR("the settings file %s is not written: it could not be read and was not moved aside",
                    LogSafeText(path_).c_str());
        return false;
    }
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
    if (!WriteFileAtomically(path_, GetText()))
    {
        return false;
    }
    dirty_ = false;
    return true;
}

std::string WhyNotReplaceable(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
    {
        return std::string(); // missing: it is made
    }
    if (S_ISLNK(info.st_mode))
    {
        return "it is a symbolic link";
    }
    if (!S_ISREG(info.st_mode))
    {
        return "it is not a regular file";
    }
    // The user's own write protection holds (access() answers for the real user).
    if (access(path.c_str(), W_OK) != 0)
    {
        return "it is write-protected";
    }
    return std::string();
}

void RestrictFileMode(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        return; // not ours to change: a link, or gone
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0 &&
        fchmod(fd, info.st_mode & 0700) != 0)
    {
        DEBUG_ERROR("cannot restrict the access to %s: %s", LogSafeText(path).c_str(), strerror(errno));
    }
    close(fd);
}

void RemoveInterruptedSaves(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        return;
    }
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kTemporarySuffixChars &&
            name.compare(0, prefix.size(), prefix) == 0)
        {
            stale.push_back(name);
        }
    }
    closedir(dir);
    for (const std::string& name : stale)
    {
        const std::string temp = (folder == "/" ? std::string() : folder) + "/" + name;
        struct stat info;
        if (lstat(temp.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            continue;
        }
        int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
        {
            continue;
        }
        // A writer holds its temporary file locked until it is renamed: a file that can be
        // locked was left by a save that never finished.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(temp.c_str()) == 0)
        {
            DEBUG_INFO("removed %s, left by an interrupted save", LogSafeText(temp).c_str());
        }
        close(fd);
    }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
    {
        DEBUG_ERROR("cannot write %s: %s", LogSafeText(path).c_str(), strerror(errno));
        return false;
    }
    // Locked until it is renamed, so that a start running meanwhile does not take it for
    // the leftover of an interrupted save.
    flock(fd, LOCK_EX | LOCK_NB);
    auto fail = [&](const char* step)
    {
        int error = errno;
        close(fd);
        unlink(temp.data());
        DEBUG_ERROR("cannot write %s (%s): %s", LogSafeText(path).c_str(), step, strerror(error));
        return false;
    };
    if (fchmod(fd, 0600) != 0)
    {
        return fail("mode");
    }
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
        {
            continue;
        }
        if (put <= 0)
        {
            return fail("write");
        }
        done += static_cast<size_t>(put);
    }
    if (fsync(fd) != 0)
    {
        return fail("sync");
    }
    if (rename(temp.data(), path.c_str()) != 0)
    {
        return fail("rename");
    }
    close(fd); // the data is synced; closing releases the lock

    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        fsync(dirFd); // best effort: makes the rename itself durable
        close(dirFd);
    }
    return true;
}

std::string MoveFileAside(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        DEBUG_ERROR("%s is not a regular file; it is left where it is", LogSafeText(path).c_str());
        return std::string();
    }
    for (int number = 1; number <= kMaxAsideNumber; ++number)
    {
        std::string aside = path + ".bad" + (number == 1 ? std::string() : std::to_string(number));
        if (FileExists(aside))
        {
            continue;
        }
        if (rename(path.c_str(), aside.c_str()) != 0)
        {
            DEBUG_ERROR("cannot move %s aside: %s", LogSafeText(path).c_str(), strerror(errno));
            return std::string();
        }
        return aside;
    }
    DEBUG_ERROR("cannot move %s aside: too many earlier copies", LogSafeText(path).c_str());
    return std::string();
}

bool IsConfinedRelativePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.size() > kMaxRelativePathBytes)
    {
        return false;
    }
    if (!IsValidUtf8(path.data(), path.size()))
    {
        return false;
    }
    for (unsigned char c : path)
    {
        if (c < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    size_t start = 1;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}
