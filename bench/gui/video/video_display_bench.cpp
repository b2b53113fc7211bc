// The display step of a video panel per picture: a 320x240 I420 picture converted to RGB24,
// scaled into a 480x360 panel (nearest or bilinear, mirrored or not) with rows aligned to
// 4 bytes; beside libswscale doing the same conversion and scaling on the same picture
// (SWS_POINT for nearest, SWS_FAST_BILINEAR and SWS_BILINEAR for bilinear).
//
// Run: build/<type>/bin/video_display_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gui/video/video_display.h"
#include "mods/video/processor/video_frame.h"
#include "mods/video/video_test_pictures.h"

#ifdef VORLAN_BENCH_SWSCALE
// Times turning one fixed I420 picture into RGB rows for a panel, once through VideoDisplay and,
// when VORLAN_BENCH_SWSCALE is defined, once through libswscale. Small benchmark functions choose
// the mirroring, filter and panel size and hand them to a shared loop, Display or Swscale. Both
// loops read the same static picture and report frames per second, so their figures can be
// compared directly.
extern "C"
{
#include <libswscale/swscale.h>
}
#endif

namespace
{

constexpr int kWidth = 320, kHeight = 240;
// 1.5 times the picture in both directions, so the 4:3 shape is kept.
constexpr int kPanelWidth = 480, kPanelHeight = 360;

VideoFrame& Picture()
{
    // Shared by all benchmarks and filled on the first call only; later calls just test the flag.
    // The pattern is copied in whole, so the frame's buffer must hold at least pattern.size()
    // bytes.
    static VideoFrame frame(kWidth, kHeight, VideoColorFormat::Yuv420p);
    static bool filled = false;
    if (!filled)
    {
        const std::vector<uint8_t> pattern = video_test::MovingPattern(kWidth, kHeight, 3);
        std::memcpy(frame.GetBuffer(), pattern.data(), pattern.size());
        filled = true;
    }
    return frame;
}

void Display(benchmark::State& state, bool mirror, bool smoothing, int panelWidth, int panelHeight)
{
    VideoDisplay display;
    display.SetPanelSize(VideoSize{panelWidth, panelHeight});
    for (auto _ : state)
    {
        display.Render(Picture(), mirror, smoothing);
        // Counts the result as used, so the compiler cannot drop the rendering.
        benchmark::DoNotOptimize(display.Picture());
    }
    // kIsRate divides the count by the measured time: 300 iterations in 0.5 s give 600 frames/s.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DisplayUnscaled(benchmark::State& state)
{
    // At the picture's own size the scale is 1:1, a baseline for what enlarging adds.
    Display(state, false, false, kWidth, kHeight);
}
BENCHMARK(BM_DisplayUnscaled);
void BM_DisplayUnscaledMirrored(benchmark::State& state)
{
    Display(state, true, false, kWidth, kHeight);
}
BENCHMARK(BM_DisplayUnscaledMirrored);
void BM_DisplayNearest(benchmark::State& state)
{
    Display(state, false, false, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_DisplayNearest);
void BM_DisplayNearestMirrored(benchmark::State& state)
{
    Display(state, true, false, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_DisplayNearestMirrored);
void BM_DisplayBilinear(benchmark::State& state)
{
    Display(state, false, true, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_DisplayBilinear);
void BM_DisplayBilinearMirrored(benchmark::State& state)
{
    Display(state, true, true, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_DisplayBilinearMirrored);

#ifdef VORLAN_BENCH_SWSCALE
void Swscale(benchmark::State& state, int flags, int panelWidth, int panelHeight)
{
    // Created before the timed loop, so the setup of the scaler is not counted.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, panelWidth, panelHeight,
                                         AV_PIX_FMT_RGB24, flags, nullptr, nullptr, nullptr);
    const int stride = VideoDisplay::AlignedRowBytes(panelWidth);
    // The 64 extra bytes leave room behind the last row, as vector code may write past a row's
    // end.
    std::vector<uint8_t> rgb(static_cast<size_t>(stride) * panelHeight + 64);
    const uint8_t* in = Picture().GetBuffer();
    // The planes lie back to back: Y at 0, U at 76800 and V at 96000, each chroma plane being
    // 160x120 = 19200 bytes.
    const uint8_t* planes[3] = {in, in + kWidth * kHeight, in + kWidth * kHeight * 5 / 4};
    int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* out[1] = {rgb.data()};
    int outStride[1] = {stride};
    for (auto _ : state)
    {
        sws_scale(context, planes, strides, 0, kHeight, out, outStride);
        benchmark::DoNotOptimize(rgb.data());
    }
    sws_freeContext(context);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_SwscaleUnscaled(benchmark::State& state)
{
    Swscale(state, SWS_POINT, kWidth, kHeight);
}
BENCHMARK(BM_SwscaleUnscaled);
void BM_SwscalePoint(benchmark::State& state)
{
    Swscale(state, SWS_POINT, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_SwscalePoint);
void BM_SwscaleFastBilinear(benchmark::State& state)
{
    Swscale(state, SWS_FAST_BILINEAR, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_SwscaleFastBilinear);
void BM_SwscaleBilinear(benchmark::State& state)
{
    Swscale(state, SWS_BILINEAR, kPanelWidth, kPanelHeight);
}
BENCHMARK(BM_SwscaleBilinear);
#endif

} // namespace

BENCHMARK_MAIN();
