// ChatMarkup: a left-to-right reader of chat texts' tags with two counters.
#include "gui/chat/chat_markup.h"

namespace chat_markup
{
namespace
{
constexpr size_t kNone = std::string::npos;

// From just after an opening double quote: the index after the closing one (a backslash takes
// the next character literally), or kNone when the text ends first.
size_t SkipQuoted(const std::string& text, size_t position)
{
    while (position < text.size())
    {
        if (text[position] == '\\')
        {
            position += 2;
            continue;
        }
        if (text[position] == '"')
            return position + 1;
        ++position;
    }
    return kNone;
}

// The end of a tag whose attributes start at position: the first ">" not directly after a
// "<", quoted values skipped; kNone when there is none.
size_t FindTagEnd(const std::string& text, size_t position)
{
    while (position < text.size())
    {
        const char c = text[position];
        if (c == '"')
        {
            position = SkipQuoted(text, position + 1);
            if (position == kNone)
                return kNone;
            continue;
        }
        if (c == '>' && text[position - 1] != '<')
            return position;
        ++position;
    }
    return kNone;
}

// The quoted value starting at position (just after its opening quote), backslashes dropped.
std::optional<std::string> ReadQuotedValue(const std::string& tag, size_t position)
{
    std::string value;
    while (position < tag.size())
    {
        const char c = tag[position];
        if (c == '\\')
        {
            if (position + 1 < tag.size())
                value += tag[position + 1];
            position += 2;
            continue;
        }
        if (c == '"')
            return value;
        value += c;
        ++position;
    }
    return std::nullopt;
}
} // namespace

std::optional<Tag> ParseTag(const std::string& text, size_t start)
{
    Tag tag;
    size_t position = start;
    if (position < text.size() && text[position] == '/')
    {
        tag.closing = true;
        ++position;
    }
    const size_t nameStart = position;
    while (position < text.size() && text[position] != ' ' && text[position] != '>')
        ++position;
    if (position >= text.size())
        return std::nullopt;
    tag.name = text.substr(nameStart, position - nameStart);
    if (!tag.name.empty() && tag.name.back() == '/')
    {
        tag.selfClosing = true;
        tag.name.pop_back();
    }
    if (text[position] == '>')
    {
        tag.end = position;
        return tag;
    }
    const size_t end = FindTagEnd(text, position + 1);
    if (end == kNone)
        return std::nullopt;
    tag.end = end;
    return tag;
}

std::optional<std::string> GetTagAttribute(const std::string& tag, const std::string& name)
{
    size_t position = tag.find(' ');
    if (position == kNone || name.empty())
        return std::nullopt;
    ++position;
    while (position < tag.size())
    {
        if (tag.compare(position, name.size(), name) == 0 && name.size() < tag.size() - position)
        {
            const size_t after = position + name.size();
            if (after + 1 >= tag.size() || tag[after] != '=' || tag[after + 1] != '"')
                return std::nullopt;
            return ReadQuotedValue(tag, after + 2);
        }
        const size_t quote = tag.find('"', position);
        if (quote == kNone)
            return std::nullopt;
        const size_t next = SkipQuoted(tag, quote + 1);
        if (next == kNone || next >= tag.size() || tag[next] != ' ')
            return std::nullopt;
        position = next + 1;
    }
    return std::nullopt;
}
} // namespace chat_markup

namespace
{
// The reader's counters while it walks a text.
struct MarkupState
{
    size_t openElements = 0;
    size_t hiddenDepth = 0;
};

// Applies the tag starting at text[position] (its "<"); the index after its ">", or npos when
// the whole text is unreadable.
size_t ApplyTag(const std::string& text, size_t position, MarkupState& state, std::string& out)
{
    const auto tag = chat_markup::ParseTag(text, position + 1);
    if (!tag)
        return std::string::npos;
    if (tag->closing)
    {
        if (state.openElements == 0)
            return std::string::npos;
        --state.openElements;
        if (state.hiddenDepth > 0)
            --state.hiddenDepth;
        return tag->end + 1;
    }
    const std::string tagText = text.substr(position + 1, tag->end - position - 1);
    if (const auto alt = chat_markup::GetTagAttribute(tagText, "alt"))
    {
        if (state.hiddenDepth == 0)
            out += *alt;
        ++state.hiddenDepth;
    }
    if (!tag->selfClosing)
        ++state.openElements;
    return tag->end + 1;
}
} // namespace

std::string ChatMarkupToText(const std::string& text)
{
    std::string out;
    MarkupState state;
    size_t position = 0;
    while (position < text.size())
    {
        const char c = text[position];
        if (c != '<')
        {
            if (state.hiddenDepth == 0)
                out += c;
            ++position;
            continue;
        }
        if (position + 1 < text.size() && (text[position + 1] == '<' || text[position + 1] == '>'))
        {
            out += text[position + 1];
            position += 2;
            continue;
        }
        position = ApplyTag(text, position, state, out);
        if (position == std::string::npos)
            return {};
    }
    return out;
}
