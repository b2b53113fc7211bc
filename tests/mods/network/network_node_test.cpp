// Guards the network module between real vorlan-node processes on loopback: test messages
// of every size up to the limit arrive whole with the right digest, the exact datagram sizes
// on the wire, fragments from a raw peer reassembled in any order, the sender's size limit,
// a port in use, sending to several nodes, and hostile datagrams that must not hurt a node.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/crypto/sha256_hex.h"
#include "support/file_io.h"
#include "support/node_process.h"
#include "support/temp_dir.h"
#include "support/udp_peer.h"
#include "support/udp_port.h"

namespace
{

using Bytes = std::vector<uint8_t>;
// Upper limit for things that must happen. Checks that something does not happen use much shorter
// waits of 200 or 300 ms.
constexpr int kTimeoutMs = 10000;
// The test message adds its type word and a 32-bit length to the payload.
constexpr size_t kTestOverhead = 8;
constexpr size_t kLargestMessage = 65492;
// 65492 - 8 = 65484 payload bytes; one more makes the 65493-byte message that the sender must
// refuse.
constexpr size_t kLargestPayload = kLargestMessage - kTestOverhead;

// A send-test command carries only a length, so the node fills in the bytes itself and the digests
// agree only if it uses this same pattern. The period of 251 does not divide the fragment size
// (1378 = 5 * 251 + 123), so full fragments put back in the wrong order change the digest.
Bytes TestPayload(size_t length)
{
    Bytes payload(length);
    for (size_t i = 0; i < length; ++i)
        payload[i] = static_cast<uint8_t>(i % 251);
    return payload;
}

// Writes little-endian over four bytes that must already exist; it does not grow the vector, so
// callers size it first. 0x000110FE becomes FE 10 01 00.
void PutU32(Bytes& out, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// The serialized test message: type word 0x000110FE, length, payload.
Bytes TestMessage(const Bytes& payload)
{
    Bytes message(kTestOverhead);
    PutU32(message, 0, 0x000110FE);
    PutU32(message, 4, static_cast<uint32_t>(payload.size()));
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

// These six bytes open whole messages and fragments alike, and they are what marks a datagram as
// the node's own kind.
Bytes Prefix()
{
    return {'V', 'O', 'R', 'L', 'A', 'N'};
}

// One fragment datagram, prefix and header included.
Bytes Fragment(uint32_t id, uint32_t total, uint32_t offset, const Bytes& payload)
{
    Bytes d = Prefix();
    // The 22 bytes are the prefix and four 32-bit fields: type 0x1001, message id, total length
    // and offset. With a full 1378-byte piece the datagram comes to 1400 bytes. Nothing is checked
    // here, so tests can also build headers that contradict themselves.
    d.resize(22);
    PutU32(d, 6, 0x1001);
    PutU32(d, 10, id);
    PutU32(d, 14, total);
    PutU32(d, 18, offset);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// The fragments a correct sender makes of message.
std::vector<Bytes> Fragments(uint32_t id, const Bytes& message)
{
    std::vector<Bytes> out;
    // Each piece but the last is exactly 1378 bytes, and the last takes the rest. A 4008-byte
    // message gives pieces of 1378, 1378 and 1252 bytes at offsets 0, 1378 and 2756.
    for (size_t offset = 0; offset < message.size(); offset += 1378)
    {
        const size_t n = std::min<size_t>(1378, message.size() - offset);
        out.push_back(Fragment(id, static_cast<uint32_t>(message.size()), static_cast<uint32_t>(offset),
                               Bytes(message.begin() + offset, message.begin() + offset + n)));
    }
    return out;
}

// Matching on the length lets a test pick one of several messages whatever order they finish in.
bool IsTestMessage(const JsonValue& v, size_t length)
{
    return v.Get("event").AsString() == "TestMessageReceived" &&
           v.Get("length").AsInt() == static_cast<int64_t>(length);
}

TEST(NetworkNodeTest, TestMessagesOfEverySizeArriveWholeBetweenTwoNodes)
{
    NodeProcess a, b;
    ASSERT_TRUE(a.Start()) << a.LastError();
    ASSERT_TRUE(b.Start()) << b.LastError();
    ASSERT_NE(a.Port(), b.Port());

    // The lengths sit around the points where splitting changes. 1392 makes 1400 serialized bytes,
    // which still go whole; 1393 is the first to be split; 2756 makes 2764 bytes, two full
    // fragments and a third of only 8 bytes. Zero leaves just the type word and length.
    const size_t lengths[] = {0, 1, 1392, 1393, 2756, 30000, kLargestPayload};
    for (size_t length : lengths)
    {
        a.Send("send-test " + b.Address() + " " + std::to_string(length));
        // Each message is awaited before the next is sent, so an event belongs to the length being
        // tested.
        auto got = b.WaitForEvent("TestMessageReceived", kTimeoutMs);
        ASSERT_TRUE(got) << length << "\n" << b.LogText();
        EXPECT_EQ(got->Get("length").AsInt(), static_cast<int64_t>(length));
        EXPECT_EQ(got->Get("from").AsString(), a.Address()) << length;
        // The receiving node computes the digest over what arrived, and it is compared with one
        // computed here from the length alone.
        EXPECT_EQ(got->Get("sha256").AsString(), Sha256Hex(TestPayload(length))) << length;
    }
    EXPECT_EQ(a.Quit(), 0) << a.LogText();
    EXPECT_EQ(b.Quit(), 0) << b.LogText();
}

TEST(NetworkNodeTest, DatagramSizesOnTheWire)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    // A plain socket in place of a second node shows the datagrams as they were sent, before any
    // reassembly.
    UdpPeer peer;
    const std::string to = "127.0.0.1:" + std::to_string(peer.Port());
    struct Case
    {
        size_t payload;
        std::vector<size_t> datagrams;
    };
    const Case cases[] = {
        {1392, {1406}},     // 1400 serialized bytes: one whole datagram
        {1393, {1400, 45}}, // 1401 bytes: two fragments
        {4000, {1400, 1400, 22 + 4008 - 2 * 1378}},
    };
    for (const Case& c : cases)
    {
        node.Send("send-test " + to + " " + std::to_string(c.payload));
        std::vector<Bytes> got;
        for (size_t k = 0; k < c.datagrams.size(); ++k)
        {
            // Sizes are compared by position, so the datagrams must arrive in the order of their
            // offsets.
            Bytes d;
            ASSERT_TRUE(peer.Receive(d, kTimeoutMs)) << c.payload << " datagram " << k;
            got.push_back(d);
        }
        const Bytes message = TestMessage(TestPayload(c.payload));
        for (size_t k = 0; k < got.size(); ++k)
        {
            EXPECT_EQ(got[k].size(), c.datagrams[k]) << c.payload << " datagram " << k;
            EXPECT_TRUE(std::equal(got[k].begin(), got[k].begin() + 6, Prefix().begin())) << c.payload;
        }
        // An unsplit message follows the prefix directly, with no fragment header in between.
        if (got.size() == 1)
        {
            EXPECT_TRUE(std::equal(message.begin(), message.end(), got[0].begin() + 6));
        }
    }
    EXPECT_EQ(node.Quit(), 0) << node.LogText();
}

TEST(NetworkNodeTest, FragmentsInAnyOrderWithRepeatsAndInterleavingAreReassembled)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    UdpPeer peer;
    const Bytes first = TestMessage(TestPayload(9000));
    const Bytes second = TestMessage(TestPayload(5000));
    // 9008 bytes make seven fragments and 5008 bytes make four. Both sets come from the same peer
    // address, so only the ids 100 and 101 keep them apart.
    std::vector<Bytes> a = Fragments(100, first);
    std::vector<Bytes> b = Fragments(101, second);
    // The fixed seed gives the same shuffle on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::shuffle(a.begin(), a.end(), random);
    // Reversed, the short last fragment arrives first, before any full one.
    std::reverse(b.begin(), b.end());
    // Interleave, and repeat the first fragment of each.
    std::vector<Bytes> all;
    for (size_t k = 0; k < std::max(a.size(), b.size()); ++k)
    {
        if (k < a.size())
            all.push_back(a[k]);
        if (k < b.size())
            all.push_back(b[k]);
        // The repeats go out straight after the first pair, while both messages are still
        // incomplete, so the node has to ignore a piece it already holds.
        if (k == 0)
        {
            all.push_back(a[0]);
            all.push_back(b[0]);
        }
    }
    for (const Bytes& d : all)
        ASSERT_TRUE(peer.SendTo(node.Port(), d));

    for (size_t length : {size_t{9000}, size_t{5000}})
    {
        // The 5000-byte message has fewer fragments and is complete first, yet the 9000-byte one
        // is awaited first; the wait therefore selects by length and not by arrival.
        auto got = node.WaitFor([&](const JsonValue& v) { return IsTestMessage(v, length); }, kTimeoutMs);
        ASSERT_TRUE(got) << length << "\n" << node.LogText();
        EXPECT_EQ(got->Get("sha256").AsString(), Sha256Hex(TestPayload(length)));
        EXPECT_EQ(got->Get("from").AsString(), "127.0.0.1:" + std::to_string(peer.Port()));
    }
    // Each message once: a repeat after completion would only start a new, unfinished one.
    EXPECT_FALSE(node.WaitForEvent("TestMessageReceived", 300));
    EXPECT_EQ(node.Quit(), 0) << node.LogText();
}

TEST(NetworkNodeTest, MessageTooLargeToReassembleIsRefusedBySender)
{
    NodeProcess a, b;
    ASSERT_TRUE(a.Start()) << a.LastError();
    ASSERT_TRUE(b.Start()) << b.LastError();
    a.Send("send-test " + b.Address() + " " + std::to_string(kLargestPayload + 1));
    EXPECT_TRUE(a.WaitForLog("refused to send a message of 65493 bytes", kTimeoutMs)) << a.LogText();
    // The refusal must reach both the log and the node's output as an error, each naming the full
    // serialized size and not the payload length.
    auto refused = a.WaitForError(kTimeoutMs);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->Get("error").AsString().find("65493 bytes"), std::string::npos)
        << refused->Get("error").AsString();
    // A small message afterwards shows that the sender still works. As the first message b
    // reports, it also proves that nothing of the refused one was delivered.
    a.Send("send-test " + b.Address() + " 10");
    auto got = b.WaitForEvent("TestMessageReceived", kTimeoutMs);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Get("length").AsInt(), 10); // the refused one never arrives
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

TEST(NetworkNodeTest, SendsToSeveralNodesAtOnce)
{
    NodeProcess a, b, c;
    ASSERT_TRUE(a.Start()) << a.LastError();
    ASSERT_TRUE(b.Start()) << b.LastError();
    ASSERT_TRUE(c.Start()) << c.LastError();
    // Targets are separated by commas. At 20008 serialized bytes each target needs its own full
    // set of 15 fragments.
    a.Send("send-test " + b.Address() + "," + c.Address() + " 20000");
    for (NodeProcess* node : {&b, &c})
    {
        auto got = node->WaitForEvent("TestMessageReceived", kTimeoutMs);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Get("from").AsString(), a.Address());
        EXPECT_EQ(got->Get("sha256").AsString(), Sha256Hex(TestPayload(20000)));
    }
    EXPECT_FALSE(a.WaitForEvent("TestMessageReceived", 200)); // not to itself
    for (NodeProcess* node : {&a, &b, &c})
        EXPECT_EQ(node->Quit(), 0);
}

TEST(NetworkNodeTest, PortInUseGivesTheBindFailureAndAnotherPortOpens)
{
    // The holder keeps its port bound for the whole test, and being declared before the node it is
    // also destroyed after it.
    UdpPeer holder;
    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--port", std::to_string(holder.Port())};
    ASSERT_TRUE(node.Start(options)) << node.LastError();
    // Port 0 means that no socket is open. The node still starts and takes commands, which the
    // later open-socket relies on.
    EXPECT_EQ(node.Port(), 0);
    auto result = node.WaitForEvent("NetworkSocketResultEvent", kTimeoutMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 2);
    EXPECT_EQ(result->Get("id").AsInt(), 29);
    auto changed = node.WaitForEvent("NetworkSocketChangedEvent", kTimeoutMs);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->Get("port").AsInt(), 0);

    node.Send("status");
    auto status = node.WaitForEvent("Status", kTimeoutMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Get("port").AsInt(), 0);

    // Asking for port 0 lets the system choose a free port, so the number is known only from the
    // changed event, and status must then report the same one.
    node.Send("open-socket 0");
    result = node.WaitForEvent("NetworkSocketResultEvent", kTimeoutMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 0);
    changed = node.WaitForEvent("NetworkSocketChangedEvent", kTimeoutMs);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->Get("port").AsInt(), 0);
    node.Send("status");
    status = node.WaitForEvent("Status", kTimeoutMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Get("port").AsInt(), changed->Get("port").AsInt());
    EXPECT_EQ(node.Quit(), 0);
}

TEST(NetworkNodeTest, CommandsAreListedAndBadOnesRefused)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    node.Send("help");
    auto help = node.WaitForEvent("Help", kTimeoutMs);
    ASSERT_TRUE(help);
    std::vector<std::string> names;
    for (const JsonValue& command : help->Get("commands").Items())
        names.push_back(command.Get("name").AsString());
    // Only these names are required, so adding further commands does not break the test.
    for (const char* expected : {"help", "quit", "send-test", "status"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    // In order: an unknown name, no arguments, an address without a port, a negative length, a
    // length too large for 32 bits, and an address part above 255.
    const char* bad[] = {"no-such-command",
                         "send-test",
                         "send-test 127.0.0.1 5",
                         "send-test 127.0.0.1:1 -5",
                         "send-test 127.0.0.1:1 99999999999",
                         "send-test 300.0.0.1:1 5"};
    for (const char* line : bad)
    {
        node.Send(line);
        // The error is awaited before the next line is sent, so each bad line has to produce its
        // own.
        EXPECT_TRUE(node.WaitForError(kTimeoutMs)) << line;
    }
    EXPECT_EQ(node.Quit(), 0);
}

// An argument the node does not know ends it with the usage text before any module starts,
// never a node on the built-in port; a known option's value given with "=" is taken.
TEST(NetworkNodeTest, UnknownArgumentsEndTheNodeWithItsUsage)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string log;
    };
    // In the third case the first argument is valid and must be accepted, so the message names the
    // second. In the last, the option stands at the end with nothing left to serve as its value.
    const Case cases[] = {
        {{"help"}, "unknown argument: help"},
        {{"--no-such-option"}, "unknown argument: --no-such-option"},
        {{"--auto-answer=accept", "quit"}, "unknown argument: quit"},
        {{"--port", "0", "--video-out"}, "--video-out needs a value"},
    };
    for (const Case& c : cases)
    {
        NodeProcess node;
        NodeProcess::Options options;
        options.args = c.args;
        // These nodes exit before they become ready, so Start must not wait for that.
        options.waitReady = false;
        ASSERT_TRUE(node.Start(options)) << node.LastError();
        EXPECT_EQ(node.WaitExit(kTimeoutMs), 2) << c.args[0];
        EXPECT_TRUE(node.WaitForLog(c.log, kTimeoutMs)) << node.LogText();
        EXPECT_TRUE(node.WaitForLog("usage: vorlan-node", kTimeoutMs)) << node.LogText();
        // The usage text belongs in the log; standard output has to stay empty even when the start
        // fails.
        EXPECT_TRUE(node.OutputLines().empty()) << c.args[0];
    }
}

TEST(NetworkNodeTest, HostileDatagramsAreDroppedWithALogLineAndTheNodeCarriesOn)
{
    NodeProcess a, b;
    ASSERT_TRUE(a.Start()) << a.LastError();
    ASSERT_TRUE(b.Start()) << b.LastError();
    UdpPeer attacker;
    // A full-size piece, so the cases using it are refused for their header fields and not for
    // their length.
    const Bytes chunk(1378, 0x41);
    struct Case
    {
        Bytes datagram;
        // Text expected in b's log; an empty string marks a datagram that is valid and gets no
        // wait.
        const char* logged;
    };
    Bytes prefixOnly = Prefix();
    Bytes shortHeader = Prefix();
    // Only the type and id follow the prefix here; total and offset are missing.
    shortHeader.insert(shortHeader.end(), {0x01, 0x10, 0, 0, 1, 0, 0, 0});
    // Order matters for the last two: the first opens message 2 with a total of 3000, and the
    // second contradicts it with 4000. Among the others, offset 6890 lies beyond the total of
    // 3000, and offset 700 is not a multiple of 1378 even though its piece would end at 2078,
    // inside the message.
    const Case cases[] = {
        {prefixOnly, "bytes after the prefix"},
        {shortHeader, "no payload"},
        {Fragment(1, 0, 0, Bytes(5, 1)), "total 0"},
        {Fragment(1, 70000, 0, chunk), "total 70000"},
        {Fragment(1, 0xFFFFFFFFu, 0, chunk), "outside"},
        {Fragment(1, 3000, 1378 * 5, Bytes(10, 1)), "does not fit"},
        {Fragment(1, 3000, 700, chunk), "does not fit"},
        {Fragment(1, 3000, 0, Bytes(1400, 1)), "expected 1378"},
        {Fragment(2, 3000, 0, chunk), ""},
        {Fragment(2, 4000, 1378, chunk), "differs"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(attacker.SendTo(b.Port(), c.datagram));
        if (*c.logged)
        {
            EXPECT_TRUE(b.WaitForLog(c.logged, kTimeoutMs)) << c.logged;
        }
    }
    // A flood of one kind of bad datagram writes a few log lines, not one per datagram.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(attacker.SendTo(b.Port(), prefixOnly));
    a.Send("send-test " + b.Address() + " 10");
    ASSERT_TRUE(b.WaitForEvent("TestMessageReceived", kTimeoutMs)); // read after the flood
    // Counted only after the message sent behind the flood has arrived, when the node has worked
    // through the bad datagrams. The limit includes the line from the first case above.
    EXPECT_LE(b.CountLog("bytes after the prefix"), 10u);

    // 30 more senders with messages in progress crowd the reassembly table; strangers push
    // only each other out, so a split message from another node still arrives.
    std::vector<std::unique_ptr<UdpPeer>> crowd;
    for (int s = 0; s < 30; ++s)
    {
        // Each peer has its own socket and so its own source port, which makes it a separate
        // sender to the node. It delivers 1378 of 60000 bytes, so its message stays unfinished and
        // keeps its place.
        crowd.push_back(std::make_unique<UdpPeer>());
        ASSERT_TRUE(crowd.back()->SendTo(b.Port(), Fragment(1, 60000, 0, chunk)));
    }
    // This line proves that the table really was full; without it, the split message below could
    // pass without any place having been given up.
    EXPECT_TRUE(b.WaitForLog("gave the reassembly place of", kTimeoutMs)) << b.LogText();
    a.Send("send-test " + b.Address() + " 5000");
    auto split = b.WaitForEvent("TestMessageReceived", kTimeoutMs);
    ASSERT_TRUE(split) << b.LogText();
    EXPECT_EQ(split->Get("length").AsInt(), 5000);

    // A datagram that is neither own nor STUN goes to SIP, which logs it; nothing but JSON
    // reaches the node's standard output (libosip2 prints nothing there).
    ASSERT_TRUE(attacker.SendTo(b.Port(), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}));
    EXPECT_TRUE(b.WaitForLog("is not a SIP message", kTimeoutMs)) << b.LogText();

    // Whole messages still pass, and the node answers commands.
    a.Send("send-test " + b.Address() + " 100");
    auto got = b.WaitForEvent("TestMessageReceived", kTimeoutMs);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Get("length").AsInt(), 100);
    b.Send("status");
    EXPECT_TRUE(b.WaitForEvent("Status", kTimeoutMs));
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0) << b.LogText();
    // Checked after Quit, so the lines printed while stopping are covered as well.
    for (const std::string& line : b.OutputLines())
        EXPECT_TRUE(!line.empty() && line.front() == '{' && line.back() == '}') << line;
}

TEST(NetworkNodeTest, ProfileGivesThePortWhenNoPortOptionIsGiven)
{
    const uint16_t wanted = ReserveUdpPort(); // no port-0 bind of another test can take it
    ASSERT_NE(wanted, 0);
    TempDir folder;
    const std::string profile = folder.File("profile.ini");
    ASSERT_TRUE(WriteTextFile(profile, "[gui/network]\ndefault_port=" + std::to_string(wanted) + "\n"));

    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--profile", profile};
    // Without this the node would be given a port on its command line, and the profile's value
    // would not be put to the test.
    options.freePort = false;
    ASSERT_TRUE(node.Start(options)) << node.LastError();
    // Reading the profile must not produce an error, so this short wait is expected to run out.
    const auto refused = node.WaitForError(300);
    EXPECT_FALSE(refused) << (refused ? refused->source : std::string());
    EXPECT_EQ(node.Port(), wanted);
    EXPECT_EQ(node.Quit(), 0) << node.LogText();
}

TEST(NetworkNodeTest, CommandLinePortIsOpenedOverTheProfilesPort)
{
    // Both ports are reserved, so either one could be opened and the outcome shows which setting
    // takes precedence.
    const uint16_t inProfile = ReserveUdpPort();
    const uint16_t onCommandLine = ReserveUdpPort();
    ASSERT_NE(inProfile, 0);
    ASSERT_NE(onCommandLine, 0);
    TempDir folder;
    const std::string profile = folder.File("profile.ini");
    ASSERT_TRUE(WriteTextFile(profile, "[gui/network]\ndefault_port=" + std::to_string(inProfile) + "\n"));

    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--profile", profile, "--port", std::to_string(onCommandLine)};
    ASSERT_TRUE(node.Start(options)) << node.LastError();
    EXPECT_EQ(node.Port(), onCommandLine);
    auto result = node.WaitForEvent("NetworkSocketResultEvent", kTimeoutMs);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Get("result").AsInt(), 0);
    node.Send("status");
    auto status = node.WaitForEvent("Status", kTimeoutMs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Get("port").AsInt(), onCommandLine);
    // The port really is the node's: a message sent there arrives.
    NodeProcess sender;
    ASSERT_TRUE(sender.Start()) << sender.LastError();
    sender.Send("send-test 127.0.0.1:" + std::to_string(onCommandLine) + " 10");
    EXPECT_TRUE(node.WaitForEvent("TestMessageReceived", kTimeoutMs));
    EXPECT_EQ(sender.Quit(), 0);
    EXPECT_EQ(node.Quit(), 0) << node.LogText();
}

TEST(NetworkNodeTest, EndOfInputStopsTheNodeCleanly)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    // Closing the input without a quit command must end the node with exit code 0, just as Quit
    // does, so a node does not outlive the program that drives it.
    node.CloseInput();
    EXPECT_EQ(node.WaitExit(kTimeoutMs), 0) << node.LogText();
}

} // namespace
