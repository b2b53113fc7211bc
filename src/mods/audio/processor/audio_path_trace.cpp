// AudioPathTrace: the trace file of test builds and the click onset detector.
#include "mods/audio/processor/audio_path_trace.h"

#include <chrono>
#include <cstdlib>

// Writes time-stamped lines to a file named by the environment and finds click onsets in sample
// blocks. Get opens the file on its first call and keeps the result, null included, for the life
// of the process, so callers test for null before Record.
AudioPathTrace* AudioPathTrace::Get()
{
#ifdef VORLAN_TEST_HOOKS
    static AudioPathTrace* trace = []() -> AudioPathTrace*
    {
        const char* path = std::getenv("VORLAN_AUDIO_TRACE");
        if (path == nullptr || *path == '\0')
            return nullptr;
        std::FILE* file = std::fopen(path, "w");
        return file != nullptr ? new AudioPathTrace(file) : nullptr;
    }();
    return trace;
#else
    return nullptr;
#endif
}

void AudioPathTrace::Record(const char* stage, int64_t a, int64_t b, int64_t c)
{
    // Taken before the lock, so waiting for another thread does not shift the time.
    const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    std::lock_guard<std::mutex> guard(lock_);
    std::fprintf(file_, "%s %lld %lld %lld %lld\n", stage, static_cast<long long>(nowUs),
                 static_cast<long long>(a), static_cast<long long>(b), static_cast<long long>(c));
    std::fflush(file_);
}

int32_t AudioOnsetDetector::Find(const int16_t* samples, int32_t frames, int32_t channels)
{
    int32_t onset = -1;
    for (int32_t i = 0; i < frames; ++i)
    {
        const int32_t value = samples[i * channels];
        if (value >= threshold_ || value <= -threshold_)
        {
            // quietRun_ carries over between blocks, and the loop goes on after a hit to keep it
            // right. With threshold 1000 and 3 quiet frames, 0 0 0 1500 200 1600 gives 3; before
            // 1600 there is just one quiet frame.
            if (onset < 0 && quietRun_ >= quietFrames_)
                onset = i;
            quietRun_ = 0;
        }
        else
        {
            ++quietRun_;
        }
    }
    return onset;
}
