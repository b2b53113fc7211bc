// The file identifiers: MD5 digests, the request id and the name cut of a file description.
#include "mods/ftm/ftm_file_id.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "base/debug/debug.h"

// Computes MD5 digests and builds the identifiers and file descriptions used in transfers.
// FtmFileRequestID hashes the serialized FtmFileID together with a member id, so the layout
// written by FtmFileID::Serialize decides the request id. A failed digest is logged and given as
// zero bytes, since FtmMd5 returns nothing. FtmFileSpecs shortens its name by characters, not
// bytes.
void FtmMd5(const uint8_t* data, size_t length, uint8_t digest[16])
{
    unsigned int digestLength = 16;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1 || digestLength != 16)
    {
        DEBUG_ERROR("%s", "MD5 digest failed");
        std::memset(digest, 0, 16);
    }
}

void FtmFileID::Serialize()
{
    SerializeBytes(md5, 16, 16);
    SerializeU32(size);
}

bool FtmFileID::Equals(const FtmFileID& other) const
{
    return size == other.size && std::memcmp(md5, other.md5, 16) == 0;
}

std::string FtmFileID::Md5Hex() const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : md5)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

FtmFileRequestID::FtmFileRequestID(const FtmFileID& id, uint32_t memberId)
{
    uint8_t buffer[24] = {};
    FtmFileID copy(id);
    const uint8_t* end = copy.WriteTo(buffer, 20);
    if (end != buffer + 20)
        DEBUG_ASSERT("%s", "File request ID buffer size changed");
    // The member id follows the 20 bytes of the content id, low byte first on any machine:
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        buffer[20 + i] = static_cast<uint8_t>(memberId >> (8 * i));
    FtmMd5(buffer, 24, bytes);
}

void FtmFileRequestID::Serialize()
{
    SerializeBytes(bytes, 16, 16);
}

bool FtmFileRequestID::Equals(const FtmFileRequestID& other) const
{
    return std::memcmp(bytes, other.bytes, 16) == 0;
}

FtmFileSpecs::FtmFileSpecs(int32_t kind, const std::string& name) : kind(kind), name(CutName(name)) {}

void FtmFileSpecs::Serialize()
{
    SerializeObject(id);
    SerializeU32(kind);
    SerializeU32(tag);
    SerializeString(name);
    SerializeU32(priority);
    SerializeU32(flags);
    StartDynamic();
    EndDynamic();
}

namespace
{
// Byte offsets of the UTF-8 characters of text (continuation bytes are not starts).
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Continuation bytes have the top bits 10. In the pair C3 A9, C3 is counted as a start and
        // A9 is not.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    return starts;
}
} // namespace

// Shortens the part before the last dot and keeps the extension. If the limit were 10,
// "holidayphoto.jpg" would keep 6 characters plus ".jpg" and become "holida.jpg".
std::string FtmFileSpecs::CutName(const std::string& name)
{
    const std::vector<size_t> starts = CharacterStarts(name);
    const size_t count = starts.size();
    if (count <= FtmLimits::kMaxNameChars)
        return name;
    const size_t dot = name.rfind('.');
    const auto firstChars = [&](size_t n) { return name.substr(0, n < count ? starts[n] : name.size()); };
    if (dot == std::string::npos)
        return firstChars(FtmLimits::kMaxNameChars);
    size_t extensionChars = 0;
    for (size_t start : starts)
    {
        if (start >= dot)
            ++extensionChars;
    }
    // An extension that fills the limit alone is cut like plain text, which also keeps the
    // subtraction below above zero.
    if (extensionChars >= FtmLimits::kMaxNameChars)
        return firstChars(FtmLimits::kMaxNameChars);
    return firstChars(FtmLimits::kMaxNameChars - extensionChars) + name.substr(dot);
}
