// Receiving a large body: the time per byte must stay flat as the body grows, since the
// body is appended in the chunk sizes libcurl hands over.
#include <benchmark/benchmark.h>

#include "mods/http/http.h"

namespace
{

void AppendBody(benchmark::State& state)
{
    const size_t total = static_cast<size_t>(state.range(0));
    const size_t chunk = 16 * 1024; // libcurl's usual write size
    std::string data(chunk, 'x');
    for (auto _ : state)
    {
        RefPtr<HttpConnection> request(new HttpConnection(false, HttpUrl("http://127.0.0.1/"), ProxyUrl(), "",
                                                          nullptr, nullptr, true, HttpLimits(), ""));
        for (size_t done = 0; done < total; done += chunk)
        {
            request->AppendResponseBytes(data.data(), chunk);
        }
        benchmark::DoNotOptimize(request->GetResponseBytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

BENCHMARK(AppendBody)->RangeMultiplier(4)->Range(1 << 20, 256 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
