// vorlan-node: video. --video-in test|/dev/videoN starts capture from that source; --video-out
// DIR appends every decoded picture of a member to DIR/<member id>.y4m; the run results, the
// bandwidth figures and the first picture of each member are printed; video-status. With
// --video-out the node asks for every member's video. Test builds (VORLAN_TEST_HOOKS) with
// VORLAN_TEST_VIDEO_TRACE=1 in the environment print every own captured picture and every
// member's decoded picture with the test camera's frame counter and the clock in ms (for a
// captured picture its capture time, for a decoded one the time it was written), so that a
// benchmark can follow a picture from one node's camera to another node's output.
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "device_report_printers.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/group_info.h"
#include "mods/video/video.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

// Writes the decoded pictures of each member into a Y4M file of its own and prints the
// first picture of each member and size as the GUI would receive it (and, when tracing, every
// picture).
class VideoWatcher : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (event && output != nullptr && event->GetTypeId() == EventId::VideoFrame)
            OnFrame(static_cast<const VideoFrameEvent&>(*event));
    }

    void Trace(const VideoFrameEvent& event, uint32_t timeMs)
    {
        const VideoFrame& frame = *event.frame;
        const int64_t counter =
            frame.GetColorFormat() == VideoColorFormat::Yuv420p
                ? VideoTestCamera::ReadCounter(frame.GetBuffer(), frame.GetWidth(), frame.GetHeight())
                : -1;
        output->Line(JsonLine()
                         .Add("event", "VideoFrameTrace")
                         .Add("member", event.memberId)
                         .Add("counter", counter)
                         .Add("timeMs", timeMs)
                         .Text());
    }

    void OnFrame(const VideoFrameEvent& event)
    {
        if (!event.frame)
            return;
        if (event.memberId == 0)
        {
            if (trace)
                Trace(event, event.createdMs);
            return;
        }
        if (event.frame->GetColorFormat() != VideoColorFormat::Yuv420p)
            return;
        const VideoFrame& frame = *event.frame;
        std::lock_guard<std::mutex> guard(lock);
        Stream& stream = streams[event.memberId];
        if (stream.width == 0)
        {
            stream.width = frame.GetWidth();
            stream.height = frame.GetHeight();
            output->Line(JsonLine()
                             .Add("event", "VideoFrameEvent")
                             .Add("id", EventId::VideoFrame)
                             .Add("member", event.memberId)
                             .Add("width", stream.width)
                             .Add("height", stream.height)
                             .Text());
            if (!folder.empty())
            {
                const std::string path = folder + "/" + std::to_string(event.memberId) + ".y4m";
                stream.file.reset(std::fopen(path.c_str(), "wb"));
                if (stream.file)
                {
                    std::fprintf(stream.file.get(), "YUV4MPEG2 W%d H%d F15:1 Ip A1:1 C420jpeg\n",
                                 stream.width, stream.height);
                }
            }
        }
        // A Y4M stream keeps one size: pictures of another size are left out of the file.
        if (stream.file && frame.GetWidth() == stream.width && frame.GetHeight() == stream.height)
        {
            std::fputs("FRAME\n", stream.file.get());
            std::fwrite(frame.GetBuffer(), 1, frame.GetPictureSize(), stream.file.get());
            std::fflush(stream.file.get());
        }
        if (trace)
            Trace(event, GetTimeMs());
    }

    struct Closer
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    struct Stream
    {
        int32_t width = 0, height = 0;
        std::unique_ptr<std::FILE, Closer> file;
    };

    NodeOutput* output = nullptr;
    std::string folder;
    bool trace = false;
    std::mutex lock;
    std::map<uint32_t, Stream> streams;
};

VideoWatcher watcher;

const NodeEventPrinterRegistration kVideoRunResult{EventId::VideoRunResult, "VideoRunResultEvent",
                                                   PrintRunResult<VideoRunResultEvent>};
const NodeEventPrinterRegistration kVideoBandWidth{EventId::VideoBandWidthUpdate, "VideoBandWidthUpdateEvent",
                                                   PrintBandWidth<VideoBandWidthUpdateEvent>};

// Asks for every other member's video as the conference window does when it shows all video
// windows: the own list of shown video (kind 8, named by the own id) holds every other member.
// Kept up to date once a second on a thread of its own: the timer delivers its tick while it
// holds the event distributor, and the list manager sends events while it holds a list, so
// changing the list inside the tick could wait for ever on a list whose holder waits for the
// distributor.
class ShownVideo : public EventReceiver
{
public:
    static constexpr uint32_t kShownVideoKind = 8;

    void Start(DListManager* manager)
    {
        lists_ = manager;
        worker_ = std::thread([this] { Run(); });
        Connect(EventId::Timer1s);
    }

    ~ShownVideo() override
    {
        if (worker_.joinable())
            Stop();
    }

    // Ends the thread; ticks that still come find nobody waiting for them.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
        list_ = RefPtr<DList>();
    }

    void Receive(const RefPtr<Event>& event) override
    {
        if (!event || event->GetTypeId() != EventId::Timer1s)
            return;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ticked_ = true;
        }
        wake_.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        for (;;)
        {
            wake_.wait(guard, [this] { return ticked_ || stopping_; });
            if (stopping_)
                return;
            ticked_ = false;
            guard.unlock();
            Update();
            guard.lock();
        }
    }

    void Update()
    {
        const uint32_t own = GroupInfo::GetInstance()->GetMyUserID();
        if (own == 0)
        {
            list_ = RefPtr<DList>();
            asked_.clear();
            return;
        }
        if (!list_ || ownId_ != own)
        {
            ownId_ = own;
            asked_.clear();
            list_ = lists_->CreateDList(kShownVideoKind, std::to_string(own), nullptr, 0, false);
            return;
        }
        uint32_t ids[20];
        int count = 20;
        GroupInfo::GetInstance()->GetOtherMemberIds(ids, count);
        for (int i = 0; i < count; ++i)
        {
            if (ids[i] == 0 || asked_.count(ids[i]))
                continue;
            asked_[ids[i]] = true;
            const uint8_t bytes[4] = {static_cast<uint8_t>(ids[i]), static_cast<uint8_t>(ids[i] >> 8),
                                      static_cast<uint8_t>(ids[i] >> 16), static_cast<uint8_t>(ids[i] >> 24)};
            DListRawItem item(bytes, sizeof bytes);
            list_->AddAt(item, -1, 0, false);
        }
    }

    DListManager* lists_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ticked_ = false;
    bool stopping_ = false;
    // Used by the worker thread only.
    RefPtr<DList> list_;
    uint32_t ownId_ = 0;
    std::map<uint32_t, bool> asked_;
};

ShownVideo shownVideo;

// The device list index of a source as the video module lists it (the same enumeration).
int32_t DeviceIndexOf(const std::string& source)
{
    VideoServer server;
    server.Init();
    const std::string path = source == "test" ? VideoTestCamera::kPath : source;
    const VideoDeviceList& devices = server.GetDevices();
    for (size_t i = 0; i < devices.size(); ++i)
    {
        if (devices[i].devicePath == path)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const NodeSetupRegistration kVideoSetup{
    45, [](NodeContext& node)
    {
        watcher.output = &node.output;
        watcher.folder = ClientOption(node.options, "--video-out");
#ifdef VORLAN_TEST_HOOKS
        const char* trace = std::getenv("VORLAN_TEST_VIDEO_TRACE");
        watcher.trace = trace != nullptr && std::string(trace) == "1";
#endif
        if (watcher.trace || !watcher.folder.empty())
            watcher.Connect(EventId::VideoFrame);
        if (!watcher.folder.empty())
        {
            mkdir(watcher.folder.c_str(), 0700);
            shownVideo.Start(node.Module<DListManager>(ModuleNumber::DListManager));
            node.stopSteps.push_back([] { shownVideo.Stop(); });
        }
        const std::string source = ClientOption(node.options, "--video-in");
        if (source.empty() || node.Module<Video>(ModuleNumber::Video) == nullptr)
            return;
        // Asked for by name: listed before the module's thread lists the devices.
        if (source == "test")
            VideoTestCamera::SetRequested(true);
        const int32_t index = DeviceIndexOf(source);
        if (index < 0)
        {
            node.Error("no video source " + source);
            return;
        }
        // Queued for the module: handled once its thread has listed the devices.
        VideoStreamParameters parameters;
        parameters.deviceIndex = index;
        parameters.frameRate = 15;
        parameters.width = 320;
        parameters.height = 240;
        node.stack.SendEvent(RefPtr<Event>(new SetVideoParamsEvent(parameters)));
        node.stack.SendEvent(RefPtr<Event>(new RunVideoEvent(0)));
    }};

const NodeCommandRegistration kVideoStatus{
    {"video-status", "", "prints the video module's rate, encoder box, the rates the encoder runs with", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Video* video = node.Module<Video>(ModuleNumber::Video);
         if (video == nullptr)
             return node.Error("no video module");
         node.PrintEvent("VideoStatus",
                         JsonLine()
                             .Add("bitRate", video->GetEffectiveBitRate())
                             .Add("boxWidth", video->GetBoxWidth())
                             .Add("boxHeight", video->GetBoxHeight())
                             .Add("encoderBitRate", video->GetProcessor().GetEncoderBitRate())
                             .Add("encoderFrameRate", video->GetProcessor().GetEncoderFrameRate()));
     }}};

} // namespace
