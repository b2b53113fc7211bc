// The eight file-transfer messages of module 0x1084.
#pragma once

#include <cstdint>

#include "base/net_message/net_message.h"
#include "mods/ftm/ftm_file_id.h"

namespace FtmMessageNumber
{
constexpr uint16_t Fragment = 1;
constexpr uint16_t FragmentRequest = 2;
constexpr uint16_t CompressedRequest = 3;
constexpr uint16_t WaitingForRequest = 4;
constexpr uint16_t OfferFile = 5;
constexpr uint16_t CancelOffer = 6;
constexpr uint16_t ShareFile = 7;
constexpr uint16_t UnshareFile = 8;
} // namespace FtmMessageNumber

// Every message names its sender (a member id) in the word after the type word.
class FtmMessage : public NetMessage
{
public:
    explicit FtmMessage(uint16_t number) : NetMessage(MakeMessageType(number, ModuleId::Ftm)) {}
    void Serialize() override;

    uint32_t sender = 0;
};

// A message about one shared file: the request id follows the sender.
class FtmFileMessage : public FtmMessage
{
public:
    explicit FtmFileMessage(uint16_t number) : FtmMessage(number) {}
    void Serialize() override;

    FtmFileRequestID requestId;
};

// One fragment.
//   offset  size  field
//   0       4     type word 0x11084
//   4       4     sender
//   8       16    request id
//   24      4     CRC-32 of the uncompressed fragment
//   28      4     fragment index
//   32      2     data length n (at most 1280)
//   34      1     flags: bit 0 compressed (u16 uncompressed length, then a bzip2 stream)
//   35      n     data
class FtmFragmentMessage : public FtmFileMessage
{
public:
    static constexpr uint8_t kCompressedFlag = 1;

    FtmFragmentMessage() : FtmFileMessage(FtmMessageNumber::Fragment) {}
    void Serialize() override;

    uint32_t crc = 0;
    uint32_t index = 0;
    uint16_t length = 0;
    uint8_t flags = 0;
    uint8_t data[FtmLimits::kFragmentBytes] = {};
};

// The fragments a receiver asks for (read, never sent: requests travel compressed).
//   24  1      count c (at most 16)
//   25  4      dynamic block (empty)
//   29  4 x c  fragment indices (u32)
class FtmFragmentRequestMessage : public FtmFileMessage
{
public:
    static constexpr int kMaxIndices = 16;

    FtmFragmentRequestMessage() : FtmFileMessage(FtmMessageNumber::FragmentRequest) {}
    void Serialize() override;

    uint8_t count = 0;
    uint32_t indices[kMaxIndices] = {};
};

// The same request with byte offsets.
//   24  1      count c (1..16)
//   25  4      first index
//   29  4      dynamic block (empty)
//   33  c - 1  offsets (i8): index i = first index + offset i-1
class FtmCompressedRequestMessage : public FtmFileMessage
{
public:
    static constexpr int kMaxOffsets = 15;

    FtmCompressedRequestMessage() : FtmFileMessage(FtmMessageNumber::CompressedRequest) {}
    void Serialize() override;

    // Fills count, first index and offsets from up to 16 indices.
    void SetIndices(const uint32_t* indices, int count);
    // The index list (count entries).
    int GetIndices(uint32_t* indices) const;

    uint8_t count = 0;
    uint32_t firstIndex = 0;
    int8_t offsets[kMaxOffsets] = {};
};

// The sender can send fragments of the file and waits for a request.
//   24  4  dynamic block (empty)
class FtmWaitingForRequestMessage : public FtmFileMessage
{
public:
    FtmWaitingForRequestMessage() : FtmFileMessage(FtmMessageNumber::WaitingForRequest) {}
    void Serialize() override;
};

// A file offered to the addressed members (5) or the withdrawal of the offer (6).
//   8         var  FtmFileSpecs
//   after it  4    dynamic block (empty)
class FtmOfferFileMessage : public FtmMessage
{
public:
    explicit FtmOfferFileMessage(uint16_t number = FtmMessageNumber::OfferFile) : FtmMessage(number) {}
    void Serialize() override;

    FtmFileSpecs specs;
};

class FtmCancelOfferMessage : public FtmOfferFileMessage
{
public:
    FtmCancelOfferMessage() : FtmOfferFileMessage(FtmMessageNumber::CancelOffer) {}
};

// The sender holds the file (flags bit 0) or is downloading it.
//   24  1  flags
//   25  4  dynamic block (empty)
class FtmShareFileMessage : public FtmFileMessage
{
public:
    static constexpr uint8_t kCompleteFlag = 1;

    FtmShareFileMessage() : FtmFileMessage(FtmMessageNumber::ShareFile) {}
    void Serialize() override;

    uint8_t flags = 0;
};

// The sender no longer shares the file.
//   24  4  dynamic block: its length, 4 (empty) or 8 with
//   28  4    the error (i32) that made the sender give the file up: its content could no
//            longer be read as shared (changed or cut on disk); only written when not 0
class FtmUnshareFileMessage : public FtmFileMessage
{
public:
    FtmUnshareFileMessage() : FtmFileMessage(FtmMessageNumber::UnshareFile) {}
    void Serialize() override;

    int32_t error = 0;

private:
    // Whether the last read found the error field: then it is written again even when it is 0,
    // so the bytes behind it in the block keep their place.
    bool errorRead_ = false;
};

// Registers the eight classes with the message registry (once; later calls do nothing).
void RegisterFtmMessages();
