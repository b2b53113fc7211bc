// Reads the group protocol messages from arbitrary bytes (the first byte picks the message
// number, the rest follows a type word); whatever reads must write, read again and write
// the same bytes.
#include <cstdint>

#include "fuzz/message_round_trip.h"
#include "mods/gcp/gcp_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterGcpMessages(), true);
    (void)registered;
    if (size < 1 || size > 70000)
        return 0;
    ReadWriteReadMessage(ModuleId::Gcp, static_cast<uint16_t>(1 + data[0] % 16), data + 1, size - 1, 70000);
    return 0;
}
