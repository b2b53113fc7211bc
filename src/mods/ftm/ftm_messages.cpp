// The file-transfer messages: their serialization and registration.
#include "mods/ftm/ftm_messages.h"

#include <mutex>

// One Serialize serves reading and writing, so the order of the calls is the wire layout. Each
// class runs its base first, which puts the sender, and for file messages the request id, ahead of
// its own fields.
void FtmMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(sender);
}

void FtmFileMessage::Serialize()
{
    FtmMessage::Serialize();
    SerializeObject(requestId);
}

void FtmFragmentMessage::Serialize()
{
    FtmFileMessage::Serialize();
    SerializeU32(crc);
    SerializeU32(index);
    SerializeU16(length);
    SerializeU8(flags);
    // length has to be serialized before this call, since a reader takes the number of data bytes
    // from it.
    SerializeBytes(data, length, sizeof data);
}

void FtmFragmentRequestMessage::Serialize()
{
    FtmFileMessage::Serialize();
    SerializeU8(count);
    // Opened and closed with nothing inside, the block still takes its four bytes between count
    // and the indices.
    StartDynamic();
    EndDynamic();
    SerializeU32Array(indices, count, sizeof indices);
}

void FtmCompressedRequestMessage::Serialize()
{
    FtmFileMessage::Serialize();
    SerializeU8(count);
    SerializeU32(firstIndex);
    StartDynamic();
    EndDynamic();
    // A count of 0 gives an offset length of -1: the pass fails.
    SerializeBytes(reinterpret_cast<uint8_t*>(offsets), static_cast<int32_t>(count) - 1, sizeof offsets);
}

void FtmCompressedRequestMessage::SetIndices(const uint32_t* indices, int n)
{
    // Limited before the cast to a byte, where 257 would turn into 1. Indices beyond the sixteenth
    // are dropped.
    if (n > kMaxOffsets + 1)
        n = kMaxOffsets + 1;
    count = static_cast<uint8_t>(n < 0 ? 0 : n);
    firstIndex = count > 0 ? indices[0] : 0;
    // Only the low byte of each difference is kept: 100, 103, 98 become first index 100 with
    // offsets 3 and -2. A difference must lie within -128 to 127 for GetIndices to restore it.
    for (int i = 1; i < count; ++i)
        offsets[i - 1] = static_cast<int8_t>(static_cast<uint8_t>((indices[i] - firstIndex) & 0xFF));
}

int FtmCompressedRequestMessage::GetIndices(uint32_t* indices) const
{
    // The caller's array needs room for 16 indices; a count of 0 leaves it untouched.
    if (count == 0)
        return 0;
    indices[0] = firstIndex;
    // The offset is sign-extended and added modulo 2^32, so 100 with offset -2 gives 98. The
    // second bound keeps a larger count inside offsets.
    for (int i = 1; i < count && i <= kMaxOffsets; ++i)
        indices[i] = firstIndex + static_cast<uint32_t>(static_cast<int32_t>(offsets[i - 1]));
    return count > kMaxOffsets + 1 ? kMaxOffsets + 1 : count;
}

void FtmWaitingForRequestMessage::Serialize()
{
    FtmFileMessage::Serialize();
    StartDynamic();
    EndDynamic();
}

void FtmOfferFileMessage::Serialize()
{
    // An offer has no request id; the specs follow the sender directly.
    FtmMessage::Serialize();
    SerializeObject(specs);
    StartDynamic();
    EndDynamic();
}

void FtmShareFileMessage::Serialize()
{
    FtmFileMessage::Serialize();
    SerializeU8(flags);
    StartDynamic();
    EndDynamic();
}

void FtmUnshareFileMessage::Serialize()
{
    FtmFileMessage::Serialize();
    StartDynamic();
    // An ordinary withdrawal keeps the empty block; a reader of an empty block keeps 0.
    if (IsReading())
        errorRead_ = !AtBlockEnd();
    // When writing, error 0 adds nothing and -5 makes the block 8 bytes long. errorRead_ is taken
    // before this read, which moves past the field.
    if (IsReading() || error != 0 || errorRead_)
        SerializeU32(error);
    EndDynamic();
}

void RegisterFtmMessages()
{
    static std::once_flag once;
    // Concurrent first callers wait here until all eight classes are registered.
    std::call_once(once,
                   []
                   {
                       NetMessageRegistry::Register<FtmFragmentMessage>();
                       NetMessageRegistry::Register<FtmFragmentRequestMessage>();
                       NetMessageRegistry::Register<FtmCompressedRequestMessage>();
                       NetMessageRegistry::Register<FtmWaitingForRequestMessage>();
                       NetMessageRegistry::Register<FtmOfferFileMessage>();
                       NetMessageRegistry::Register<FtmCancelOfferMessage>();
                       NetMessageRegistry::Register<FtmShareFileMessage>();
                       NetMessageRegistry::Register<FtmUnshareFileMessage>();
                   });
}
