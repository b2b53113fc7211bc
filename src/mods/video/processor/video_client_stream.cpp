// VideoClientStream and VideoOutputProcessor: the ring of received pictures, their playout
// and decoding, and the streams of all members.
#include "mods/video/processor/video_client_stream.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "mods/video/video_events.h"

// Buffers the received video packets of each member and turns them into decoded frames when they
// fall due. Deliver finds the sender's stream and AddPacket puts the message into the ring;
// Process later calls GetFrame, which takes the next filled slot, lets Judge decide on it and has
// Decode produce the frame that goes out as an event. Both sides share readPosition_,
// lastSequence_, timeOffset_ and keyFrameSeen_. A member needs AddClient first, as packets without
// a stream are dropped.
VideoClientStream::VideoClientStream(uint32_t memberId, Clock clock)
    : memberId_(memberId), estimator_(kEstimatorWindowMs, kPacketHeaderBytes), clock_(clock)
{
}

uint32_t VideoClientStream::Now() const
{
    return clock_ != nullptr ? clock_() : GetTimeMs();
}

void VideoClientStream::Clear(int slot)
{
    // The count goes down only for a filled slot, so Flush can clear all slots, empty ones
    // included, and waiting_ ends at 0.
    if (slots_[slot].filled)
        --waiting_;
    slots_[slot].message = RefPtr<NetMessage>();
    slots_[slot].filled = false;
}

void VideoClientStream::Flush()
{
    for (int slot = 0; slot < kSlots; ++slot)
    {
        Clear(slot);
    }
}

int VideoClientStream::GetWaitingCount() const
{
    return waiting_;
}

void VideoClientStream::SetSuspended(bool suspended)
{
    suspended_ = suspended;
    // The ring is emptied on resuming as well as on suspending, so playout never continues with
    // pictures from before the switch.
    Flush();
}

void VideoClientStream::AddPacket(const RefPtr<NetMessage>& handle)
{
    VideoDataMessage* message = AsVideoData(handle);
    if (message == nullptr)
    {
        return;
    }
    if (message->senderId != memberId_)
    {
        DEBUG_ASSERT("stream received packet from wrong user ID");
    }
    const uint32_t now = Now();
    // Measured ahead of the suspended check, so the bit and packet rates of a suspended member go
    // on being counted.
    estimator_.AddPacketAt(now, static_cast<int32_t>(message->payload.size()));
    if (suspended_)
    {
        return;
    }
    const int slot = message->sequence & 0x7F;
    if (!started_)
    {
        started_ = true;
        // Both positions are set one before this packet, so it counts as the next picture: ring
        // distance 1 and sequence distance 1. For sequence 0 that gives slot 127 and last sequence
        // 65535.
        readPosition_ = (slot - 1) & 0x7F;
        lastSequence_ = static_cast<uint16_t>(message->sequence - 1);
        SetDecoder(message->codec);
    }
    if (((slot - readPosition_) & 0x7F) >= 64)
    {
        // Old, or far ahead. A sender that is 64 or more pictures ahead of the last one taken
        // (a long loss) or far behind it (a restarted sender) would otherwise land in the back
        // half of the ring for many pictures: start over at this packet and wait for a key frame.
        const int16_t distance =
            static_cast<int16_t>(static_cast<uint16_t>(message->sequence - lastSequence_));
        // With 1000 as the last sequence taken, packet 990 has ring distance 118 and sequence
        // distance -10, so it is merely old and ignored. Packet 1070 has distance 70 in both,
        // reaches kResyncAhead and restarts the ring.
        if (distance < kResyncAhead && distance > -kResyncBehind)
        {
            return;
        }
        Flush();
        readPosition_ = (slot - 1) & 0x7F;
        lastSequence_ = static_cast<uint16_t>(message->sequence - 1);
        // The pictures in the gap are missing as references, so decoding waits for a key frame.
        // Clearing synced_ makes the block below take the time offset from this packet.
        keyFrameSeen_ = false;
        synced_ = false;
    }
    if (!synced_ || now - lastSync_ > kSyncIntervalMs)
    {
        // All arithmetic is modulo 65536. At now = 100000 and time code 500 the offset is 99550,
        // stored as 34014; Judge adds 500 and gets 34514, which is 50 ms after the 16-bit now of
        // 34464. Renewing the offset follows clock drift and also moves the due time of pictures
        // already waiting.
        timeOffset_ = static_cast<uint16_t>(kPlayoutDelayMs + now - message->timeCode);
        synced_ = true;
        lastSync_ = now;
    }
    // A repeated packet replaces the message in its slot and must not be counted twice.
    if (!slots_[slot].filled)
        ++waiting_;
    slots_[slot].message = handle;
    slots_[slot].filled = true;
}

int VideoClientStream::NextFilledSlot() const
{
    for (int i = 0; i < kSlots; ++i)
    {
        // The search starts at the read position itself, so a late copy of the last picture is
        // found, and Judge drops it with a distance of 0. Empty slots are stepped over, so a lost
        // packet does not hold up the ones behind it.
        const int candidate = (readPosition_ + i) & 0x7F;
        if (slots_[candidate].filled)
        {
            return candidate;
        }
    }
    return -1;
}

VideoClientStream::Verdict VideoClientStream::Judge(int slot, const VideoDataMessage& message, uint32_t now)
{
    const uint16_t due = static_cast<uint16_t>(message.timeCode + timeOffset_);
    // The signed 16-bit difference stays right across the wrap of the clock: negative means still
    // early, positive is the delay in milliseconds. Waiting returns before any position is
    // changed.
    const int16_t lateness = static_cast<int16_t>(static_cast<uint16_t>(now - due));
    if (lateness < 0)
    {
        return Verdict::Wait;
    }
    const int16_t ahead = static_cast<int16_t>(static_cast<uint16_t>(message.sequence - lastSequence_));
    bool take = ahead > 0;
    if (lateness > kMaxLatenessMs)
    {
        // A skipped picture breaks the chain of pictures that build on each other, so only a key
        // frame may be decoded next.
        keyFrameSeen_ = false;
        take = false;
    }
    // Dropped pictures move the position too, or the search would begin behind them again.
    readPosition_ = slot;
    lastSequence_ = message.sequence;
    if (!take)
    {
        return Verdict::Drop;
    }
    // The decoder is made before the size is set, so that SetPictureSize can pass a changed size
    // on to it.
    SetDecoder(message.codec);
    if (message.width < kMinWidth || message.width > kMaxWidth || message.height < kMinHeight ||
        message.height > kMaxHeight)
    {
        return Verdict::Drop;
    }
    SetPictureSize(message.width, message.height);
    return Verdict::Play;
}

VideoFrame* VideoClientStream::Decode(int slot, const VideoDataMessage& message)
{
    const bool keyFrame = (message.flags & VideoDataMessage::kFlagNotKeyFrame) == 0;
    std::unique_ptr<VideoFrame> frame;
    if ((keyFrameSeen_ || keyFrame) && decoder_)
    {
        frame = std::make_unique<VideoFrame>(width_, height_, format_);
        if (!decoder_->Decode(frame->GetBuffer(), message.payload.data(),
                              static_cast<int32_t>(message.payload.size())))
        {
            frame.reset();
        }
        else if (keyFrame)
        {
            keyFrameSeen_ = true;
        }
    }
    // The slot is freed whether or not decoding worked, so a bad picture is not tried again. The
    // caller takes over the released frame.
    Clear(slot);
    return frame.release();
}

VideoFrame* VideoClientStream::GetFrame(bool& finished)
{
    finished = false;
    const uint32_t now = Now();
    // The loop ends because each pass either returns or clears one filled slot. Dropped pictures
    // therefore use up no tick, while a picture that is not yet due ends the call.
    for (;;)
    {
        const int slot = NextFilledSlot();
        if (slot < 0)
        {
            return nullptr;
        }
        // The handle keeps the message alive while its slot is cleared.
        const RefPtr<NetMessage> handle = slots_[slot].message;
        VideoDataMessage* message = AsVideoData(handle);
        if (message == nullptr)
        {
            DEBUG_ASSERT("message has 0-pointer");
            Clear(slot);
            continue;
        }
        const Verdict verdict = Judge(slot, *message, now);
        if (verdict == Verdict::Wait)
        {
            return nullptr; // not yet due
        }
        if (verdict == Verdict::Drop)
        {
            Clear(slot);
            continue;
        }
        // A picture before the first key frame, or one that does not decode, gives no frame
        // this tick.
        return Decode(slot, *message);
    }
}

void VideoClientStream::SetDecoder(int32_t codec)
{
    if (codec == decoderCodec_ && decoder_)
    {
        return;
    }
    // The old decoder goes before the new one is tried. If that fails, no decoder is left and the
    // codec is 0, so the next picture that Judge accepts tries again.
    decoder_.reset();
    decoderCodec_ = 0;
    std::unique_ptr<VideoDecoder> decoder = CreateVideoDecoder(codec);
    if (!decoder || !decoder->Init())
    {
        return;
    }
    format_ = decoder->GetDefaultColorFormat();
    // A stream that does not know its picture size yet sets it with the first picture.
    if (width_ > 0 && height_ > 0 && !decoder->SetFormat(width_, height_, format_))
    {
        return;
    }
    decoder_ = std::move(decoder);
    decoderCodec_ = codec;
}

void VideoClientStream::SetPictureSize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_)
    {
        return;
    }
    width_ = width;
    height_ = height;
    // Pictures of the old size cannot serve as references for the new one.
    keyFrameSeen_ = false;
    if (decoder_ && !decoder_->SetFormat(width, height, format_))
    {
        decoder_.reset();
        decoderCodec_ = 0;
    }
}

// VideoOutputProcessor ------------------------------------------------------------------------------

VideoClientStream* VideoOutputProcessor::Find(uint32_t memberId) const
{
    for (const auto& stream : streams_)
    {
        if (stream->GetMemberId() == memberId)
        {
            return stream.get();
        }
    }
    return nullptr;
}

void VideoOutputProcessor::AddClient(uint32_t memberId)
{
    if (static_cast<int>(streams_.size()) >= kMaxStreams)
    {
        DEBUG_ASSERT("client count is greater than maximum group size");
        return;
    }
    streams_.push_back(std::make_unique<VideoClientStream>(memberId, clock_));
}

void VideoOutputProcessor::RemoveClient(uint32_t memberId)
{
    for (size_t i = 0; i < streams_.size(); ++i)
    {
        if (streams_[i]->GetMemberId() == memberId)
        {
            // The last stream takes the freed place, which avoids shifting the others but changes
            // the order of streams_.
            streams_[i] = std::move(streams_.back());
            streams_.pop_back();
            return;
        }
    }
}

void VideoOutputProcessor::SetClientSuspended(uint32_t memberId, bool suspended)
{
    if (VideoClientStream* stream = Find(memberId))
    {
        stream->SetSuspended(suspended);
    }
}

void VideoOutputProcessor::ResumeAll()
{
    for (auto& stream : streams_)
    {
        stream->SetSuspended(false);
    }
}

void VideoOutputProcessor::OfferTimeCode(uint32_t memberId, uint16_t timeCode)
{
    if (VideoClientStream* stream = Find(memberId))
    {
        stream->OfferTimeCode(timeCode);
    }
}

int32_t VideoOutputProcessor::GetClientBitRate(uint32_t memberId) const
{
    const VideoClientStream* stream = Find(memberId);
    if (stream == nullptr)
    {
        return -1;
    }
    // An injected clock is also the one AddPacket stamps packets with, so the rate has to be asked
    // for on that same time base.
    return clock_ ? stream->GetEstimator().GetBitRateAt(clock_()) : stream->GetEstimator().GetBitRate();
}

double VideoOutputProcessor::GetClientPacketRate(uint32_t memberId) const
{
    const VideoClientStream* stream = Find(memberId);
    if (stream == nullptr)
    {
        return -1;
    }
    return clock_ ? stream->GetEstimator().GetPacketRateAt(clock_()) : stream->GetEstimator().GetPacketRate();
}

void VideoOutputProcessor::Deliver(const RefPtr<NetMessage>& handle)
{
    const VideoDataMessage* message = AsVideoData(handle);
    if (message == nullptr)
    {
        return;
    }
    if (VideoClientStream* stream = Find(message->senderId))
    {
        stream->AddPacket(handle);
    }
}

bool VideoOutputProcessor::HasWaitingPictures() const
{
    for (const auto& stream : streams_)
    {
        if (stream->GetWaitingCount() > 0)
            return true;
    }
    return false;
}

void VideoOutputProcessor::Process()
{
    EventSender sender;
    for (auto& stream : streams_)
    {
        bool finished = false;
        VideoFrame* frame = stream->GetFrame(finished);
        if (frame != nullptr)
        {
            const uint32_t now = clock_ ? clock_() : GetTimeMs();
            sender.SendEvent(RefPtr<Event>(new VideoFrameEvent(frame, stream->GetMemberId(), now)));
        }
    }
}
