// VideoTestCamera: the pattern, its frame counter and the capture thread that paces it.
#include "mods/video/server/video_test_camera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "mods/video/processor/video_frame_rate_limiter.h"
#include "mods/video/video_events.h"

namespace
{

// Colour bars (Y, Cb, Cr): white, yellow, cyan, green, magenta, red, blue, black.
const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                             {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

// These numbers also index availability and defaults in Enumerate, so they must stay below
// kPropertyCount.
constexpr int kBrightness = 0;
constexpr int kContrast = 1;

// The bars' luminance after the picture properties, within the video range 16..235.
uint8_t Adjusted(uint8_t luma, double brightness, double contrast)
{
    // Contrast scales the distance from 128, then brightness shifts the result. White (235) at
    // contrast 0.25 and brightness 0.5 gives 128 + 107 * 0.5 = 181.5, stored as 182; at contrast 0
    // every bar becomes 128.
    const double scaled = 128.0 + (luma - 128.0) * (contrast * 2.0) + (brightness - 0.5) * 200.0;
    return static_cast<uint8_t>(std::lround(std::min(235.0, std::max(16.0, scaled))));
}

// All are even, as Start demands. The first two are narrower than the 256 pixels of a full
// counter, so ReadCounter returns -1 for them.
const std::pair<int32_t, int32_t> kSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};

// The environment entry that lists the test camera, and whether a program asked for it.
constexpr char kListedVariable[] = "VORLAN_TEST_CAMERA";
std::atomic<bool> testCameraRequested{false};

} // namespace

bool VideoTestCamera::IsListed()
{
    if (testCameraRequested.load())
        return true;
    const char* value = std::getenv(kListedVariable);
    // Only the exact text 1 counts; an unset variable or another value does not list the camera.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void VideoTestCamera::SetRequested(bool requested)
{
    testCameraRequested.store(requested);
}

bool VideoTestCamera::Enumerate(VideoDeviceList& devices)
{
    VideoDeviceInfo device;
    device.name = kName;
    device.devicePath = kPath;
    VideoPortInfo port;
    port.name = "Default";
    // The entry need not name a format, because Start sets Yuv420p whatever was asked.
    port.formats.push_back(VideoColorFormat::Undefined);
    for (const auto& size : kSizes)
    {
        port.sizes.push_back(size);
    }
    device.ports.push_back(port);
    device.defaultPort = 0;
    for (int property : {kBrightness, kContrast})
    {
        device.availability[static_cast<size_t>(property)] = 1;
        device.defaults[static_cast<size_t>(property)] = 0.5;
    }
    devices.push_back(device);
    return true;
}

void VideoTestCamera::SetProperty(int32_t property, double value, bool /*automatic*/)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; the
    // earlier value stays.
    if (!(value >= 0.0 && value <= 1.0))
        return;
    if (property == kBrightness)
    {
        brightness_ = value;
    }
    else if (property == kContrast)
    {
        contrast_ = value;
    }
}

void VideoTestCamera::Draw(uint8_t* picture, int32_t w, int32_t h, uint32_t n, double brightness,
                           double contrast)
{
    uint8_t bars[8];
    for (int bar = 0; bar < 8; ++bar)
        bars[bar] = Adjusted(kBars[bar][0], brightness, contrast);
    uint8_t* y = picture;
    // The planes lie back to back, the chroma ones at half width and height: for 320 x 240, u
    // starts at byte 76800 and v at 96000.
    uint8_t* u = picture + static_cast<size_t>(w) * h;
    uint8_t* v = u + static_cast<size_t>(w / 2) * (h / 2);
    // The pattern moves four pixels to the left per picture. At width 320 a bar is 40 pixels wide,
    // so picture 10 has the second bar at column 0.
    const int32_t shift = static_cast<int32_t>(n * 4);
    for (int32_t row = 0; row < h; ++row)
    {
        for (int32_t column = 0; column < w; ++column)
        {
            const int bar = static_cast<int>(((column + shift) % w) * 8 / w);
            y[static_cast<size_t>(row) * w + column] = bars[bar];
            if (row % 2 == 0 && column % 2 == 0)
            {
                const size_t at = static_cast<size_t>(row / 2) * (w / 2) + column / 2;
                u[at] = kBars[bar][1];
                v[at] = kBars[bar][2];
            }
        }
    }
    // The counter: 32 blocks, most significant bit first, in the top-left corner.
    for (int bit = 0; bit < 32 && (bit + 1) * kBlock <= w && kBlock <= h; ++bit)
    {
        // For n = 5 blocks 29 and 31 are white and the others black.
        const uint8_t value = ((n >> (31 - bit)) & 1) ? 235 : 16;
        for (int32_t row = 0; row < kBlock; ++row)
        {
            for (int32_t column = 0; column < kBlock; ++column)
            {
                y[static_cast<size_t>(row) * w + bit * kBlock + column] = value;
            }
            // Neutral chroma replaces the bar's colour under the counter, so the blocks are pure
            // white or black.
            if (row % 2 == 0)
            {
                for (int32_t column = 0; column < kBlock; column += 2)
                {
                    const size_t at = static_cast<size_t>(row / 2) * (w / 2) + (bit * kBlock + column) / 2;
                    u[at] = 128;
                    v[at] = 128;
                }
            }
        }
    }
}

int64_t VideoTestCamera::ReadCounter(const uint8_t* luma, int32_t w, int32_t h)
{
    if (w < 32 * kBlock || h < kBlock)
    {
        return -1;
    }
    uint32_t counter = 0;
    for (int bit = 0; bit < 32; ++bit)
    {
        // The middle of the block, away from the coder's edges.
        int sum = 0;
        for (int32_t row = 2; row < kBlock - 2; ++row)
        {
            for (int32_t column = 2; column < kBlock - 2; ++column)
            {
                sum += luma[static_cast<size_t>(row) * w + bit * kBlock + column];
            }
        }
        // The inner 4 x 4 pixels give 16 samples. Their mean is compared with about the middle of
        // 16 and 235: 125 reads as 0, 126 as 1.
        counter = (counter << 1) | (sum / 16 > 125 ? 1u : 0u);
    }
    // The 64-bit result keeps the highest counter, 4294967295, apart from -1.
    return counter;
}

int32_t VideoTestCamera::Start(const VideoDeviceInfo& /*device*/, VideoStreamParameters& parameters)
{
    // An earlier thread must be joined first: assigning to a joinable std::thread ends the
    // program.
    Stop();
    if (parameters.width <= 0 || parameters.height <= 0 || parameters.width % 2 != 0 ||
        parameters.height % 2 != 0)
    {
        return VideoCaptureCode::NoSuchSize;
    }
    parameters.format = VideoColorFormat::Yuv420p;
    frameRate_ = parameters.frameRate > 0 ? static_cast<int32_t>(parameters.frameRate) : 15;
    // Set before the thread exists, since Run leaves its loop as soon as it reads false.
    running_ = true;
    thread_ = std::thread(&VideoTestCamera::Run, this, parameters);
    return VideoCaptureCode::Started;
}

void VideoTestCamera::Stop()
{
    // Cleared before the join, or the loop would not end; the wait is then about one device period
    // at most.
    running_ = false;
    if (thread_.joinable())
    {
        thread_.join();
    }
}

void VideoTestCamera::Run(VideoStreamParameters parameters)
{
    // A camera delivers at its own pace; the limiter takes the asked rate out of it.
    const double rate = parameters.frameRate > 0 ? parameters.frameRate : 15;
    // At least 30, or the asked rate rounded up: 15 gives 30, 50 stays 50.
    const int32_t deviceRate = std::max(30, static_cast<int32_t>(std::ceil(rate)));
    VideoFrameRateLimiter limiter(0.05, rate);
    EventSender sender;
    uint32_t counter = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(1000000 / deviceRate);
    while (running_)
    {
        // Deadlines advance from the previous one, not from now, so drawing time does not add up
        // to drift.
        next += period;
        std::this_thread::sleep_until(next);
        if (!running_ || !limiter.Allow())
        {
            continue;
        }
        auto* frame = new VideoFrame(parameters.width, parameters.height, VideoColorFormat::Yuv420p);
        // The counter rises only for pictures sent, not for those the limiter refuses. Brightness
        // and contrast are read anew, so a change shows in the next picture.
        Draw(frame->GetBuffer(), parameters.width, parameters.height, counter++, brightness_, contrast_);
        sender.SendEvent(RefPtr<Event>(new VideoCaptureEvent(frame, parameters, GetTimeMs())));
    }
}
