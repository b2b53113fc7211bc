// Feeds arbitrary datagrams from up to eight senders through the network module's own receive
// path (classification, reassembly, the message factory, the hand-over to the receiver above),
// exactly what its thread does with every datagram it reads.
//
// Input: a sequence of records  [u8 sender | 0x80 = purge first] [u16 length] [length bytes].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_critical_error_trap.h"
#include "mods/network/network.h"

namespace
{

// Sends nowhere; the fuzzer only receives.
class NullSocket : public UDPSocket
{
public:
    bool SendTo(const sockaddr_in&, const void*, size_t) override { return true; }
    bool ReceiveFrom(sockaddr_in&, void*, size_t&) override { return false; }
    int WaitForSignals() override { return kNothing; }
    void Signal() override {}
    bool IsOpen() const override { return true; }
    int Open(const sockaddr_in&) override { return kOpened; }
    void Close() override {}
    bool GetLocalAddress(sockaddr_in&) const override { return false; }
};

// Above the network module: whatever it delivers must write again.
class Rewriter : public NetworkCommunicationNode
{
public:
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        static uint8_t out[Datagram::kBufferBytes];
        if (message)
            message->WriteTo(out, static_cast<int32_t>(sizeof out));
    }
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
};

int32_t now = 0;

// One module for all runs (its pool is large); its thread never runs.
Network& Module()
{
    static Network* network = []
    {
        auto* made = new Network(std::make_unique<NullSocket>());
        static Rewriter above;
        made->SetReceiver(&above, 0);
        made->GetSplitter().Merges().SetClock([] { return now; });
        return made;
    }();
    return *network;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCriticalErrorTrap trap;
    Network& network = Module();
    std::vector<uint8_t> datagram;
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t head = data[at];
        const size_t length = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        // A copy of exactly the datagram's size, so that any read past it is seen.
        datagram.assign(data + at, data + at + take);
        at += take;
        if (head & 0x80)
        {
            now += 6;
            network.GetSplitter().Purge();
        }
        const sockaddr_in from = MakeIPv4Address(0x7F000001, static_cast<uint16_t>(1000 + (head & 0x07)));
        network.HandleDatagram(from, datagram.data(), datagram.size());
    }
    // Past every timeout the table is empty again: no block is lost to a message that was
    // completed or dropped.
    now += MergeBufferList::kTimeoutS + 1;
    network.GetSplitter().Purge();
    const BinaryBuddyPool& pool = network.GetPool();
    for (int order = pool.SmallestOrder(); order <= pool.LargestOrder(); ++order)
    {
        if (pool.UseCount(order) != 0)
            __builtin_trap();
    }
    return 0;
}
