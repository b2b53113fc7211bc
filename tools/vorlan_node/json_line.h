// JsonLine: builds one flat JSON object for a line of the node's output.
#pragma once

#include <cstdint>
#include <string>

// Keys keep the order in which they are added. Strings are escaped (quotes, backslash,
// control characters; bytes that are not valid UTF-8 become U+FFFD), so peer text can be
// added as it is.
//   JsonLine line;
//   line.Add("event", "Status").Add("port", 5530).Add("open", true);
//   line.Text()  ->  {"event":"Status","port":5530,"open":true}
class JsonLine
{
public:
    JsonLine& Add(const std::string& key, const std::string& value);
    JsonLine& Add(const std::string& key, const char* value);
    JsonLine& Add(const std::string& key, int64_t value);
    JsonLine& Add(const std::string& key, uint64_t value);
    JsonLine& Add(const std::string& key, int32_t value) { return Add(key, static_cast<int64_t>(value)); }
    JsonLine& Add(const std::string& key, uint32_t value) { return Add(key, static_cast<uint64_t>(value)); }
    JsonLine& Add(const std::string& key, bool value);
    // value must already be valid JSON (a nested object or array).
    JsonLine& AddRaw(const std::string& key, const std::string& json);

    // The object, without a newline.
    std::string Text() const { return "{" + body_ + "}"; }

    // value as a quoted JSON string.
    static std::string Quote(const std::string& value);

private:
    void Key(const std::string& key);
    std::string body_;
};
