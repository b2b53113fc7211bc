// Writes the media target's seed corpus: real packets of a member, made by the encoders the
// client sends with (Speex narrow and wide band, Theora), as the target's input records.
// Usage: media_payload_seeds DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/network/media_messages.h"
#include "mods/video/codec/video_encoder.h"

namespace
{

// The same number as kPeerId in the media target, which adds this member as speaker and video
// client before it delivers records.
constexpr uint32_t kPeerId = 2;

// One input record: selector, length (little-endian), the message bytes after the type word.
void AddRecord(std::vector<uint8_t>& input, uint8_t selector, NetMessage& message)
{
    // Larger than the biggest body two length bytes can express (65535) plus the type word.
    std::vector<uint8_t> bytes(70000);
    uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (end == nullptr)
    {
        fprintf(stderr, "a message did not write\n");
        exit(1);
    }
    // The four-byte type word is cut off because the target rebuilds it from the selector. A body
    // of 300 bytes (0x012C) gets the length bytes 0x2C, 0x01.
    const size_t length = static_cast<size_t>(end - bytes.data()) - 4;
    input.push_back(selector);
    input.push_back(static_cast<uint8_t>(length));
    input.push_back(static_cast<uint8_t>(length >> 8));
    input.insert(input.end(), bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

void AddPlayoutStep(std::vector<uint8_t>& input, uint8_t ms)
{
    // Selector 3 with a one-byte body, so a single step spans at most 255 ms.
    input.insert(input.end(), {3, 1, 0, ms});
}

// count packets of a tone, framesPerPacket codec frames each; every lossEvery-th is left out.
std::vector<uint8_t> SpeechPackets(int32_t codec, int32_t bitRate, int count, int framesPerPacket,
                                   int lossEvery)
{
    std::unique_ptr<AudioEncoder> encoder(CreateAudioEncoder(codec));
    if (!encoder || !encoder->Init())
        exit(1);
    encoder->SetBitRate(bitRate);
    const int32_t frameSize = encoder->GetFrameSize();
    const double rate = encoder->GetSampleRate();
    std::vector<float> samples(static_cast<size_t>(frameSize * framesPerPacket));
    std::vector<uint8_t> input;
    // Counts on across packets, so the tone has no phase jump where one packet ends and the next
    // begins.
    int64_t sample = 0;
    for (int n = 0; n < count; ++n)
    {
        for (float& value : samples)
            value =
                static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * static_cast<double>(sample++) / rate));
        AudioDataMessage message;
        message.senderId = kPeerId;
        message.sequence = static_cast<uint16_t>(1000 + n);
        // Start of the packet in ms. With 160-sample frames at 8000 Hz and two frames per packet,
        // packet 3 gets 3 * 2 * 160 * 1000 / 8000 = 120.
        message.timeCode = static_cast<uint16_t>(n * framesPerPacket * frameSize * 1000 / rate);
        message.codec = static_cast<uint16_t>(codec);
        message.frames = static_cast<uint8_t>(framesPerPacket);
        const int32_t bytes = encoder->EncodeFrames(message.payload, samples.data(),
                                                    AudioPacketMessage::kMaxPayloadBytes, framesPerPacket);
        if (bytes < 0)
            exit(1);
        message.payloadLength = static_cast<uint16_t>(bytes);
        // Skipped only after encoding, so the encoder's state and the sequence have moved on and
        // the receiver sees a real gap. With lossEvery 4 and 12 packets, sequences 1003, 1007 and
        // 1011 are missing; 0 drops none.
        if (lossEvery > 0 && n % lossEvery == lossEvery - 1)
            continue;
        AddRecord(input, 0, message);
    }
    // The sender falls silent: sync packets, then the stream plays out.
    AudioSyncMessage sync;
    sync.senderId = kPeerId;
    // The number after the last packet's, so a lost final packet still shows as a gap before the
    // sync.
    sync.sequence = static_cast<uint16_t>(1000 + count);
    sync.codec = static_cast<uint16_t>(codec);
    sync.frames = static_cast<uint8_t>(framesPerPacket);
    AddRecord(input, 1, sync);
    AddPlayoutStep(input, 200);
    return input;
}

// count Theora pictures of a moving gradient; the first is a key frame.
std::vector<uint8_t> VideoPackets(int32_t width, int32_t height, int count)
{
    std::unique_ptr<VideoEncoder> encoder = CreateVideoEncoder(kVideoCodecTheora);
    if (!encoder || !encoder->Init() ||
        !encoder->SetFormat(width, height, VideoColorFormat::Yuv420p, 200000, 15))
        exit(1);
    // One full brightness plane and two quarter-size colour planes: 320x240 takes 76800 + 38400 =
    // 115200 bytes. The loop below rewrites only the brightness, so the colour planes stay at the
    // neutral 128.
    std::vector<uint8_t> picture(static_cast<size_t>(width * height * 3 / 2), 128);
    std::vector<uint8_t> packet(static_cast<size_t>(kVideoPayloadCapacity));
    std::vector<uint8_t> input;
    for (int n = 0; n < count; ++n)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                picture[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(x * 2 + y + n * 8);
        bool notKeyFrame = false;
        const int32_t length =
            encoder->Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKeyFrame);
        // A failed picture adds neither message nor playout step, but n still advances, so its
        // sequence number stays unused.
        if (length < 0)
            continue;
        VideoDataMessage message;
        message.senderId = kPeerId;
        message.sequence = static_cast<uint16_t>(500 + n);
        message.timeCode = static_cast<uint16_t>(n * 66);
        message.codec = kVideoCodecTheora;
        message.width = static_cast<uint16_t>(width);
        message.height = static_cast<uint16_t>(height);
        message.flags = notKeyFrame ? VideoDataMessage::kFlagNotKeyFrame : 0;
        message.payload.assign(packet.begin(), packet.begin() + length);
        AddRecord(input, 2, message);
        // Matches the 66 ms between time codes; the target plays another 20 ms after each message,
        // so its clock moves 86 ms per picture.
        AddPlayoutStep(input, 66);
    }
    return input;
}

void Write(const std::string& folder, const char* name, const std::vector<uint8_t>& input)
{
    const std::string path = folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail to reach the disk only then. The folder
    // must exist already, as fopen does not create it.
    if (file == nullptr || fwrite(input.data(), 1, input.size(), file) != input.size() || fclose(file) != 0)
    {
        fprintf(stderr, "%s cannot be written\n", path.c_str());
        exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Write(folder, "speex_narrow", SpeechPackets(AudioCodecType::SpeexNarrowBand, 15000, 12, 2, 0));
    Write(folder, "speex_wide_with_loss", SpeechPackets(AudioCodecType::SpeexWideBand, 24000, 12, 1, 4));
    Write(folder, "theora_320x240", VideoPackets(320, 240, 4));
    std::vector<uint8_t> both = SpeechPackets(AudioCodecType::SpeexWideBand, 20000, 4, 2, 0);
    const std::vector<uint8_t> video = VideoPackets(176, 144, 2);
    // Records carry their own length and the input has no header, so two inputs can simply be
    // joined; the video starts after the speech has played out.
    both.insert(both.end(), video.begin(), video.end());
    Write(folder, "speex_and_theora", both);
    return 0;
}
