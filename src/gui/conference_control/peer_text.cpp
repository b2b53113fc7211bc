// PeerText: stripping control characters and bad bytes from a peer's text, capping its length.
#include "gui/conference_control/peer_text.h"

#include <algorithm>
#include <cstdint>

#include "base/debug/utf8.h"

namespace
{
// The length of the UTF-8 sequence starting at text[i], 0 when it is not a valid one.
size_t SequenceLength(const std::string& text, size_t i, uint32_t& codePoint)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t first = byte(i);
    size_t length = 0;
    if (first < 0x80)
    {
        codePoint = first;
        return 1;
    }
    if ((first & 0xE0) == 0xC0)
    {
        length = 2;
        codePoint = first & 0x1F;
    }
    else if ((first & 0xF0) == 0xE0)
    {
        length = 3;
        codePoint = first & 0x0F;
    }
    else if ((first & 0xF8) == 0xF0)
    {
        length = 4;
        codePoint = first & 0x07;
    }
    else
    {
        return 0;
    }
    // Checked before any continuation byte is read. A sequence cut off by the end of the text is
    // invalid: a lone E2 as the last byte claims 3 bytes and gives 0.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (byte(i + k) & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bit patterns alone admit too much. C0 AF decodes to 0x2F, which is below the 0x80 a
    // two-byte form must reach, so this overlong spelling is refused. ED A0 80 gives 0xD800, a
    // surrogate, and is refused as well.
    if (codePoint < kLeast[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

std::string SanitizePeerText(const std::string& text, size_t maxChars)
{
    std::string result;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < maxChars;)
    {
        uint32_t codePoint = 0;
        const size_t length = SequenceLength(text, i, codePoint);
        if (length == 0)
        {
            result += '?';
            ++chars;
            // Only the bad byte is passed over, not the length it claimed, so a good character
            // behind it survives: E2 followed by "A" becomes "?A".
            ++i;
            continue;
        }
        const bool control = codePoint < 0x20 || codePoint == 0x7F ||
                             (codePoint >= 0x80 && codePoint <= 0x9F) || IsBidiControl(codePoint);
        // A dropped character does not count towards maxChars, while a '?' does.
        if (!control)
        {
            result.append(text, i, length);
            ++chars;
        }
        i += length;
    }
    return result;
}

std::string FillPlaceholder(const std::string& translated, const std::string& value)
{
    std::string line = translated;
    const size_t at = line.find("%s");
    if (at != std::string::npos)
        line.replace(at, 2, value);
    return line;
}

std::string FillPlaceholders(std::string translated, std::initializer_list<std::string> values)
{
    size_t from = 0;
    for (const std::string& value : values)
    {
        // npos is the largest size_t, so min picks the nearer marker and yields npos only when
        // neither is left.
        const size_t at = std::min(translated.find("%s", from), translated.find("%d", from));
        // Surplus values are dropped; surplus markers stay in the text.
        if (at == std::string::npos)
            break;
        translated.replace(at, 2, value);
        // Continues behind the inserted value: "%s, %s" with the values "%s" and "Bob" becomes
        // "%s, Bob".
        from = at + value.size();
    }
    return translated;
}

std::string ShownPeerName(const std::string& name,
                          const std::function<std::string(const std::string&)>& translate)
{
    return name.empty() ? translate("Unknown") : name;
}
