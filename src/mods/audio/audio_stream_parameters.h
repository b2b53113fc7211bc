// AudioStreamParameters: one direction of one sound device, as the device server reports it.
#pragma once

#include <cstdint>

struct AudioStreamParameters
{
    int32_t deviceIndex = -1;
    int32_t portIndex = -1;
    int32_t channels = 0; // 0: direction not used
    double sampleRate = 1.0;
    double latencyS = 0.1;

    bool operator==(const AudioStreamParameters& other) const
    {
        return deviceIndex == other.deviceIndex && portIndex == other.portIndex &&
               channels == other.channels && sampleRate == other.sampleRate && latencyS == other.latencyS;
    }
    bool operator!=(const AudioStreamParameters& other) const { return !(*this == other); }
};
