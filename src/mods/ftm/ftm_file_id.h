// FtmFileID, FtmFileRequestID and FtmFileSpecs: the identifiers and the description of a shared file.
#pragma once

#include <cstdint>
#include <string>

#include "base/net_message/serializable.h"

// Fragments and limits shared by every part of the file transfer.
namespace FtmLimits
{
constexpr int32_t kFragmentBytes = 1280;
constexpr int64_t kMaxFileBytes = 0x40000000; // 1 GiB
constexpr size_t kMaxNameChars = 128;
} // namespace FtmLimits

// Results of the file operations (0 is success, 1 "complete").
namespace FtmError
{
constexpr int32_t kOpenReadFailed = -1;
constexpr int32_t kOpenWriteFailed = -2;
constexpr int32_t kReadFailed = -3;
constexpr int32_t kWriteFailed = -4;
constexpr int32_t kWrongHash = -5;
constexpr int32_t kCrcError = -6;
constexpr int32_t kTooLarge = -7;
// Writing failed because the disk (the file system of the file) is full.
constexpr int32_t kDiskFull = -8;
} // namespace FtmError

// The MD5 of 'length' bytes (OpenSSL's digest).
void FtmMd5(const uint8_t* data, size_t length, uint8_t digest[16]);

// The content identifier: MD5 of the whole content and its size.
//   offset  size  field
//   0       16    MD5 bytes, raw
//   16      4     size (u32)
class FtmFileID : public Serializable
{
public:
    FtmFileID() = default;
    void Serialize() override;
    bool Equals(const FtmFileID& other) const;
    // The 32 lower-case hex digits of the MD5.
    std::string Md5Hex() const;

    uint8_t md5[16] = {};
    int32_t size = 0;
};

// The request id of a file for one member: MD5 over the serialized FtmFileID (20 bytes)
// followed by the member id (u32 little-endian). Serialized as exactly 16 bytes.
class FtmFileRequestID : public Serializable
{
public:
    FtmFileRequestID() = default;
    FtmFileRequestID(const FtmFileID& id, uint32_t memberId);
    void Serialize() override;
    bool Equals(const FtmFileRequestID& other) const;

    uint8_t bytes[16] = {};
};

// The description of a shared file that travels in offers.
//   order  size   field
//   1      20     FtmFileID
//   2      4      kind
//   3      4      tag
//   4      4+n    name (u32 byte length, UTF-8)
//   5      4      priority
//   6      4      flags (bit 0: send fragments uncompressed)
//   7      4      dynamic block (empty: 4)
// 'local' is not serialized: a reader keeps the value it had.
class FtmFileSpecs : public Serializable
{
public:
    static constexpr uint32_t kDefaultPriority = 0x80000000u;
    static constexpr uint32_t kUncompressedFlag = 1;

    FtmFileSpecs() = default;
    // A file of this client: zero id, the kind, tag 0, default priority, flags 0, local 1,
    // the name cut to 128 characters keeping its extension.
    FtmFileSpecs(int32_t kind, const std::string& name);
    void Serialize() override;

    // Cuts a name to at most 128 characters (UTF-8 characters, not bytes), keeping an
    // extension shorter than 128 characters at its end.
    static std::string CutName(const std::string& name);

    FtmFileID id;
    int32_t kind = 0;
    uint32_t tag = 0;
    uint32_t priority = kDefaultPriority;
    uint32_t flags = 0;
    int32_t local = 1;
    std::string name;
};
