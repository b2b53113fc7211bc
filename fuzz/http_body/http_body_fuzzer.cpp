// Feeds arbitrary content types and bodies to the character-set detection and decoding
// of HTTP answers: first byte picks the set code, the text up to the first NUL is the
// content type, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mods/http/http_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    int32_t code = data[0] % 8;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    const void* nul = std::memchr(rest, 0, restSize);
    size_t typeLength = nul != nullptr ? static_cast<const char*>(nul) - rest : restSize;
    std::string contentType(rest, typeLength);
    std::string body =
        typeLength < restSize ? std::string(rest + typeLength + 1, restSize - typeLength - 1) : "";

    int32_t detected = CharsetFromContentType(contentType.c_str());
    std::string text;
    DecodeToUtf8(body, detected, &text);
    DecodeToUtf8(body, code, &text);
    return 0;
}
