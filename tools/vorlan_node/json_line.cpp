// JsonLine: key order, string escaping and number forms.
#include "json_line.h"

#include <cstdio>

#include "base/debug/utf8.h"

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
            const size_t length = Utf8SequenceLength(value, i);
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
    if (!body_.empty())
        body_ += ',';
    body_ += Quote(key);
    body_ += ':';
}

JsonLine& JsonLine::Add(const std::string& key, const std::string& value)
{
    Key(key);
    body_ += Quote(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, const char* value)
{
    return Add(key, std::string(value ? value : ""));
}

JsonLine& JsonLine::Add(const std::string& key, int64_t value)
{
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, uint64_t value)
{
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Add(const std::string& key, bool value)
{
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::AddRaw(const std::string& key, const std::string& json)
{
    Key(key);
    body_ += json;
    return *this;
}
