// VideoTheoraDecoder: header packets from a throw-away encoder, then packets to planes.
#include "mods/video/codec/theora/video_theora_decoder.h"

#include <cstring>

#include "base/debug/debug.h"
#include "mods/video/codec/theora/video_theora_encoder.h"

bool VideoTheoraDecoder::IsColorFormatSupported(VideoColorFormat format) const
{
    return format == VideoColorFormat::Yuv420p || format == VideoColorFormat::Yvu420p;
}

bool VideoTheoraDecoder::SetFormat(int32_t width, int32_t height, VideoColorFormat format)
{
    if (initialised_)
    {
        Close();
    }
    // Sizes come from the wire: refuse what the encoder could not make before it would report.
    if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0 || width > kMaxWidth ||
        height > kMaxHeight)
    {
        DEBUG_ERROR("no video decoder for a picture of %dx%d", static_cast<int>(width),
                    static_cast<int>(height));
        return false;
    }
    if (!IsColorFormatSupported(format))
    {
        DEBUG_ASSERT("selected unsupported color format.");
    }
    theora_state encoder;
    theora_info settings;
    VideoTheoraEncoder::FillInfo(settings, width, height, 100000, 15);
    const int made = theora_encode_init(&encoder, &settings);
    theora_info_clear(&settings);
    if (made != 0)
    {
        return false;
    }
    theora_comment comment;
    theora_comment_init(&comment);
    theora_info info;
    theora_info_init(&info);
    bool ok = true;
    for (int header = 0; header < 3 && ok; ++header)
    {
        ogg_packet packet;
        bool own = false;
        if (header == 0)
        {
            ok = theora_encode_header(&encoder, &packet) == 0;
        }
        else if (header == 1)
        {
            theora_comment empty;
            theora_comment_init(&empty);
            ok = theora_encode_comment(&empty, &packet) == 0;
            theora_comment_clear(&empty);
            own = ok;
        }
        else
        {
            ok = theora_encode_tables(&encoder, &packet) == 0;
        }
        ok = ok && theora_decode_header(&info, &comment, &packet) == 0;
        if (own)
        {
            _ogg_free(packet.packet);
        }
    }
    theora_clear(&encoder);
    theora_comment_clear(&comment);
    if (!ok || theora_decode_init(&state_, &info) != 0)
    {
        theora_info_clear(&info);
        std::memset(&state_, 0, sizeof state_);
        return false;
    }
    theora_info_clear(&info);
    width_ = width;
    height_ = height;
    format_ = format;
    initialised_ = true;
    return true;
}

bool VideoTheoraDecoder::Decode(uint8_t* destination, const uint8_t* data, int32_t length)
{
    if (!initialised_ || data == nullptr || length <= 0)
    {
        return false;
    }
    ogg_packet packet;
    std::memset(&packet, 0, sizeof packet);
    packet.packet = const_cast<unsigned char*>(data);
    packet.bytes = length;
    yuv_buffer picture;
    if (theora_decode_packetin(&state_, &packet) != 0 || theora_decode_YUVout(&state_, &picture) != 0)
    {
        return false;
    }
    if (picture.y_width < width_ || picture.y_height < height_)
    {
        return false;
    }
    for (int32_t row = 0; row < height_; ++row)
    {
        std::memcpy(destination + static_cast<size_t>(row) * width_,
                    picture.y + static_cast<ptrdiff_t>(row) * picture.y_stride, static_cast<size_t>(width_));
    }
    if (height_ > 1)
    {
        const int32_t cw = width_ / 2, ch = height_ / 2;
        uint8_t* first = destination + static_cast<size_t>(width_) * height_;
        uint8_t* second = first + static_cast<size_t>(cw) * ch;
        const unsigned char* cb = picture.u;
        const unsigned char* cr = picture.v;
        uint8_t* toCb = format_ == VideoColorFormat::Yuv420p ? first : second;
        uint8_t* toCr = format_ == VideoColorFormat::Yuv420p ? second : first;
        for (int32_t row = 0; row < ch; ++row)
        {
            std::memcpy(toCb + static_cast<size_t>(row) * cw,
                        cb + static_cast<ptrdiff_t>(row) * picture.uv_stride, static_cast<size_t>(cw));
            std::memcpy(toCr + static_cast<size_t>(row) * cw,
                        cr + static_cast<ptrdiff_t>(row) * picture.uv_stride, static_cast<size_t>(cw));
        }
    }
    return true;
}

void VideoTheoraDecoder::Close()
{
    if (initialised_)
    {
        theora_clear(&state_);
        std::memset(&state_, 0, sizeof state_);
        initialised_ = false;
    }
}
