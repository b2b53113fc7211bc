// VideoTheoraEncoder: the encoder's settings, (re)initialisation and one packet per picture.
#include "mods/video/codec/theora/video_theora_encoder.h"

#include <cstring>

#include "base/debug/debug.h"
#include "mods/video/codec/theora/video_theora_decoder.h"

// Picks a codec object by id and drives a libtheora encoder that turns one three-plane picture
// into one packet. SetFormat and SetBitRate both run InitInternal, which tears down a running
// encoder, sets up state_ again and stores the settings that Encode and the next SetBitRate read.
// Encode works only between a successful set-up and Close, and initialised_ marks that span.
std::unique_ptr<VideoEncoder> CreateVideoEncoder(int32_t codec)
{
    if (codec != kVideoCodecTheora)
    {
        return nullptr;
    }
    return std::make_unique<VideoTheoraEncoder>();
}

std::unique_ptr<VideoDecoder> CreateVideoDecoder(int32_t codec)
{
    if (codec != kVideoCodecTheora)
    {
        return nullptr;
    }
    return std::make_unique<VideoTheoraDecoder>();
}

void VideoTheoraEncoder::FillInfo(theora_info& info, int32_t width, int32_t height, int32_t bitRate,
                                  int32_t frameRate)
{
    theora_info_init(&info);
    info.width = static_cast<ogg_uint32_t>(width);
    info.height = static_cast<ogg_uint32_t>(height);
    info.frame_width = static_cast<ogg_uint32_t>(width);
    info.frame_height = static_cast<ogg_uint32_t>(height);
    info.offset_x = 0;
    info.offset_y = 0;
    // The rate is a fraction of pictures per second, so 15 becomes 15/1.
    info.fps_numerator = static_cast<ogg_uint32_t>(frameRate);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = OC_CS_ITU_REC_470BG;
    info.target_bitrate = bitRate;
    info.quality = 0;
    info.quick_p = 1;
    info.dropframes_p = 0;
    info.keyframe_auto_p = 1;
    info.keyframe_frequency = 30;
    info.keyframe_frequency_force = 30;
    info.keyframe_data_target_bitrate = static_cast<ogg_uint32_t>(bitRate);
    info.keyframe_auto_threshold = 80;
    info.keyframe_mindistance = 8;
    info.noise_sensitivity = 1;
    info.pixelformat = OC_PF_420;
}

bool VideoTheoraEncoder::IsColorFormatSupported(VideoColorFormat format) const
{
    return format == VideoColorFormat::Yuv420p || format == VideoColorFormat::Yvu420p;
}

bool VideoTheoraEncoder::SetFormat(int32_t width, int32_t height, VideoColorFormat format, int32_t bitRate,
                                   int32_t frameRate)
{
    return InitInternal(width, height, format, bitRate, frameRate);
}

bool VideoTheoraEncoder::SetBitRate(int32_t bitRate, int32_t frameRate)
{
    return InitInternal(width_, height_, format_, bitRate, frameRate);
}

bool VideoTheoraEncoder::InitInternal(int32_t width, int32_t height, VideoColorFormat format, int32_t bitRate,
                                      int32_t frameRate)
{
    // The old encoder goes first, so a refused change leaves none running: Encode then returns -1
    // and GetBitRate 0 until a later set-up succeeds.
    if (initialised_)
    {
        Close();
    }
    // Theora codes in blocks of 16 by 16, and FillInfo passes the size on unrounded. Zero also
    // passes this test, so the range check below is needed too.
    if (width % 16 != 0)
    {
        DEBUG_ASSERT("video frame width is not a multiple of 16");
    }
    if (height % 16 != 0)
    {
        DEBUG_ASSERT("video frame height is not a multiple of 16");
    }
    if (!IsColorFormatSupported(format))
    {
        DEBUG_ASSERT("selected unsupported color format.");
    }
    if (width <= 0 || height <= 0 || frameRate <= 0)
    {
        DEBUG_ERROR("no video encoder for %dx%d at %d frames/s", static_cast<int>(width),
                    static_cast<int>(height), static_cast<int>(frameRate));
        return false;
    }
    theora_info info;
    FillInfo(info, width, height, bitRate, frameRate);
    const int result = theora_encode_init(&state_, &info);
    theora_info_clear(&info);
    if (result != 0)
    {
        DEBUG_ERROR("the video encoder refused %dx%d (%d)", static_cast<int>(width), static_cast<int>(height),
                    result);
        // initialised_ is still false here, so Close will not touch state_; zeroing it gives the
        // next attempt the same start as a new object.
        std::memset(&state_, 0, sizeof state_);
        return false;
    }
    ogg_packet packet;
    theora_comment comment;
    theora_comment_init(&comment);
    // The header packets have to be requested before the first picture is submitted, in the order
    // identification, comment, tables.
    theora_encode_header(&state_, &packet);
    theora_encode_comment(&comment, &packet);
    // theora_encode_comment hands back a buffer of its own, which the caller frees.
    _ogg_free(packet.packet);
    theora_encode_tables(&state_, &packet);
    theora_comment_clear(&comment);
    width_ = width;
    height_ = height;
    format_ = format;
    bitRate_ = bitRate;
    frameRate_ = frameRate;
    initialised_ = true;
    return true;
}

int32_t VideoTheoraEncoder::Encode(uint8_t* destination, const uint8_t* source, int32_t capacity,
                                   bool& notKeyFrame)
{
    if (!initialised_)
    {
        return -1;
    }
    yuv_buffer picture;
    picture.y_width = width_;
    picture.y_height = height_;
    picture.y_stride = width_;
    picture.uv_width = width_ / 2;
    picture.uv_height = height_ / 2;
    picture.uv_stride = width_ / 2;
    uint8_t* planes = const_cast<uint8_t*>(source);
    // For 320x240 the luma takes 76800 bytes and each chroma plane 160 * 120 = 19200, so first
    // starts at 76800 and second at 96000. The source holds all 115200 bytes with no padding
    // between rows.
    uint8_t* first = planes + static_cast<size_t>(width_) * height_;
    uint8_t* second = first + static_cast<size_t>(width_ / 2) * (height_ / 2);
    picture.y = planes;
    picture.u = format_ == VideoColorFormat::Yuv420p ? first : second;
    picture.v = format_ == VideoColorFormat::Yuv420p ? second : first;
    if (theora_encode_YUVin(&state_, &picture) != 0)
    {
        return -2;
    }
    ogg_packet packet;
    if (theora_encode_packetout(&state_, 0, &packet) != 1)
    {
        return -3;
    }
    // By now the encoder has taken in the picture, so after -4 it goes on from a picture the
    // caller never received.
    if (packet.bytes > capacity)
    {
        return -4;
    }
    std::memcpy(destination, packet.packet, static_cast<size_t>(packet.bytes));
    // libtheora answers 1 for a key frame, 0 for other pictures and a negative value for a packet
    // without picture data, so all but 1 count as no key frame. On the error returns the caller's
    // flag keeps its old value.
    notKeyFrame = theora_packet_iskeyframe(&packet) != 1;
    return static_cast<int32_t>(packet.bytes);
}

void VideoTheoraEncoder::Close()
{
    // The flag makes a repeated call do nothing, as when the destructor runs after an explicit
    // Close.
    if (initialised_)
    {
        theora_clear(&state_);
        std::memset(&state_, 0, sizeof state_);
        initialised_ = false;
    }
}
