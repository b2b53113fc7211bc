// ChatLinks: finding http(s) addresses in a chat text.
#include "gui/chat/chat_links.h"

#include <cctype>

namespace
{
bool StartsWithNoCase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i] != '\0'; ++i)
    {
        // The bounds test comes first so that text is not read past its end. Only text is
        // lowercased, so word must be given in lower case.
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

bool EndsAddress(char c)
{
    // Unsigned, so the bytes of multi-byte UTF-8 characters (0x80 and up) do not compare as
    // control characters and stay in the address.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || c == '<' || c == '>' || c == '"';
}

bool TrailingPunctuation(char c)
{
    switch (c)
    {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '\'':
    case ')':
    case ']':
    case '}':
        return true;
    default:
        return false;
    }
}
} // namespace

std::vector<WebLink> FindWebLinks(const std::string& text)
{
    std::vector<WebLink> links;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t scheme =
            StartsWithNoCase(text, at, "https://") ? 8 : (StartsWithNoCase(text, at, "http://") ? 7 : 0);
        const bool afterWord = at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0;
        if (scheme == 0 || afterWord)
        {
            ++at;
            continue;
        }
        size_t end = at + scheme;
        while (end < text.size() && !EndsAddress(text[end]))
            ++end;
        while (end > at + scheme && TrailingPunctuation(text[end - 1]))
            --end;
        if (end > at + scheme)
            links.push_back({at, end});
        // Resuming at the trimmed end keeps the links in order and without overlap, which
        // ChatLogPanel::WriteLine needs to write the text between them.
        at = end > at ? end : at + 1;
    }
    return links;
}
