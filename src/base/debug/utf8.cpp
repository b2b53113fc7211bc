// UTF-8: the one decoder of sequences that every text check of the program uses.
#include "base/debug/utf8.h"

// Classifies the lead byte, gathers the continuation bytes and then refuses bad values; codePoint
// is written only on success. IsValidUtf8 walks a text by the lengths returned here. Utf8Prefix,
// and CutUtf8 through it, look only at the bit pattern of continuation bytes, and AppendUtf8
// encodes without checking its argument.
size_t Utf8SequenceLength(const char* data, size_t length, size_t i, uint32_t* codePoint)
{
    if (i >= length)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const unsigned char lead = bytes[i];
    size_t size;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80)
    {
        if (codePoint)
            *codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        // minimum is the smallest value that needs this many bytes: C0 80 decodes to 0, below
        // 0x80, and is refused.
        size = 2, value = lead & 0x1F, minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        size = 3, value = lead & 0x0F, minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        size = 4, value = lead & 0x07, minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    // Cannot wrap, because i < length holds here; i + size could for a huge i.
    if (size > length - i)
        return 0;
    for (size_t k = 1; k < size; ++k)
    {
        const unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (codePoint)
        *codePoint = value;
    return size;
}

bool IsValidUtf8(const char* data, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const size_t size = Utf8SequenceLength(data, length, i);
        if (size == 0)
            return false;
        i += size;
    }
    return true;
}

size_t Utf8Prefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t end = limit;
    // text[end] is the first byte left out; a continuation byte there means the cut splits a
    // character. For E2 82 AC with limit 2, end goes 2, 1, 0 and nothing is kept.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string CutUtf8(std::string text, size_t maxBytes)
{
    text.resize(Utf8Prefix(text, maxBytes));
    return text;
}

void AppendUtf8(uint32_t codePoint, std::string& out)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string TrimWhiteSpace(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    // Never npos here, since first has already found a character to keep.
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}
