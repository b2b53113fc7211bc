// VideoInputProcessor: rates from the granted bit rate, the encoder size, conversion, scaling and coding.
#include "mods/video/processor/video_input_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "mods/video/processor/video_picture_transforms.h"
#include "mods/video/video_info.h"

// Turns captured pictures into coded ones in two steps: Process converts and scales a due frame
// into a buffer, and Encode codes that buffer once. Bit rate, capture rate and picture size meet
// in UpdateRates, which sets the limiter's frame rate and the encoder's bit rate. SetEncoder must
// have succeeded before Process can prepare a picture, while the size follows from the box and the
// source of an accepted frame.
int32_t GetScaleForBitRate(int32_t bitRate)
{
    // A rate of 100000 gives 80000 / 3072 = 26.04, root 5.1, so scale 5; negative rates count as 0
    // and end at scale 1.
    const double scale = std::floor(std::sqrt(std::max(0, bitRate) * 0.8 / (64.0 * 48.0)));
    return std::min(std::max(static_cast<int32_t>(scale), 1), VideoInfo::maxWidth / VideoInfo::minWidth);
}

uint32_t VideoInputProcessor::Now() const
{
    return clock_ != nullptr ? clock_() : GetTimeMs();
}

bool VideoInputProcessor::SetEncoder(int32_t index)
{
    if (index < 0 || index >= kVideoCodecCount)
    {
        DEBUG_ASSERT("illegal codec index");
        return false;
    }
    encoder_ = CreateVideoEncoder(kVideoCodecs[index].codecId);
    if (!encoder_)
    {
        return false;
    }
    if (!encoder_->Init())
    {
        encoder_.reset();
        return false;
    }
    encoderFormat_ = encoder_->GetDefaultColorFormat();
    // Without a size yet, the encoder stays unformatted until SetSize passes it one.
    if (width_ > 0 && height_ > 0 &&
        !encoder_->SetFormat(width_, height_, encoderFormat_, encoderBitRate_, std::max(frameRate_, 1)))
    {
        encoder_.reset();
        return false;
    }
    return true;
}

void VideoInputProcessor::UpdateRates()
{
    const int32_t scale = GetScaleForBitRate(bitRate_);
    const double nominal = 64.0 * 48.0 * scale * scale;
    const double area = width_ > 0 && height_ > 0 ? static_cast<double>(width_) * height_ : nominal;
    // A smaller picture gets more frames: at scale 5 the nominal area is 76800, so 320 x 240
    // yields 12 (12.5 truncated) and half that area 25, before the limits.
    int32_t rate = static_cast<int32_t>(scale * 2.5 * nominal / area);
    rate = std::min(std::max(rate, VideoInfo::minFrameRate), VideoInfo::maxFrameRate);
    // Applied last, so a slow capture rate can push the result below minFrameRate, though not
    // below 1.
    rate = std::min(rate, std::max(static_cast<int32_t>(captureFrameRate_), 1));
    frameRate_ = rate;
    limiter_.SetFrameRate(rate);
    // Caps the average coded frame at maxFrameBytes; the 64-bit product avoids overflow before the
    // minimum is taken.
    encoderBitRate_ = std::min<int64_t>(bitRate_, static_cast<int64_t>(VideoInfo::maxFrameBytes) * rate * 8);
}

bool VideoInputProcessor::SetBitRate(int32_t bitRate)
{
    bitRate_ = bitRate;
    UpdateRates();
    if (!encoder_)
    {
        return false;
    }
    if (width_ == 0 || height_ == 0)
    {
        return true;
    }
    return encoder_->SetBitRate(encoderBitRate_, frameRate_);
}

void VideoInputProcessor::SetMaxFrameRate(double rate)
{
    captureFrameRate_ = rate;
    UpdateRates();
    if (encoder_ && width_ > 0 && height_ > 0)
    {
        encoder_->SetBitRate(encoderBitRate_, frameRate_);
    }
}

void VideoInputProcessor::FitSize(int32_t sourceWidth, int32_t sourceHeight)
{
    if (boxWidth_ == 0 || boxHeight_ == 0 || sourceWidth <= 0 || sourceHeight <= 0)
    {
        return;
    }
    int32_t w, h;
    // The width at full box height decides which side limits: 640 x 480 in a 352 x 288 box gives
    // 384, too wide, so the width becomes 352 and the height 264, rounded down to 256 below.
    const int32_t scaledWidth =
        static_cast<int32_t>(static_cast<int64_t>(sourceWidth) * boxHeight_ / sourceHeight);
    if (scaledWidth < boxWidth_)
    {
        w = scaledWidth;
        h = boxHeight_;
    }
    else
    {
        w = boxWidth_;
        h = static_cast<int32_t>(static_cast<int64_t>(sourceHeight) * boxWidth_ / sourceWidth);
    }
    // A side under 16 becomes 0, which makes Process refuse the frame.
    w = w / 16 * 16;
    h = h / 16 * 16;
    // The encoder is set up again only when the size really changes, not on each frame.
    if (w != width_ || h != height_)
    {
        SetSize(w, h);
    }
}

void VideoInputProcessor::SetSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    UpdateRates();
    if (encoder_ && width > 0 && height > 0 &&
        !encoder_->SetFormat(width, height, encoderFormat_, encoderBitRate_, frameRate_))
    {
        // A refused size drops the encoder, so Process fails until SetEncoder installs another.
        encoder_.reset();
    }
}

bool VideoInputProcessor::Process(const uint8_t* source, int32_t sw, int32_t sh, VideoColorFormat format)
{
    // Cleared first, so a refused or failed frame also discards an earlier picture not yet coded.
    havePicture_ = false;
    if (!limiter_.Allow())
    {
        return false;
    }
    FitSize(sw, sh);
    if (!encoder_ || width_ == 0 || height_ == 0)
    {
        return false;
    }
    const size_t pictureSize = VideoColorFormat::GetPictureSize(width_, height_, encoderFormat_);
    if (pictureBuffer_.size() != pictureSize + 64)
    {
        pictureBuffer_.assign(pictureSize + 64, 0);
    }
    const bool sameSize = sw == width_ && sh == height_;
    if (format.GetCode() == encoderFormat_.GetCode())
    {
        if (sameSize)
        {
            std::memcpy(pictureBuffer_.data(), source, pictureSize);
        }
        else if (!TransformPicture(pictureBuffer_.data(), source, width_, height_, sw, sh, encoderFormat_, 2))
        {
            return false;
        }
    }
    else if (sameSize)
    {
        if (!ConvertColorFormat(pictureBuffer_.data(), source, sw, sh, encoderFormat_, format))
        {
            return false;
        }
    }
    else
    {
        // Conversion runs at the source size first, because the scaler takes a single format for
        // both its input and output.
        const size_t tempSize = VideoColorFormat::GetPictureSize(sw, sh, encoderFormat_);
        if (tempBuffer_.size() != tempSize + 64)
        {
            tempBuffer_.assign(tempSize + 64, 0);
        }
        if (!ConvertColorFormat(tempBuffer_.data(), source, sw, sh, encoderFormat_, format) ||
            !TransformPicture(pictureBuffer_.data(), tempBuffer_.data(), width_, height_, sw, sh,
                              encoderFormat_, 2))
        {
            return false;
        }
    }
    // The cast keeps the low 16 bits, so time codes wrap every 65536 ms.
    pictureTimeCode_ = static_cast<uint16_t>(Now() + timeCodeOffset_);
    havePicture_ = true;
    return true;
}

int32_t VideoInputProcessor::Encode(uint8_t* destination, int32_t capacity, uint16_t& timeCode,
                                    int32_t& width, int32_t& height, bool& notKeyFrame)
{
    if (!havePicture_ || !encoder_)
    {
        return 0;
    }
    havePicture_ = false;
    timeCode = pictureTimeCode_;
    width = width_;
    height = height_;
    return encoder_->Encode(destination, pictureBuffer_.data(), capacity, notKeyFrame);
}
