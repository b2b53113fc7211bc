// VideoProcessor: preview, coding and sending to direct and cluster receivers, relaying and receiving.
#include "mods/video/processor/video_processor.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "mods/video/processor/video_picture_transforms.h"
#include "mods/video/video_events.h"
#include "mods/video/video_info.h"

namespace
{
VideoGroupView* installedView = nullptr;
constexpr uint32_t kVideoCaptureFlag = 2;

// A copy of message flagged as relayed and sent to the ids only; the message stays as it is.
RefPtr<NetMessage> RelayedCopy(const VideoDataMessage& message, const uint32_t* ids, int32_t count)
{
    auto* copy = new VideoDataMessage(message);
    RefPtr<NetMessage> handle(copy);
    copy->ClearDestinations();
    copy->flags |= VideoDataMessage::kFlagRelayed;
    AddMembers(*copy, ids, count);
    return handle;
}
} // namespace

void SetOwnVideoCapability(bool on)
{
    SetOwnMediaCapability(kVideoCaptureFlag, on);
}

void VideoProcessor::UpdateBandWidthCapabilities()
{
    // Only a member that captures sends video: before a capture runs the budget stays as the
    // settings give it.
    if (!server_.IsRunning())
    {
        return;
    }
    Config* config = Config::GetInstance();
    QosBandWidthCapabilities& own = config->BeginCapabilitiesUpdate().EditBandWidthCapabilities();
    own.SetVideoBandWidth(VideoInfo::minSendBitRate * directCount_ / 1000,
                          static_cast<int32_t>(static_cast<int64_t>(directCount_) * bitRateCap_ / 1000));
    own.SetVideoReceiverCount(directCount_);
    config->EndCapabilitiesUpdate();
}

VideoGroupView* VideoGroupView::Default()
{
    return installedView;
}

void VideoGroupView::SetDefault(VideoGroupView* view)
{
    installedView = view;
}

VideoProcessor::VideoProcessor(Send send, VideoGroupView* view, VideoClientStream::Clock clock)
    : send_(std::move(send)), view_(view), clock_(clock), input_(clock), output_(clock),
      sendEstimator_(VideoClientStream::kEstimatorWindowMs, VideoClientStream::kPacketHeaderBytes)
{
}

uint32_t VideoProcessor::Now() const
{
    return clock_ != nullptr ? clock_() : GetTimeMs();
}

bool VideoProcessor::Init()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    nextSequence_ = static_cast<uint16_t>(Now());
    codecId_ = 0;
    transmit_ = true;
    if (!server_.Init())
    {
        return false;
    }
    ownId_ = 0;
    directCount_ = clusterCount_ = 0;
    frameRate_ = 30;
    return true;
}

bool VideoProcessor::SetEncoder(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!input_.SetEncoder(index))
    {
        return false;
    }
    codecId_ = static_cast<uint16_t>(kVideoCodecs[index].codecId);
    return true;
}

void VideoProcessor::SetEncoderBox(int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetBox(width, height);
}

void VideoProcessor::SetBitRate(int32_t bitRate)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetBitRate(bitRate);
}

void VideoProcessor::SetMaxBitRate(int32_t bitRate)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bitRateCap_ = bitRate;
    UpdateBandWidthCapabilities();
}

void VideoProcessor::SetMirror(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetMirror(on);
}

void VideoProcessor::SetFlip(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetFlip(on);
}

void VideoProcessor::SetTransmit(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    transmit_ = on;
}

void VideoProcessor::SetTimeCodeOffset(uint16_t offset)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetTimeCodeOffset(offset);
}

void VideoProcessor::SetInputProperty(int32_t property, double value, bool automatic)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    server_.SetProperty(property, value, automatic);
}

int32_t VideoProcessor::StartCapture(const VideoStreamParameters& parameters)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetMaxFrameRate(parameters.frameRate);
    frameRate_ = parameters.frameRate;
    const int32_t code = server_.Run(parameters);
    const int32_t actual = server_.GetFrameRate();
    if (code == 0 && actual > 0 && actual < parameters.frameRate)
    {
        input_.SetMaxFrameRate(actual);
        frameRate_ = actual;
    }
    UpdateBandWidthCapabilities();
    return code;
}

void VideoProcessor::StopCapture()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    server_.Stop();
}

void VideoProcessor::SetOwnId(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ownId_ = id;
}

void VideoProcessor::SetReceivers(const uint32_t* ids, int32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    count = std::min(std::max(count, 0), static_cast<int32_t>(kMaxReceivers));
    directCount_ = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The own stream never goes to the own member.
        if (ids[i] != 0 && ids[i] != ownId_)
        {
            directReceivers_[directCount_++] = ids[i];
        }
    }
    clusterCount_ = 0;
    if (VideoGroupView* view = View())
    {
        view->ExtractClusterHeads(directReceivers_, directCount_, clusterReceivers_, kMaxReceivers,
                                  clusterCount_, ownId_);
    }
    UpdateBandWidthCapabilities();
}

void VideoProcessor::AddClient(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.AddClient(memberId);
}

void VideoProcessor::RemoveClient(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.RemoveClient(memberId);
}

void VideoProcessor::SetClientSuspended(uint32_t memberId, bool suspended)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.SetClientSuspended(memberId, suspended);
}

void VideoProcessor::ResumeAllClients()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.ResumeAll();
}

void VideoProcessor::OfferTimeCode(uint32_t memberId, uint16_t timeCode)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.OfferTimeCode(memberId, timeCode);
}

bool VideoProcessor::IsClientSuspended(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const VideoClientStream* stream = output_.GetStream(memberId);
    return stream != nullptr && stream->IsSuspended();
}

bool VideoProcessor::HasWaitingOutput() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.HasWaitingPictures();
}

int VideoProcessor::GetClientWaiting(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const VideoClientStream* stream = output_.GetStream(memberId);
    return stream != nullptr ? stream->GetWaitingCount() : -1;
}

int32_t VideoProcessor::GetClientBitRate(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetClientBitRate(memberId);
}

double VideoProcessor::GetClientPacketRate(uint32_t memberId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetClientPacketRate(memberId);
}

void VideoProcessor::ProcessOutput()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.Process();
}

int32_t VideoProcessor::GetSendBitRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return sendEstimator_.GetBitRateAt(Now());
}

double VideoProcessor::GetSendPacketRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return sendEstimator_.GetPacketRateAt(Now());
}

int32_t VideoProcessor::GetReceiverCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return transmit_ ? directCount_ : 0;
}

int32_t VideoProcessor::GetEncoderBitRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return input_.GetRunningBitRate();
}

int32_t VideoProcessor::GetEncoderFrameRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return input_.GetFrameRate();
}

void VideoProcessor::OnFrame(VideoFrame* frame, const VideoStreamParameters& parameters, uint32_t captureMs)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::unique_ptr<VideoFrame> owned(frame);
    if (!frame)
    {
        return;
    }
    const int32_t w = frame->GetWidth(), h = frame->GetHeight();
    const VideoColorFormat format = frame->GetColorFormat();
    if (input_.GetMirror() && input_.GetFlip())
    {
        RotatePicture(frame->GetBuffer(), frame->GetBuffer(), w, h, format);
    }
    else if (input_.GetMirror())
    {
        MirrorFrame(frame->GetBuffer(), frame->GetBuffer(), w, h, format);
    }
    else if (input_.GetFlip())
    {
        FlipPicture(frame->GetBuffer(), frame->GetBuffer(), w, h, format);
    }
    if (!transmit_)
    {
        return;
    }
    const bool sending =
        (directCount_ > 0 || clusterCount_ > 0) && input_.Process(frame->GetBuffer(), w, h, format);
    // The preview takes the picture; the coded copy is already in the send chain's buffer.
    EventSender sender;
    sender.SendEvent(
        RefPtr<Event>(new VideoFrameEvent(owned.release(), 0, captureMs != 0 ? captureMs : Now())));
    (void)parameters;
    if (!sending)
    {
        return;
    }
    auto* message = new VideoDataMessage();
    RefPtr<NetMessage> handle(message);
    message->payload.resize(kVideoPayloadCapacity);
    uint16_t timeCode = 0;
    int32_t width = 0, height = 0;
    bool notKey = false;
    const int32_t length =
        input_.Encode(message->payload.data(), kVideoPayloadCapacity, timeCode, width, height, notKey);
    if (length <= 0)
    {
        return;
    }
    message->payload.resize(static_cast<size_t>(length));
    message->senderId = ownId_;
    message->sequence = nextSequence_++;
    message->codec = codecId_;
    message->width = static_cast<uint16_t>(width);
    message->height = static_cast<uint16_t>(height);
    message->timeCode = timeCode;
    message->flags = notKey ? VideoDataMessage::kFlagNotKeyFrame : 0;
    if (directCount_ > 0)
    {
        if (clusterCount_ > 0)
        {
            send_(RelayedCopy(*message, clusterReceivers_, clusterCount_));
        }
        AddMembers(*message, directReceivers_, directCount_);
        send_(handle);
    }
    else
    {
        message->flags |= VideoDataMessage::kFlagRelayed;
        AddMembers(*message, clusterReceivers_, clusterCount_);
        send_(handle);
    }
    sendEstimator_.AddPacketAt(Now(), length);
}

void VideoProcessor::OnVideoData(const RefPtr<NetMessage>& handle, const sockaddr_in* from)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    VideoDataMessage* message = AsVideoData(handle);
    if (message == nullptr)
    {
        return;
    }
    VideoGroupView* view = View();
    const bool relayed = (message->flags & VideoDataMessage::kFlagRelayed) != 0;
    if (!IsAcceptedSender(view, from, message->senderId, ownId_, relayed))
    {
        return;
    }
    uint32_t targets[kMaxReceivers];
    const int32_t count = GetRelayTargets(*view, message->senderId, ownId_, relayed, targets, kMaxReceivers);
    if (count > 0)
    {
        send_(RelayedCopy(*message, targets, count));
    }
    output_.Deliver(handle);
}
