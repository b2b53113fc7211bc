// vorlan-videotool: Theora encode and decode, and colour conversion round trips, on Y4M files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mods/video/codec/theora/video_theora_decoder.h"
#include "mods/video/codec/theora/video_theora_encoder.h"
#include "mods/video/processor/video_color_format.h"
#include "y4m_file.h"

namespace
{

const char kUsage[] =
    "usage: vorlan-videotool roundtrip IN.y4m OUT.y4m --bitrate KBPS\n"
    "       vorlan-videotool convert IN.y4m OUT.y4m --via FORMAT\n"
    "roundtrip codes every picture with Theora at KBPS kbit/s and decodes it again (sizes must be\n"
    "multiples of 16); convert turns every picture into FORMAT (GRAY8, COLOR8, BGR565, RGB565, BGR24,\n"
    "RGB24, BGRX32, XBGR32, RGBX32, XRGB32, YUV420P, YVU420P, YUYV, YVYU, UYVY, VYUY, YUV422P, YVU422P)\n"
    "and back. Each prints one JSON line of figures last.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vorlan-videotool: %s\n", message.c_str());
    return 1;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Roundtrip(const std::string& in, const std::string& out, int32_t kbps)
{
    Y4mReader reader;
    std::string error;
    if (!reader.Open(in, error))
    {
        return Fail(error);
    }
    if (reader.width % 16 != 0 || reader.height % 16 != 0 || reader.width > VideoTheoraDecoder::kMaxWidth ||
        reader.height > VideoTheoraDecoder::kMaxHeight)
    {
        return Fail("the coder takes sizes that are multiples of 16 up to 1600x1200, not " +
                    std::to_string(reader.width) + "x" + std::to_string(reader.height));
    }
    const int32_t frameRate = std::max(1, reader.rateNumerator / reader.rateDenominator);
    VideoTheoraEncoder encoder;
    VideoTheoraDecoder decoder;
    if (!encoder.SetFormat(reader.width, reader.height, VideoColorFormat::Yuv420p, kbps * 1000, frameRate) ||
        !decoder.SetFormat(reader.width, reader.height, VideoColorFormat::Yuv420p))
    {
        return Fail("the Theora coder could not be set up");
    }
    Y4mWriter writer;
    if (!writer.Open(out, reader.width, reader.height, reader.rateNumerator, reader.rateDenominator))
    {
        return Fail("cannot write " + out);
    }
    std::vector<uint8_t> picture,
        decoded(VideoColorFormat::GetPictureSize(reader.width, reader.height, VideoColorFormat::Yuv420p)),
        packet(kVideoPayloadCapacity);
    int64_t bytes = 0;
    int frames = 0;
    std::string keyFrames;
    while (reader.Next(picture, error))
    {
        bool notKey = true;
        const int32_t length = encoder.Encode(packet.data(), picture.data(), kVideoPayloadCapacity, notKey);
        if (length < 0)
        {
            return Fail("picture " + std::to_string(frames) + " could not be coded (" +
                        std::to_string(length) + ")");
        }
        if (!decoder.Decode(decoded.data(), packet.data(), length))
        {
            return Fail("picture " + std::to_string(frames) + " could not be decoded");
        }
        if (!writer.Write(decoded))
        {
            return Fail("cannot write " + out);
        }
        if (!notKey)
        {
            keyFrames += (keyFrames.empty() ? "" : ",") + std::to_string(frames);
        }
        bytes += length;
        ++frames;
    }
    if (!error.empty())
    {
        return Fail(in + ": " + error);
    }
    if (!writer.Close())
    {
        return Fail("cannot write " + out);
    }
    const double seconds =
        frames > 0 ? frames * static_cast<double>(reader.rateDenominator) / reader.rateNumerator : 0;
    std::printf(
        "{\"frames\":%d,\"width\":%d,\"height\":%d,\"bytes\":%lld,\"kbps\":%.1f,\"keyFrames\":[%s]}\n",
        frames, static_cast<int>(reader.width), static_cast<int>(reader.height),
        static_cast<long long>(bytes), seconds > 0 ? bytes * 8 / seconds / 1000 : 0.0, keyFrames.c_str());
    return 0;
}

int32_t FormatByName(const std::string& name)
{
    for (int32_t code = 1; code <= VideoColorFormat::kFormatCount; ++code)
    {
        if (name == GetColorFormatName(code))
        {
            return code;
        }
    }
    return 0;
}

int Convert(const std::string& in, const std::string& out, const std::string& via)
{
    const int32_t format = FormatByName(via);
    if (format == 0)
    {
        return Fail("unknown colour format " + via);
    }
    Y4mReader reader;
    std::string error;
    if (!reader.Open(in, error))
    {
        return Fail(error);
    }
    Y4mWriter writer;
    if (!writer.Open(out, reader.width, reader.height, reader.rateNumerator, reader.rateDenominator))
    {
        return Fail("cannot write " + out);
    }
    const int32_t w = reader.width, h = reader.height;
    std::vector<uint8_t> picture,
        middle(VideoColorFormat::GetPictureSize(w, h, format) + VideoColorFormat::kPaletteBytes),
        back(VideoColorFormat::GetPictureSize(w, h, VideoColorFormat::Yuv420p));
    int frames = 0;
    while (reader.Next(picture, error))
    {
        if (!ConvertColorFormat(middle.data(), picture.data(), w, h, format, VideoColorFormat::Yuv420p) ||
            !ConvertColorFormat(back.data(), middle.data(), w, h, VideoColorFormat::Yuv420p, format) ||
            !writer.Write(back))
        {
            return Fail("picture " + std::to_string(frames) + " could not be converted");
        }
        ++frames;
    }
    if (!error.empty())
    {
        return Fail(in + ": " + error);
    }
    if (!writer.Close())
    {
        return Fail("cannot write " + out);
    }
    std::printf("{\"frames\":%d,\"width\":%d,\"height\":%d,\"via\":\"%s\"}\n", frames, static_cast<int>(w),
                static_cast<int>(h), GetColorFormatName(format));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        return Usage();
    }
    const std::string command = argv[1], option = argv[4], value = argv[5];
    if (command == "roundtrip" && option == "--bitrate")
    {
        char* end = nullptr;
        const long kbps = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || kbps < 1 || kbps > 100000)
        {
            return Fail("--bitrate takes kbit/s from 1 to 100000");
        }
        return Roundtrip(argv[2], argv[3], static_cast<int32_t>(kbps));
    }
    if (command == "convert" && option == "--via")
    {
        return Convert(argv[2], argv[3], value);
    }
    return Usage();
}
