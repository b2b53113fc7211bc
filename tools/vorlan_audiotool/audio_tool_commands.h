// The commands of vorlan-audiotool; each returns the process's exit code.
#pragma once

#include <cstdint>
#include <string>

struct RoundTripOptions
{
    std::string inPath;
    std::string outPath;
    bool wide = true;
    int32_t bitRate = 10000; // the encoder's target rate, bit/s
    double lossPct = 0.0;
    uint32_t seed = 0;
};

struct JitterOptions
{
    std::string inPath;
    std::string outPath;
    double jitterMs = 0.0;
    double lossPct = 0.0;
    uint32_t seed = 0;
};

int RunRoundTrip(const RoundTripOptions& options);
int RunEchoCancel(const std::string& farPath, const std::string& nearPath, const std::string& outPath);
int RunJitter(const JitterOptions& options);
