// Capture: the built-in test camera is listed only while the environment holds
// VORLAN_TEST_CAMERA=1 or a program asked for it by name, and is never the default device; at
// 320x240 and 15 frames/s it gives 60 +- 2 pictures in 4 s with consecutive frame counters; its brightness
// and contrast change the bars' luminance but not the counter; a V4L2 camera where the kernel offers
// v4l2loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "mods/video/server/video_server.h"
#include "mods/video/video_events.h"

namespace
{

// Connects itself on construction and stores one counter per delivered picture. Receive and the
// tests share the lock, so a reader must hold it while looking at counters or width.
class CaptureRecorder : public EventReceiver
{
public:
    CaptureRecorder() { Connect(EventId::VideoCapture); }
    void Receive(const RefPtr<Event>& event) override
    {
        // The cast is unchecked and relies on the constructor connecting to VideoCapture alone.
        const auto& capture = static_cast<const VideoCaptureEvent&>(*event);
        std::lock_guard<std::mutex> guard(lock);
        // The counter is decoded from the picture's own pixels, so a wrong value also shows a
        // damaged picture.
        counters.push_back(VideoTestCamera::ReadCounter(capture.frame->GetBuffer(), capture.frame->GetWidth(),
                                                        capture.frame->GetHeight()));
        width = capture.frame->GetWidth();
    }
    std::mutex lock;
    std::vector<int64_t> counters;
    int32_t width = 0;
};

// The result is a position in GetDevices(), the same number that
// VideoStreamParameters::deviceIndex takes. The first match wins, and -1 means the path is not
// listed.
int32_t IndexOf(const VideoServer& server, const std::string& path)
{
    for (size_t i = 0; i < server.GetDevices().size(); ++i)
    {
        if (server.GetDevices()[i].devicePath == path)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The test camera asked for by name while it lives (as vorlan-node's "--video-in test" does).
struct TestCameraRequest
{
    TestCameraRequest() { VideoTestCamera::SetRequested(true); }
    // Runs even when a failed ASSERT leaves the test early, so the request does not leak into
    // later tests. Copying is deleted because a dying copy would end the request of the one still
    // alive.
    ~TestCameraRequest() { VideoTestCamera::SetRequested(false); }
    TestCameraRequest(const TestCameraRequest&) = delete;
    TestCameraRequest& operator=(const TestCameraRequest&) = delete;
};

// Only the exact text "1" switches the camera on through the environment, and a request by name
// wins even over "0".
TEST(VideoCapture, TestCameraListedOnlyWhereTheEnvironmentOrAProgramAsksForIt)
{
    struct Case
    {
        const char* environment; // VORLAN_TEST_CAMERA, or nullptr for none
        bool requested;
        bool listed;
    };
    const char* before = std::getenv("VORLAN_TEST_CAMERA");
    // The text is copied because the setenv and unsetenv calls below may invalidate the pointer
    // from getenv. Afterwards the pointer is only compared with nullptr.
    const std::string kept = before != nullptr ? before : "";
    for (const Case& c : {Case{nullptr, false, false}, Case{"0", false, false}, Case{"", false, false},
                          Case{"yes", false, false}, Case{"1", false, true}, Case{nullptr, true, true},
                          Case{"0", true, true}})
    {
        SCOPED_TRACE(std::string(c.environment != nullptr ? c.environment : "(unset)") +
                     (c.requested ? " requested" : ""));
        if (c.environment != nullptr)
        {
            setenv("VORLAN_TEST_CAMERA", c.environment, 1);
        }
        else
        {
            unsetenv("VORLAN_TEST_CAMERA");
        }
        // The environment and the request must both be in place before Init, because the device
        // list is looked up right after it.
        VideoTestCamera::SetRequested(c.requested);
        VideoServer server;
        ASSERT_TRUE(server.Init());
        const int32_t index = IndexOf(server, VideoTestCamera::kPath);
        EXPECT_EQ(index >= 0, c.listed);
        EXPECT_EQ(VideoTestCamera::IsListed(), c.listed);
        // Listed or not, it is never the device a user gets by default.
        if (index >= 0)
        {
            EXPECT_NE(server.GetDefaultDeviceIndex(), index);
        }
    }
    VideoTestCamera::SetRequested(false);
    // An empty variable and an unset one both leave kept empty, so the pointer decides whether to
    // set the variable again or remove it.
    if (before != nullptr)
    {
        setenv("VORLAN_TEST_CAMERA", kept.c_str(), 1);
    }
    else
    {
        unsetenv("VORLAN_TEST_CAMERA");
    }
}

TEST(VideoCapture, TestCameraDeliversTheAskedRateWithConsecutiveCounters)
{
    // Declared before the server, so the request is in force during Init and, as locals die in
    // reverse order, outlasts the server.
    const TestCameraRequest request;
    VideoServer server;
    ASSERT_TRUE(server.Init());
    const int32_t index = IndexOf(server, VideoTestCamera::kPath);
    // An ASSERT, because -1 cast to size_t below would index far outside the list.
    ASSERT_GE(index, 0);
    EXPECT_EQ(server.GetDevices()[static_cast<size_t>(index)].name, "Test camera");
    // Must exist before Run: the counters are expected to start at 0, so a missed first picture
    // would shift every comparison.
    CaptureRecorder recorder;
    VideoStreamParameters parameters;
    parameters.deviceIndex = index;
    parameters.width = 320;
    parameters.height = 240;
    parameters.frameRate = 15;
    ASSERT_EQ(server.Run(parameters), 0);
    EXPECT_EQ(server.GetParameters().format.GetCode(), VideoColorFormat::Yuv420p);
    std::this_thread::sleep_for(std::chrono::seconds(4)); // the measured window
    server.Stop();
    // Held until the test ends. Receive takes the same lock, so the Run calls below have to be
    // refused before a picture is delivered.
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_NEAR(static_cast<double>(recorder.counters.size()), 60.0, 2.0);
    for (size_t i = 0; i < recorder.counters.size(); ++i)
    {
        // Comparing each counter with its position catches a lost picture made up for by a
        // repeated one, which the count alone would miss.
        EXPECT_EQ(recorder.counters[i], static_cast<int64_t>(i));
    }
    EXPECT_EQ(recorder.width, 320);
    // An index that names no device, and a size the camera cannot draw.
    parameters.deviceIndex = 99;
    EXPECT_EQ(server.Run(parameters), VideoCaptureCode::NoSuchDevice);
    // The valid index is put back so that the width is the only thing left for Run to refuse.
    parameters.deviceIndex = index;
    parameters.width = 321;
    EXPECT_EQ(server.Run(parameters), VideoCaptureCode::NoSuchSize);
}

// The mean luminance below the counter row.
double BarsLuma(double brightness, double contrast, int64_t* counter)
{
    constexpr int32_t w = 320;
    constexpr int32_t h = 240;
    // YUV420P takes 12 bits per pixel: 76800 luminance bytes plus two chroma planes of 19200 each,
    // 115200 in all.
    std::vector<uint8_t> picture(w * h * 3 / 2);
    VideoTestCamera::Draw(picture.data(), w, h, 12345, brightness, contrast);
    *counter = VideoTestCamera::ReadCounter(picture.data(), w, h);
    double sum = 0;
    // Starts below the counter row, whose pixels do not follow the brightness and would pull the
    // mean towards a fixed value.
    for (int32_t row = VideoTestCamera::kBlock; row < h; ++row)
    {
        for (int32_t column = 0; column < w; ++column)
            sum += picture[static_cast<size_t>(row) * w + column];
    }
    return sum / ((h - VideoTestCamera::kBlock) * w);
}

TEST(VideoCapture, TestCameraOffersBrightnessAndContrastThatMoveTheBarsOnly)
{
    VideoTestCamera camera;
    VideoDeviceList devices;
    ASSERT_TRUE(camera.Enumerate(devices));
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ(1, devices[0].availability[0]);
    EXPECT_EQ(1, devices[0].availability[1]);
    // This default is the 0.5 that the neutral picture below is drawn with.
    EXPECT_EQ(0.5, devices[0].defaults[0]);
    int64_t counter = 0;
    const double neutral = BarsLuma(0.5, 0.5, &counter);
    EXPECT_EQ(12345, counter);
    // Each call of BarsLuma draws a new picture and overwrites counter, so the check after it
    // belongs to that picture. A step of 0.3 must move the mean by more than 40 of 255 levels.
    EXPECT_GT(BarsLuma(0.8, 0.5, &counter), neutral + 40);
    EXPECT_EQ(12345, counter);
    EXPECT_LT(BarsLuma(0.2, 0.5, &counter), neutral - 40);
    EXPECT_EQ(12345, counter);
    // Contrast at 0 puts every bar at the middle grey.
    EXPECT_NEAR(128.0, BarsLuma(0.5, 0.0, &counter), 0.5);
}

TEST(VideoCapture, V4l2CameraThroughV4l2loopback)
{
    struct stat info;
    // Linux lists a loaded module under /sys/module, so a failing stat means that there is nothing
    // to test and the test is skipped, not failed.
    if (stat("/sys/module/v4l2loopback", &info) != 0)
    {
        GTEST_SKIP() << "the kernel offers no v4l2loopback module here (no camera device to capture from)";
    }
    VideoServer server;
    ASSERT_TRUE(server.Init());
    int32_t index = -1;
    for (size_t i = 0; i < server.GetDevices().size(); ++i)
    {
        // The test camera has to be passed over because the environment may have it listed. The
        // loop does not stop at a match, so the last other device is taken.
        if (server.GetDevices()[i].devicePath != VideoTestCamera::kPath)
        {
            index = static_cast<int32_t>(i);
        }
    }
    if (index < 0)
    {
        GTEST_SKIP() << "v4l2loopback is loaded but offers no capture device with a producer";
    }
    const VideoDeviceInfo& device = server.GetDevices()[static_cast<size_t>(index)];
    // The two ASSERTs guard the [0] accesses below.
    ASSERT_FALSE(device.ports.empty());
    ASSERT_FALSE(device.ports[0].sizes.empty());
    VideoStreamParameters parameters;
    parameters.deviceIndex = index;
    // A size the device itself reports, so Run has no reason to refuse it. Only the start is
    // checked here, no pictures are counted.
    parameters.width = device.ports[0].sizes[0].first;
    parameters.height = device.ports[0].sizes[0].second;
    parameters.frameRate = 15;
    EXPECT_EQ(server.Run(parameters), 0);
    server.Stop();
}

} // namespace
