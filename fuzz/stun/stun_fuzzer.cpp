// Reads arbitrary datagrams as STUN messages and as ICE messages of the system's own
// protocol: parsing, answering and re-encoding must never crash, and whatever parses must
// encode again into something that parses alike.
#include "mods/ice/ice_messages.h"
#include "mods/ice/stun_message.h"

#include <cstdlib>
#include <vector>

static void ReadIceMessage(const uint8_t* data, size_t size)
{
    static IceMessageFactory factory;
    RefPtr<NetMessage> message;
    factory.Create(message, data, static_cast<int32_t>(size), 0);
    if (!message)
        return;
    std::vector<uint8_t> buffer(65536);
    message->WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadIceMessage(data, size);
    StunMessage message;
    if (!StunParseMessage(data, size, message))
        return 0;
    StunEndpoint mapped;
    message.GetMappedEndpoint(mapped);
    std::vector<uint8_t> buffer(kStunEncodeBufferSize);
    size_t length = StunEncodeMessage(message, buffer.data(), buffer.size());
    if (length > 0)
    {
        StunMessage again;
        if (!StunParseMessage(buffer.data(), length, again))
            abort();
        if (again.type != message.type || again.transactionId != message.transactionId ||
            again.username != message.username || again.hasMappedAddress != message.hasMappedAddress ||
            again.hasXorMappedAddress != message.hasXorMappedAddress)
            abort();
    }
    StunMessage answer;
    if (StunBuildBindingAnswer(message, StunEndpoint{0x7F000001, 40000}, StunServerDescription{}, answer))
        StunEncodeMessage(answer, buffer.data(), buffer.size());
    return 0;
}
