// Guards the wire layouts of the audio, video and QoS messages and the factory that rebuilds
// received messages: exact bytes, payload limits, extension blocks kept, unknown or
// unreadable types refused, bytes after a message ignored.
#include <gtest/gtest.h>

#include <vector>

#include "mods/network/network.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// An empty result stands for a null return from WriteTo, which is how the tests here recognise a
// message that refuses to be written. On success the returned pointer marks one past the last
// byte, so the buffer is cut to exactly what was written.
Bytes Write(NetMessage& message)
{
    Bytes bytes(70000);
    const uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!end)
        return {};
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}

// Each call uses a new factory with no added modules, so a test sees just the built-in types. A
// refused input shows up as a null pointer, which callers check before casting to the concrete
// class.
RefPtr<NetMessage> Build(const Bytes& bytes)
{
    NetworkMessageFactory factory;
    RefPtr<NetMessage> message;
    factory.Create(message, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return message;
}

TEST(MediaMessages, AudioPacketLayout)
{
    AudioSyncMessage sync;
    sync.senderId = 0x01020304;
    sync.timeCode = 0x0506;
    sync.sequence = 0x0708;
    sync.codec = 2;
    sync.payloadLength = 3;
    sync.frames = 4;
    sync.flags = 0x02;
    // Fields are little-endian. The type word is 0x00021002, with module 0x1002 in its low half
    // and number 2 in its high half; then come sender, time code, sequence, codec and payload
    // length, one byte each for frames and flags, and three payload bytes, 21 in all. The payload
    // was not set, so it is expected as zeros.
    const Bytes expected = {0x02, 0x10, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08,
                            0x07, 0x02, 0x00, 0x03, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(Write(sync), expected);

    RefPtr<NetMessage> read = Build(expected);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetType(), AudioSyncMessage::kType);
    const auto* audio = static_cast<AudioPacketMessage*>(read.Get());
    EXPECT_EQ(audio->senderId, 0x01020304u);
    EXPECT_EQ(audio->sequence, 0x0708);
    EXPECT_EQ(audio->frames, 4);
    EXPECT_EQ(audio->flags, 0x02);
}

TEST(MediaMessages, AudioPayloadOf500IsBuiltAnd501IsNot)
{
    for (int length : {0, 1, 500, 501})
    {
        // This is an 18-byte audio data header with the payload length in bytes 14 and 15. For 501
        // (0x01F5) these are F5 01.
        Bytes bytes = {0x02,
                       0x10,
                       0x01,
                       0x00,
                       1,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       1,
                       0,
                       static_cast<uint8_t>(length & 0xFF),
                       static_cast<uint8_t>(length >> 8),
                       1,
                       0};
        // The promised payload really is there for each length, so 501 can fail only because of
        // the limit and not because bytes are missing.
        bytes.resize(bytes.size() + static_cast<size_t>(length), 0xEE);
        RefPtr<NetMessage> message = Build(bytes);
        EXPECT_EQ(static_cast<bool>(message), length <= 500) << length;
    }
    AudioDataMessage tooLong;
    tooLong.payloadLength = 501;
    EXPECT_TRUE(Write(tooLong).empty());
}

TEST(MediaMessages, VideoPacketLayoutAndTruncatedPayload)
{
    VideoDataMessage video;
    video.senderId = 7;
    video.timeCode = 1;
    video.sequence = 2;
    video.codec = 1;
    video.width = 640;
    video.height = 480;
    video.flags = VideoDataMessage::kFlagNotKeyFrame;
    video.payload = {0xAA, 0xBB};
    // The payload length sits at offset 18, before the flags byte at offset 20, although the
    // payload itself starts at 21. Width 640 is 0x0280 and is written as 80 02; height 480 is
    // 0x01E0 and is written as E0 01.
    const Bytes expected = {0x03, 0x10, 0x01, 0x00, 7,    0,    0, 0, 1,    0,    2,   0,
                            1,    0,    0x80, 0x02, 0xE0, 0x01, 2, 0, 0x02, 0xAA, 0xBB};
    EXPECT_EQ(Write(video), expected);

    RefPtr<NetMessage> read = Build(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<VideoDataMessage*>(read.Get())->payload, video.payload);

    // A length that promises more bytes than follow gives no message.
    Bytes cut = expected;
    // The length field now reads 65535 while two payload bytes follow.
    cut[18] = 0xFF;
    cut[19] = 0xFF;
    EXPECT_FALSE(Build(cut));

    VideoDataMessage huge;
    // 70000 bytes exceed what the 16-bit length field can express, so writing has to fail rather
    // than store a shortened length.
    huge.payload.resize(70000);
    EXPECT_TRUE(Write(huge).empty());
}

TEST(QosMessages, AckAndTreeLayouts)
{
    QosAsTreeAckMessage ack;
    ack.first = 1;
    ack.second = 2;
    // The closing 4 is an empty extension block: its 32-bit length counts its own four bytes.
    const Bytes ackBytes = {0x08, 0x10, 0x04, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(Write(ack), ackBytes);

    QosAsTreeMessage tree;
    tree.first = 1;
    tree.second = 2;
    tree.tree.count = 2;
    tree.tree.entries[0] = 5;
    tree.tree.entries[1] = 6;
    tree.third = 3;
    // The tree is a nested structure with its own extension block, so an empty block (4) comes
    // after entries 5 and 6 and before the third field, and the message's own block ends the
    // bytes. Leaving out the inner one would shift the third field.
    const Bytes treeBytes = {0x08, 0x10, 0x03, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0,
                             0,    0,    6,    0,    0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(Write(tree), treeBytes);
    RefPtr<NetMessage> read = Build(treeBytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<QosAsTreeMessage*>(read.Get())->tree.entries[1], 6u);

    // More than 60 entries is an error both ways.
    tree.tree.count = 61;
    EXPECT_TRUE(Write(tree).empty());
    Bytes tooMany = treeBytes;
    tooMany[12] = 61;
    // Offset 24 is just behind the two existing entries, so 59 zero entries bring the body up to
    // the 61 that the count at offset 12 promises. The input is complete, and only the limit can
    // refuse it.
    tooMany.insert(tooMany.begin() + 24, 59 * 4, 0);
    EXPECT_FALSE(Build(tooMany));
}

TEST(QosMessages, LaterVersionsBytesInTheExtensionBlockAreKept)
{
    QosLocalBandWidthMessage original;
    original.senderId = 42;
    Bytes bytes = Write(original);
    ASSERT_GE(bytes.size(), 4u);
    // The last block is the message's own empty one: put three unknown bytes inside.
    ASSERT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{4, 0, 0, 0}));
    bytes.resize(bytes.size() - 4);
    // The length 7 covers its own four bytes and the three unknown ones.
    const Bytes newer = {7, 0, 0, 0, 0xA1, 0xA2, 0xA3};
    bytes.insert(bytes.end(), newer.begin(), newer.end());

    RefPtr<NetMessage> read = Build(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<QosLocalBandWidthMessage*>(read.Get())->senderId, 42u);
    // Writing the rebuilt message has to give back the unknown bytes too, so a node that passes on
    // a message from a newer sender does not strip them.
    EXPECT_EQ(Write(*read), bytes);
}

TEST(QosMessages, MediaCapsRoundTrip)
{
    QosLocalMediaCapsMessage caps;
    caps.senderId = 9;
    caps.media.SetFlags(3);
    // Two separate slots get different rates, so a rate read into the wrong slot makes the
    // comparison fail.
    caps.media.SetRate(0, 100);
    caps.media.SetRate(7, 64);
    RefPtr<NetMessage> read = Build(Write(caps));
    ASSERT_TRUE(read);
    const auto* got = static_cast<QosLocalMediaCapsMessage*>(read.Get());
    EXPECT_EQ(got->senderId, 9u);
    EXPECT_TRUE(got->media.IsEqual(caps.media));
}

TEST(NetworkMessageFactoryDispatch, UnknownUnservedAndShortInputsGiveNoMessage)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The audio and QoS entries with unused numbers carry bodies that would read well under a
    // valid number: the first matches an audio data message without payload, the second an ack.
    // Only the number can be the reason they are refused.
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {0x02, 0x10, 0x01}},
        {"lists module", {0x01, 0x00, 0x80, 0x10, 0, 0, 0, 0}},
        {"chat module", {0x03, 0x00, 0x82, 0x10, 0, 0, 0, 0}},
        {"unknown module", {0x01, 0x00, 0x34, 0x12}},
        {"audio number 3", {0x02, 0x10, 0x03, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"video number 0", {0x03, 0x10, 0x00, 0x00}},
        {"qos number 5", {0x08, 0x10, 0x05, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}},
        {"splitter header", {0x01, 0x10, 0x00, 0x00, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Build(c.bytes)) << c.what;
}

TEST(NetworkMessageFactoryDispatch, BytesAfterAMessageAreIgnored)
{
    AudioDataMessage audio;
    audio.senderId = 3;
    audio.payloadLength = 2;
    Bytes bytes = Write(audio);
    const size_t length = bytes.size();
    bytes.insert(bytes.end(), {9, 9, 9, 9, 9});
    RefPtr<NetMessage> read = Build(bytes);
    ASSERT_TRUE(read);
    // The pass length is that of the message alone, without the five bytes behind it, so it tells
    // a caller where the message ended.
    EXPECT_EQ(read->GetPassLength(), static_cast<int32_t>(length));
}

TEST(NetworkMessageFactoryDispatch, TestToolsAddTheirOwnModule)
{
    struct ToolMessage : NetMessage
    {
        ToolMessage() : NetMessage(MakeMessageType(1, 0x10FD)) {}
    };
    // Registering makes the class known without touching a factory; AddModule then opens one
    // factory to the module. Both are needed, which is why the first Create below gives nothing
    // even though the class is registered.
    NetMessageRegistry::Register<ToolMessage>();
    NetworkMessageFactory factory;
    RefPtr<NetMessage> message;
    const Bytes type = {0xFD, 0x10, 0x01, 0x00};
    factory.Create(message, type.data(), 4, 0);
    EXPECT_FALSE(message); // not served until added
    factory.AddModule(0x10FD);
    factory.Create(message, type.data(), 4, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetType(), MakeMessageType(1, 0x10FD));
    const Bytes otherModule = {0x01, 0x00, 0xFD, 0x10}; // type 0x10FD0001: module 0x0001, not served
    // The pointer still holds the message built just before, so this also checks that a refused
    // input clears it rather than leaving the old message in place.
    factory.Create(message, otherModule.data(), 4, 0);
    EXPECT_FALSE(message);
}

// One factory builds every message it is handed, again and again, as the network thread
// uses it: each type its own class, a body that does not read refused even after good ones
// of its type, and a class registered after its type first arrived built from then on.
TEST(NetworkMessageFactoryDispatch, OneFactoryBuildsEachTypeAgainAndAgain)
{
    struct LateMessage : NetMessage
    {
        LateMessage() : NetMessage(MakeMessageType(2, 0x10FC)) {}
    };
    NetworkMessageFactory factory;
    // The module is served from the start, so the late type fails in the steps below only because
    // its class is not registered yet.
    factory.AddModule(0x10FC);
    AudioDataMessage audio;
    audio.payloadLength = 1;
    AudioSyncMessage sync;
    VideoDataMessage video;
    video.payload.resize(3);
    const Bytes audioBytes = Write(audio);
    const Bytes syncBytes = Write(sync);
    const Bytes videoBytes = Write(video);
    // One byte short: the header still promises a payload byte that is no longer there.
    const Bytes cutAudio(audioBytes.begin(), audioBytes.end() - 1);
    const Bytes late = {0xFC, 0x10, 0x02, 0x00};
    struct Step
    {
        const char* what;
        const Bytes& bytes;
        uint32_t type; // 0: no message
    };
    const Step steps[] = {
        {"audio", audioBytes, AudioDataMessage::kType},
        {"late type before its class", late, 0},
        {"sync", syncBytes, AudioSyncMessage::kType},
        {"audio again", audioBytes, AudioDataMessage::kType},
        {"cut audio", cutAudio, 0},
        {"video", videoBytes, VideoDataMessage::kType},
        {"sync again", syncBytes, AudioSyncMessage::kType},
    };
    for (const Step& step : steps)
    {
        // A new pointer for each step keeps an earlier result from being taken for this one.
        RefPtr<NetMessage> message;
        factory.Create(message, step.bytes.data(), static_cast<int32_t>(step.bytes.size()), 0);
        ASSERT_EQ(message ? message->GetType() : 0u, step.type) << step.what;
    }
    // The same factory has already refused this type once, so the rounds below fail if it
    // remembers that miss.
    NetMessageRegistry::Register<LateMessage>();
    for (int round = 0; round < 2; ++round)
    {
        RefPtr<NetMessage> message;
        factory.Create(message, late.data(), static_cast<int32_t>(late.size()), 0);
        ASSERT_TRUE(message) << round;
        EXPECT_EQ(message->GetType(), MakeMessageType(2, 0x10FC));
    }
}

} // namespace
