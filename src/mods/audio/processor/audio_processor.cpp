// AudioProcessor: packets to heads and cluster copies, sender checks, relaying, and the device callbacks.
#include "mods/audio/processor/audio_processor.h"

#include <cstring>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "mods/audio/audio_group_view.h"
#include "mods/audio/audio_info.h"
#include "mods/network/network.h"

namespace
{

// Joins the audio devices, the network and the module's callers around one recursive lock. A
// captured block runs through ProcessCapture and the packetizer, which calls back into SendPacket
// for each finished packet; that builds the messages and passes them to send_. In the other
// direction Receive checks a message, relays it where needed and files it with output_, from where
// ProcessPlayback mixes it into a device block. Start must succeed before the devices run, and it
// clears the own id, the receivers and the packet size, so these are set after it.
constexpr int32_t kSendWindowMs = 1000;
constexpr int32_t kHeaderBytes = 14;

// A fresh sync or data message (as the packet is) from the packet record, with extraFlags set.
RefPtr<NetMessage> MakeMessage(const AudioPacket& packet, uint8_t extraFlags)
{
    AudioPacketMessage* message = packet.sync ? static_cast<AudioPacketMessage*>(new AudioSyncMessage())
                                              : static_cast<AudioPacketMessage*>(new AudioDataMessage());
    // The handle takes the message over before it is filled, so that no path out of here leaves it
    // without an owner.
    RefPtr<NetMessage> handle(message);
    AudioProcessor::ToMessage(packet, message);
    // The packet's own flags are kept: a silent packet, 0x02, sent with kFlagRelayed, 0x01,
    // carries 0x03.
    message->flags = static_cast<uint8_t>(message->flags | extraFlags);
    return handle;
}

} // namespace

// Input and output share one echo canceller: playback supplies the reference that capture works
// against. The packetizer's callback holds this, so the object must stay at its address.
AudioProcessor::AudioProcessor(Send send, AudioGroupView* view)
    : send_(std::move(send)), view_(view), input_(&echoCanceller_), output_(&echoCanceller_),
      packetizer_(&input_, [this](const AudioPacket& packet) { SendPacket(packet); }),
      sendEstimator_(kSendWindowMs, kHeaderBytes)
{
}

AudioProcessor::~AudioProcessor()
{
    // The devices have to stop while the members that their callbacks use still exist.
    Stop();
}

// Copies the header fields and as much payload as payloadLength says. The length is not checked
// here, so it must not exceed AudioPacket::kMaxPayloadBytes; the packetizer passes that limit to
// the encoder, and FromMessage enforces it. The packet's sync field has no counterpart, since the
// type of the message expresses it.
void AudioProcessor::ToMessage(const AudioPacket& packet, AudioPacketMessage* message)
{
    message->senderId = packet.senderId;
    message->timeCode = packet.timeCode;
    message->sequence = packet.sequence;
    message->codec = packet.codec;
    message->payloadLength = packet.payloadLength;
    message->frames = packet.frames;
    message->flags = packet.flags;
    std::memcpy(message->payload, packet.payload, packet.payloadLength);
}

void AudioProcessor::FromMessage(const AudioPacketMessage& message, bool sync, AudioPacket* packet)
{
    packet->sync = sync;
    packet->senderId = message.senderId;
    packet->timeCode = message.timeCode;
    packet->sequence = message.sequence;
    packet->codec = message.codec;
    // A length beyond the record's payload becomes 0 and is not cut to fit, so the copy below
    // stays inside the array and no partial payload reaches a decoder.
    packet->payloadLength = message.payloadLength > AudioPacket::kMaxPayloadBytes ? 0 : message.payloadLength;
    packet->frames = message.frames;
    packet->flags = message.flags;
    std::memcpy(packet->payload, message.payload, packet->payloadLength);
}

// Prepares input, output and audio server in this order; when one fails, those before it are
// released again and false is returned. SetEncoder and SetBitRate belong after this call, because
// it puts the codec type back to 0 and the packetizer back to one frame per packet.
bool AudioProcessor::Start(const std::vector<std::string>& extraDeviceNames)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The first sequence number is the low 16 bits of the clock: 70000 ms gives 4464.
    packetizer_.Start(static_cast<uint16_t>(GetTimeMs() & 0xffff));
    packetizer_.SetCodecType(0);
    packetizer_.SetInputActive(true);
    monitor_ = false;
    if (!input_.Prepare())
        return false;
    if (!output_.Prepare())
    {
        input_.Release();
        return false;
    }
    if (!server_.Init(extraDeviceNames))
    {
        input_.Release();
        output_.Release();
        return false;
    }
    ownId_ = 0;
    packetizer_.SetOwnMemberId(0);
    // Without receivers SendPacket sends nothing until SetReceivers has been called.
    headCount_ = directCount_ = 0;
    started_ = true;
    return true;
}

void AudioProcessor::Stop()
{
    // Called before taking lock_, because the device callbacks take it too: a stop that waits for
    // a running callback while holding the lock would deadlock.
    server_.Stop();
    server_.Terminate();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A second call, such as the destructor's after an explicit Stop, ends here.
    if (!started_)
        return;
    input_.Release();
    output_.Release();
    started_ = false;
}

int32_t AudioProcessor::RunDevices(const AudioStreamParameters& capture,
                                   const AudioStreamParameters& playback)
{
    const int32_t code = server_.Run(capture, playback, this);
    // A run counts as capturing when it succeeded and names a capture device with at least one
    // channel. Playback alone leaves the flag false, and with it the announced audio bandwidth
    // unchanged.
    capturing_ = code == AudioResult::kOk && capture.deviceIndex >= 0 && capture.channels > 0;
    if (capturing_)
        UpdateBandWidthCapabilities();
    return code;
}

void AudioProcessor::StopDevices()
{
    // Not under lock_, for the same reason as in Stop.
    server_.Stop();
    capturing_ = false;
}

void AudioProcessor::SetCaptureVolume(double volume)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    server_.SetCaptureVolume(volume);
}

bool AudioProcessor::SetEncoder(int32_t codecIndex)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // On failure the old codec type stays, but the input has no encoder then, so the packetizer
    // emits no audio packets.
    if (!input_.SetEncoder(codecIndex))
        return false;
    packetizer_.SetCodecType(static_cast<uint16_t>(AudioCodecList::GetCodecType(codecIndex)));
    return true;
}

void AudioProcessor::SetBitRate(int32_t bitRate)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Kept as granted, for GetBitRate; the packetizer takes off the header share before the
    // encoder gets its rate.
    bitRate_ = bitRate;
    packetizer_.SetBitRate(bitRate);
}

int32_t AudioProcessor::GetBitRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return bitRate_;
}

int32_t AudioProcessor::GetFramesPerPacket()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return packetizer_.FramesPerPacket();
}

void AudioProcessor::SetReceivers(const uint32_t* ids, int32_t count)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        headCount_ = 0;
        // Ids beyond kMaxReceivers are ignored, and a count of 0 or less leaves the list empty.
        for (int32_t i = 0; i < count && i < kMaxReceivers; ++i)
            heads_[headCount_++] = ids[i];
        // Stays 0 when there is no view, and then the packets go to heads_ alone.
        directCount_ = 0;
        if (view_)
            view_->ExtractClusterHeads(heads_, headCount_, direct_, kMaxReceivers, directCount_, ownId_);
    }
    // Only a member that captures sends audio: until then the budget stays as the settings give it.
    if (capturing_)
        UpdateBandWidthCapabilities();
}

// Announces the audio bandwidth that sending to the current heads takes. The head count is copied
// under lock_ and the lock dropped again, so that the update of the configuration does not hold up
// the audio callbacks.
void AudioProcessor::UpdateBandWidthCapabilities()
{
    int32_t heads = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        heads = headCount_;
    }
    const AudioInfo* info = AudioInfo::GetInstance();
    Config* config = Config::GetInstance();
    QosBandWidthCapabilities& own = config->BeginCapabilitiesUpdate().EditBandWidthCapabilities();
    // Both limits grow with the number of heads, and the division turns bits into kilobits per
    // second: 3 heads at 16000 give 48. Members in direct_ are not counted, and without heads both
    // limits are 0.
    own.SetAudioBandWidth(heads * info->audioMinimumBps / 1000, heads * info->audioMaximumBps / 1000);
    config->EndCapabilitiesUpdate();
}

// Runs on the capture thread under the lock. The packet record becomes a fresh message per
// send, so nothing handed to the network module is written again here.
void AudioProcessor::SendPacket(const AudioPacket& packet)
{
    // With nobody to send to, the packet can still be heard through the monitor, but it counts
    // neither for the send rate nor for the trace.
    if (headCount_ == 0 && directCount_ == 0)
    {
        if (monitor_)
            packet.sync ? output_.AddSync(packet) : output_.AddPacket(packet);
        return;
    }
    if (directCount_ > 0)
    {
        // Members in direct_ get a message of their own, because its flags differ from the one for
        // the heads. Receive reads kFlagRelayed back and uses it in both the sender check and the
        // choice of relay targets.
        RefPtr<NetMessage> copy = MakeMessage(packet, AudioPacket::kFlagRelayed);
        AddMembers(*copy, direct_, directCount_);
        send_(copy);
    }
    if (headCount_ > 0)
    {
        RefPtr<NetMessage> message = MakeMessage(packet, 0);
        AddMembers(*message, heads_, headCount_);
        send_(message);
    }
    // Counted once per packet, however many messages and members it went to.
    sendEstimator_.AddPacket(packet.payloadLength);
    if (trace_)
        trace_->Record("send", packet.sequence, packet.flags, packet.sync ? 1 : 0);
    // The packet carries the own id as sender, so it lands in the stream that SetMonitor added for
    // that id.
    if (monitor_)
        packet.sync ? output_.AddSync(packet) : output_.AddPacket(packet);
}

// Takes a message from the network: type, sender and length are checked first, then it is relayed,
// then filed for playback. Messages that fail a check are dropped without a reply. The relay keeps
// the original senderId, so that its receivers file the sound under the member who spoke.
void AudioProcessor::Receive(const RefPtr<NetMessage>& handle, const sockaddr_in* from)
{
    if (!handle)
        return;
    const bool sync = handle->GetType() == AudioSyncMessage::kType;
    // The type must be known before the cast below, which does not check it.
    if (!sync && handle->GetType() != AudioDataMessage::kType)
        return;
    const auto& message = static_cast<const AudioPacketMessage&>(*handle);
    // From here on the view, the own id and the output are used, which other threads change under
    // the same lock.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const bool relayed = (message.flags & AudioPacket::kFlagRelayed) != 0;
    if (!IsAcceptedSender(view_, from, message.senderId, ownId_, relayed))
        return;
    // An overlong message is dropped whole; FromMessage alone would turn it into an empty packet.
    if (message.payloadLength > AudioPacketMessage::kMaxPayloadBytes)
        return;
    AudioPacket packet;
    FromMessage(message, sync, &packet);
    if (trace_)
        trace_->Record("receive", message.senderId, message.sequence);
    uint32_t targets[kMaxReceivers];
    const int32_t count = GetRelayTargets(*view_, message.senderId, ownId_, relayed, targets, kMaxReceivers);
    if (count > 0)
    {
        // The relay is a message of its own: the received one is never changed.
        RefPtr<NetMessage> copy = MakeMessage(packet, AudioPacket::kFlagRelayed);
        AddMembers(*copy, targets, count);
        send_(copy);
    }
    // The local copy is flagged as sync for the speaker stream; the message itself stays as
    // it came.
    sync ? output_.AddSync(packet) : output_.AddPacket(packet);
}

void AudioProcessor::SetOwnMemberId(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ownId_ = id;
    // The packetizer has its own copy for the senderId of new packets, so both must change
    // together.
    packetizer_.SetOwnMemberId(id);
}

uint32_t AudioProcessor::GetOwnMemberId()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return ownId_;
}

void AudioProcessor::SetInputVolume(double gain)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetInputVolume(gain);
}

void AudioProcessor::SetInputMuted(bool muted)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Nothing to do when the state stays the same; otherwise a repeated unmute would reset the
    // input in the middle of speech.
    if (packetizer_.InputActive() == !muted)
        return;
    packetizer_.SetInputActive(!muted);
    // Blocks were dropped while muted, so the input starts afresh and does not join new sound to
    // what it held before the gap.
    if (!muted)
        input_.Reset();
}

void AudioProcessor::SetVoiceVolume(double gain)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.SetVoiceVolume(gain);
}

void AudioProcessor::SetSoundVolume(double gain)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.SetSoundVolume(gain);
}

void AudioProcessor::SetOutputMuted(bool muted)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.SetMuted(muted);
}

void AudioProcessor::AddSpeaker(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.AddSpeaker(id);
}

void AudioProcessor::RemoveSpeaker(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.RemoveSpeaker(id);
}

void AudioProcessor::SetSpeakerBlocked(uint32_t id, bool blocked)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.SetSpeakerBlocked(id, blocked);
}

bool AudioProcessor::IsSpeakerBlocked(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The pointer is good only while the lock is held, since RemoveSpeaker deletes the stream.
    const AudioSpeakerStream* speaker = output_.FindSpeaker(id);
    return speaker != nullptr && speaker->IsBlocked();
}

std::vector<uint32_t> AudioProcessor::GetBlockedSpeakers()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The ids are copied, so the caller can use the list after the lock is gone.
    std::vector<uint32_t> blocked;
    for (const auto& speaker : output_.Speakers())
    {
        if (speaker->IsBlocked())
            blocked.push_back(speaker->MemberId());
    }
    return blocked;
}

int64_t AudioProcessor::GetSpeakerBlockFlushes(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const AudioSpeakerStream* speaker = output_.FindSpeaker(id);
    return speaker != nullptr ? speaker->BlockFlushes() : 0;
}

double AudioProcessor::GetSpeakerLevel(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetSpeakerLevel(id);
}

bool AudioProcessor::GetSpeakerTimeCode(uint32_t id, uint16_t* timeCode)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetSpeakerTimeCode(id, timeCode);
}

int32_t AudioProcessor::GetSpeakerBitRate(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetSpeakerBitRate(id);
}

uint16_t AudioProcessor::GetOwnTimeCode()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The signed offset is reinterpreted modulo 65536: -1 becomes 65535.
    return static_cast<uint16_t>(input_.OwnTimeOffset());
}

double AudioProcessor::GetInputLevel()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // While muted the level reads 0, because the meter may still hold the value of the last block
    // processed.
    return packetizer_.InputActive() ? input_.GetLevel() : 0.0;
}

double AudioProcessor::GetTotalLevel()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetTotalLevel();
}

double AudioProcessor::GetVoiceLevel()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetVoiceLevel();
}

double AudioProcessor::GetSoundLevel()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.GetSoundLevel();
}

void AudioProcessor::ResetLevels()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.ResetLevel();
    output_.ResetLevels();
}

bool AudioProcessor::InSilenceState()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return packetizer_.InSilenceState();
}

void AudioProcessor::SetMonitor(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    monitor_ = on;
    // The output makes the stream under the own id of this moment, so SetOwnMemberId has to come
    // first.
    output_.SetMonitor(on, ownId_);
}

void AudioProcessor::SetEchoCancellation(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    echoCanceller_.SetEchoCancellation(on);
}

void AudioProcessor::SetNoiseSuppression(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    echoCanceller_.SetNoiseSuppression(on);
}

void AudioProcessor::SetDereverberation(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    echoCanceller_.SetDereverberation(on);
}

void AudioProcessor::SetManualCalibration(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.SetManualCalibration(on);
}

void AudioProcessor::StartTimedCalibration(double milliseconds)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.StartTimedCalibration(milliseconds);
}

void AudioProcessor::ReloadThresholds()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    input_.ReloadThresholds();
}

bool AudioProcessor::PlayWave(const uint8_t* data, int64_t size, double gain, double pan, bool sound)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.PlayWave(data, size, gain, pan, sound);
}

bool AudioProcessor::PlayWaveFile(const std::string& name, double gain, double pan, bool sound)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.PlayWaveFile(name, gain, pan, sound);
}

void AudioProcessor::StopWaves()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    output_.RemoveAllWaveStreams();
}

bool AudioProcessor::IsPlayingWave()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.IsPlayingWave();
}

int32_t AudioProcessor::GetSendBitRate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return sendEstimator_.GetBitRate();
}

int32_t AudioProcessor::GetLongestPacketWaitMs()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return output_.LongestPacketWaitMs();
}

int32_t AudioProcessor::GetReceiverCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Counts the heads, without the members in direct_, and gives 0 while muted.
    return packetizer_.InputActive() ? headCount_ : 0;
}

void AudioProcessor::ProcessCapture(const int16_t* samples, int32_t frames,
                                    const AudioStreamParameters& parameters)
{
    // Held for the whole block, so settings change between blocks and not within one. SendPacket
    // and send_ run under it as well, so send_ must not wait for another thread that needs this
    // lock.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (trace_)
    {
        // Searched in the raw block, before processing can shift or soften the click. Each traced
        // block has to pass through, because the detector counts quiet frames across blocks.
        const int32_t onset = captureOnsets_.Find(samples, frames, parameters.channels);
        if (onset >= 0)
        {
            trace_->Record("capture", onset, static_cast<int64_t>(parameters.sampleRate),
                           server_.CaptureDelayFrames());
        }
    }
    packetizer_.ProcessCapture(samples, frames, parameters);
}

void AudioProcessor::ProcessPlayback(int16_t* samples, int32_t frames,
                                     const AudioStreamParameters& parameters)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Has to run before the trace, which reads the finished samples and the streams' updated
    // packet counts.
    output_.Process(samples, frames, parameters);
    if (trace_)
        TracePlayback(samples, frames, parameters);
}

// Notes which members' packets went into the block just mixed and whether a click starts in it.
// The caller makes sure that trace_ is not null and that the lock is held.
void AudioProcessor::TracePlayback(const int16_t* samples, int32_t frames,
                                   const AudioStreamParameters& parameters)
{
    for (const auto& speaker : output_.Speakers())
    {
        // A member seen for the first time starts at 0, so its first played packet is recorded.
        int64_t& played = tracedPlays_[speaker->MemberId()];
        // One line per member and block, with the latest sequence: if the count went from 7 to 9,
        // the earlier of the two packets gets no line.
        if (speaker->PlayedPackets() != played)
            trace_->Record("play", speaker->MemberId(), speaker->LastSequence());
        played = speaker->PlayedPackets();
    }
    const int32_t onset = playbackOnsets_.Find(samples, frames, parameters.channels);
    if (onset >= 0)
    {
        trace_->Record("write", onset, static_cast<int64_t>(parameters.sampleRate),
                       server_.PlaybackDelayFrames());
    }
}
