// Guards the display step and the routing of pictures: the fit keeps the aspect with bars on
// the right sides, rows are filled up to 4 bytes, the own picture is mirrored with and
// without scaling, nearest and bilinear scaling follow the smoothing setting, YUV pictures
// are converted, stale frames are recognised across the clock's wrap, and pictures reach
// only the shown panels of their member and none while the program is hidden to the tray.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gui/video/video_display.h"
#include "gui/video/video_frame_controller.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/video_events.h"

namespace
{

// An RGB24 picture whose pixel (x, y) is (x, y, 7).
std::unique_ptr<VideoFrame> Ramp(int w, int h)
{
    auto frame = std::make_unique<VideoFrame>(w, h, VideoColorFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = frame->GetBuffer() + (y * w + x) * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
        }
    return frame;
}

const uint8_t* PixelAt(const VideoDisplay& d, int x, int y)
{
    return d.Picture() + y * d.Stride() + x * 3;
}

TEST(VideoDisplayTest, FitKeepsTheAspect)
{
    struct Case
    {
        const char* name;
        VideoSize frame;
        VideoSize panel;
        VideoSize expected;
    };
    const Case cases[] = {
        {"4:3 in 16:9: bars left and right", {320, 240}, {640, 360}, {480, 360}},
        {"16:9 in 4:3: bars top and bottom", {640, 360}, {320, 240}, {320, 180}},
        {"same aspect fills", {320, 240}, {160, 120}, {160, 120}},
        {"one pixel short of the width is widened", {300, 200}, {451, 300}, {451, 300}},
        {"one pixel short of the height is heightened", {200, 300}, {300, 451}, {300, 451}},
        {"no frame yet", {0, 0}, {320, 240}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const VideoSize fit = VideoDisplay::FitPicture(c.frame, c.panel);
        EXPECT_EQ(fit.width, c.expected.width);
        EXPECT_EQ(fit.height, c.expected.height);
    }
}

TEST(VideoDisplayTest, RowsAreFilledToFourBytes)
{
    EXPECT_EQ(VideoDisplay::AlignedRowBytes(161), 484);
    EXPECT_EQ(VideoDisplay::AlignedRowBytes(160), 480);
    EXPECT_EQ(VideoDisplay::AlignedRowBytes(5), 16);

    // Unscaled with odd rows: copied row by row with the aligned length.
    struct Case
    {
        const char* name;
        bool mirror;
    };
    for (const Case& c : {Case{"as it is", false}, Case{"mirrored", true}})
    {
        SCOPED_TRACE(c.name);
        VideoDisplay d;
        d.SetPanelSize(VideoSize{5, 3});
        auto frame = Ramp(5, 3);
        ASSERT_TRUE(d.Render(*frame, c.mirror, false));
        EXPECT_EQ(d.Stride(), 16);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const uint8_t* p = PixelAt(d, x, y);
                EXPECT_EQ(p[0], c.mirror ? 4 - x : x) << x << "," << y;
                EXPECT_EQ(p[1], y);
                EXPECT_EQ(p[2], 7);
            }
        std::vector<uint8_t> tight(5 * 3 * 3);
        d.CopyTightRows(tight.data());
        EXPECT_EQ(tight[3 * 5 * 2 + 0], c.mirror ? 4 : 0);
        EXPECT_EQ(tight[3 * 5 * 2 + 1], 2);
    }
}

TEST(VideoDisplayTest, ScalingMirrorsAndFollowsSmoothing)
{
    struct Case
    {
        const char* name;
        bool mirror;
        bool smoothing;
    };
    const Case cases[] = {
        {"nearest", false, false},
        {"nearest mirrored", true, false},
        {"bilinear", false, true},
        {"bilinear mirrored", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VideoDisplay d;
        d.SetPanelSize(VideoSize{161, 200});
        auto frame = Ramp(80, 60);
        ASSERT_TRUE(d.Render(*frame, c.mirror, c.smoothing));
        EXPECT_EQ(d.DisplaySize(), (VideoSize{161, 120}));
        EXPECT_EQ(d.Stride(), 484);
        EXPECT_EQ(d.PictureOrigin(), (VideoPoint{0, 40}));
        // The left edge shows the frame's left column, or its right one when mirrored.
        const int left = PixelAt(d, 0, 60)[0];
        const int right = PixelAt(d, 160, 60)[0];
        if (c.mirror)
        {
            EXPECT_GE(left, 76);
            EXPECT_LE(right, 3);
        }
        else
        {
            EXPECT_LE(left, 3);
            EXPECT_GE(right, 76);
        }
        // The scaler's fixed point truncates each of its two passes a little.
        EXPECT_NEAR(PixelAt(d, 80, 60)[2], 7, 2);
        // Bilinear scaling makes in-between values that nearest never makes.
        bool between = false;
        for (int x = 0; x < 161; ++x)
        {
            const int v = PixelAt(d, x, 0)[0];
            const int expectNearest = c.mirror ? 79 - (x * 80 / 161) : x * 80 / 161;
            if (v != expectNearest)
                between = true;
        }
        EXPECT_EQ(between, c.smoothing);
    }
}

TEST(VideoDisplayTest, YuvPicturesAreConvertedAndBuffersFollowTheSize)
{
    VideoDisplay d;
    d.SetPanelSize(VideoSize{32, 24});
    VideoFrame white(32, 24, VideoColorFormat::Yuv420p);
    std::memset(white.GetBuffer(), 235, 32 * 24);
    std::memset(white.GetBuffer() + 32 * 24, 128, 32 * 24 / 2);
    ASSERT_TRUE(d.Render(white, false, false));
    EXPECT_GE(PixelAt(d, 10, 10)[0], 250);
    EXPECT_GE(PixelAt(d, 10, 10)[1], 250);

    // Dark left half, white right half: mirrored, white comes first (scaled and not).
    for (const VideoSize panel : {VideoSize{32, 24}, VideoSize{64, 48}})
    {
        VideoDisplay m;
        m.SetPanelSize(panel);
        VideoFrame halves(32, 24, VideoColorFormat::Yuv420p);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                halves.GetBuffer()[y * 32 + x] = x < 16 ? 16 : 235;
        std::memset(halves.GetBuffer() + 32 * 24, 128, 32 * 24 / 2);
        ASSERT_TRUE(m.Render(halves, false, true));
        EXPECT_LE(PixelAt(m, 1, 5)[0], 5);
        EXPECT_GE(PixelAt(m, panel.width - 2, 5)[0], 250);
        ASSERT_TRUE(m.Render(halves, true, true));
        EXPECT_GE(PixelAt(m, 1, 5)[0], 250);
        EXPECT_LE(PixelAt(m, panel.width - 2, 5)[0], 5);
        EXPECT_EQ(m.Stride(), VideoDisplay::AlignedRowBytes(panel.width));
    }

    // A smaller frame next: fitted again, no stale size.
    auto small = Ramp(16, 12);
    ASSERT_TRUE(d.Render(*small, false, false));
    EXPECT_EQ(d.DisplaySize(), (VideoSize{32, 24}));
    EXPECT_EQ(d.FrameSize(), (VideoSize{16, 12}));

    VideoFrame unknown(8, 8, VideoColorFormat(99), std::vector<uint8_t>(512).data());
    EXPECT_FALSE(d.Render(unknown, false, false));
    VideoDisplay noRoom;
    EXPECT_FALSE(noRoom.Render(*small, false, false));
}

TEST(VideoDisplayTest, StaleFramesAcrossTheClocksWrap)
{
    struct Case
    {
        uint32_t nowMs;
        uint32_t createdMs;
        bool stale;
    };
    const Case cases[] = {
        {1000, 1000, false},      {1060, 1000, false},      {1061, 1000, true},
        {20, 0xFFFFFFF0u, false}, {100, 0xFFFFFFF0u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoDisplay::IsStale(c.nowMs, c.createdMs), c.stale) << c.nowMs << " " << c.createdMs;
}

struct RecordingView : VideoFrameView
{
    bool IsShownForFrames() const override { return shown; }
    void OnVideoFrame(const RefPtr<Event>& handle, const VideoFrameEvent& frame) override
    {
        EXPECT_EQ(handle.Get(), &frame);
        got.push_back(frame.memberId);
    }
    void OnUnregistered() override { ++unregistered; }
    bool shown = true;
    std::vector<uint32_t> got;
    int unregistered = 0;
};

RefPtr<Event> FrameOf(uint32_t member)
{
    return RefPtr<Event>(new VideoFrameEvent(new VideoFrame(4, 4, VideoColorFormat::Rgb24), member, 0));
}

TEST(VideoFrameControllerTest, FramesReachTheShownPanelsOfTheirMember)
{
    RecordingView preview, member, hidden, other;
    VideoFrameController controller;
    controller.SetView(&preview, 0);
    controller.SetView(&member, 7);
    controller.SetView(&hidden, 7);
    controller.SetView(&other, 9);
    controller.SetView(&other, 8); // registered once, with the new member
    hidden.shown = false;

    for (uint32_t id : {0u, 7u, 8u, 9u, 5u})
        controller.DispatchVideoFrame(FrameOf(id));
    EXPECT_EQ(preview.got, (std::vector<uint32_t>{0}));
    EXPECT_EQ(member.got, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(hidden.got.empty());
    EXPECT_EQ(other.got, (std::vector<uint32_t>{8}));

    controller.SetHiddenToTray(true);
    controller.DispatchVideoFrame(FrameOf(7));
    EXPECT_EQ(member.got.size(), 1u);
    controller.SetHiddenToTray(false);

    // Another event under the same road is not taken for a picture.
    controller.DispatchVideoFrame(RefPtr<Event>(new VideoRunResultEvent(0, 0, "")));
    EXPECT_EQ(preview.got.size(), 1u);

    controller.RemoveView(&member);
    EXPECT_EQ(member.unregistered, 1);
    controller.DispatchVideoFrame(FrameOf(7));
    EXPECT_EQ(member.got.size(), 1u);
}

TEST(VideoFrameControllerTest, GoingControllerLetsItsViewsGo)
{
    RecordingView a, b;
    {
        VideoFrameController controller;
        controller.SetView(&a, 1);
        controller.SetView(&b, 2);
    }
    EXPECT_EQ(a.unregistered, 1);
    EXPECT_EQ(b.unregistered, 1);
}

} // namespace
