// VideoCaptureV4l2: device listing through the VIDIOC ioctls, the format choice, streaming
// from memory-mapped buffers on a thread of its own, and the picture properties.
#include "mods/video/server/video_capture_v4l2.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "mods/video/processor/video_frame_rate_limiter.h"
#include "mods/video/processor/video_picture_transforms.h"
#include "mods/video/video_events.h"
#include "mods/video/video_info.h"

namespace
{

// Repeats the call while a signal interrupts it (EINTR), so callers see only real results. After a
// failure errno still holds the reason, which Run reads to tell an empty queue from a dead device.
int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
    {
        result = ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// One pair of the table that FormatOfFourcc and FourccOfFormat search from opposite sides. Both
// take the first match, so a pixel format or colour format entered twice would no longer translate
// back to itself.
struct FourccEntry
{
    uint32_t fourcc;
    int32_t format;
};
// The two sides name byte orders differently: V4L2_PIX_FMT_XBGR32 lies in memory as B, G, R, X and
// so pairs with Bgrx32. Pair new entries by memory layout, not by similar names.
const FourccEntry kFourccs[] = {
    {V4L2_PIX_FMT_YUV420, VideoColorFormat::Yuv420p},  {V4L2_PIX_FMT_YVU420, VideoColorFormat::Yvu420p},
    {V4L2_PIX_FMT_YUYV, VideoColorFormat::Yuyv},       {V4L2_PIX_FMT_YVYU, VideoColorFormat::Yvyu},
    {V4L2_PIX_FMT_UYVY, VideoColorFormat::Uyvy},       {V4L2_PIX_FMT_VYUY, VideoColorFormat::Vyuy},
    {V4L2_PIX_FMT_YUV422P, VideoColorFormat::Yuv422p}, {V4L2_PIX_FMT_RGB24, VideoColorFormat::Rgb24},
    {V4L2_PIX_FMT_BGR24, VideoColorFormat::Bgr24},     {V4L2_PIX_FMT_XBGR32, VideoColorFormat::Bgrx32},
    {V4L2_PIX_FMT_XRGB32, VideoColorFormat::Xrgb32},   {V4L2_PIX_FMT_RGB565, VideoColorFormat::Bgr565},
    {V4L2_PIX_FMT_GREY, VideoColorFormat::Gray8},
};

// The camera models whose rate is set by size: (vendor, product, width, height, rate).
struct KnownCamera
{
    uint16_t vendor, product;
    int32_t width, height, rate;
};
const KnownCamera kKnownCameras[] = {
    {0x046d, 0x0990, 320, 240, 30}, // Logitech QuickCam Pro 9000
    {0x046d, 0x0990, 640, 480, 30}, {0x046d, 0x0990, 800, 600, 20},
    {0x046d, 0x08ce, 320, 240, 30},                                 // Logitech QuickCam Pro 5000
    {0x046d, 0x08ce, 640, 480, 30}, {0x046d, 0x08d7, 320, 240, 30}, // Logitech QuickCam Communicate STX
};

// Indexed by property number, in the order VideoDeviceInfo gives its properties; kAutomatic,
// availability and defaults share that index, so a reordering has to be made in all of them.
const uint32_t kControls[VideoDeviceInfo::kPropertyCount] = {V4L2_CID_BRIGHTNESS,
                                                             V4L2_CID_CONTRAST,
                                                             V4L2_CID_HUE,
                                                             V4L2_CID_SATURATION,
                                                             V4L2_CID_SHARPNESS,
                                                             V4L2_CID_GAMMA,
                                                             V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                                             V4L2_CID_GAIN};
// A 0 marks a property without an automatic switch; ReadProperties then reports it as manual at
// best, and SetProperty skips the switch.
const uint32_t kAutomatic[VideoDeviceInfo::kPropertyCount] = {
    0, 0, V4L2_CID_HUE_AUTO, 0, 0, 0, V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_AUTOGAIN};

// The USB ids of a device node, from sysfs; false for other buses.
bool UsbIds(const std::string& path, uint16_t& vendor, uint16_t& product)
{
    // For "/dev/video0" the node is "video0". Its sysfs "device" link leads to the USB interface,
    // and the parent of that directory holds the idVendor and idProduct files.
    const std::string node = path.substr(path.rfind('/') + 1);
    const std::string base = "/sys/class/video4linux/" + node + "/device/../";
    std::ifstream v(base + "idVendor"), p(base + "idProduct");
    unsigned int vendorValue = 0, productValue = 0;
    // The files hold bare hexadecimal text such as "046d", hence std::hex. If either cannot be
    // read, vendor and product stay as the caller set them.
    if (!(v >> std::hex >> vendorValue) || !(p >> std::hex >> productValue))
    {
        return false;
    }
    vendor = static_cast<uint16_t>(vendorValue);
    product = static_cast<uint16_t>(productValue);
    return true;
}

// Accepts a node only if it can both capture and stream, since MapBuffers and Run work with
// streaming buffers alone. On a successful query card receives the device's name, even when the
// result is false.
bool IsCaptureDevice(int fd, std::string& card)
{
    v4l2_capability capability{};
    if (Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
    {
        return false;
    }
    // capabilities describes the whole physical device, device_caps just the opened node. A camera
    // may have several nodes, so the narrower set is used whenever the driver supplies it.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    card.assign(reinterpret_cast<const char*>(capability.card),
                strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

} // namespace

// The rank is the position in kOrder, so moving an entry changes which format ChooseCaptureMode
// takes when two modes have the same rate.
int32_t VideoFormatRank(int32_t format)
{
    static const int32_t kOrder[] = {
        VideoColorFormat::Yuv420p, VideoColorFormat::Yvu420p, VideoColorFormat::Bgr24,
        VideoColorFormat::Rgb24,   VideoColorFormat::Bgrx32,  VideoColorFormat::Rgbx32,
        VideoColorFormat::Xbgr32,  VideoColorFormat::Xrgb32,  VideoColorFormat::Bgr565,
        VideoColorFormat::Rgb565,  VideoColorFormat::Yuyv,    VideoColorFormat::Uyvy,
        VideoColorFormat::Yvyu,    VideoColorFormat::Vyuy,    VideoColorFormat::Yuv422p,
        VideoColorFormat::Yvu422p, VideoColorFormat::Color8,  VideoColorFormat::Gray8};
    if (format == VideoColorFormat::Undefined)
    {
        // Far behind every listed format, and equal to the starting bestRank in ChooseCaptureMode.
        return 999;
    }
    for (int32_t rank = 0; rank < static_cast<int32_t>(sizeof kOrder / sizeof kOrder[0]); ++rank)
    {
        if (kOrder[rank] == format)
        {
            return rank;
        }
    }
    // One past the last rank: kOrder has 18 entries with ranks 0 to 17, so an unlisted format
    // comes after Gray8 but before Undefined. The number has to grow with the list.
    return 18;
}

// One pass that keeps the best mode so far. Asked for 25 with modes of 15, 60 and 30 at the right
// size: 15 is taken first, 60 replaces it because 15 falls short, then 30 replaces 60 because it
// is lower and still reaches 25. If no mode reaches the asked rate, the fastest one wins.
int ChooseCaptureMode(const std::vector<VideoCaptureMode>& modes, int32_t width, int32_t height,
                      int32_t askedRate)
{
    int best = -1;
    int32_t bestRate = 0, bestRank = 999;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const VideoCaptureMode& mode = modes[i];
        if (mode.width != width || mode.height != height)
        {
            continue;
        }
        const int32_t rate = mode.rate;
        const int32_t rank = VideoFormatRank(mode.format);
        const bool lowerReaching = rate < bestRate && rate >= askedRate;
        const bool higherWhileShort = bestRate < rate && bestRate < askedRate;
        const bool betterFormat = rate == bestRate && rank < bestRank;
        // The first mode of the right size is taken whatever its rate or format. Later ones must
        // be strictly better, so between equal modes the one the device listed first stays.
        if (best < 0 || lowerReaching || higherWhileShort || betterFormat)
        {
            best = static_cast<int>(i);
            bestRate = rate;
            bestRank = rank;
        }
    }
    return best;
}

// All four values must match. Ids 0x046d and 0x0990 at 800x600 give 20, while the same camera at
// an unlisted size gives 0, which makes RateToAsk fall back to the mode's own rate.
int32_t KnownCameraRate(uint16_t vendor, uint16_t product, int32_t width, int32_t height)
{
    for (const KnownCamera& camera : kKnownCameras)
    {
        if (camera.vendor == vendor && camera.product == product && camera.width == width &&
            camera.height == height)
        {
            return camera.rate;
        }
    }
    return 0;
}

int32_t FormatOfFourcc(uint32_t fourcc)
{
    for (const FourccEntry& entry : kFourccs)
    {
        if (entry.fourcc == fourcc)
        {
            return entry.format;
        }
    }
    return VideoColorFormat::Undefined;
}

// Returns 0 for a format outside the table. Modes built by ReadModes cannot hit that case, because
// it skips pixel formats the table does not translate.
uint32_t FourccOfFormat(int32_t format)
{
    for (const FourccEntry& entry : kFourccs)
    {
        if (entry.format == format)
        {
            return entry.fourcc;
        }
    }
    return 0;
}

// Numbers outside the property range give 0 instead of reading past the table, and SetProperty
// treats 0 as nothing to set.
uint32_t ControlOfProperty(int32_t property)
{
    return property >= 0 && property < VideoDeviceInfo::kPropertyCount ? kControls[property] : 0;
}

uint32_t AutomaticControlOfProperty(int32_t property)
{
    return property >= 0 && property < VideoDeviceInfo::kPropertyCount ? kAutomatic[property] : 0;
}

// Maps the setting linearly onto the range, then rounds down to a step. For a range of -10 to 10
// with step 4, 0.75 first gives 5; that is 15 above the minimum, cut to 12, so the result is 2.
int32_t ScaleControlValue(int32_t minimum, int32_t maximum, int32_t step, double value)
{
    value = std::min(std::max(value, 0.0), 1.0);
    // The span is computed in 64 bits because a control reaching from a large negative to a large
    // positive value would overflow 32 bits.
    int64_t target = minimum + static_cast<int64_t>((static_cast<int64_t>(maximum) - minimum) * value);
    if (step > 1)
    {
        // Steps count from the minimum, not from zero, so the valid values of a range starting at
        // an odd offset are still met.
        target = minimum + (target - minimum) / step * step;
    }
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(target, minimum), maximum));
}

namespace
{
// The sizes of one frame-size entry: its discrete size, or the common sizes inside its range.
std::vector<std::pair<int32_t, int32_t>> SizesOf(const v4l2_frmsizeenum& size)
{
    std::vector<std::pair<int32_t, int32_t>> sizes;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
    {
        sizes.emplace_back(size.discrete.width, size.discrete.height);
        return sizes;
    }
    // A range could hold a great many sizes, so four fixed ones are tried, bounds included. A
    // range of 176x144 to 1280x720 yields 320x240, 352x288 and 640x480. The list may come out
    // empty, and the entry then adds no modes.
    for (auto common : {std::make_pair(160, 120), std::make_pair(320, 240), std::make_pair(352, 288),
                        std::make_pair(640, 480)})
    {
        if (static_cast<uint32_t>(common.first) >= size.stepwise.min_width &&
            static_cast<uint32_t>(common.first) <= size.stepwise.max_width &&
            static_cast<uint32_t>(common.second) >= size.stepwise.min_height &&
            static_cast<uint32_t>(common.second) <= size.stepwise.max_height)
        {
            sizes.push_back(common);
        }
    }
    return sizes;
}

// The modes of one pixel format at one size: one per frame interval the device lists (the
// fastest of a range), or one of rate 0 when it lists none.
void AddModesAtSize(int fd, uint32_t fourcc, int32_t format, const std::pair<int32_t, int32_t>& size,
                    std::vector<VideoCaptureMode>& modes)
{
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = static_cast<uint32_t>(size.first);
    interval.height = static_cast<uint32_t>(size.second);
    bool any = false;
    // The driver ends the list by failing the call; the limit of 64 also ends it for a driver that
    // never does. The same pattern guards the loops in ReadModes.
    for (interval.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0 && interval.index < 64;
         ++interval.index)
    {
        // These are intervals, not rates: the smallest interval of a range is its highest frame
        // rate.
        const v4l2_fract f =
            interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
        // The interval is inverted with whole-number division: 1/30 gives 30, but 1001/30000 gives
        // 29. A zero numerator gives 0, the mark for an unknown rate, and avoids dividing by zero.
        const int32_t rate = f.numerator > 0 ? static_cast<int32_t>(f.denominator / f.numerator) : 0;
        modes.push_back({format, size.first, size.second, rate});
        any = true;
        // A stepwise or continuous entry describes the whole range by itself, so there is no
        // further index to ask for.
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
        {
            break;
        }
    }
    // Without this entry a size whose intervals the driver does not list would be missing from the
    // modes, and Start could not choose it.
    if (!any)
    {
        modes.push_back({format, size.first, size.second, 0});
    }
}
} // namespace

// Walks three nested lists, pixel formats, their sizes and the intervals at each size, and appends
// one mode per combination. An empty result is not reported as a failure, so Enumerate checks for
// it separately.
bool VideoCaptureV4l2::ReadModes(int fd, std::vector<VideoCaptureMode>& modes)
{
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &description) == 0 && description.index < 64;
         ++description.index)
    {
        const int32_t format = FormatOfFourcc(description.pixelformat);
        if (format == VideoColorFormat::Undefined)
        {
            continue;
        }
        v4l2_frmsizeenum size{};
        size.pixel_format = description.pixelformat;
        for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.index < 64; ++size.index)
        {
            for (const auto& s : SizesOf(size))
            {
                AddModesAtSize(fd, description.pixelformat, format, s, modes);
            }
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            {
                break;
            }
        }
    }
    return true;
}

namespace
{
// The character devices /dev/video*, sorted.
std::vector<std::string> VideoDevicePaths()
{
    std::vector<std::string> paths;
    DIR* folder = opendir("/dev");
    if (folder == nullptr)
    {
        return paths;
    }
    while (dirent* entry = readdir(folder))
    {
        if (std::strncmp(entry->d_name, "video", 5) == 0)
        {
            paths.push_back(std::string("/dev/") + entry->d_name);
        }
    }
    closedir(folder);
    // The order is that of text, so video10 comes before video2. Sorting makes the listing
    // independent of the order in which the directory returns its entries.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const std::string& path)
                               {
                                   struct stat info;
                                   return stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode);
                               }),
                paths.end());
    return paths;
}

// Which properties the device has (2: with an automatic switch) and their defaults within 0..1.
void ReadProperties(int fd, VideoDeviceInfo& device)
{
    for (int32_t p = 0; p < VideoDeviceInfo::kPropertyCount; ++p)
    {
        v4l2_queryctrl query{};
        query.id = kControls[p];
        // A control that is absent, disabled or has an empty range keeps availability 0 and
        // default -1. The range check also keeps the division below from dividing by zero.
        if (Ioctl(fd, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED) ||
            query.maximum <= query.minimum)
        {
            continue;
        }
        v4l2_queryctrl automatic{};
        automatic.id = kAutomatic[p];
        device.availability[static_cast<size_t>(p)] =
            kAutomatic[p] != 0 && Ioctl(fd, VIDIOC_QUERYCTRL, &automatic) == 0 ? 2 : 1;
        // The reverse of ScaleControlValue: a default of 128 in a range of 0 to 255 becomes about
        // 0.502.
        device.defaults[static_cast<size_t>(p)] =
            static_cast<double>(query.default_value - query.minimum) / (query.maximum - query.minimum);
    }
}

// The one port of a V4L2 device, with every size its modes have.
VideoPortInfo PortOf(const std::vector<VideoCaptureMode>& modes)
{
    VideoPortInfo port;
    port.name = "Default";
    port.formats.push_back(VideoColorFormat::Undefined);
    // The same size recurs for each format and rate, so it is added once, in first-seen order. The
    // port's single format stays Undefined; Start picks the real one from the modes.
    for (const VideoCaptureMode& mode : modes)
    {
        const auto size = std::make_pair(mode.width, mode.height);
        if (std::find(port.sizes.begin(), port.sizes.end(), size) == port.sizes.end())
        {
            port.sizes.push_back(size);
        }
    }
    return port;
}
} // namespace

// Opens each node only long enough to read it. Nodes that cannot be opened, do not capture or have
// no usable mode are skipped, and the result is true even if nothing was found.
bool VideoCaptureV4l2::Enumerate(VideoDeviceList& devices)
{
    for (const std::string& path : VideoDevicePaths())
    {
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            continue;
        }
        std::string card;
        std::vector<VideoCaptureMode> modes;
        if (!IsCaptureDevice(fd, card) || !ReadModes(fd, modes) || modes.empty())
        {
            close(fd);
            continue;
        }
        VideoDeviceInfo device;
        device.name = card.empty() ? path : card;
        device.devicePath = path;
        device.hostApiIndex = FindHostApiIndex(2);
        ReadProperties(fd, device);
        device.ports.push_back(PortOf(modes));
        device.defaultPort = 0;
        devices.push_back(device);
        close(fd);
    }
    return true;
}

namespace
{
// Sets the mode's size and pixel format; false when the driver gives another one.
bool SetPixelFormat(int fd, const VideoCaptureMode& mode)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<uint32_t>(mode.width);
    format.fmt.pix.height = static_cast<uint32_t>(mode.height);
    format.fmt.pix.pixelformat = FourccOfFormat(mode.format);
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // A driver may accept the request yet adjust it to what it supports, writing the outcome back
    // into format. Success alone is therefore not enough: a different size or layout would make
    // Run misread the pictures.
    return Ioctl(fd, VIDIOC_S_FMT, &format) == 0 &&
           static_cast<int32_t>(format.fmt.pix.width) == mode.width &&
           static_cast<int32_t>(format.fmt.pix.height) == mode.height &&
           FormatOfFourcc(format.fmt.pix.pixelformat) == mode.format;
}

// Asks for a frame rate; the rate the driver set, or the asked one when it does not say.
int32_t SetFrameRate(int fd, int32_t rate)
{
    // A rate of 0, from a mode of unknown speed, leaves the driver's own setting in place.
    if (rate <= 0)
    {
        return rate;
    }
    v4l2_streamparm stream{};
    stream.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stream.parm.capture.timeperframe.numerator = 1;
    stream.parm.capture.timeperframe.denominator = static_cast<uint32_t>(rate);
    if (Ioctl(fd, VIDIOC_S_PARM, &stream) == 0 && stream.parm.capture.timeperframe.numerator > 0)
    {
        return static_cast<int32_t>(stream.parm.capture.timeperframe.denominator /
                                    stream.parm.capture.timeperframe.numerator);
    }
    return rate;
}

// The rate to ask for: the caller's when it insists (flag), else a known camera's rate at
// the size, else the mode's own.
int32_t RateToAsk(const VideoDeviceInfo& device, const VideoStreamParameters& parameters,
                  const VideoCaptureMode& mode)
{
    if (parameters.flag != 0)
    {
        return static_cast<int32_t>(parameters.frameRate);
    }
    uint16_t vendor = 0, product = 0;
    const int32_t known = UsbIds(device.devicePath, vendor, product)
                              ? KnownCameraRate(vendor, product, mode.width, mode.height)
                              : 0;
    return known != 0 ? known : mode.rate;
}
} // namespace

bool VideoCaptureV4l2::MapBuffers()
{
    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver writes back how many buffers it granted, which may differ from the four asked
    // for. At least two are needed so that one can be filled while Run copies from another.
    if (Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count < 2)
    {
        return false;
    }
    for (uint32_t i = 0; i < request.count; ++i)
    {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0)
        {
            return false;
        }
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED)
        {
            return false;
        }
        // Recorded before queueing, so Release unmaps it even if VIDIOC_QBUF fails. The position
        // in buffers_ equals the driver's buffer index, which Run uses to find the memory.
        buffers_.push_back({start, buffer.length});
        if (Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0)
        {
            return false;
        }
    }
    return true;
}

int32_t VideoCaptureV4l2::Start(const VideoDeviceInfo& device, VideoStreamParameters& parameters)
{
    // Ends an earlier capture first; assigning a new thread to thread_ while the old one is still
    // joinable would terminate the program.
    Stop();
    fd_ = open(device.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    std::string card;
    if (fd_ < 0 || !IsCaptureDevice(fd_, card))
    {
        DEBUG_ERROR("video device %s cannot be opened for capture", LogSafeText(device.devicePath).c_str());
        Release();
        return VideoCaptureCode::NoSuchDevice;
    }
    std::vector<VideoCaptureMode> modes;
    ReadModes(fd_, modes);
    const int chosen = ChooseCaptureMode(modes, parameters.width, parameters.height,
                                         static_cast<int32_t>(parameters.frameRate));
    // The order of the device calls matters: the format is set before buffers are requested,
    // because it fixes their size, and streaming starts once they are queued. Each failure path
    // goes through Release, so the object can be started again.
    if (chosen < 0 || !SetPixelFormat(fd_, modes[static_cast<size_t>(chosen)]))
    {
        Release();
        return VideoCaptureCode::NoSuchSize;
    }
    const VideoCaptureMode mode = modes[static_cast<size_t>(chosen)];
    const int32_t rate = SetFrameRate(fd_, RateToAsk(device, parameters, mode));
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!MapBuffers() || Ioctl(fd_, VIDIOC_STREAMON, &type) != 0)
    {
        Release();
        return VideoCaptureCode::Failed;
    }
    parameters.format = mode.format;
    parameters.width = mode.width;
    parameters.height = mode.height;
    // frameRate_ and running_ are set before the thread exists because Run reads both at once;
    // with running_ still false its loop would end immediately.
    frameRate_ = rate;
    running_ = true;
    thread_ = std::thread(&VideoCaptureV4l2::Run, this, parameters);
    return VideoCaptureCode::Started;
}

// Works on its own copy of parameters, so the caller may change or drop theirs. Each turn waits
// for a filled buffer, takes it from the driver, copies the picture into an event if it is
// complete and due, and gives the buffer back.
void VideoCaptureV4l2::Run(VideoStreamParameters parameters)
{
    VideoFrameRateLimiter limiter(0.05, parameters.frameRate > 0 ? parameters.frameRate : frameRate_);
    EventSender sender;
    const size_t pictureSize =
        VideoColorFormat::GetPictureSize(parameters.width, parameters.height, parameters.format);
    uint32_t shortFrames = 0;
    while (running_)
    {
        pollfd watch{fd_, POLLIN, 0};
        // The 200 ms limit lets the loop look at running_ again even when the camera delivers
        // nothing, which bounds how long Stop waits in its join.
        if (poll(&watch, 1, 200) <= 0)
        {
            continue;
        }
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0)
        {
            // The device is open in non-blocking mode, so EAGAIN just means no buffer is ready.
            // Any other error ends the thread but leaves running_ set, so a later Stop still
            // switches the stream off.
            if (errno != EAGAIN)
            {
                DEBUG_ERROR("video capture stopped: %s", strerror(errno));
                break;
            }
            continue;
        }
        // Only the bytes the driver says it filled are read: a short picture is dropped.
        const size_t filled = std::min<size_t>(
            buffer.bytesused, buffer.index < buffers_.size() ? buffers_[buffer.index].length : 0);
        if (filled < pictureSize)
        {
            // Only the first short picture of a capture is logged, which keeps a faulty camera
            // from flooding the log at frame rate.
            if (shortFrames++ == 0)
            {
                DEBUG_ERROR("video capture delivered %zu of %zu bytes; such pictures are dropped", filled,
                            pictureSize);
            }
        }
        else if (limiter.Allow())
        {
            auto* frame = new VideoFrame(parameters.width, parameters.height, parameters.format);
            // The picture has to be copied because the driver may overwrite the mapped memory once
            // the buffer is queued again below.
            std::memcpy(frame->GetBuffer(), buffers_[buffer.index].start, pictureSize);
            sender.SendEvent(RefPtr<Event>(new VideoCaptureEvent(frame, parameters, GetTimeMs())));
        }
        // Reached for dropped and rate-limited pictures too; a buffer not returned here would be
        // lost to the driver, and capture would stall once all were gone.
        Ioctl(fd_, VIDIOC_QBUF, &buffer);
    }
}

// The thread is joined before the stream is switched off and the memory unmapped, since Run uses
// fd_ and buffers_ without a lock. Repeated calls, or one before any Start, do no harm: there is
// nothing left to join or release.
void VideoCaptureV4l2::Stop()
{
    const bool wasRunning = running_.exchange(false);
    if (thread_.joinable())
    {
        thread_.join();
    }
    if (wasRunning && fd_ >= 0)
    {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    Release();
}

// Copes with a half-finished Start: it unmaps just the buffers recorded so far and closes the
// device only if it is open. It must not run while the capture thread is alive.
void VideoCaptureV4l2::Release()
{
    for (Buffer& buffer : buffers_)
    {
        munmap(buffer.start, buffer.length);
    }
    buffers_.clear();
    if (fd_ >= 0)
    {
        close(fd_);
        fd_ = -1;
    }
    frameRate_ = 0;
}

void VideoCaptureV4l2::SetProperty(int32_t property, double value, bool automatic)
{
    // Without a started device the setting is dropped, not remembered for the next Start.
    if (fd_ < 0 || ControlOfProperty(property) == 0)
    {
        return;
    }
    // The automatic switch is written before the value, because a driver may refuse a manual value
    // while its automatic control is on.
    if (const uint32_t automaticControl = AutomaticControlOfProperty(property))
    {
        v4l2_control control{automaticControl, automatic ? 1 : 0};
        Ioctl(fd_, VIDIOC_S_CTRL, &control);
    }
    v4l2_queryctrl query{};
    query.id = ControlOfProperty(property);
    // The range is read from the device on each call, as value is only a fraction of it. If the
    // query fails, the automatic switch written above stays in effect.
    if (Ioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0)
    {
        return;
    }
    v4l2_control control{query.id, ScaleControlValue(query.minimum, query.maximum, query.step, value)};
    Ioctl(fd_, VIDIOC_S_CTRL, &control);
}
