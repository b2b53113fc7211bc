// Reads the file-transfer messages from arbitrary bytes (the first byte picks the message number, the rest
// follows a type word); whatever reads must write, read again and write the same bytes. A compressed
// fragment's data goes through the fragment decompressor and a compressed request's offsets are expanded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterFtmMessages(), true);
    (void)registered;
    if (size < 1 || size > 4000)
        return 0;
    const uint16_t number = static_cast<uint16_t>(1 + data[0] % 8);
    const uint32_t type = MakeMessageType(number, ModuleId::Ftm);
    std::vector<uint8_t> bytes(4 + size - 1);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(type >> (8 * i));
    if (size > 1)
        std::memcpy(bytes.data() + 4, data + 1, size - 1);

    NetMessageCreator creator = NetMessageRegistry::Find(type);
    if (creator == nullptr)
        abort();
    RefPtr<NetMessage> message;
    NetMessageFactory::CreateAndRead(message, creator, bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!message)
        return 0;
    std::vector<uint8_t> first(bytes.size() + 4096);
    uint8_t* end = message->WriteTo(first.data(), static_cast<int32_t>(first.size()));
    if (end == nullptr)
        abort();
    first.resize(static_cast<size_t>(end - first.data()));
    RefPtr<NetMessage> again;
    NetMessageFactory::CreateAndRead(again, creator, first.data(), static_cast<int32_t>(first.size()));
    if (!again)
        abort();
    std::vector<uint8_t> second(first.size() + 16);
    end = again->WriteTo(second.data(), static_cast<int32_t>(second.size()));
    if (end == nullptr || static_cast<size_t>(end - second.data()) != first.size() ||
        std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();

    if (number == FtmMessageNumber::Fragment)
    {
        auto* fragment = static_cast<FtmFragmentMessage*>(message.Get());
        if (fragment->length > FtmLimits::kFragmentBytes)
            abort();
        if ((fragment->flags & FtmFragmentMessage::kCompressedFlag) && fragment->length > 2)
        {
            FtmCompressor& compressor = FtmCompressor::GetInstance();
            if (compressor.Decompress(fragment->data + 2, fragment->length - 2u) &&
                compressor.GetOutputLength() > FtmLimits::kFragmentBytes)
                abort();
        }
    }
    if (number == FtmMessageNumber::CompressedRequest)
    {
        uint32_t indices[16];
        const int count = static_cast<FtmCompressedRequestMessage*>(message.Get())->GetIndices(indices);
        if (count < 1 || count > 16)
            abort();
    }
    return 0;
}
