// The video engine's cost: I420 to and from RGB24 in Mpixel/s beside libswscale on the same
// frames, and Theora encoding in frames/s beside ffmpeg's libtheora encoder on the same frames
// (run as a separate process with its start-up taken out; its rate is the counter frames/s).
//
// Run: build/<type>/bin/video_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mods/video/codec/theora/video_theora_encoder.h"
#include "mods/video/processor/video_color_format.h"
#include "mods/video/video_test_pictures.h"

#ifdef VORLAN_BENCH_SWSCALE
// The swscale header declares plain C functions without a linkage guard of its own, so without
// this block the linker would look for C++ names.
extern "C"
{
#include <libswscale/swscale.h>
}
#endif

namespace
{

constexpr int32_t kWidth = 640, kHeight = 480;

// The picture is built on the first call and kept for the life of the process, so pointers into it
// stay valid and the conversion benchmarks share the same source bytes.
const std::vector<uint8_t>& I420()
{
    static const std::vector<uint8_t> picture = video_test::MovingPattern(kWidth, kHeight, 3);
    return picture;
}

void ReportPixels(benchmark::State& state)
{
    // kIsRate divides the total by the measured time. One iteration is 640 x 480 = 0.3072 Mpixel,
    // so 1000 iterations in half a second give 614.4. Call it after the loop, when the iteration
    // count is complete.
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_I420ToRgb24(benchmark::State& state)
{
    std::vector<uint8_t> rgb(kWidth * kHeight * 3 + 64);
    for (auto _ : state)
    {
        ConvertColorFormat(rgb.data(), I420().data(), kWidth, kHeight, VideoColorFormat::Rgb24,
                           VideoColorFormat::Yuv420p);
        benchmark::DoNotOptimize(rgb.data());
    }
    ReportPixels(state);
}
BENCHMARK(BM_I420ToRgb24);

void BM_Rgb24ToI420(benchmark::State& state)
{
    std::vector<uint8_t> rgb(kWidth * kHeight * 3 + 64), yuv(I420().size());
    // The RGB input is made from the shared picture before the timed loop, so only the conversion
    // back is measured, and on real picture content.
    ConvertColorFormat(rgb.data(), I420().data(), kWidth, kHeight, VideoColorFormat::Rgb24,
                       VideoColorFormat::Yuv420p);
    for (auto _ : state)
    {
        ConvertColorFormat(yuv.data(), rgb.data(), kWidth, kHeight, VideoColorFormat::Yuv420p,
                           VideoColorFormat::Rgb24);
        benchmark::DoNotOptimize(yuv.data());
    }
    ReportPixels(state);
}
BENCHMARK(BM_Rgb24ToI420);

#ifdef VORLAN_BENCH_SWSCALE
// One body serves both directions: both buffers are filled up front and the source format picks
// the call. Source and target have the same size, so no scaling is involved, only the format
// change.
void Swscale(benchmark::State& state, AVPixelFormat from, AVPixelFormat to)
{
    SwsContext* context =
        sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(kWidth * kHeight * 3 + 64), yuv(I420().size());
    ConvertColorFormat(rgb.data(), I420().data(), kWidth, kHeight, VideoColorFormat::Rgb24,
                       VideoColorFormat::Yuv420p);
    // I420 keeps its three planes back to back: Y takes 307200 bytes, U starts there and, being a
    // quarter of that size, ends at 384000, where V starts. The offsets hold only for even
    // dimensions and rows without padding.
    uint8_t* yuvPlanes[3] = {yuv.data(), yuv.data() + kWidth * kHeight,
                             yuv.data() + kWidth * kHeight * 5 / 4};
    const uint8_t* yuvIn[3] = {I420().data(), I420().data() + kWidth * kHeight,
                               I420().data() + kWidth * kHeight * 5 / 4};
    int yuvStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* rgbPlanes[1] = {rgb.data()};
    const uint8_t* rgbIn[1] = {rgb.data()};
    int rgbStride[1] = {kWidth * 3};
    for (auto _ : state)
    {
        if (from == AV_PIX_FMT_YUV420P)
        {
            sws_scale(context, yuvIn, yuvStrides, 0, kHeight, rgbPlanes, rgbStride);
        }
        else
        {
            sws_scale(context, rgbIn, rgbStride, 0, kHeight, yuvPlanes, yuvStrides);
        }
        benchmark::DoNotOptimize(rgb.data());
    }
    sws_freeContext(context);
    ReportPixels(state);
}
void BM_SwscaleI420ToRgb24(benchmark::State& state)
{
    Swscale(state, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24);
}
BENCHMARK(BM_SwscaleI420ToRgb24);
void BM_SwscaleRgb24ToI420(benchmark::State& state)
{
    Swscale(state, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P);
}
BENCHMARK(BM_SwscaleRgb24ToI420);
#endif

// Theora at 320x240, 300 kbit/s, 15 frames/s: our encoder in this process.
constexpr int32_t kCodeWidth = 320, kCodeHeight = 240, kCodeFrames = 60;

void BM_TheoraEncode(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < kCodeFrames; ++n)
    {
        frames.push_back(video_test::MovingPattern(kCodeWidth, kCodeHeight, n));
    }
    VideoTheoraEncoder encoder;
    encoder.SetFormat(kCodeWidth, kCodeHeight, VideoColorFormat::Yuv420p, 300000, 15);
    std::vector<uint8_t> packet(kVideoPayloadCapacity);
    size_t n = 0;
    for (auto _ : state)
    {
        bool notKey = false;
        // The index wraps after the 60 prepared frames, so making pictures costs nothing inside
        // the loop. The encoder keeps its state between iterations, so the frames form one
        // continuous stream.
        benchmark::DoNotOptimize(
            encoder.Encode(packet.data(), frames[n++ % frames.size()].data(), kVideoPayloadCapacity, notKey));
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TheoraEncode);

// ffmpeg's libtheora encoder on the same frames, run as a process. Each iteration codes the
// frames once and four times over; the difference of the two runs is the time of the extra
// frames alone, without ffmpeg's start-up and file handling.
double RunSeconds(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
    {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegTheoraEncode(benchmark::State& state)
{
    constexpr int kRepeats = 4;
    const std::string raw = "/tmp/vorlan_video_bench_frames.yuv";
    {
        std::FILE* file = std::fopen(raw.c_str(), "wb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot write the frames");
            return;
        }
        for (int n = 0; n < kCodeFrames; ++n)
        {
            const std::vector<uint8_t> frame = video_test::MovingPattern(kCodeWidth, kCodeHeight, n);
            std::fwrite(frame.data(), 1, frame.size(), file);
        }
        // Closing flushes the buffered frames, which must be on disk before ffmpeg opens the file.
        std::fclose(file);
    }
    auto command = [&raw](int loops)
    {
        // -stream_loop counts the extra passes, so 1 loop gives 0 and 4 loops give 3. Size, rate
        // and bit rate are written out here and must be changed together with the constants and
        // SetFormat call of BM_TheoraEncode. The input from /dev/null keeps ffmpeg from reading
        // the terminal.
        return "ffmpeg -hide_banner -loglevel error -stream_loop " + std::to_string(loops - 1) +
               " -f rawvideo -pix_fmt yuv420p -s 320x240 -r 15 -i " + raw +
               " -c:v libtheora -b:v 300k -g 30 -threads 1 -f null - </dev/null";
    };
    double extraSeconds = 0;
    for (auto _ : state)
    {
        const double once = RunSeconds(command(1));
        const double repeated = RunSeconds(command(kRepeats));
        if (once < 0 || repeated < 0)
        {
            // SkipWithError does not leave the loop by itself, hence the break; the code after it
            // still removes the frame file.
            state.SkipWithError("ffmpeg with libtheora is not installed");
            break;
        }
        // Timing noise can make the longer run look no slower, so the difference is held at a
        // microsecond or more to keep the time positive.
        state.SetIterationTime(std::max(repeated - once, 1e-6));
        extraSeconds += std::max(repeated - once, 1e-6);
    }
    // Only the extra frames count: 5 iterations x 60 frames x 3 extra passes = 900, so 3 seconds
    // of extra time give 300 frames/s. The division is done here, so the counter carries no rate
    // flag.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCodeFrames *
                                                    (kRepeats - 1) / std::max(extraSeconds, 1e-6));
    std::remove(raw.c_str());
}
// Manual time makes the library use the value from SetIterationTime instead of its own clock. The
// fixed count bounds the run at ten ffmpeg processes per repetition.
BENCHMARK(BM_FfmpegTheoraEncode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
