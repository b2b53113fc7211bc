// Feeds arbitrary datagrams from up to eight senders through classification, reassembly and
// the message factory, as the network thread does for every datagram it reads.
//
// Input: a sequence of records  [u8 sender | 0x80 = purge first] [u16 length] [length bytes].
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Runs the records of the input through one splitter.
void Feed(MessageSplitter& splitter, NetworkMessageFactory& factory, const uint8_t* data, size_t size)
{
    int32_t now = 0;
    splitter.Merges().SetClock([&now] { return now; });
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t head = data[at];
        const size_t length = static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const uint8_t* datagram = data + at;
        at += take;
        if (head & 0x80)
        {
            now += 6;
            splitter.Purge();
        }
        const sockaddr_in from = MakeAddress(0x7F000001, static_cast<uint16_t>(1000 + (head & 0x07)));

        if (ClassifyDatagram(datagram, take) != DatagramKind::Own)
            continue;
        size_t messageLength = 0;
        void* mergeBuffer = nullptr;
        const uint8_t* message = splitter.Receive(from, datagram + Datagram::kPrefixBytes,
                                                  take - Datagram::kPrefixBytes, messageLength, mergeBuffer);
        if (!message)
            continue;
        RefPtr<NetMessage> built;
        factory.Create(built, message, static_cast<int32_t>(messageLength), 0);
        if (mergeBuffer)
            splitter.ReleaseMergeBuffer(mergeBuffer);
        if (built)
        {
            // Whatever was built must write again.
            static uint8_t out[Datagram::kBufferBytes];
            built->WriteTo(out, static_cast<int32_t>(sizeof out));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NetworkMessageFactory factory;
    // One pool for all runs: each run's splitter returns every block when it ends, and the
    // pool then cuts itself afresh.
    static BinaryBuddyPool pool(Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes,
                                Datagram::kPoolLargestBlockBytes);
    NullSocket socket;
    {
        MessageSplitter splitter(socket, pool);
        Feed(splitter, factory, data, size);
    }
    // Every block came back: none is lost to a message that was completed or dropped.
    for (int order = pool.SmallestOrder(); order <= pool.LargestOrder(); ++order)
    {
        if (pool.UseCount(order) != 0)
            __builtin_trap();
    }
    return 0;
}
