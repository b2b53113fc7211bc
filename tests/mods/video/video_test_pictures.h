// Test pictures: a moving pattern in YUV420P, and PSNR between two pictures.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace video_test
{

// Frame n of a pattern of diagonal bands and a moving block, smooth enough for a codec.
inline std::vector<uint8_t> MovingPattern(int32_t w, int32_t h, int n)
{
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3 / 2);
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            int value = 40 + ((x + y + 2 * n) % 64) * 2;
            if (x >= (n * 4) % w && x < (n * 4) % w + 32 && y >= 40 && y < 90)
            {
                value = 220;
            }
            frame[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(value);
        }
    }
    uint8_t* u = frame.data() + static_cast<size_t>(w) * h;
    uint8_t* v = u + static_cast<size_t>(w / 2) * (h / 2);
    for (int32_t y = 0; y < h / 2; ++y)
    {
        for (int32_t x = 0; x < w / 2; ++x)
        {
            u[static_cast<size_t>(y) * (w / 2) + x] = static_cast<uint8_t>(96 + (x * 2 + n) % 64);
            v[static_cast<size_t>(y) * (w / 2) + x] = static_cast<uint8_t>(160 - (y * 2 + n) % 64);
        }
    }
    return frame;
}

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t size)
{
    double sum = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0)
    {
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 * size / sum);
}

} // namespace video_test
