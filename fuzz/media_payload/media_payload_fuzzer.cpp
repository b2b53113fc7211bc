// Feeds peers' media messages through the receive processing: each message is read from its
// bytes as the network module reads a datagram's payload, then taken where the audio and video
// modules take a received message (the audio processor with its speaker streams, jitter buffer
// and Speex decoders narrow and wide band; the video processor with its receive streams and
// the Theora decoder), and the playout pulls what the streams made of it. Nothing a peer sends
// may crash, hang or leak.
//
// Input: records of selector (1 byte), length (2 bytes, little-endian) and that many bytes.
// Selector % 4: 0 an audio data message, 1 an audio sync message, 2 a video message (the bytes
// follow the message's type word), 3 the playout advances by the first byte's value in ms.
// Each message is followed by a playout step of 20 ms. The playout pulls sound in the blocks
// a device asks for. A critical error (what closes the client) counts as a finding.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug/context_member.h"
#include "base/event/core_events.h"
#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/net_message/net_message.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/audio_group_view.h"
#include "mods/audio/processor/audio_processor.h"
#include "mods/audio/server/audio_server.h"
#include "mods/media_common/media_common.h"
#include "mods/network/media_messages.h"
#include "mods/network/network_message_factory.h"
#include "mods/video/processor/video_processor.h"
#include "mods/video/video_group_view.h"

namespace
{

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kPeerId = 2;    // the member whose packets the input holds
constexpr uint32_t kClusterId = 3; // a member of the own LAN cluster, who gets relayed copies
constexpr int32_t kPlaybackRate =
    16000; // a device rate both codecs meet: wide band direct, narrow band resampled

sockaddr_in AddressOf(uint32_t id)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001);
    address.sin_port = htons(static_cast<uint16_t>(41000 + id));
    return address;
}

// Members 2 and 3 at their addresses; 3 shares the own LAN cluster, so what 2 sends is relayed.
template <class Base> class FakeView : public Base
{
public:
    uint32_t GetMyUserID() override { return kOwnId; }
    bool IsKnownAddress(uint32_t id, const sockaddr_in& address) override
    {
        return (id == kPeerId || id == kClusterId) && address.sin_port == AddressOf(id).sin_port;
    }
    uint32_t FindMemberByAddress(const sockaddr_in& address) override
    {
        for (uint32_t id : {kPeerId, kClusterId})
        {
            if (IsKnownAddress(id, address))
                return id;
        }
        return 0;
    }
    void ExtractClusterHeads(uint32_t*, int32_t& count, uint32_t*, int32_t, int32_t& clusterCount,
                             uint32_t) override
    {
        count = 0;
        clusterCount = 0;
    }
    int32_t GetClusterSize(uint32_t) override { return 2; }
    void GetRelayTargets(uint32_t sender, uint32_t, uint32_t* ids, int32_t& count) override
    {
        count = 0;
        if (sender != kClusterId)
            ids[count++] = kClusterId;
    }
};

// A critical error closes the client: no peer's packet may cause one.
class CriticalErrorWatch : public EventReceiver
{
public:
    CriticalErrorWatch() { Connect(EventId::AppCriticalError); }
    void Receive(const RefPtr<Event>&) override
    {
        fprintf(stderr, "a received media message raised a critical error\n");
        abort();
    }
};

uint32_t videoClockMs = 0;
uint32_t VideoClock()
{
    return videoClockMs;
}

struct Receiver
{
    Receiver()
        : audio([](const RefPtr<NetMessage>&) {}, &audioView),
          video([](const RefPtr<NetMessage>&) {}, &videoView, VideoClock)
    {
        NetworkMessageFactory::RegisterMessages();
        // No sound devices: the playout runs on the blocks this target hands the processor.
        AudioServer::SetDeviceList(std::make_shared<AudioDeviceList>());
        if (!audio.Start())
            abort();
        audio.SetOwnMemberId(kOwnId);
        audio.AddSpeaker(kPeerId);
        video.SetOwnId(kOwnId);
    }

    // The peer's streams start each input empty: the video stream is made anew, the speaker
    // stream (whose 2 MiB of buffers would cost more than the input) is flushed by blocking it
    // and letting it play again.
    void Reset()
    {
        audio.SetSpeakerBlocked(kPeerId, true);
        audio.SetSpeakerBlocked(kPeerId, false);
        video.RemoveClient(kPeerId);
        video.AddClient(kPeerId);
        videoClockMs = 100000;
    }

    // What the network module does with a reassembled payload, and the media modules with
    // the message: read by its type word, the source address added, taken by type.
    void Deliver(uint32_t type, const uint8_t* body, size_t size)
    {
        std::vector<uint8_t> bytes(4 + size);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(type >> (8 * i));
        if (size > 0)
            std::memcpy(bytes.data() + 4, body, size);
        NetMessageCreator creator = NetMessageRegistry::Find(type);
        if (creator == nullptr)
            abort();
        RefPtr<NetMessage> message;
        NetMessageFactory::CreateAndRead(message, creator, bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!message)
            return;
        message->AddAddress(AddressOf(kPeerId));
        if (type == VideoDataMessage::kType)
            video.OnVideoData(message, SourceAddressOf(*message));
        else
            audio.Receive(message, SourceAddressOf(*message));
    }

    void Play(uint32_t stepMs)
    {
        AudioStreamParameters parameters;
        parameters.sampleRate = kPlaybackRate;
        parameters.channels = 1;
        const int32_t blocks =
            (kPlaybackRate / 1000 * static_cast<int32_t>(stepMs) + AudioServer::kBlockFrames - 1) /
            AudioServer::kBlockFrames;
        int16_t block[AudioServer::kBlockFrames];
        for (int32_t i = 0; i < blocks; ++i)
            audio.ProcessPlayback(block, AudioServer::kBlockFrames, parameters);
        videoClockMs += stepMs;
        video.ProcessOutput();
    }

    FakeView<AudioGroupView> audioView;
    FakeView<VideoGroupView> videoView;
    AudioProcessor audio;
    VideoProcessor video;
    CriticalErrorWatch watch;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The language and the profile's settings that the modules read live for the whole run.
    static ContextMember<Language>* const language = new ContextMember<Language>();
    static ContextMember<Config>* const settings = new ContextMember<Config>();
    (void)language;
    (void)settings;
    static Receiver* receiver = new Receiver();
    if (size > 200000)
        return 0;
    receiver->Reset();
    size_t at = 0;
    while (size - at >= 3)
    {
        const uint8_t selector = data[at] % 4;
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* body = data + at + 3;
        at += 3 + length;
        switch (selector)
        {
        case 0:
            receiver->Deliver(AudioDataMessage::kType, body, length);
            break;
        case 1:
            receiver->Deliver(AudioSyncMessage::kType, body, length);
            break;
        case 2:
            receiver->Deliver(VideoDataMessage::kType, body, length);
            break;
        default:
            receiver->Play(length > 0 ? body[0] : 0);
            continue;
        }
        receiver->Play(20);
    }
    return 0;
}
