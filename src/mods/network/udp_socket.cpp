// UDPSocket: the one-by-one forms of batch sending and receiving.
#include "mods/network/udp_socket.h"

#include <cstring>
#include <vector>

int UDPSocket::SendBatch(const OutgoingDatagram* datagrams, int count)
{
    std::vector<uint8_t> joined;
    int sent = 0;
    for (int i = 0; i < count; ++i)
    {
        const OutgoingDatagram& d = datagrams[i];
        joined.resize(d.headLength + d.bodyLength);
        if (d.headLength)
            std::memcpy(joined.data(), d.head, d.headLength);
        if (d.bodyLength)
            std::memcpy(joined.data() + d.headLength, d.body, d.bodyLength);
        sent += SendTo(*d.to, joined.data(), joined.size()) ? 1 : 0;
    }
    return sent;
}

int UDPSocket::ReceiveBatch(ReceiveSlot* slots, int count)
{
    if (count <= 0)
        return 0;
    ReceiveSlot& slot = slots[0];
    slot.length = slot.capacity;
    if (!ReceiveFrom(slot.from, slot.data, slot.length))
        return 0;
    slot.ok = true;
    return 1;
}
