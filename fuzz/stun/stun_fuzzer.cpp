// Reads arbitrary datagrams as STUN messages: parsing, answering and re-encoding must
// never crash, and whatever parses must encode again into something that parses alike.
#include "mods/ice/stun_message.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
