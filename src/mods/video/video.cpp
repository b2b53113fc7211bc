// Video: the module's events, the rate and encoder-box rules, capture starts and the thread loop.
#include "mods/video/video.h"

#include <algorithm>
#include <cmath>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "config/config_events.h"
#include "mods/audio/audio_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/qos/qos_events.h"

namespace
{

// Turns events into calls on a VideoProcessor and works out the bit rate, encoder box and capture
// size it runs with. The lower of the QoS rate and the performance level's limit becomes the
// effective rate, which together with the level bounds the box unless a capture size was asked
// for. A capture start resolves the stored parameters against VideoInfo's device list, reports the
// outcome as an event and then recomputes the box. Captured pictures return as events and go on to
// the processor, while ticks drive the output, the bandwidth report and the suspension of streams.
constexpr int32_t kModuleNumber = ModuleNumber::Video;
// Three 20 ms ticks; a picture exactly this old still passes.
constexpr uint32_t kMaxCaptureAgeMs = 60;

// Connected only when the constructor is told to subscribe. An id added here also needs a handler
// set there.
const int32_t kSubscribed[] = {EventId::AppTerminate,
                               EventId::SetPerformanceLevel,
                               EventId::SetVideoParams,
                               EventId::RunVideo,
                               EventId::StopVideo,
                               EventId::SetVideoInputProperty,
                               EventId::SetVideoInputVerticalFlip,
                               EventId::SetVideoInputHorizontalFlip,
                               EventId::SetVideoTransmit,
                               EventId::GcpJoinConfirm,
                               EventId::GcpJoinNotification,
                               EventId::GcpJoinNotificationLate,
                               EventId::GcpLeaveConfirm,
                               EventId::GcpLeaveNotification,
                               EventId::AudioTimeCodeUpdate,
                               EventId::Timer20ms,
                               EventId::VideoCapture,
                               EventId::QosSetVideoBitRate,
                               EventId::QosSetVideoReceiverList};

// The area, in pixels, does not bound the picture directly: SetLevel turns it into a whole-number
// scale.
struct LevelLimits
{
    int32_t maxBitRate, area, frameRate;
};

// Any level outside 0..2, negative ones included, gets the widest limits.
LevelLimits LimitsOf(int32_t level)
{
    switch (level)
    {
    case 0:
        return {150000, 12288, 3};
    case 1:
        return {300000, 27648, 15};
    case 2:
        return {500000, 76800, VideoInfo::maxFrameRate};
    default:
        return {VideoInfo::maxSendBitRate, 307200, VideoInfo::maxFrameRate};
    }
}

using CaptureSizes = std::vector<std::pair<int32_t, int32_t>>;

// The lowest size of the wanted aspect (target's w:h when target, else 4:3) at least th high;
// -1 when none is.
int LowestOfAspect(const CaptureSizes& sizes, int64_t tw, int64_t th, bool targetAspect)
{
    int chosen = -1;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const int64_t w = sizes[i].first, h = sizes[i].second;
        // Cross-multiplying compares the ratios without rounding: 640 x 480 matches a 320 x 240
        // target because 640 * 240 equals 320 * 480.
        const bool aspect = targetAspect ? w * th == tw * h : 4 * h == 3 * w;
        if (aspect && h >= th && (chosen < 0 || h < sizes[static_cast<size_t>(chosen)].second))
        {
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

// The size nearest the target among those at least as large in both directions; -1 when none is.
int NearestAtLeast(const CaptureSizes& sizes, int64_t tw, int64_t th)
{
    int chosen = -1;
    int64_t best = -1;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const int64_t w = sizes[i].first, h = sizes[i].second;
        // The squared distance is enough, as only the order matters. Of equally near sizes the
        // first is kept.
        const int64_t distance = (h - th) * (h - th) + (w - tw) * (w - tw);
        if (w >= tw && h >= th && (best < 0 || distance < best))
        {
            best = distance;
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

// The largest size (the last of equals); -1 when there are none.
int Largest(const CaptureSizes& sizes)
{
    int chosen = -1;
    int64_t best = -1;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const int64_t w = sizes[i].first, h = sizes[i].second;
        // Size is judged by the squared diagonal, not the area. Starting from -1 lets the first
        // entry win.
        if (w * w + h * h >= best)
        {
            best = w * w + h * h;
            chosen = static_cast<int>(i);
        }
    }
    return chosen;
}

// The capture size for a target of tw x th, by the first rule that finds one: 1: the target's
// aspect and at least its height, the lowest; 2: 4:3 likewise; 3: at least the target in both
// directions, the nearest; 4: the largest.
int ChooseCaptureSize(const CaptureSizes& sizes, int64_t tw, int64_t th)
{
    // Aspect goes before nearness: for a 320 x 240 target, a list of 352 x 288 and 640 x 480 gives
    // 640 x 480, although the other is closer.
    int chosen = LowestOfAspect(sizes, tw, th, true);
    if (chosen < 0)
        chosen = LowestOfAspect(sizes, tw, th, false);
    if (chosen < 0)
        chosen = NearestAtLeast(sizes, tw, th);
    if (chosen < 0)
        chosen = Largest(sizes);
    return chosen;
}

} // namespace

// processor_ is declared before view_ and so is built first, which is why it takes the parameter
// and not the member. The lambda holds this, so coded pictures leave through the module's own
// SendDown. With subscribe false the handlers are set but no event is connected.
Video::Video(VideoGroupView* view, bool subscribe)
    : MediaModule(kModuleNumber),
      processor_([this](const RefPtr<NetMessage>& message) { SendDown(message); }, view), view_(view)
{
    SetMembershipHandlers();
    SetHandler(EventId::AppTerminate, &Video::OnTerminate);
    SetHandler(EventId::SetPerformanceLevel, &Video::OnSetPerformanceLevel);
    SetHandler(EventId::SetVideoParams, &Video::OnSetParams);
    SetHandler(EventId::RunVideo, &Video::OnRun);
    SetHandler(EventId::StopVideo, &Video::OnStop);
    SetHandler(EventId::SetVideoInputProperty, &Video::OnSetInputProperty);
    SetHandler(EventId::SetVideoInputVerticalFlip, &Video::OnSetVerticalFlip);
    SetHandler(EventId::SetVideoInputHorizontalFlip, &Video::OnSetHorizontalFlip);
    SetHandler(EventId::SetVideoTransmit, &Video::OnSetTransmit);
    SetHandler(EventId::AudioTimeCodeUpdate, &Video::OnAudioTimeCodes);
    SetHandler(EventId::Timer20ms, &Video::OnTick);
    SetHandler(EventId::VideoCapture, &Video::OnCapture);
    SetHandler(EventId::QosSetVideoBitRate, &Video::OnSetBitRate);
    SetHandler(EventId::QosSetVideoReceiverList, &Video::OnSetReceivers);
    if (subscribe)
    {
        for (int32_t id : kSubscribed)
        {
            Connect(id);
        }
    }
}

Video::~Video() = default;

bool Video::Start()
{
    if (!processor_.Init())
    {
        return false;
    }
    VideoInfo* info = VideoInfo::GetInstance();
    // ResolveParameters and StartCapture look devices up in VideoInfo, so the list must be there
    // before a capture starts.
    info->SetDevices(processor_.GetServer().GetDevices(), processor_.GetServer().GetDefaultDeviceIndex());
    // Until a capture has been tried, having a default camera counts as being able to send;
    // StartCapture then replaces this with the real outcome.
    SetOwnVideoCapability(processor_.GetServer().GetDefaultDeviceIndex() >= 0);
    processor_.SetEncoder(info->encoderIndex);
    effectiveBitRate_ = qosBitRate_ = 100000;
    // A box of zero differs from every real one, so the call below is sure to pass the first box
    // to the processor.
    boxWidth_ = boxHeight_ = 0;
    UpdateEncoderBox();
    processor_.SetBitRate(effectiveBitRate_);
    processor_.SetMaxBitRate(levelMaxBitRate_);
    lastBandWidthEvent_ = GetTimeMs();
    return true;
}

void Video::Finish()
{
    StopCapture();
}

void Video::OnNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message || message->GetType() != VideoDataMessage::kType)
    {
        return;
    }
    processor_.OnVideoData(message, SourceAddressOf(*message));
}

void Video::OnTerminate(RefPtr<Event> event)
{
    OnAppTerminate(*event);
}

void Video::OnSetPerformanceLevel(RefPtr<Event> event)
{
    SetLevel(static_cast<const SetPerformanceLevelEvent&>(*event).level);
}

void Video::OnSetParams(RefPtr<Event> event)
{
    // Only stored: a running capture keeps its parameters until the next StartCapture, by a
    // RunVideo event or a change of level.
    captureParams_ = static_cast<const SetVideoParamsEvent&>(*event).parameters;
}

void Video::OnRun(RefPtr<Event> event)
{
    StartCapture(static_cast<const RunVideoEvent&>(*event).reason);
}

void Video::OnStop(RefPtr<Event> /*event*/)
{
    StopCapture();
}

void Video::OnSetVerticalFlip(RefPtr<Event> event)
{
    processor_.SetMirror(static_cast<const VideoSwitchEvent&>(*event).on);
}

void Video::OnSetHorizontalFlip(RefPtr<Event> event)
{
    processor_.SetFlip(static_cast<const VideoSwitchEvent&>(*event).on);
}

void Video::OnSetTransmit(RefPtr<Event> event)
{
    processor_.SetTransmit(static_cast<const VideoSwitchEvent&>(*event).on);
}

void Video::OnSetInputProperty(RefPtr<Event> event)
{
    const auto& property = static_cast<const SetVideoInputPropertyEvent&>(*event);
    processor_.SetInputProperty(property.property, property.value, property.automatic);
}

void Video::OnJoined(uint32_t ownId)
{
    processor_.SetOwnId(ownId);
}

void Video::OnLeft() {}

void Video::OnMemberAdded(uint32_t id)
{
    processor_.AddClient(id);
}

void Video::OnMemberRemoved(uint32_t id, bool listed)
{
    if (listed)
    {
        processor_.RemoveClient(id);
    }
}

// Lip sync: the own pictures carry the audio capture's time base, so that a receiver can line
// them up with the own speech; the members' audio time codes go to their streams.
void Video::OnAudioTimeCodes(RefPtr<Event> event)
{
    const auto& codes = static_cast<const AudioTimeCodeUpdateEvent&>(*event);
    // The count comes with the event, so it is held within 0 and the array's capacity before it
    // bounds the index.
    const int32_t count = std::min(std::max(codes.count, 0), AudioTimeCodeUpdateEvent::kCapacity);
    for (int32_t i = 0; i < count; ++i)
    {
        const auto& entry = codes.entries[static_cast<size_t>(i)];
        processor_.OfferTimeCode(entry.memberId, entry.timeCode);
    }
    processor_.SetTimeCodeOffset(codes.ownTimeCode);
}

void Video::OnTick(RefPtr<Event> /*event*/)
{
    TakeTick();
    processor_.ProcessOutput();
    if (PeriodDue(GetTimeMs(), lastBandWidthEvent_, VideoInfo::bandWidthEventIntervalMs))
    {
        // Counting from now, not from the missed due time, means a late tick is not followed by a
        // burst of reports.
        lastBandWidthEvent_ = GetTimeMs();
        SendBandWidth();
        UpdateStreamStates();
    }
}

// The 20 ms tick plays received pictures and the running camera's; otherwise (at rest, or in a
// conference where nobody sends video) only the bandwidth report is due once a second. A packet
// that arrives makes the tick wanted again before the next one is taken.
bool Video::WantsTick() const
{
    return running_ || (InConference() && processor_.HasWaitingOutput());
}

// Names the time of the next bandwidth report. It uses the same start and interval as the check in
// OnTick, and the two must stay in step. There is work to name even at rest, hence the constant
// true.
bool Video::NextTickWork(uint32_t* dueMs) const
{
    *dueMs = lastBandWidthEvent_ + static_cast<uint32_t>(VideoInfo::bandWidthEventIntervalMs);
    return true;
}

void Video::OnCapture(RefPtr<Event> event)
{
    auto& capture = static_cast<VideoCaptureEvent&>(*event);
    // Pictures that waited too long are dropped before any conversion.
    if (capture.frame && GetTimeMs() - capture.captureMs <= kMaxCaptureAgeMs)
    {
        // The picture is handed over with release(), so the event no longer owns it afterwards.
        processor_.OnFrame(capture.frame.release(), capture.parameters, capture.captureMs);
    }
}

void Video::OnSetBitRate(RefPtr<Event> event)
{
    // Five percent of the granted rate is held back: 400000 becomes 380000. The product is taken
    // in 64 bits, as rates above about 22.6 million would overflow 32.
    qosBitRate_ = static_cast<int32_t>(
        static_cast<int64_t>(static_cast<const QosRateEvent&>(*event).bitRate) * 95 / 100);
    ApplyRate();
}

void Video::OnSetReceivers(RefPtr<Event> event)
{
    const auto& list = static_cast<const QosReceiverListEvent&>(*event);
    processor_.SetReceivers(list.ids.data(), list.count);
}

void Video::UpdateStreamStates()
{
    constexpr int32_t kSpeakerList = 4, kPermissionList = 6;
    VideoGroupView* view = View();
    std::vector<uint32_t> permission, speakers;
    // Without a view or a readable permission list nothing is restricted, and the loop below
    // resumes every suspended member.
    const bool restricted = view != nullptr && view->ReadMemberList(kPermissionList, permission);
    if (restricted)
    {
        view->ReadMemberList(kSpeakerList, speakers);
    }
    for (uint32_t id : Members())
    {
        const bool listed = std::find(permission.begin(), permission.end(), id) != permission.end();
        const bool speaking = std::find(speakers.begin(), speakers.end(), id) != speakers.end();
        // With A and B on the permission list and only B among the speakers, A is suspended, while
        // B and an unlisted C keep playing.
        const bool suspend = restricted && listed && !speaking;
        if (processor_.IsClientSuspended(id) != suspend)
        {
            processor_.SetClientSuspended(id, suspend);
        }
    }
}

void Video::SetLevel(int32_t level)
{
    // A repeated level must not get further, or it would restart a running capture for nothing.
    if (level == performanceLevel_)
    {
        return;
    }
    performanceLevel_ = level;
    const LevelLimits limits = LimitsOf(level);
    levelMaxBitRate_ = limits.maxBitRate;
    // The scale is the largest whole multiple of the minimum size whose area fits. With a minimum
    // of 64 x 48, level 1 gives 27648 / 3072 = 9, so scale 3 and a box of at most 192 x 144.
    levelMaxScale_ = static_cast<int32_t>(std::floor(
        std::sqrt(static_cast<double>(limits.area) / (VideoInfo::minWidth * VideoInfo::minHeight))));
    levelFrameRate_ = limits.frameRate;
    processor_.SetMaxBitRate(levelMaxBitRate_);
    ApplyRate();
    // Capture size and frame rate can depend on the level, so a running capture is started again,
    // after the new limits are in place.
    if (running_)
    {
        StartCapture(1);
    }
}

void Video::ApplyRate()
{
    // With 380000 from QoS and level 1, the level's 300000 wins; at level 2 the 380000 stands.
    effectiveBitRate_ = std::min(qosBitRate_, levelMaxBitRate_);
    UpdateEncoderBox();
    processor_.SetBitRate(effectiveBitRate_);
}

void Video::UpdateEncoderBox()
{
    const int32_t fitting = GetScaleForBitRate(effectiveBitRate_);
    // A requested scale other than 1 overrides both the level and the rate. The value 1 stands for
    // no request, and then the smaller of the two limits decides.
    int32_t scale = requestedScale_ != 1 ? requestedScale_ : std::min(levelMaxScale_, fitting);
    // Keeps the box from shrinking to nothing when a limit yields 0.
    scale = std::max(scale, 1);
    const int32_t w = VideoInfo::minWidth * scale, h = VideoInfo::minHeight * scale;
    // The processor hears only of real changes, so ApplyRate can run on every QoS event without
    // setting the same box again.
    if (w != boxWidth_ || h != boxHeight_)
    {
        boxWidth_ = w;
        boxHeight_ = h;
        processor_.SetEncoderBox(w, h);
    }
}

// More than a query: it also sets requestedScale_, which the next UpdateEncoderBox uses. An
// invalid device or port index returns early with size and format as they were asked; for a bad
// device index the start then fails with NoSuchDevice.
VideoStreamParameters Video::ResolveParameters()
{
    VideoStreamParameters resolved = captureParams_;
    if (resolved.frameRate == 0)
    {
        resolved.frameRate = levelFrameRate_;
    }
    const VideoDeviceList devices = VideoInfo::GetInstance()->GetDevices();
    // Only the width sets the scale, rounded down: 320 and 352 both give 5. A width below 64, or a
    // size with either side 0, counts as no request.
    requestedScale_ = captureParams_.width != 0 && captureParams_.height != 0 && captureParams_.width / 64 > 0
                          ? captureParams_.width / 64
                          : 1;
    if (resolved.deviceIndex < 0 || resolved.deviceIndex >= static_cast<int32_t>(devices.size()))
    {
        return resolved;
    }
    const VideoDeviceInfo& device = devices[static_cast<size_t>(resolved.deviceIndex)];
    if (resolved.portIndex < 0 || resolved.portIndex >= static_cast<int32_t>(device.ports.size()))
    {
        return resolved;
    }
    const VideoPortInfo& port = device.ports[static_cast<size_t>(resolved.portIndex)];
    // Without a full size in the request the target follows the level: scale 5 aims at 320 x 240.
    const int64_t tw =
        captureParams_.width != 0 && captureParams_.height != 0 ? captureParams_.width : 64 * levelMaxScale_;
    const int64_t th =
        captureParams_.width != 0 && captureParams_.height != 0 ? captureParams_.height : 48 * levelMaxScale_;
    const int chosen = ChooseCaptureSize(port.sizes, tw, th);
    // A port that lists no sizes leaves the asked width and height unchanged.
    if (chosen >= 0)
    {
        resolved.width = port.sizes[static_cast<size_t>(chosen)].first;
        resolved.height = port.sizes[static_cast<size_t>(chosen)].second;
    }
    if (!port.formats.empty())
    {
        // The port's first format is taken, whatever the stored parameters held.
        resolved.format = port.formats.front();
    }
    return resolved;
}

void Video::StartCapture(int32_t reason)
{
    // The old capture ends before the new parameters are resolved, so a failed start leaves none
    // running.
    StopCapture();
    const VideoStreamParameters resolved = ResolveParameters();
    const int32_t code = processor_.StartCapture(resolved);
    std::string name;
    const VideoDeviceList devices = VideoInfo::GetInstance()->GetDevices();
    // The device's name goes into the result only when a start on a listed device fails.
    if (code != 0 && resolved.deviceIndex >= 0 && resolved.deviceIndex < static_cast<int32_t>(devices.size()))
    {
        name = devices[static_cast<size_t>(resolved.deviceIndex)].name;
    }
    running_ = code == 0;
    SetOwnVideoCapability(running_);
    SendEvent(RefPtr<Event>(new VideoRunResultEvent(code, reason, name)));
    // Resolving may have changed requestedScale_, so the box is worked out again, even after a
    // failed start.
    UpdateEncoderBox();
}

void Video::StopCapture()
{
    // Does nothing at rest, so StartCapture, OnStop and Finish can call it without checking first.
    if (running_)
    {
        processor_.StopCapture();
        running_ = false;
    }
}

void Video::SendBandWidth()
{
    auto* update = new VideoBandWidthUpdateEvent();
    for (uint32_t id : Members())
    {
        // Members beyond the event's capacity are left out of the report.
        if (update->count >= VideoBandWidthUpdateEvent::kCapacity)
        {
            break;
        }
        auto& entry = update->entries[static_cast<size_t>(update->count++)];
        entry.memberId = id;
        // A negative rate from the processor is reported as 0.
        entry.bitRate = std::max(processor_.GetClientBitRate(id), 0);
        entry.packetRate = std::max(processor_.GetClientPacketRate(id), 0.0);
    }
    update->sendBitRate = processor_.GetSendBitRate();
    update->sendPacketRate = processor_.GetSendPacketRate();
    update->receiverCount = processor_.GetReceiverCount();
    SendEvent(RefPtr<Event>(update));
}
