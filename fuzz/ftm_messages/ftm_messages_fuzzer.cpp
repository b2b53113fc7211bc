// Reads the file-transfer messages from arbitrary bytes (the first byte picks the message number, the rest
// follows a type word); whatever reads must write, read again and write the same bytes. A compressed
// fragment's data goes through the fragment decompressor and a compressed request's offsets are expanded.
#include <cstdint>
#include <cstdlib>

#include "fuzz/message_round_trip.h"
#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterFtmMessages(), true);
    (void)registered;
    if (size < 1 || size > 4000)
        return 0;
    const uint16_t number = static_cast<uint16_t>(1 + data[0] % 8);
    const RefPtr<NetMessage> message = ReadWriteReadMessage(ModuleId::Ftm, number, data + 1, size - 1, 4096);
    if (!message)
        return 0;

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
