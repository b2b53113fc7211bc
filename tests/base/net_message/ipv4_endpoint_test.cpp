// Guards the one endpoint value type: its socket-address form carries the address and port in
// network byte order with every other byte zero, its text form reads and writes
// "a.b.c.d:port" and refuses everything else, and equality and sendability look at address
// and port only.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/net_message/ipv4_address.h"
#include "base/net_message/ipv4_endpoint.h"

namespace
{

TEST(Ipv4Endpoint, SocketAddressHoldsNetworkOrderBytesAndNothingElse)
{
    struct Case
    {
        uint32_t address;
        uint16_t port;
        unsigned char addressBytes[4]; // as they lie in sin_addr
        unsigned char portBytes[2];    // as they lie in sin_port
    };
    const Case cases[] = {
        {0x7F000001, 5530, {127, 0, 0, 1}, {0x15, 0x9A}},
        {0xC0A80102, 0x1234, {192, 168, 1, 2}, {0x12, 0x34}},
        {0xFFFFFFFF, 65535, {255, 255, 255, 255}, {0xFF, 0xFF}},
        {0, 0, {0, 0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        sockaddr_in built;
        std::memset(&built, 0xAB, sizeof built); // what was there before must not survive
        built = Ipv4Endpoint(c.address, c.port).ToSockaddr();
        EXPECT_EQ(built.sin_family, AF_INET);
        EXPECT_EQ(std::memcmp(&built.sin_addr, c.addressBytes, 4), 0);
        EXPECT_EQ(std::memcmp(&built.sin_port, c.portBytes, 2), 0);
        const unsigned char zero[sizeof built.sin_zero] = {};
        EXPECT_EQ(std::memcmp(built.sin_zero, zero, sizeof zero), 0);

        // Read back from bytes filled by hand, under a family that is not looked at.
        sockaddr_in raw;
        std::memset(&raw, 0, sizeof raw);
        raw.sin_family = AF_UNIX;
        std::memcpy(&raw.sin_addr, c.addressBytes, 4);
        std::memcpy(&raw.sin_port, c.portBytes, 2);
        const Ipv4Endpoint read = Ipv4Endpoint::FromSockaddr(raw);
        EXPECT_EQ(read.address, c.address);
        EXPECT_EQ(read.port, c.port);
        // The builders of the network layer give the same bytes.
        const sockaddr_in made = MakeIPv4Address(c.address, c.port);
        EXPECT_EQ(std::memcmp(&made, &built, sizeof made), 0);
    }
    const sockaddr_in zero = ZeroIPv4Address();
    EXPECT_EQ(Ipv4Endpoint::FromSockaddr(zero), Ipv4Endpoint());
    EXPECT_EQ(zero.sin_family, AF_INET);
}

TEST(Ipv4Endpoint, TextFormReadsOnlyDottedAddressAndPort)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t address;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:5530", true, 0x7F000001, 5530},
        {"10.0.0.7:0", true, 0x0A000007, 0},
        {"255.255.255.255:65535", true, 0xFFFFFFFF, 65535},
        {"0.0.0.0:00080", true, 0, 80}, // five digits at most, leading zeros allowed
        {"1.2.3.4:65536", false, 0, 0},
        {"1.2.3.4:123456", false, 0, 0},
        {"1.2.3.4:-1", false, 0, 0},
        {"1.2.3.4:8a", false, 0, 0},
        {"1.2.3.4: 80", false, 0, 0},
        {"1.2.3.4:", false, 0, 0},
        {"1.2.3.4", false, 0, 0},
        {":80", false, 0, 0},
        {"1.2.3:80", false, 0, 0},
        {"256.1.1.1:80", false, 0, 0},
        {"localhost:80", false, 0, 0},
        {" 1.2.3.4:80", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ipv4Endpoint endpoint(0x01020304, 99);
        EXPECT_EQ(Ipv4Endpoint::Parse(c.text, endpoint), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(endpoint, Ipv4Endpoint(0x01020304, 99)); // left alone
            continue;
        }
        EXPECT_EQ(endpoint, Ipv4Endpoint(c.address, c.port));
    }
    EXPECT_EQ(Ipv4Endpoint(0x7F000001, 5530).ToString(), "127.0.0.1:5530");
    EXPECT_EQ(Ipv4Endpoint(0xC0A80102, 0).ToString(), "192.168.1.2:0");
    EXPECT_EQ(Ipv4Endpoint(0xFFFFFFFF, 65535).ToString(), "255.255.255.255:65535");
    EXPECT_EQ(Ipv4Endpoint().ToString(), "0.0.0.0:0");
}

TEST(Ipv4Endpoint, EqualityAndSendabilityLookAtAddressAndPortOnly)
{
    struct Case
    {
        Ipv4Endpoint endpoint;
        bool sendable;
    };
    const Case cases[] = {
        {{0x7F000001, 5530}, true},
        {{0x7F000001, 0}, false}, // no port
        {{0, 5530}, false},       // the any-address
        {{}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.endpoint.ToString());
        EXPECT_EQ(c.endpoint.IsSendable(), c.sendable);
        sockaddr_in address = c.endpoint.ToSockaddr();
        EXPECT_EQ(IsSendableAddress(address), c.sendable);
        address.sin_family = AF_INET6; // not an IPv4 address: never sendable, still the same endpoint
        EXPECT_FALSE(IsSendableAddress(address));
        EXPECT_EQ(Ipv4Endpoint::FromSockaddr(address), c.endpoint);
    }
    EXPECT_NE(Ipv4Endpoint(0x7F000001, 5530), Ipv4Endpoint(0x7F000001, 5531));
    EXPECT_NE(Ipv4Endpoint(0x7F000001, 5530), Ipv4Endpoint(0x7F000002, 5530));
}

} // namespace
