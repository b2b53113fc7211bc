// AudioInfo: defaults and the audio command-line options.
#include "mods/audio/audio_info.h"

#include <cctype>
#include <cstdlib>

#include "base/debug/debug.h"
#include "member/qos_media_capabilities.h"

int32_t AudioCodecList::GetCodecType(int32_t index)
{
    switch (index)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

const char* AudioCodecList::GetName(int32_t index)
{
    switch (index)
    {
    case 0:
        return "Speex Narrow Band mode";
    case 1:
        return "Speex Wide Band mode";
    default:
        return "";
    }
}

namespace
{

// The audio limits of the own media capabilities, in their record's order: the range of an
// ordinary sender, then the range as the main speaker.
void FillAudioBitRates(int32_t bitRates[4])
{
    const AudioInfo* info = AudioInfo::GetInstance();
    bitRates[0] = info->audioMinimumBps;
    bitRates[1] = info->audioMaximumBps;
    bitRates[2] = info->audioMinimumMainSpeakerBps;
    bitRates[3] = info->audioMaximumMainSpeakerBps;
}

// Installed with the audio engine, before any own record is made: without it QoS sees a
// member that sends no audio and grants it nothing.
const bool kAudioRatesInstalled = []
{
    QosMediaCapabilities::SetAudioBitRateSource(&FillAudioBitRates);
    return true;
}();

} // namespace

AudioInfo* AudioInfo::GetInstance()
{
    static AudioInfo instance;
    return &instance;
}

void AudioInfo::SetDefaults()
{
    *this = AudioInfo();
}

bool ParseDecimalNumber(const std::string& text, double* value)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    if (digits == 0 || i != text.size())
        return false;
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

namespace
{
// Reads one number option: absent keeps the default, a bad value fails with its text.
bool ReadNumber(const AudioInfo::OptionLookup& found, const char* name, double* field)
{
    std::string text;
    if (!found(name, &text))
        return true;
    double value = 0.0;
    if (!ParseDecimalNumber(text, &value))
    {
        DEBUG_ERROR("Invalid parameter for %s.", name);
        return false;
    }
    *field = value;
    return true;
}
} // namespace

bool AudioInfo::ParseCommandLine(const OptionLookup& found)
{
    std::string text;
    if (found("a_encoder", &text))
    {
        if (text == "speex_nb")
        {
            encoder = 0;
        }
        else if (text == "speex_wb")
        {
            encoder = 1;
        }
        else
        {
            DEBUG_ERROR("Invalid parameter for a_encoder.");
            return false;
        }
    }
    if (!ReadNumber(found, "a_max_jitter_latency", &maxJitterLatencyMs) ||
        !ReadNumber(found, "a_jitter_pre_buffer", &jitterPreBufferMs) ||
        !ReadNumber(found, "a_min_silence_length", &minSilenceLengthMs) ||
        !ReadNumber(found, "a_calibration_time", &calibrationTimeMs))
        return false;
    if (found("disable_a_sd", nullptr))
        silenceDetection = false;
    return ReadNumber(found, "a_e_tolerance", &energyTolerance) &&
           ReadNumber(found, "a_ec_tolerance", &energyChangeTolerance) &&
           ReadNumber(found, "a_zcr_tolerance", &zeroCrossingRateTolerance) &&
           ReadNumber(found, "a_input_normalizer_scale", &inputNormalizerScale) &&
           ReadNumber(found, "a_input_normalizer_release", &inputNormalizerReleaseS);
}
