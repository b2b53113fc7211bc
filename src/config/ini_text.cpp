// The text of a settings file made fit for the toolkit's parser: decoding, malformed lines, repeats.
#include "config/ini_text.h"

#include <wx/convauto.h>
#include <wx/string.h>

#include <map>
#include <vector>

#include "base/debug/utf8.h"

namespace
{

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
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

} // namespace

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

namespace
{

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

} // namespace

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

namespace
{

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

} // namespace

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
