// Guards the datagram format: classification of received datagrams, whole and split
// sending with exact sizes, reassembly in any order with repeats ignored and messages kept
// apart, the sender and size limits, the purge, and hostile fragments dropped with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mods/network/binary_buddy_pool.h"
#include "mods/network/message_splitter.h"
#include "mods/network/network_address.h"
#include "mods/network/udp_socket.h"
#include "support/log_capture.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// One datagram handed to the socket. The bytes are an own copy, because SendMessage's buffer is
// gone by the time a test looks at them.
struct Sent
{
    sockaddr_in to;
    Bytes data;
};

// Records what would go on the wire.
class RecordingSocket : public UDPSocket
{
public:
    // Reports success for each datagram, so a false from the splitter's Send in these tests comes
    // from the splitter's own refusal and not from the wire.
    bool SendTo(const sockaddr_in& address, const void* data, size_t length) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.push_back({address, Bytes(p, p + length)});
        return true;
    }
    // Nothing arrives through the socket: the tests take what was recorded in sent and pass it to
    // the receiving splitter by hand, which lets them reorder, repeat or forge datagrams.
    bool ReceiveFrom(sockaddr_in&, void*, size_t&) override { return false; }
    int WaitForSignals() override { return kNothing; }
    void Signal() override {}
    bool IsOpen() const override { return true; }
    int Open(const sockaddr_in&) override { return kOpened; }
    void Close() override {}
    bool GetLocalAddress(sockaddr_in&) const override { return false; }

    std::vector<Sent> sent;
};

// Builds a message whose bytes show where they belong. The pattern repeats after 256 bytes, while
// a fragment carries 1378, which is 98 more than a multiple of 256, so a fragment written at its
// neighbour's place changes the content. The seed shifts the bytes after the type word, so two
// messages of equal length differ.
Bytes Message(size_t length, uint8_t seed = 0)
{
    Bytes message(length);
    for (size_t i = 0; i < length; ++i)
        message[i] = static_cast<uint8_t>(i * 31 + seed);
    if (length >= 4)
    {
        // An ordinary type word (chat message 3), so a whole message is not taken for a header.
        const uint8_t typeWord[4] = {0x82, 0x10, 0x03, 0x00};
        std::memcpy(message.data(), typeWord, 4);
    }
    return message;
}

// Serializes the message behind the framing room and sends it.
bool SendMessage(MessageSplitter& splitter, const Bytes& message, const std::vector<sockaddr_in>& to)
{
    // Send gets the start of the framing room but the length of the message alone. The message
    // must therefore begin exactly kFrameRoomBytes into the buffer, and the room must be allocated
    // on top of its size.
    Bytes buffer(Datagram::kFrameRoomBytes + message.size());
    std::copy(message.begin(), message.end(), buffer.begin() + Datagram::kFrameRoomBytes);
    return splitter.Send(to.data(), static_cast<int>(to.size()), buffer.data(), message.size());
}

// Builds a fragment as Feed takes it: 16 header bytes, then the payload from byte 16, without the
// six prefix bytes. Nothing is checked here, so total, offset and payload length may contradict
// each other, which the refusal tests rely on.
Bytes Fragment(uint32_t id, uint32_t total, uint32_t offset, const Bytes& payload)
{
    Bytes datagram(22 + payload.size());
    SplitterHeader header;
    header.messageId = id;
    header.total = total;
    header.offset = offset;
    header.WriteTo(datagram.data());
    std::copy(payload.begin(), payload.end(), datagram.begin() + 16);
    datagram.resize(16 + payload.size());
    return datagram; // the bytes after the prefix
}

// For tests that call MergeBufferList::Insert directly, which takes the header as a struct and the
// payload apart from it.
SplitterHeader Header(uint32_t id, uint32_t total, uint32_t offset)
{
    SplitterHeader header;
    header.messageId = id;
    header.total = total;
    header.offset = offset;
    return header;
}

class SplitterTest : public ::testing::Test
{
protected:
    // What a receiving splitter delivers for a datagram (bytes after the prefix).
    struct Delivery
    {
        // Kept apart from the bytes, so that a refused or still incomplete message is not mistaken
        // for an empty one.
        bool delivered = false;
        Bytes message;
    };

    // Passes one datagram through the receiving splitter. A null result covers both a dropped
    // datagram and a fragment whose message is still incomplete; tests tell the two apart by the
    // log or by the merge table.
    Delivery Feed(const sockaddr_in& from, const Bytes& afterPrefix)
    {
        Delivery result;
        size_t length = 0;
        void* mergeBuffer = nullptr;
        const uint8_t* message =
            receiver.Receive(from, afterPrefix.data(), afterPrefix.size(), length, mergeBuffer);
        if (!message)
            return result;
        result.delivered = true;
        // The copy has to come before the release below: a reassembled message lies in the merge
        // buffer, and that block goes back to the pool. The merge buffer stays null when there is
        // nothing to hand back.
        result.message.assign(message, message + length);
        if (mergeBuffer)
            receiver.ReleaseMergeBuffer(mergeBuffer);
        return result;
    }

    // Feeds recorded datagrams (prefix stripped) and collects every delivered message.
    std::vector<Bytes> FeedAll(const sockaddr_in& from, const std::vector<Bytes>& datagrams)
    {
        std::vector<Bytes> delivered;
        for (const Bytes& d : datagrams)
        {
            // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that
            // returns a value.
            EXPECT_GE(d.size(), 6u);
            EXPECT_EQ(0, std::memcmp(d.data(), "VORLAN", 6));
            Delivery got = Feed(from, Bytes(d.begin() + 6, d.end()));
            if (got.delivered)
                delivered.push_back(got.message);
        }
        return delivered;
    }

    // Copies the recorded datagrams in sending order, so a test can clear wire.sent and send the
    // next message without losing the first one's fragments.
    std::vector<Bytes> SentData() const
    {
        std::vector<Bytes> data;
        for (const Sent& s : wire.sent)
            data.push_back(s.data);
        return data;
    }

    const sockaddr_in peer = MakeIPv4Address(0x7F000001, 40000);
    // The socket and the pools are declared before the splitters built on them: members are
    // constructed in this order and destroyed in reverse, so a splitter never outlives what it
    // uses. googletest makes a new fixture for each test, so the ids of sender start again at 0.
    RecordingSocket wire;
    BinaryBuddyPool senderPool{Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes,
                               Datagram::kPoolLargestBlockBytes};
    // Separate from the sender's pool, so block counts and exhaustion on the receiving side depend
    // on reassembly alone.
    BinaryBuddyPool receiverPool{Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes,
                                 Datagram::kPoolLargestBlockBytes};
    MessageSplitter sender{wire, senderPool};
    MessageSplitter receiver{wire, receiverPool};
};

// The STUN cookie 0x2112A442 counts only at bytes 4 to 7, and in full: seven bytes are too few,
// and the same four bytes at the front don't match. Whatever is neither own nor STUN is taken as
// SIP, even an empty datagram, for which the data pointer may be null.
TEST(DatagramClassification, PrefixThenStunCookieInEitherOrderElseSip)
{
    struct Case
    {
        const char* what;
        Bytes data;
        DatagramKind kind;
    };
    const Case cases[] = {
        {"own prefix", {'V', 'O', 'R', 'L', 'A', 'N'}, DatagramKind::Own},
        {"own prefix with cookie behind", {'V', 'O', 'R', 'L', 'A', 'N', 0x21, 0x12}, DatagramKind::Own},
        {"five prefix bytes", {'V', 'O', 'R', 'L', 'A'}, DatagramKind::Sip},
        {"cookie little-endian", {0x00, 0x01, 0x00, 0x00, 0x42, 0xA4, 0x12, 0x21}, DatagramKind::Stun},
        {"cookie network order", {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42}, DatagramKind::Stun},
        {"cookie cut short", {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4}, DatagramKind::Sip},
        {"cookie at the wrong place", {0x21, 0x12, 0xA4, 0x42, 0, 0, 0, 0}, DatagramKind::Sip},
        {"four bytes", {'I', 'N', 'V', 'I'}, DatagramKind::Sip},
        {"empty", {}, DatagramKind::Sip},
        {"sip request", Bytes{'R', 'E', 'G', 'I', 'S', 'T', 'E', 'R', ' '}, DatagramKind::Sip},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyDatagram(c.data.data(), c.data.size()), c.kind) << c.what;
}

// The largest message that isn't split. It carries the 6 prefix bytes and no splitter header, so
// the datagram has 1400 + 6 = 1406 bytes, more than a full fragment's 1400.
TEST_F(SplitterTest, MessageOf1400BytesTravelsWholeIn1406Bytes)
{
    const Bytes message = Message(1400);
    ASSERT_TRUE(SendMessage(sender, message, {peer}));
    ASSERT_EQ(wire.sent.size(), 1u);
    const Bytes& d = wire.sent[0].data;
    ASSERT_EQ(d.size(), 1406u);
    EXPECT_EQ(0, std::memcmp(d.data(), "VORLAN", 6));
    EXPECT_TRUE(std::equal(message.begin(), message.end(), d.begin() + 6));
    EXPECT_TRUE(IsSameAddress(wire.sent[0].to, peer));
}

// One byte more and the message is split. A fragment spends 6 bytes on the prefix and 16 on the
// header, leaving 1400 - 22 = 1378 for payload. The second one carries the remaining 1401 - 1378 =
// 23 bytes, 45 with its framing.
TEST_F(SplitterTest, MessageOf1401BytesTravelsAsFragmentsOf1400And45)
{
    const Bytes message = Message(1401);
    ASSERT_TRUE(SendMessage(sender, message, {peer}));
    ASSERT_EQ(wire.sent.size(), 2u);
    const Bytes& first = wire.sent[0].data;
    const Bytes& last = wire.sent[1].data;
    ASSERT_EQ(first.size(), 1400u);
    ASSERT_EQ(last.size(), 45u);

    // Four little-endian words: type, message id, total and offset. 0x79 0x05 reads as 0x0579 =
    // 1401, the size of the whole message and not of this fragment.
    const uint8_t header0[16] = {0x01, 0x10, 0, 0, 0, 0, 0, 0, 0x79, 0x05, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(first.data(), "VORLAN", 6));
    EXPECT_EQ(0, std::memcmp(first.data() + 6, header0, 16));
    EXPECT_TRUE(std::equal(message.begin(), message.begin() + 1378, first.begin() + 22));

    // Same id and total as the first; just the offset differs: 0x62 0x05 is 0x0562 = 1378, where
    // this payload starts in the message.
    const uint8_t header1[16] = {0x01, 0x10, 0, 0, 0, 0, 0, 0, 0x79, 0x05, 0, 0, 0x62, 0x05, 0, 0};
    EXPECT_EQ(0, std::memcmp(last.data(), "VORLAN", 6));
    EXPECT_EQ(0, std::memcmp(last.data() + 6, header1, 16));
    EXPECT_TRUE(std::equal(message.begin() + 1378, message.end(), last.begin() + 22));

    // The next split message takes the next id.
    wire.sent.clear();
    ASSERT_TRUE(SendMessage(sender, message, {peer}));
    // Byte 10 is the low byte of the message id: 6 prefix bytes and the 4-byte type word come
    // before it.
    EXPECT_EQ(wire.sent[0].data[10], 1);
}

TEST_F(SplitterTest, EachFragmentGoesToEveryDestinationBeforeTheNext)
{
    const sockaddr_in a = MakeIPv4Address(0x7F000001, 1000);
    const sockaddr_in b = MakeIPv4Address(0x7F000002, 2000);
    const sockaddr_in c = MakeIPv4Address(0x7F000003, 3000);
    // 3000 bytes make payloads of 1378, 1378 and 244.
    ASSERT_TRUE(SendMessage(sender, Message(3000), {a, b, c}));
    ASSERT_EQ(wire.sent.size(), 9u); // three fragments to three destinations
    const sockaddr_in order[] = {a, b, c};
    for (size_t i = 0; i < wire.sent.size(); ++i)
    {
        EXPECT_TRUE(IsSameAddress(wire.sent[i].to, order[i % 3])) << i;
        // Bytes 18 to 21 hold the offset. With three destinations, i / 3 is the fragment and i % 3
        // the destination: send 4 is the second fragment, offset 1378, on its way to b.
        EXPECT_EQ(ReadU32LE(wire.sent[i].data.data() + 18), (i / 3) * 1378) << i;
    }
}

TEST_F(SplitterTest, EverySizeUpToTheLimitArrivesWholeInAnyOrder)
{
    // Sizes on both sides of each boundary: 1400 is the last whole message and 1401 the first
    // split one, 2756 fills exactly two fragments, and 2757 needs a third for a single byte. 1377
    // and 1378 lie around one fragment's payload but still travel whole.
    const size_t sizes[] = {4, 1377, 1378, 1400, 1401, 2756, 2757, 30000, Datagram::kLargestMessageBytes};
    // A fixed seed, so a failing order comes back on the next run.
    std::mt19937 shuffle(7);
    for (size_t size : sizes)
    {
        const Bytes message = Message(size, static_cast<uint8_t>(size));
        wire.sent.clear();
        ASSERT_TRUE(SendMessage(sender, message, {peer})) << size;
        std::vector<Bytes> datagrams = SentData();
        // The passes replay the same datagrams with the same message id. Each must deliver again,
        // so a finished message may leave nothing behind that makes the next copy look like a
        // repeat.
        for (int pass = 0; pass < 3; ++pass)
        {
            std::vector<Bytes> order = datagrams;
            // The short last fragment then arrives before anything else, so the buffer size has to
            // come from the total in the header and not from what has been received.
            if (pass == 1)
                std::reverse(order.begin(), order.end()); // last fragment first
            if (pass == 2)
                std::shuffle(order.begin(), order.end(), shuffle);
            const std::vector<Bytes> delivered = FeedAll(peer, order);
            ASSERT_EQ(delivered.size(), 1u) << size << " pass " << pass;
            EXPECT_EQ(delivered[0], message) << size << " pass " << pass;
        }
    }
    // A sender's entry goes away with its last message; otherwise senders with nothing in progress
    // would fill the table.
    EXPECT_EQ(receiver.Merges().SenderCount(), 0);
}

TEST_F(SplitterTest, RepeatedFragmentsAreIgnoredAndTheMessageArrivesOnce)
{
    // Four fragments: three of 1378 bytes and one of 866.
    const Bytes message = Message(5000);
    ASSERT_TRUE(SendMessage(sender, message, {peer}));
    std::vector<Bytes> datagrams = SentData();
    std::vector<Bytes> doubled;
    // Every fragment but the last twice, then the last one, then all again.
    for (size_t i = 0; i + 1 < datagrams.size(); ++i)
    {
        doubled.push_back(datagrams[i]);
        doubled.push_back(datagrams[i]);
    }
    // The order fed is 0, 0, 1, 1, 2, 2, 3. If repeats counted, 0, 0, 1, 1 would already make 5512
    // of 5000 bytes and deliver a message with holes. The last fragment goes in once, because it
    // completes the message, and a copy after that would open a new one instead of being logged as
    // a repeat.
    doubled.push_back(datagrams.back());
    LogCapture log;
    const std::vector<Bytes> delivered = FeedAll(peer, doubled);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], message);
    // One line for each of the three doubled fragments.
    EXPECT_EQ(log.Count("repeated fragment"), datagrams.size() - 1);
}

TEST_F(SplitterTest, InterleavedMessagesOfOneSenderAreKeptApart)
{
    const Bytes first = Message(4000, 1);
    const Bytes second = Message(4000, 2);
    ASSERT_TRUE(SendMessage(sender, first, {peer}));
    const std::vector<Bytes> a = SentData();
    wire.sent.clear();
    ASSERT_TRUE(SendMessage(sender, second, {peer}));
    const std::vector<Bytes> b = SentData();
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);

    // After the first four datagrams both messages have two of their three fragments, so nothing
    // may be delivered yet. b[1] then completes the second message while the first still waits for
    // a[1]; finishing one must not disturb the other's buffer.
    const std::vector<Bytes> mixed = {a[0], b[2], b[0], a[2], b[1], a[1]};
    EXPECT_EQ(FeedAll(peer, {mixed[0], mixed[1], mixed[2], mixed[3]}).size(), 0u);
    EXPECT_EQ(receiver.Merges().MessagesInProgress(peer), 2);
    const std::vector<Bytes> secondDone = FeedAll(peer, {mixed[4]});
    ASSERT_EQ(secondDone.size(), 1u);
    EXPECT_EQ(secondDone[0], second);
    const std::vector<Bytes> firstDone = FeedAll(peer, {mixed[5]});
    ASSERT_EQ(firstDone.size(), 1u);
    EXPECT_EQ(firstDone[0], first);
}

TEST_F(SplitterTest, SameMessageIdFromTwoSendersIsKeptApart)
{
    // The two senders share the host, the message id 0 and the total 3000. The port is all that
    // separates them, so a table keyed by host alone would mix the two messages.
    const sockaddr_in other = MakeIPv4Address(0x7F000001, 40001); // same host, other port
    const Bytes m1 = Message(3000, 1);
    const Bytes m2 = Message(3000, 2);
    ASSERT_TRUE(SendMessage(sender, m1, {peer}));
    const std::vector<Bytes> a = SentData();
    MessageSplitter otherSender(wire, senderPool); // also starts with id 0
    wire.sent.clear();
    ASSERT_TRUE(SendMessage(otherSender, m2, {other}));
    const std::vector<Bytes> b = SentData();
    EXPECT_TRUE(FeedAll(peer, {a[0], a[1]}).empty());
    EXPECT_TRUE(FeedAll(other, {b[0], b[1]}).empty());
    // The senders finish in the opposite order to the one they started in, so the match can't rest
    // on which message was opened last.
    const auto got2 = FeedAll(other, {b[2]});
    const auto got1 = FeedAll(peer, {a[2]});
    ASSERT_EQ(got1.size(), 1u);
    ASSERT_EQ(got2.size(), 1u);
    EXPECT_EQ(got1[0], m1);
    EXPECT_EQ(got2[0], m2);
}

TEST_F(SplitterTest, MessageTooLargeToReassembleIsRefusedBySender)
{
    LogCapture log;
    // One byte over the limit. The refusal comes before the first fragment goes out; a receiver
    // would otherwise get pieces of a message whose total it rejects.
    EXPECT_FALSE(SendMessage(sender, Message(Datagram::kLargestMessageBytes + 1), {peer}));
    EXPECT_TRUE(wire.sent.empty());
    EXPECT_TRUE(log.Contains("refused to send"));
}

TEST_F(SplitterTest, HostileDatagramsAreDroppedWithALogLine)
{
    const Bytes payload1378(1378, 0x55);
    struct Case
    {
        const char* what;
        Bytes afterPrefix;
        const char* logged;
    };
    // Each fragment breaks one rule and keeps the others, so the expected log text shows which
    // check caught it. Offset 2756 is on the 1378 grid but past 2000; offset 689 is off the grid,
    // although 689 + 1378 = 2067 fits into 3000. With total 2000 and offset 1378, exactly 2000 -
    // 1378 = 622 bytes are due. The largest 32-bit total would wrap to a small number if anything
    // were added to it.
    const Case cases[] = {
        {"nothing after the prefix", {}, "bytes after the prefix"},
        {"three bytes", {0x01, 0x10, 0x00}, "bytes after the prefix"},
        {"header cut short", {0x01, 0x10, 0, 0, 9, 0, 0, 0, 0x10, 0x27}, "no payload"},
        {"header without payload", Fragment(1, 2000, 0, {}), "no payload"},
        {"total zero", Fragment(1, 0, 0, Bytes(10, 1)), "total 0"},
        {"total past the limit", Fragment(1, 65493, 0, payload1378), "total 65493"},
        {"total huge", Fragment(1, 0xFFFFFFFFu, 0, payload1378), "outside"},
        {"offset past total", Fragment(1, 2000, 2756, Bytes(10, 1)), "does not fit"},
        {"offset off the grid", Fragment(1, 3000, 689, payload1378), "does not fit"},
        {"payload longer than the rest", Fragment(1, 2000, 1378, Bytes(700, 1)), "expected 622"},
        {"short middle fragment", Fragment(1, 3000, 0, Bytes(1000, 1)), "expected 1378"},
        {"payload longer than total", Fragment(1, 100, 0, Bytes(200, 1)), "expected 100"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(Feed(peer, c.afterPrefix).delivered) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << (log.Size() ? log.Lines()[0] : "");
    }
    // A refused fragment leaves no entry, so malformed datagrams don't use up places in the table.
    EXPECT_EQ(receiver.Merges().SenderCount(), 0);
}

TEST_F(SplitterTest, OnlyBytesThatArrivedCountTowardsCompletion)
{
    // Fragments that claim to cover the rest of the message but lie off the grid or
    // disagree about the total never complete it; the real ones still do.
    const Bytes message = Message(2000);
    const Bytes head(message.begin(), message.begin() + 1378);
    const Bytes tail(message.begin() + 1378, message.end());
    LogCapture log;
    // Opens message 9 with 1378 of its 2000 bytes; 622 are missing.
    EXPECT_FALSE(Feed(peer, Fragment(9, 2000, 0, head)).delivered);
    EXPECT_FALSE(Feed(peer, Fragment(9, 2000, 0, head)).delivered);              // repeat
    // Consistent in itself, since 1999 - 1378 = 621, so it can only be caught by comparing it with
    // the total that the first fragment of message 9 set.
    EXPECT_FALSE(Feed(peer, Fragment(9, 1999, 1378, Bytes(621, 0))).delivered);  // other total
    // Ends exactly at byte 2000 but starts inside the first fragment. Added to the 1378 bytes
    // already there it would give 2378 and pass for complete.
    EXPECT_FALSE(Feed(peer, Fragment(9, 2000, 1000, Bytes(1000, 0))).delivered); // overlapping
    // One line each for the repeat, the other total and the overlap.
    EXPECT_EQ(log.Size(), 3u);
    const Delivery done = Feed(peer, Fragment(9, 2000, 1378, tail));
    ASSERT_TRUE(done.delivered);
    EXPECT_EQ(done.message, message);

    // An overlapping fragment that comes first takes no fragment's place either.
    EXPECT_FALSE(Feed(peer, Fragment(10, 2000, 1000, Bytes(1000, 0))).delivered);
    // The refused fragment was the first one seen for id 10, so this one has to start the message
    // as if nothing had come before.
    EXPECT_FALSE(Feed(peer, Fragment(10, 2000, 0, head)).delivered);
    const Delivery second = Feed(peer, Fragment(10, 2000, 1378, tail));
    ASSERT_TRUE(second.delivered);
    EXPECT_EQ(second.message, message);
}

// Hostile senders each keep one unfinished message in progress; between the real sender's
// two fragments every hostile one starts another. An expected sender (member or peer being
// checked) must always get its message through; a stranger that sends its fragments in a
// row must too, since only the stalest stranger gives up its place.
TEST_F(SplitterTest, HostileSendersCannotLockTheTableAgainstARealSender)
{
    struct Case
    {
        int hostile;
        bool expected;   // the real sender is a member or a peer being checked
        bool interleave; // hostile fragments arrive between the real sender's two
        bool arrives;
    };
    // A stranger with interleaving isn't listed: a flood between its two fragments may take its
    // place, so no fixed outcome is promised for it.
    const Case cases[] = {
        {24, true, true, true},   {25, true, true, true},   {50, true, true, true},
        {24, false, false, true}, {25, false, false, true}, {50, false, false, true},
    };
    const sockaddr_in real = MakeIPv4Address(0x7F000002, 7000);
    const Bytes head(1378, 1);
    const Bytes message = Message(2000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.hostile << " hostile, expected " << c.expected << ", interleave " << c.interleave);
        BinaryBuddyPool pool{Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes,
                             Datagram::kPoolLargestBlockBytes};
        // The table is driven directly, with a pool of its own for each case, so no entry or block
        // from one case carries over into the next.
        MergeBufferList table(pool);
        // Set before the first flood, because the table has to tell expected senders from
        // strangers when it decides who gives up a place.
        table.SetExpectedSender([&](const sockaddr_in& a) { return c.expected && IsSameAddress(a, real); });
        uint32_t hostileId = 0;
        const auto floodRound = [&]
        {
            // A new id per round makes each fragment open another message; with the old id it
            // would be a mere repeat and put no pressure on the table.
            ++hostileId;
            for (int h = 0; h < c.hostile; ++h)
            {
                const SplitterHeader header = Header(hostileId, 2000, 0);
                size_t length = 0;
                void* merge = nullptr;
                EXPECT_EQ(table.Insert(MakeIPv4Address(0x7F000001, static_cast<uint16_t>(5000 + h)), header,
                                       head.data(), head.size(), length, merge),
                          nullptr);
            }
        };
        floodRound();
        EXPECT_LE(table.SenderCount(), MergeBufferList::kMaxSenders);

        size_t length = 0;
        void* merge = nullptr;
        const SplitterHeader first = Header(77, 2000, 0);
        EXPECT_EQ(table.Insert(real, first, message.data(), 1378, length, merge), nullptr);
        if (c.interleave)
            floodRound();
        const SplitterHeader last = Header(77, 2000, 1378);
        // 1378 + 622 = 2000, so this completes the message, provided the first fragment's entry
        // has survived the flood.
        const uint8_t* got = table.Insert(real, last, message.data() + 1378, 622, length, merge);
        EXPECT_EQ(got != nullptr, c.arrives);
        if (got)
        {
            // Compared before Release, as got points into the buffer that merge hands back.
            EXPECT_EQ(Bytes(got, got + length), message);
            table.Release(merge);
        }
        EXPECT_LE(table.SenderCount(), MergeBufferList::kMaxSenders);
    }
}

// A stranger whose fragments are far apart in a flood loses its place to the newer
// strangers; its entry and buffer are freed, not leaked, and the flood holds at most the
// strangers' share of the table.
TEST_F(SplitterTest, StalestStrangerGivesUpItsPlaceFirst)
{
    BinaryBuddyPool pool{Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes,
                         Datagram::kPoolLargestBlockBytes};
    MergeBufferList table(pool);
    const Bytes head(1378, 1);
    // Opens message 1 for the given port and leaves it unfinished. For a port that already has it,
    // the same call is a repeated fragment: it adds no data but renews the sender's age.
    const auto start = [&](uint16_t port)
    {
        const SplitterHeader header = Header(1, 2000, 0);
        size_t length = 0;
        void* merge = nullptr;
        table.Insert(MakeIPv4Address(0x7F000001, port), header, head.data(), head.size(), length, merge);
    };
    // No expected sender has been set yet, so all these ports count as strangers and fill exactly
    // their share.
    for (uint16_t port = 1; port <= MergeBufferList::kMaxStrangers; ++port)
        start(port);
    EXPECT_EQ(table.SenderCount(), MergeBufferList::kMaxStrangers);
    start(1); // the oldest one is used again: now port 2 is the stalest
    start(100);
    EXPECT_EQ(table.SenderCount(), MergeBufferList::kMaxStrangers);
    EXPECT_EQ(table.MessagesInProgress(MakeIPv4Address(0x7F000001, 1)), 1);
    EXPECT_EQ(table.MessagesInProgress(MakeIPv4Address(0x7F000001, 2)), 0);
    EXPECT_EQ(table.MessagesInProgress(MakeIPv4Address(0x7F000001, 100)), 1);
    // The second start(1) opened no further message, and port 2's message went with its entry, so
    // there is still one per stranger.
    EXPECT_EQ(table.MessagesInProgress(), MergeBufferList::kMaxStrangers);
    EXPECT_EQ(pool.UseCount(11), MergeBufferList::kMaxStrangers); // 2040-byte buffers: 2 KiB blocks

    // Expected senders fill the rest of the table beside the strangers.
    table.SetExpectedSender([](const sockaddr_in& a) { return ntohs(a.sin_port) >= 1000; });
    // These senders alone are as many as the table holds, and strangers already sit in it, so some
    // entries must give way. The last one to come still has to find a place.
    for (uint16_t port = 1000; port < 1000 + MergeBufferList::kMaxSenders; ++port)
        start(port);
    EXPECT_EQ(table.SenderCount(), MergeBufferList::kMaxSenders);
    EXPECT_EQ(table.MessagesInProgress(MakeIPv4Address(0x7F000001, 1000 + MergeBufferList::kMaxSenders - 1)),
              1);
}

// Starts four messages more than one sender may have open. Ids 0 to 3 have to make room for the
// newer ones, so a sender with many unfinished messages costs itself its oldest and not other
// senders their blocks.
TEST_F(SplitterTest, OneSenderCannotHoldMoreThanItsShareOfThePool)
{
    const int cap = MergeBufferList::kMaxMessagesPerSender;
    const size_t total = Datagram::kLargestMessageBytes;
    for (int id = 0; id < cap + 4; ++id)
        EXPECT_FALSE(
            Feed(peer, Fragment(static_cast<uint32_t>(id), static_cast<uint32_t>(total), 0, Bytes(1378, 1)))
                .delivered);
    EXPECT_EQ(receiver.Merges().MessagesInProgress(peer), cap);
    // The newest ones are the ones kept: message cap + 3 still completes.
    const uint32_t newest = static_cast<uint32_t>(cap + 3);
    Delivery done;
    // The first fragment is already in, so the loop starts at the second. std::min cuts the last
    // payload to what is left of the total. done is overwritten each time, so the check after the
    // loop sees the result of the final fragment.
    for (size_t offset = 1378; offset < total; offset += 1378)
    {
        const size_t n = std::min<size_t>(1378, total - offset);
        done = Feed(
            peer, Fragment(newest, static_cast<uint32_t>(total), static_cast<uint32_t>(offset), Bytes(n, 3)));
    }
    EXPECT_TRUE(done.delivered);
    // Other senders still find room in the pool.
    EXPECT_FALSE(
        Feed(MakeIPv4Address(0x7F000001, 1), Fragment(0, static_cast<uint32_t>(total), 0, Bytes(1378, 1)))
            .delivered);
    // The completed message left the table, but the peer still has older ones open, so it keeps
    // its entry beside the new sender.
    EXPECT_EQ(receiver.Merges().SenderCount(), 2);
}

TEST_F(SplitterTest, ExhaustedPoolDropsTheFragmentWithALogLine)
{
    // Room for two blocks of 64 KiB. A 60000-byte message doesn't fit into half of one, so each
    // takes a whole block and the third sender finds none.
    BinaryBuddyPool tiny(2 * 65536, 2048, 65536);
    MessageSplitter small(wire, tiny);
    const Bytes head(1378, 1);
    size_t length = 0;
    void* merge = nullptr;
    for (uint16_t s = 0; s < 2; ++s)
    {
        const Bytes d = Fragment(1, 60000, 0, head);
        EXPECT_EQ(small.Receive(MakeIPv4Address(0x7F000001, 100 + s), d.data(), d.size(), length, merge),
                  nullptr);
    }
    LogCapture log;
    const Bytes d = Fragment(1, 60000, 0, head);
    EXPECT_EQ(small.Receive(MakeIPv4Address(0x7F000001, 200), d.data(), d.size(), length, merge), nullptr);
    EXPECT_TRUE(log.Contains("no reassembly buffer"));
    // The third sender gets no entry without a buffer, and the two messages in progress aren't
    // given up for it.
    EXPECT_EQ(small.Merges().SenderCount(), 2);
}

TEST_F(SplitterTest, UnfinishedMessageIsPurgedOnceOlderThanTenWholeSeconds)
{
    int32_t now = 1000;
    // The clock reads now by reference, so assigning to it moves time for the table without
    // waiting.
    receiver.Merges().SetClock([&now] { return now; });
    EXPECT_FALSE(Feed(peer, Fragment(4, 2000, 0, Bytes(1378, 1))).delivered);
    now = 1005;
    EXPECT_FALSE(Feed(peer, Fragment(5, 2000, 0, Bytes(1378, 1))).delivered);

    // Message 4 is exactly 10 seconds old and stays; at 1011 it is 11 and goes, while message 5 is
    // only 6.
    now = 1010;
    receiver.Purge();
    EXPECT_EQ(receiver.Merges().MessagesInProgress(peer), 2);
    now = 1011;
    receiver.Purge();
    EXPECT_EQ(receiver.Merges().MessagesInProgress(peer), 1); // message 4 is gone
    // Its last fragment now starts a new, unfinished message instead of completing it.
    EXPECT_FALSE(Feed(peer, Fragment(4, 2000, 1378, Bytes(622, 1))).delivered);
    // Message 5 is intact and completes.
    EXPECT_TRUE(Feed(peer, Fragment(5, 2000, 1378, Bytes(622, 1))).delivered);
    // The message 4 reopened at 1011 is now 19 seconds old. It is the last one of this sender, so
    // the entry is dropped too.
    now = 1030;
    receiver.Purge();
    EXPECT_EQ(receiver.Merges().SenderCount(), 0);
}

TEST_F(SplitterTest, PurgeKeepsOtherSendersWhenOneEntryEmpties)
{
    int32_t now = 0;
    receiver.Merges().SetClock([&now] { return now; });
    const sockaddr_in s1 = MakeIPv4Address(0x7F000001, 1);
    const sockaddr_in s2 = MakeIPv4Address(0x7F000001, 2);
    const sockaddr_in s3 = MakeIPv4Address(0x7F000001, 3);
    Feed(s1, Fragment(1, 2000, 0, Bytes(1378, 1)));
    Feed(s2, Fragment(1, 2000, 0, Bytes(1378, 1)));
    // The first two senders are now 20 seconds old and the third is new. Two expired entries next
    // to each other must both go in one Purge: a walk that skips the neighbour of a removed entry
    // would leave two senders instead of one.
    now = 20;
    Feed(s3, Fragment(1, 2000, 0, Bytes(1378, 1)));
    receiver.Purge();
    EXPECT_EQ(receiver.Merges().SenderCount(), 1);
    EXPECT_EQ(receiver.Merges().MessagesInProgress(s3), 1);
}

} // namespace
