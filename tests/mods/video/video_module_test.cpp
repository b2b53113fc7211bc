// The video module's rules without its thread: performance levels and rates, the encoder box,
// the choice of a capture size, the send chain's size and frame rate, the frame-rate limiter,
// the capture format choice and property mapping of V4L2 cameras, the video options, and the
// audio time base the own pictures carry for lip sync.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "config/config_events.h"
#include "languages/service/language.h"
#include "mods/audio/audio_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos_events.h"
#include "mods/video/processor/video_frame_rate_limiter.h"
#include "mods/video/processor/video_input_processor.h"
#include "mods/video/server/video_capture_v4l2.h"
#include "mods/video/video.h"
#include "support/client_pieces.h"
#include "support/media_view.h"

#include <linux/videodev2.h>

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Shared by the tests that run on simulated time; each of them sets it to a start value of its own
// before the check that depends on it.
uint32_t clockMs = 0;
// Passed as the clock to the limiter and to the video processors, so time moves for them only when
// a test writes clockMs and the results don't depend on how fast the machine runs.
uint32_t TestClock()
{
    return clockMs;
}

TEST(VideoRules, ScaleOfABitRate)
{
    // Pairs of a bit rate and the scale expected for it. The last two rows both give 25, so four
    // times the rate no longer raises the scale there.
    const int32_t cases[][2] = {{5000, 1},    {100000, 5},   {150000, 6},
                                {500000, 11}, {2500000, 25}, {10000000, 25}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetScaleForBitRate(c[0]), c[1]) << c[0];
    }
}

TEST(VideoRules, EncoderSizeAndFrameRateFollowTheBoxAndTheRate)
{
    // In the first row 640x480 shrinks to fill the 4:3 box exactly. In the second, 352x288 already
    // fits and stays as it is; with fewer pixels at the same 150000 bit/s it gets 16 frames per
    // second instead of 15. In the third, the width limits: 1280x720 at 320 wide would be 180
    // high, and the expected height is 176, the next lower multiple of 16.
    struct Case
    {
        int32_t bitRate, boxWidth, boxHeight, sourceWidth, sourceHeight;
        int32_t width, height, frameRate;
    } cases[] = {
        {150000, 384, 288, 640, 480, 384, 288, 15},
        {150000, 384, 288, 352, 288, 352, 288, 16},
        {300000, 320, 240, 1280, 720, 320, 176, 30},
    };
    for (const Case& c : cases)
    {
        // A new processor for each row, so that no size or rate carries over from the row before.
        // The limits are set before FitSize, whose result the getters then return.
        VideoInputProcessor input;
        input.SetMaxFrameRate(30);
        input.SetBitRate(c.bitRate);
        input.SetBox(c.boxWidth, c.boxHeight);
        input.FitSize(c.sourceWidth, c.sourceHeight);
        EXPECT_EQ(input.GetWidth(), c.width) << c.sourceWidth << "x" << c.sourceHeight;
        EXPECT_EQ(input.GetHeight(), c.height);
        if (c.bitRate == 150000)
        {
            EXPECT_EQ(input.GetFrameRate(), c.frameRate);
        }
    }
}

TEST(VideoRules, LimiterAcceptsTwoInFiveAtTenFramesPerSecondFromFrameEvery40Ms)
{
    clockMs = 100000;
    VideoFrameRateLimiter limiter(0.05, 10, TestClock);
    int accepted = 0;
    uint32_t last = 0;
    int64_t intervals = 0;
    // 500 frames of 40 ms make 20 seconds. The second half covers 10 seconds, which at 10 frames
    // per second gives the 100 pictures expected below.
    for (int frame = 0; frame < 500; ++frame)
    {
        clockMs += 40;
        if (limiter.Allow())
        {
            // The first 250 frames only let the limiter settle; their accepted pictures count
            // neither as pictures nor as intervals.
            if (frame >= 250)
            {
                ++accepted;
                intervals += clockMs - last;
            }
            // Set during the settling half too, so the first counted interval starts at a picture
            // that really was accepted and not at 0.
            last = clockMs;
        }
    }
    EXPECT_NEAR(accepted, 100, 3); // two in five over the last 250 frames
    // One gap can only be a multiple of 40 ms, so 100 ms is reachable only as an average, for
    // instance of gaps of 80 and 120 ms. That is why the sum is checked and not each gap.
    EXPECT_NEAR(static_cast<double>(intervals) / accepted, 100.0, 5.0);
    clockMs += 1500; // after a gap of more than a second the next frame goes through
    EXPECT_TRUE(limiter.Allow());
    VideoFrameRateLimiter fresh(0.05, 10, TestClock); // the first picture passes at once
    EXPECT_TRUE(fresh.Allow());
    // A rate of 0 lets nothing through, not even the first picture, which a limiter at 10 frames
    // per second accepts.
    VideoFrameRateLimiter closed(0.05, 0, TestClock);
    EXPECT_FALSE(closed.Allow());
}

TEST(VideoRules, CaptureModeChoice)
{
    const int32_t yuyv = VideoColorFormat::Yuyv, i420 = VideoColorFormat::Yuv420p;
    // expected is an index into modes, or -1 when no mode has the size. A mode at least as fast as
    // asked is preferred to a slower one, and if all are slower the fastest is taken: of 5, 30 and
    // 10 with 40 asked it is 30, at index 1. The order differs between the rows, so picking simply
    // the first or the last mode would fail.
    struct Case
    {
        const char* name;
        std::vector<VideoCaptureMode> modes;
        int32_t askedRate;
        int expected;
    } cases[] = {
        {"30 and 10 offered, 15 asked: 30", {{yuyv, 640, 480, 30}, {yuyv, 640, 480, 10}}, 15, 0},
        {"5, 10, 30 offered, 15 asked: 30",
         {{yuyv, 640, 480, 5}, {yuyv, 640, 480, 10}, {yuyv, 640, 480, 30}},
         15,
         2},
        {"5, 10, 30 offered, 40 asked: 30",
         {{yuyv, 640, 480, 5}, {yuyv, 640, 480, 30}, {yuyv, 640, 480, 10}},
         40,
         1},
        {"same rate: I420 before YUY2", {{yuyv, 640, 480, 30}, {i420, 640, 480, 30}}, 15, 1},
        {"other sizes do not take part", {{i420, 320, 240, 30}, {yuyv, 640, 480, 10}}, 15, 1},
        {"no mode of the size", {{i420, 320, 240, 30}}, 15, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseCaptureMode(c.modes, 640, 480, c.askedRate), c.expected) << c.name;
    }
    // The answer depends on both identifiers and on the size: the same camera gives 20 at 800x600
    // and 30 at 640x480, while a second identifier that differs by one finds no entry and gives 0.
    EXPECT_EQ(KnownCameraRate(0x046d, 0x0990, 800, 600), 20);
    EXPECT_EQ(KnownCameraRate(0x046d, 0x0990, 640, 480), 30);
    EXPECT_EQ(KnownCameraRate(0x046d, 0x0991, 800, 600), 0);
}

TEST(VideoRules, V4l2FormatsAndProperties)
{
    EXPECT_EQ(FormatOfFourcc(V4L2_PIX_FMT_YUYV), VideoColorFormat::Yuyv);
    EXPECT_EQ(FormatOfFourcc(V4L2_PIX_FMT_YUV420), VideoColorFormat::Yuv420p);
    // A format V4L2 knows but the mapping doesn't take over comes back as Undefined.
    EXPECT_EQ(FormatOfFourcc(V4L2_PIX_FMT_MJPEG), VideoColorFormat::Undefined);
    EXPECT_EQ(FourccOfFormat(VideoColorFormat::Bgr24), static_cast<uint32_t>(V4L2_PIX_FMT_BGR24));
    EXPECT_EQ(ControlOfProperty(0), static_cast<uint32_t>(V4L2_CID_BRIGHTNESS));
    EXPECT_EQ(ControlOfProperty(7), static_cast<uint32_t>(V4L2_CID_GAIN));
    // Property 7 still has a control; 8 has none, which is reported as 0.
    EXPECT_EQ(ControlOfProperty(8), 0u);
    EXPECT_EQ(AutomaticControlOfProperty(6), static_cast<uint32_t>(V4L2_CID_AUTO_WHITE_BALANCE));
    // Each row holds minimum, maximum, step, percentage and expected value. Results are cut down
    // and not rounded: 50 % of 0 to 255 is 127.5 and gives 127, and 37 % of 0 to 100 in steps of
    // 10 gives 30.
    const int32_t values[][5] = {
        {0, 255, 1, 50, 127}, {-64, 64, 1, 100, 64}, {0, 100, 10, 37, 30}, {0, 255, 1, 0, 0}};
    for (const auto& v : values)
    {
        EXPECT_EQ(ScaleControlValue(v[0], v[1], v[2], v[3] / 100.0), v[4]);
    }
    // A fraction above 1 is held at the maximum instead of running past the control's range.
    EXPECT_EQ(ScaleControlValue(0, 255, 1, 7.0), 255);
}

TEST(VideoRules, VideoOptions)
{
    VideoInfo* info = VideoInfo::GetInstance();
    const std::string theora = "theora", capital = "Theora";
    // Either pointer may be null, which leaves that option out of the check. The codec name must
    // match in case as well.
    EXPECT_TRUE(info->ParseOptions(&theora, nullptr));
    EXPECT_FALSE(info->ParseOptions(&capital, nullptr));
    // A writable array, because mkstemp replaces the X characters in place. The file it creates is
    // removed again at once, since symlink fails when the name already exists; only the unique
    // name is wanted.
    char link[] = "/tmp/vorlan_video_link_XXXXXX";
    ASSERT_GE(mkstemp(link), 0);
    unlink(link);
    ASSERT_EQ(symlink("/dev/null", link), 0);
    // A path has to do more than begin with /dev/: the one with ".." begins so but leads
    // elsewhere. The link is refused although its target, /dev/null, is accepted when named
    // directly.
    struct Case
    {
        std::string device;
        bool valid;
    } cases[] = {
        {"/dev/null", true}, // a character device (whether it captures is found at the start)
        {"/de", false},
        {"/dev/", false}, // a folder
        {"/dev/../etc/passwd", false},
        {"/dev/no-such-device", false},
        {link, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(info->ParseOptions(nullptr, &c.device), c.valid) << c.device;
    }
    unlink(link);
}

// The module's handlers, driven through its queue without its thread.
class VideoModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        video_ = std::make_unique<Video>(nullptr, false);
        ASSERT_TRUE(video_->Start());
    }
    // Wraps a newly created event, queues it and handles the queue before returning, so a test can
    // check the module's state right after the call.
    void Feed(Event* event)
    {
        video_->Receive(RefPtr<Event>(event));
        video_->ProcessQueued();
    }
    std::unique_ptr<Video> video_;
};

TEST_F(VideoModuleTest, PerformanceLevelsCapTheRateAndTheBox)
{
    // 95 % of 1000000 is the 950000 expected next. The levels below only cap this value: level 0
    // at 150000, level 2 at 500000 and not at 475000. Level 7 brings 950000 back without a new QoS
    // event, so the granted rate must outlast the lower levels.
    Feed(new QosSetVideoBitRateEvent(1000000));
    EXPECT_EQ(video_->GetEffectiveBitRate(), 950000);
    Feed(new SetPerformanceLevelEvent(0));
    EXPECT_EQ(video_->GetEffectiveBitRate(), 150000);
    EXPECT_EQ(video_->GetLevelMaxScale(), 2);
    EXPECT_EQ(video_->GetBoxWidth(), 128);
    EXPECT_EQ(video_->GetBoxHeight(), 96);
    Feed(new SetPerformanceLevelEvent(2));
    EXPECT_EQ(video_->GetEffectiveBitRate(), 500000); // 95 % of the QoS rate is not reduced again
    Feed(new SetPerformanceLevelEvent(7));
    EXPECT_EQ(video_->GetEffectiveBitRate(), 950000);
}

TEST_F(VideoModuleTest, CaptureSizeChoiceFromTheDevicesSizes)
{
    VideoDeviceInfo device;
    device.name = "camera";
    VideoPortInfo port;
    port.sizes = {{352, 288}, {320, 240}, {640, 480}};
    device.ports.push_back(port);
    // A copy, so giving it other sizes leaves the first camera's list unchanged.
    VideoDeviceInfo small = device;
    small.ports[0].sizes = {{160, 100}, {176, 100}, {100, 90}};
    VideoInfo::GetInstance()->SetDevices({device, small}, 0);
    VideoStreamParameters asked;
    asked.deviceIndex = 0;
    asked.width = 320;
    asked.height = 240;
    Feed(new SetVideoParamsEvent(asked));
    VideoStreamParameters resolved = video_->ResolveParameters();
    EXPECT_EQ(resolved.width, 320);
    EXPECT_EQ(resolved.height, 240);
    // The target stays 320x240. Of the three sizes, 176x100 has the most pixels with 17600,
    // against 16000 and 9000.
    asked.deviceIndex = 1; // all smaller than the target, none 4:3: the largest
    Feed(new SetVideoParamsEvent(asked));
    resolved = video_->ResolveParameters();
    EXPECT_EQ(resolved.width, 176);
    EXPECT_EQ(resolved.height, 100);
}

// Counts the pictures that reach the preview.
class PreviewCounter : public EventReceiver
{
public:
    // Connects on construction, so the counter has to exist before the picture is fed. It listens
    // to this one event, which is why Receive can count without looking at what arrives.
    PreviewCounter() { Connect(EventId::VideoFrame); }
    void Receive(const RefPtr<Event>&) override { ++count; }
    int count = 0;
};

// The module compares with the real clock here, so the 50 ms picture leaves about 10 ms for the
// handling itself, while the one of 61 ms is over the limit from the start. The count staying at 1
// shows the drop.
TEST_F(VideoModuleTest, CapturedPicturesOlderThan60MsAreDropped)
{
    PreviewCounter previews;
    VideoStreamParameters parameters;
    parameters.width = 64;
    parameters.height = 48;
    auto fresh = new VideoCaptureEvent(new VideoFrame(64, 48, VideoColorFormat::Yuv420p), parameters,
                                       GetTimeMs() - 50);
    Feed(fresh);
    EXPECT_EQ(previews.count, 1);
    auto stale = new VideoCaptureEvent(new VideoFrame(64, 48, VideoColorFormat::Yuv420p), parameters,
                                       GetTimeMs() - 61);
    Feed(stale);
    EXPECT_EQ(previews.count, 1);
}

// Keeps what the module sends through its lower node.
class SentMessages : public NetworkCommunicationNode
{
public:
    // Holding the reference keeps each message alive for the checks after the module has finished
    // sending.
    void SendNetMessage(const RefPtr<NetMessage>& message) override { sent.push_back(message); }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}
    std::vector<RefPtr<NetMessage>> sent;
};

// The own time code of the audio report shifts the time codes of the own pictures (so that
// they share the audio capture's time base), wrapping in 16 bits; the members' audio time codes
// reach their streams, and a report with a count beyond its entries reads no further.
TEST(VideoLipSync, OwnPicturesCarryTheAudioTimeBase)
{
    // With 60000 the sum passes 65535 for most clock readings, which exercises the wrap; 0 shows
    // the plain clock.
    const uint16_t offsets[] = {0, 1234, 60000};
    for (uint16_t offset : offsets)
    {
        Video video(nullptr, false);
        ASSERT_TRUE(video.Start());
        SentMessages lower;
        video.SetSender(&lower);
        UserInfo member;
        member.SetId(7);
        video.Receive(RefPtr<Event>(new GcpJoinNotificationEvent(0, member)));
        auto* receivers = new QosSetVideoReceiverListEvent();
        receivers->ids[0] = 7;
        receivers->count = 1;
        video.Receive(RefPtr<Event>(receivers));
        auto* codes = new AudioTimeCodeUpdateEvent();
        codes->entries[0] = {7, 500};
        codes->entries[1] = {8, 600}; // no stream: ignored
        codes->count = offset == 0 ? 2 : 1000;
        codes->ownTimeCode = offset;
        video.Receive(RefPtr<Event>(codes));
        VideoStreamParameters parameters;
        parameters.width = 64;
        parameters.height = 48;
        const uint32_t before = GetTimeMs();
        video.Receive(RefPtr<Event>(
            new VideoCaptureEvent(new VideoFrame(64, 48, VideoColorFormat::Yuv420p), parameters, before)));
        // Everything above was only queued. The member, the receiver list and the audio time code
        // are handled before the picture, so it has a receiver and its offset when it is sent.
        video.ProcessQueued();
        const uint32_t after = GetTimeMs();
        ASSERT_EQ(lower.sent.size(), 1u) << offset;
        const VideoDataMessage* picture = AsVideoData(lower.sent[0]);
        ASSERT_NE(picture, nullptr);
        // The picture's clock reading, with the offset taken out, lies within the handling.
        const uint16_t clock = static_cast<uint16_t>(picture->timeCode - offset);
        // Comparing distances from before, cut to 16 bits, stays right when the clock wraps in
        // between: with before at 65530, a reading of 65538 is stored as 2, and 2 - 65530 becomes
        // 8, within the 10 ms up to an after of 65540.
        EXPECT_LE(static_cast<uint16_t>(clock - static_cast<uint16_t>(before)),
                  static_cast<uint16_t>(after - before))
            << "offset " << offset << ", time code " << picture->timeCode << ", clock " << before;
    }
}

} // namespace

namespace
{

// A member table of two members (7 at 10.0.0.7:5000, 9 at 10.0.0.9:5000) in no LAN cluster,
// with the conference lists a test sets.
class TwoMembers : public FakeMediaView<VideoGroupView>
{
public:
    TwoMembers() { members = {7, 9}; }
};

TEST(VideoProcessorSenders, PicturesAreTakenOnlyFromTheMemberTheyNameAtItsAddresses)
{
    TwoMembers view;
    VideoProcessor processor([](const RefPtr<NetMessage>&) {}, &view, TestClock);
    processor.SetOwnId(1);
    processor.AddClient(7);
    processor.AddClient(9);
    // sender is the id written in the message, fromHost the member number whose address it comes
    // from. Without the relay flag the two must agree; with it any member's address will do, but a
    // stranger's still won't.
    struct Case
    {
        const char* name;
        uint32_t sender;
        uint32_t fromHost;
        uint8_t flags;
        bool counted;
    } cases[] = {
        {"from its own address", 7, 7, 0, true},
        {"naming another member", 9, 7, 0, false},
        {"from a stranger", 7, 99, 0, false},
        {"a relayed copy from a member", 7, 9, VideoDataMessage::kFlagRelayed, true},
        {"a relayed copy from a stranger", 7, 99, VideoDataMessage::kFlagRelayed, false},
        {"naming the own member", 1, 7, 0, false},
    };
    clockMs = 200000;
    for (const Case& c : cases)
    {
        // One processor per row, since bytes counted for an accepted message would otherwise still
        // show in the rate of a later row with the same sender.
        VideoProcessor fresh([](const RefPtr<NetMessage>&) {}, &view, TestClock);
        fresh.SetOwnId(1);
        fresh.AddClient(c.sender);
        auto* message = new VideoDataMessage();
        message->senderId = c.sender;
        message->payload.assign(100, 1);
        message->flags = c.flags;
        const sockaddr_in from = TwoMembers::At(c.fromHost);
        fresh.OnVideoData(RefPtr<NetMessage>(message), &from);
        // The 100 payload bytes make the rate positive only if the message was taken; a refused
        // one leaves it at 0.
        EXPECT_EQ(fresh.GetClientBitRate(c.sender) > 0, c.counted) << c.name;
    }
    (void)processor;
}

} // namespace

namespace
{

TEST(VideoStreamStates, PermissionAndSpeakerListsSuspendOnlyTheStreamsTheyChange)
{
    TwoMembers view;
    VideoGroupView::SetDefault(&view);
    Video video(&view, false);
    ASSERT_TRUE(video.Start());
    for (uint32_t id : {7u, 9u})
    {
        video.Receive(RefPtr<Event>(new GcpJoinNotificationEvent(0,
                                                                 [id]
                                                                 {
                                                                     UserInfo record;
                                                                     record.SetId(id);
                                                                     return record;
                                                                 }())));
    }
    // The joins must be handled first, as the stream checks below need both members' streams.
    video.ProcessQueued();
    VideoProcessor& processor = video.GetProcessor();
    // No permission list: every stream is active.
    view.lists[4] = {7};
    video.RefreshStreamStates();
    EXPECT_FALSE(processor.IsClientSuspended(7));
    EXPECT_FALSE(processor.IsClientSuspended(9));

    // A waiting picture of 7 survives a change that only concerns 9.
    auto* message = new VideoDataMessage();
    message->senderId = 7;
    message->sequence = 5;
    message->payload.assign(50, 1);
    const sockaddr_in from = TwoMembers::At(7);
    processor.OnVideoData(RefPtr<NetMessage>(message), &from);
    ASSERT_EQ(processor.GetClientWaiting(7), 1);
    view.lists[6] = {7, 9}; // both need permission; 7 is a speaker
    // A stream is suspended when its member is in list 6 but not in list 4. Member 7 is in both
    // and stays active; 9 is only in list 6 until the next step adds it to list 4.
    video.RefreshStreamStates();
    EXPECT_FALSE(processor.IsClientSuspended(7));
    EXPECT_TRUE(processor.IsClientSuspended(9));
    EXPECT_EQ(processor.GetClientWaiting(7), 1);
    view.lists[4] = {7, 9};
    video.RefreshStreamStates();
    EXPECT_FALSE(processor.IsClientSuspended(9));
    EXPECT_EQ(processor.GetClientWaiting(7), 1);
    // The view is local to this test, so the default must not point to it after the test ends.
    VideoGroupView::SetDefault(nullptr);
}

} // namespace
