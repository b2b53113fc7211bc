// AudioSpeakerStream: filing, resynchronisation, play-out, latency adaptation and time codes.
#include "mods/audio/processor/audio_speaker_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "mods/audio/audio_info.h"
#include "mods/audio/codec/audio_codec_factory.h"

namespace
{
constexpr int32_t kSlotMask = AudioSpeakerStream::kSlots - 1;
constexpr int32_t kHeaderBytes = 14;
constexpr int32_t kRateWindowMs = 1000;
constexpr int32_t kNoDecoderFrame = 128;

// Maps a slot difference to the shorter way round the ring, from -64 to 63: 125 becomes -3, and so
// does a plain -3, because the mask wraps negatives first. The literals 64 and 128 belong to a
// ring of 128 slots and must change together with kSlots.
int32_t SignedSlotDistance(int32_t d)
{
    d &= kSlotMask;
    return d >= 64 ? d - 128 : d;
}
} // namespace

// The two times are set into the past, so a new stream reports no time code until a packet is
// played, and its first packet counts as following a long silence. The silence length must be read
// before lastArrival_ is derived from it.
AudioSpeakerStream::AudioSpeakerStream(uint32_t memberId, Clock clock)
    : memberId_(memberId), clock_(clock ? std::move(clock) : Clock(&GetTimeMs)), slots_(kSlots),
      decode_(kDecodeFloats, 0.0f), output_(kOutputFloats, 0.0f),
      receiveEstimator_(kRateWindowMs, kHeaderBytes)
{
    const AudioInfo* info = AudioInfo::GetInstance();
    preBufferMs_ = info->jitterPreBufferMs;
    maxLatencyMs_ = info->maxJitterLatencyMs;
    minSilenceMs_ = info->minSilenceLengthMs;
    lastPacketTime_ = Now() - static_cast<uint32_t>(kSyncIntervalMs);
    lastArrival_ = Now() - static_cast<uint32_t>(minSilenceMs_) - 1u;
    meter_.sampleRate = deviceRate_;
}

AudioSpeakerStream::~AudioSpeakerStream() = default;

void AudioSpeakerStream::SetRates(double deviceRate, double codecRate)
{
    // Unchanged rates must leave early: going on would reset the converter and drop the unread
    // samples, which happens below because they were made for the old rates.
    if (deviceRate == deviceRate_ && codecRate == codecRate_)
        return;
    deviceRate_ = deviceRate;
    codecRate_ = codecRate;
    converter_.SetRate(deviceRate_, codecRate_);
    converter_.Reset();
    meter_.sampleRate = deviceRate_;
    writePos_ = readPos_;
}

void AudioSpeakerStream::RecomputeLatency()
{
    // Before the first playback block the device latency is unknown: no latency.
    if (!(deviceLatency_ > 0.0) || !(codecRate_ > 0.0) || frameSize_ <= 0)
    {
        latencyMs_ = 0.0;
        return;
    }
    // The value divides the codec rate, so it acts as blocks per second. At 16000 Hz, a value of
    // 40 gives 400 samples; with frames of 320 that rounds up to two frames, or 40 ms. The cap
    // keeps the cast to int32_t in range for tiny values.
    const double perLatency = std::min(codecRate_ / deviceLatency_, 1e9);
    const int32_t n = static_cast<int32_t>(perLatency);
    latencyMs_ = std::ceil(static_cast<double>(n) / frameSize_) * frameSize_ * 1000.0 / codecRate_;
}

void AudioSpeakerStream::SetDeviceLatency(double value)
{
    if (value == deviceLatency_)
        return;
    deviceLatency_ = value;
    RecomputeLatency();
}

// The distance in slots kept between the play slot and a newly arrived packet, rounded up: 50 ms
// of pre-buffer with 20 ms packets gives 3 slots. A packet without a length gives 1 and avoids the
// division.
int32_t AudioSpeakerStream::PreBufferSlots() const
{
    const double packetMs = FrameMs() * framesPerPacket_;
    if (!(packetMs > 0.0))
        return 1;
    return static_cast<int32_t>(std::ceil(preBufferMs_ / packetMs));
}

// Called both when a packet is filed and when it is played, since packets of different codecs can
// share the ring. Type 0 stands for no decoder. A type whose decoder cannot be created or reports
// unusable values falls back to 0 and is therefore tried again at the next call.
void AudioSpeakerStream::SetCodec(int32_t codecType)
{
    if (codecType == codecType_ && (decoder_ || codecType == 0))
        return;
    decoder_.reset(CreateAudioDecoder(codecType));
    if (decoder_ && decoder_->Init() && decoder_->GetFrameSize() > 0 && decoder_->GetFrameSize() <= 4096 &&
        decoder_->GetSampleRate() >= 6000 && decoder_->GetSampleRate() <= 96000)
    {
        SetRates(deviceRate_, decoder_->GetSampleRate());
        codecType_ = codecType;
        frameSize_ = decoder_->GetFrameSize();
        RecomputeLatency();
        return;
    }
    decoder_.reset();
    codecType_ = 0;
    writePos_ = readPos_ = 0;
    // Without a decoder the codec rate equals the device rate, so the silence made for a packet
    // needs no conversion.
    SetRates(deviceRate_, deviceRate_);
    frameSize_ = kNoDecoderFrame;
    RecomputeLatency();
}

void AudioSpeakerStream::EmptySlotsAll()
{
    for (QueuedPacket& slot : slots_)
    {
        slot.present = false;
        slot.unplayed = false;
    }
}

void AudioSpeakerStream::AddPacket(const AudioPacket& packet)
{
    if (packet.senderId != memberId_)
        DEBUG_ASSERT("stream received packet from wrong user ID");
    const uint32_t now = Now();
    // Counted before any check, so blocked, duplicate and dropped packets are part of the receive
    // rate too.
    receiveEstimator_.AddPacketAt(now, packet.payloadLength);
    if (blocked_)
        return;

    // The low bits of the sequence number choose the slot, so a packet that arrives out of order
    // still lands in its place. A played packet stays in its slot, which lets the check below
    // catch a duplicate that comes after playing.
    QueuedPacket& slot = slots_[packet.sequence & kSlotMask];
    if (slot.present && slot.packet.timeCode == packet.timeCode && slot.packet.sequence == packet.sequence)
        return; // duplicate

    // A frame count that the decode buffer cannot hold (or none at all) would overflow it
    // or make the playback side spin without producing samples.
    int32_t frameSize = kNoDecoderFrame;
    if (packet.codec == codecType_ && decoder_)
    {
        frameSize = frameSize_;
    }
    else if (packet.codec == AudioCodecType::SpeexNarrowBand)
    {
        frameSize = 160;
    }
    else if (packet.codec == AudioCodecType::SpeexWideBand)
    {
        frameSize = 320;
    }
    if (packet.frames == 0 || packet.frames * frameSize > kDecodeFloats)
    {
        DEBUG_ERROR("audio packet of member %u with %u frames dropped", memberId_,
                    static_cast<unsigned>(packet.frames));
        return;
    }

    // After a long enough gap the old play position means nothing, so the next packet starts the
    // stream afresh through Resync.
    if (Elapsed(now, lastArrival_) >= static_cast<int32_t>(minSilenceMs_))
        started_ = false;
    lastArrival_ = now;
    SetCodec(packet.codec);
    framesPerPacket_ = packet.frames;
    const int32_t preBuffer = PreBufferSlots();
    if (!(packet.flags & (AudioPacket::kFlagSilent | AudioPacket::kFlagSync)))
    {
        silent_ = false;
        silenceLengthMs_ = 0.0;
    }
    if (!started_)
    {
        started_ = true;
        Resync(packet);
    }
    // Zero means the packet arrived exactly the pre-buffer ahead of the play slot. With 3 slots of
    // pre-buffer, play slot 10 and sequence 11, d is -2: Shift moves the play slot back to 8 and
    // the packet is 3 ahead again. One slot too late is tolerated; more than three only counts,
    // and the fifth such packet since the last Resync restarts the stream.
    const int32_t d = SignedSlotDistance((packet.sequence & kSlotMask) - playSlot_ - preBuffer);
    if (d < -1)
    {
        if (d >= -3)
        {
            Shift(d);
        }
        else
        {
            ++lateCount_;
        }
        if (lateCount_ >= 5)
            Resync(packet);
    }
    // Filing comes after a possible Resync, which empties every slot and would otherwise discard
    // this packet as well.
    slot.packet = packet;
    slot.present = true;
    slot.unplayed = true;
    slot.arrival = now;
}

void AudioSpeakerStream::Resync(const AudioPacket& packet)
{
    const int32_t preBuffer = PreBufferSlots();
    // One below the packet's number, so that this packet passes the age check in TakePlaySlot
    // while any earlier one is refused.
    lastSequence_ = static_cast<uint16_t>(packet.sequence - 1);
    playSlot_ = ((packet.sequence & kSlotMask) - preBuffer) & kSlotMask;
    readPos_ = writePos_ = 0;
    lateCount_ = 0;
    EmptySlotsAll();
}

// Moves the play position by k packets: a positive k skips slots and shortens the delay, a
// negative one goes back over slots already played, which then count as empty and add silence. The
// stored waits are corrected by the same time, so AdaptLatency does not react again to waits
// measured before the move.
void AudioSpeakerStream::Shift(int32_t k)
{
    const int16_t delta = static_cast<int16_t>(FrameMs() * framesPerPacket_ * k);
    for (QueuedPacket& slot : slots_)
        slot.wait -= delta;
    playSlot_ = (playSlot_ + k) & kSlotMask;
}

AudioSpeakerStream::PlayedPayload AudioSpeakerStream::TakePlaySlot(uint32_t now)
{
    QueuedPacket& slot = slots_[playSlot_];
    PlayedPayload played;
    if (!slot.present || !slot.unplayed)
    {
        silenceLengthMs_ += framesPerPacket_ * FrameMs();
        ++emptySlots_;
        return played;
    }
    const AudioPacket& packet = slot.packet;
    played.sync = (packet.flags & AudioPacket::kFlagSync) != 0;
    // The signed 16-bit difference survives the wrap: 0 after 65535 gives 1. It also rejects a
    // packet that Shift skipped and that is still in its slot when the ring comes round again.
    if (static_cast<int16_t>(packet.sequence - lastSequence_) <= 0)
    {
        // Older than what was played already: the slot counts as empty.
        slot.present = false;
        slot.unplayed = false;
        silenceLengthMs_ += framesPerPacket_ * FrameMs();
        ++emptySlots_;
        return played;
    }
    framesPerPacket_ = packet.frames;
    if (packet.payloadLength > 0)
    {
        played.payload = packet.payload;
        played.length = packet.payloadLength;
    }
    // The codec must be set before the silence length is added and before Produce runs, as both
    // depend on its frame size.
    SetCodec(packet.codec);
    if (played.sync || (packet.flags & AudioPacket::kFlagSilent) || packet.payloadLength == 0)
    {
        silenceLengthMs_ += framesPerPacket_ * FrameMs();
    }
    else
    {
        silenceLengthMs_ = 0.0;
    }
    slot.wait = Elapsed(now, slot.arrival);
    slot.unplayed = false;
    lastWaitMs_ = slot.wait;
    ++playedPackets_;
    UpdateTimeCode(packet.timeCode);
    lastSequence_ = packet.sequence;
    return played;
}

// Appends one packet's worth of samples at writePos_ and returns their number; the caller advances
// writePos_. An empty slot also yields a full packet length, so playback time keeps moving when
// packets are lost.
int32_t AudioSpeakerStream::Produce(const PlayedPayload& played)
{
    // The frames the decode buffer holds (the filing check keeps every packet within it).
    const int32_t frames = std::min(framesPerPacket_, kDecodeFloats / std::max(frameSize_, 1));
    const int32_t samples = frames * frameSize_;
    if (decoder_ && !played.sync)
    {
        const bool direct = codecRate_ == deviceRate_;
        const int32_t room = kOutputFloats - writePos_;
        const int32_t needed = direct ? samples : converter_.MaxOutputs(samples);
        if (needed > room)
        {
            DEBUG_ASSERT("buffer limit exceeded.");
            // The unread samples are given up to make room. This has to precede the choice of
            // target, which is computed from writePos_.
            writePos_ = readPos_ = 0;
        }
        float* target = direct ? output_.data() + writePos_ : decode_.data();
        // When the decoder refuses the payload, it is called again without one, because the full
        // sample count is returned either way.
        if (!decoder_->DecodeFrames(target, played.payload, played.length, frames))
            decoder_->DecodeFrames(target, nullptr, 0, frames);
        return direct ? samples : converter_.Resample(output_.data() + writePos_, decode_.data(), samples, 1);
    }
    if (codecRate_ <= 0.0)
        return 0;
    // No decoder or a sync packet: silence for the packet's length.
    int32_t produced = static_cast<int32_t>(samples * deviceRate_ / codecRate_);
    if (produced > kOutputFloats - writePos_)
    {
        DEBUG_ASSERT("buffer limit exceeded.");
        writePos_ = readPos_ = 0;
        produced = std::min(produced, kOutputFloats);
    }
    std::fill(output_.begin() + writePos_, output_.begin() + writePos_ + produced, 0.0f);
    return produced;
}

void AudioSpeakerStream::AdaptLatency()
{
    // Latency adaptation over the played packets still in the ring.
    int32_t count = 0, minWait = INT32_MAX, maxWait = INT32_MIN;
    for (const QueuedPacket& queued : slots_)
    {
        if (!queued.present || queued.unplayed)
            continue;
        ++count;
        minWait = std::min(minWait, queued.wait);
        maxWait = std::max(maxWait, queued.wait);
    }
    // Fewer than 20 played packets are too little to judge the delay by, as after a Resync, which
    // empties the ring.
    if (count < 20)
        return;
    const int32_t packetMs = static_cast<int32_t>(framesPerPacket_ * FrameMs());
    const int32_t maxLatency = static_cast<int32_t>(maxLatencyMs_);
    // With 20 ms packets, the delay shrinks by one packet once even the shortest wait exceeds 60
    // ms, or 40 ms during silence. It grows by one when the shortest wait is under 20 ms and the
    // longest leaves more than a packet below the limit.
    const int32_t shortenAbove = (silent_ ? 2 : 3) * packetMs;
    if (minWait > shortenAbove || maxWait > maxLatency)
    {
        Shift(+1);
    }
    else if (minWait < packetMs && maxWait < maxLatency - packetMs)
    {
        Shift(-1);
    }
}

int32_t AudioSpeakerStream::ProcessPacket()
{
    const PlayedPayload played = TakePlaySlot(Now());
    const int32_t produced = Produce(played);
    writePos_ += produced;
    // The play slot advances before AdaptLatency, whose Shift is then relative to the next slot to
    // play.
    playSlot_ = (playSlot_ + 1) & kSlotMask;
    if (silenceLengthMs_ >= minSilenceMs_)
        silent_ = true;
    AdaptLatency();
    return produced;
}

// Returns the wanted number of samples, or null when there is nothing to hear. The block lies
// inside output_ and holds only until the next call, which may move or overwrite it.
const void* AudioSpeakerStream::GetFrame(int32_t* count)
{
    const int32_t wanted = *count;
    if (wanted > kMaxRequest || wanted < 0)
    {
        DEBUG_ASSERT("sample count exceeds buffer size");
        return nullptr;
    }
    if (blocked_)
    {
        meter_.Process(nullptr, wanted, 1);
        return nullptr;
    }
    // Room for the next packets: the unread rest moves to the start. The block handed out
    // by the previous call is no longer in use.
    if (writePos_ >= kMaxRequest)
    {
        const int32_t rest = writePos_ - readPos_;
        std::memmove(output_.data(), output_.data() + readPos_, static_cast<size_t>(rest) * sizeof(float));
        readPos_ = 0;
        writePos_ = rest;
    }
    // The state at the start decides for the whole block, so one in which silence is only just
    // reached is still handed out. While silent, slots are played all the same to keep the
    // position in step with arriving packets.
    const bool wasSilent = silent_;
    // Every pass plays one slot; a pass that produces nothing (no rate yet) ends the pull
    // instead of spinning on the playback thread.
    while (writePos_ - readPos_ < wanted)
    {
        if (ProcessPacket() <= 0)
        {
            meter_.Process(nullptr, wanted, 1);
            return nullptr;
        }
    }
    // Taken only after the loop, since ProcessPacket can reset both positions.
    const float* block = output_.data() + readPos_;
    readPos_ += wanted;
    if (wasSilent)
    {
        meter_.Process(nullptr, wanted, 1);
        return nullptr;
    }
    meter_.Process(block, wanted, 1);
    return block;
}

void AudioSpeakerStream::SetBlocked(bool blocked)
{
    // Only a change of the state flushes the ring.
    if (blocked == blocked_)
        return;
    blocked_ = blocked;
    if (blocked)
    {
        silent_ = true;
        // Makes the first packet after unblocking resynchronise, because the play slot stands
        // still while blocked.
        started_ = false;
    }
    ++blockFlushes_;
    EmptySlotsAll();
}

// Keeps the offset between the local clock and the sender's time code, modulo 65536, and replaces
// it only when a packet falls outside the latency window. With 40 ms latency and offset 100, a
// packet coded 920 and played at 1025 differs by 5 and changes nothing; one coded 940 and played
// at 1035 differs by -5 and sets the offset to 95.
void AudioSpeakerStream::UpdateTimeCode(uint16_t timeCode)
{
    const uint32_t now = Now();
    const uint16_t now16 = static_cast<uint16_t>(now);
    lastPacketTime_ = now;
    const int16_t delta = static_cast<int16_t>(now16 - timeCode - timeCodeOffset_);
    if (delta < 0 || delta >= static_cast<int32_t>(latencyMs_))
        timeCodeOffset_ = static_cast<uint16_t>(now16 - timeCode);
}

bool AudioSpeakerStream::GetTimeCode(uint16_t* timeCode)
{
    // Only played packets renew lastPacketTime_, so the time code lapses when none has been played
    // for the sync interval, even if packets still arrive.
    if (Elapsed(Now(), lastPacketTime_) >= kSyncIntervalMs)
        return false;
    *timeCode = static_cast<uint16_t>(static_cast<int32_t>(latencyMs_) + timeCodeOffset_);
    return true;
}

int32_t AudioSpeakerStream::GetBitRate()
{
    return receiveEstimator_.GetBitRateAt(Now());
}
