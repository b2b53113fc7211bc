// JsonLine: key order, string escaping and number forms.
#include "json_line.h"

#include <cstdio>

namespace
{

// Length of the valid UTF-8 sequence starting at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t min = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
    {
        length = 2;
        min = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        length = 3;
        min = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        length = 4;
        min = 0x10000;
    }
    else
        return 0;
    if (i + length > text.size())
        return 0;
    uint32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (d & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string JsonLine::Quote(const std::string& value)
{
    std::string out = "\"";
    for (size_t i = 0; i < value.size();)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        }
        else if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        }
        else
        {
            const size_t length = Utf8Length(value, i);
            if (length == 0)
            {
                out += "\\ufffd";
                ++i;
            }
            else
            {
                out.append(value, i, length);
                i += length;
            }
        }
    }
    out += '"';
    return out;
}

void JsonLine::Key(const std::string& key)
{
    if (!body.empty())
        body += ',';
    body += Quote(key);
    body += ':';
}

JsonLine& JsonLine::Add(const std::string& key, const std::string& value)
{
    Key(key);
    body += Quote(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, const char* value)
{
    return Add(key, std::string(value ? value : ""));
}

JsonLine& JsonLine::Add(const std::string& key, int64_t value)
{
    Key(key);
    body += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, uint64_t value)
{
    Key(key);
    body += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, bool value)
{
    Key(key);
    body += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::AddRaw(const std::string& key, const std::string& json)
{
    Key(key);
    body += json;
    return *this;
}
