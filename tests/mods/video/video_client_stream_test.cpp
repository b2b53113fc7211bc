// Receive streams on a simulated clock: packets put in order and played out after the fixed
// delay, duplicates, late pictures and waiting for a key frame, size changes, sizes out of
// range, and a gap of many sequence numbers that starts the ring over instead of freezing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "base/event/event.h"
#include "mods/video/codec/video_encoder.h"
#include "mods/video/processor/video_client_stream.h"
#include "mods/video/video_events.h"
#include "video_test_pictures.h"

namespace
{

uint32_t clockMs = 0;
uint32_t TestClock()
{
    return clockMs;
}

// Real Theora packets of one size: key frames where the encoder puts them.
class PacketSource
{
public:
    PacketSource(int32_t w, int32_t h) : w_(w), h_(h)
    {
        encoder_ = CreateVideoEncoder(kVideoCodecTheora);
        encoder_->SetFormat(w, h, VideoColorFormat::Yuv420p, 200000, 15);
    }

    RefPtr<NetMessage> Next(uint16_t sequence, uint16_t timeCode)
    {
        auto message = new VideoDataMessage();
        message->senderId = 7;
        message->sequence = sequence;
        message->timeCode = timeCode;
        message->codec = kVideoCodecTheora;
        message->width = static_cast<uint16_t>(w_);
        message->height = static_cast<uint16_t>(h_);
        std::vector<uint8_t> packet(kVideoPayloadCapacity);
        const std::vector<uint8_t> picture = video_test::MovingPattern(w_, h_, frames_++);
        bool notKey = false;
        const int32_t length = encoder_->Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
        message->payload.assign(packet.begin(), packet.begin() + std::max(length, 0));
        message->flags = notKey ? VideoDataMessage::kFlagNotKeyFrame : 0;
        return RefPtr<NetMessage>(message);
    }

    // Forces the next picture to be a key frame.
    void Restart() { encoder_->SetBitRate(200000, 15); }

private:
    int32_t w_, h_;
    int frames_ = 0;
    std::unique_ptr<VideoEncoder> encoder_;
};

std::unique_ptr<VideoFrame> Take(VideoClientStream& stream)
{
    bool finished = true;
    std::unique_ptr<VideoFrame> frame(stream.GetFrame(finished));
    EXPECT_FALSE(finished);
    return frame;
}

class VideoClientStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { clockMs = 100000; }
};

TEST_F(VideoClientStreamTest, PicturesLeaveInOrderAfterThePlayoutDelay)
{
    // The sender's clock reads 500 when ours reads 100000.
    PacketSource source(176, 144);
    VideoClientStream stream(7, TestClock);
    auto first = source.Next(1000, 500);
    auto second = source.Next(1001, 567);
    auto third = source.Next(1002, 634);
    stream.AddPacket(first);
    stream.AddPacket(first); // a repeat takes the same slot
    EXPECT_EQ(stream.GetWaitingCount(), 1);
    EXPECT_EQ(Take(stream), nullptr); // not due before the 50 ms delay
    clockMs += 49;
    EXPECT_EQ(Take(stream), nullptr);
    clockMs += 1;
    auto frame = Take(stream);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 176);
    EXPECT_EQ(stream.GetWaitingCount(), 0);
    stream.AddPacket(third); // out of order: the later picture arrives first
    stream.AddPacket(second);
    EXPECT_EQ(stream.GetWaitingCount(), 2);
    clockMs += 67;
    EXPECT_NE(Take(stream), nullptr); // 1001
    EXPECT_EQ(Take(stream), nullptr); // 1002 is due 67 ms later
    clockMs += 67;
    EXPECT_NE(Take(stream), nullptr);
    // A copy of a picture already shown is older and goes.
    stream.AddPacket(source.Next(1001, 567));
    EXPECT_EQ(Take(stream), nullptr);
    EXPECT_EQ(stream.GetWaitingCount(), 0);
}

TEST_F(VideoClientStreamTest, LatePicturesWaitForTheNextKeyFrame)
{
    // The sender's clock reads 0 when ours reads 100000; a picture is due 50 ms after it was sent.
    PacketSource source(176, 144);
    VideoClientStream stream(7, TestClock);
    uint16_t sequence = 1;
    auto send = [&] { stream.AddPacket(source.Next(sequence++, static_cast<uint16_t>(clockMs - 100000))); };
    send();
    clockMs += 50;
    ASSERT_NE(Take(stream), nullptr); // the key frame
    clockMs += 17;
    send();
    clockMs += 50;
    ASSERT_NE(Take(stream), nullptr);
    // The next picture is taken 201 ms after it was due: dropped, and the deltas after it too.
    clockMs += 17;
    send();
    clockMs += 50 + 201;
    EXPECT_EQ(Take(stream), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        send();
        clockMs += 50;
        EXPECT_EQ(Take(stream), nullptr) << i;
        clockMs += 17;
    }
    source.Restart();
    send();
    clockMs += 50;
    EXPECT_NE(Take(stream), nullptr);
}

TEST_F(VideoClientStreamTest, SizesChangeOnlyAtKeyFramesAndStayInRange)
{
    PacketSource big(320, 240), small(160, 128), huge(1712, 64);
    VideoClientStream stream(7, TestClock);
    uint16_t sequence = 10;
    auto play = [&](RefPtr<NetMessage> handle)
    {
        VideoDataMessage* message = AsVideoData(handle);
        message->sequence = sequence++;
        message->timeCode = static_cast<uint16_t>(clockMs);
        stream.AddPacket(handle);
        clockMs += 60;
        return Take(stream);
    };
    ASSERT_NE(play(big.Next(0, 0)), nullptr);
    ASSERT_NE(play(big.Next(0, 0)), nullptr);
    auto wide = huge.Next(0, 0); // 1712 pixels wide: discarded without touching the decoder
    EXPECT_EQ(play(wide), nullptr);
    EXPECT_EQ(stream.GetWidth(), 320);
    small.Next(0, 0); // its key frame is lost: the deltas of the new size wait
    EXPECT_EQ(play(small.Next(0, 0)), nullptr);
    EXPECT_EQ(stream.GetWidth(), 160);
    small.Restart();
    auto frame = play(small.Next(0, 0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetHeight(), 128);
}

TEST_F(VideoClientStreamTest, TheRingStartsOverAfterAGapInsteadOfFreezing)
{
    PacketSource source(176, 144);
    VideoClientStream stream(7, TestClock);
    stream.AddPacket(source.Next(1000, 0));
    clockMs += 50;
    ASSERT_NE(Take(stream), nullptr);
    // A packet 64 slots ahead of the read position lies in the back half and goes...
    // ...but a long loss puts every later packet there too: the stream starts over.
    for (uint16_t gap : {64, 100, 1000, 40000})
    {
        source.Restart();
        const uint16_t sequence = static_cast<uint16_t>(1000 + gap);
        stream.AddPacket(source.Next(sequence, static_cast<uint16_t>(clockMs)));
        clockMs += 50;
        EXPECT_NE(Take(stream), nullptr) << gap;
        stream.AddPacket(source.Next(static_cast<uint16_t>(sequence + 1), static_cast<uint16_t>(clockMs)));
        clockMs += 50;
        EXPECT_NE(Take(stream), nullptr) << gap;
        // back to the start for the next gap
        source.Restart();
        stream.AddPacket(
            source.Next(static_cast<uint16_t>(1000 + 128 * 300), static_cast<uint16_t>(clockMs)));
        clockMs += 50;
        Take(stream);
        stream.Flush();
        EXPECT_EQ(stream.GetWaitingCount(), 0) << gap;
    }
}

// Records the pictures that reach the GUI's event.
class FrameRecorder : public EventReceiver
{
public:
    FrameRecorder() { Connect(EventId::VideoFrame); }
    void Receive(const RefPtr<Event>& event) override
    {
        members.push_back(static_cast<const VideoFrameEvent&>(*event).memberId);
    }
    std::vector<uint32_t> members;
};

TEST_F(VideoClientStreamTest, OutputProcessorRoutesBySenderAndCountsTheRate)
{
    VideoOutputProcessor processor(TestClock);
    FrameRecorder recorder;
    PacketSource source(176, 144);
    processor.AddClient(7);
    processor.AddClient(9);
    EXPECT_EQ(processor.GetClientBitRate(3), -1);
    auto packet = source.Next(1, 0);
    auto stranger = source.Next(2, 0);
    AsVideoData(stranger)->senderId = 3; // no stream: dropped
    processor.Deliver(stranger);
    EXPECT_FALSE(processor.HasWaitingPictures());
    processor.Deliver(packet);
    EXPECT_TRUE(processor.HasWaitingPictures()); // the tick has a picture to play
    clockMs += 50;
    processor.Process();
    EXPECT_EQ(recorder.members, (std::vector<uint32_t>{7}));
    EXPECT_FALSE(processor.HasWaitingPictures());
    EXPECT_GT(processor.GetClientBitRate(7), 0);
    processor.RemoveClient(7);
    EXPECT_EQ(processor.GetStreamCount(), 1);
    EXPECT_EQ(processor.GetClientBitRate(7), -1);
    for (uint32_t id = 100; id < 130; ++id)
    {
        processor.AddClient(id);
    }
    EXPECT_EQ(processor.GetStreamCount(), VideoOutputProcessor::kMaxStreams);
}

// The largest picture the encoder may hand out still travels as one message that every
// receiver can reassemble, and reads back whole.
TEST(VideoPayloadCapacity, TheLargestPictureFitsOneReassembledMessage)
{
    VideoDataMessage message;
    message.senderId = 7;
    message.width = 1600;
    message.height = 1200;
    message.payload.assign(static_cast<size_t>(kVideoPayloadCapacity), 0x5A);
    std::vector<uint8_t> buffer(Datagram::kOwnSendAreaBytes);
    const uint8_t* end = message.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    ASSERT_NE(end, nullptr) << (message.GetErrorText() ? message.GetErrorText() : "");
    const size_t length = static_cast<size_t>(end - buffer.data());
    EXPECT_LE(length, Datagram::kLargestMessageBytes);
    EXPECT_LE(kVideoPayloadCapacity, 0xFFFF); // the 16-bit length field
    VideoDataMessage back;
    ASSERT_NE(back.ReadFrom(buffer.data(), static_cast<int32_t>(length), false), nullptr);
    EXPECT_EQ(back.payload, message.payload);
    EXPECT_EQ(back.width, 1600);
}

} // namespace
