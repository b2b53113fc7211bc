// AudioPathTrace: timestamps of the sound's way through the engine, for the delay benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

// In test builds, with VORLAN_AUDIO_TRACE naming a file, the processor writes one line per
// point the sound passes: "<stage> <steady-clock microseconds> <a> <b> <c>". The stages:
//   capture  a click's onset in a captured block: index in the block, device rate, frames
//            the capture device still held
//   send     an own packet handed to the network module: sequence, flags, 1 for a sync packet
//   receive  a member's packet taken by the processor: sender, sequence
//   play     a member's packet taken out of its jitter buffer: member, sequence
//   write    a click's onset in a played block: index in the block, device rate, frames the
//            playback device held before it
// The clock is the system's monotonic clock, the same in every process of the machine, so
// the traces of two nodes compare. Other builds and an unset variable write nothing.
class AudioPathTrace
{
public:
    // The trace of this process, or null when nothing is traced.
    static AudioPathTrace* Get();

    void Record(const char* stage, int64_t a, int64_t b = 0, int64_t c = 0);

private:
    explicit AudioPathTrace(std::FILE* file) : file_(file) {}

    std::mutex lock_;
    std::FILE* file_;
};

// Finds the onset of a click: the first sample at or above the threshold after at least a
// quiet time of samples below it.
class AudioOnsetDetector
{
public:
    AudioOnsetDetector(int32_t threshold, int32_t quietFrames)
        : threshold_(threshold), quietFrames_(quietFrames)
    {
    }

    // Index of the onset frame in an interleaved block (first channel), or -1.
    int32_t Find(const int16_t* samples, int32_t frames, int32_t channels);

private:
    int32_t threshold_;
    int32_t quietFrames_;
    int64_t quietRun_ = 0;
};
