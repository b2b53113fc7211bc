// Audio settings: defaults, the audio command-line options and their errors, the codec list.
#include <gtest/gtest.h>

#include <wx/cmdline.h>

#include <string>
#include <vector>

#include "member/qos_media_capabilities.h"
#include "mods/audio/audio_info.h"
#include "support/log_capture.h"

namespace
{
// Every valued option is declared as a string, so the toolkit accepts text such as 200ms and the
// number check is left to AudioInfo, whose error messages the tests expect. The wxCMD_LINE_NONE
// entry ends the table and must stay last.
const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_OPTION, nullptr, "a_encoder", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_max_jitter_latency", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_jitter_pre_buffer", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_min_silence_length", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_calibration_time", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disable_a_sd", "", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_e_tolerance", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_ec_tolerance", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_zcr_tolerance", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_input_normalizer_scale", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_input_normalizer_release", "", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// Runs the words through a real toolkit parser and returns the verdict of AudioInfo. The results
// land in the shared AudioInfo instance and stay there after the call, so callers set the defaults
// first.
bool Parse(const std::vector<std::string>& words)
{
    // The first entry stands for the program name, which the parser skips.
    std::vector<std::string> storage = {"vorlan"};
    storage.insert(storage.end(), words.begin(), words.end());
    // These pointers refer into the strings of storage, so storage must be complete before they
    // are taken and must not grow afterwards.
    std::vector<char*> argv;
    for (std::string& word : storage)
        argv.push_back(word.data());
    wxCmdLineParser parser(kOptions, static_cast<int>(argv.size()), argv.data());
    // Passing false keeps the parser from printing its usage text; 0 means the syntax was
    // accepted, which says nothing yet about the values.
    EXPECT_EQ(parser.Parse(false), 0);
    // The options as the application hands them over from the toolkit's parser.
    return AudioInfo::GetInstance()->ParseCommandLine(
        [&parser](const char* name, std::string* value)
        {
            wxString text;
            // A null value pointer asks only whether a switch is present. For an option that is
            // absent, the caller's string stays untouched.
            const bool present = value ? parser.Found(name, &text) : parser.Found(name);
            if (present && value)
                *value = text.utf8_string();
            return present;
        });
}

TEST(AudioInfo, DefaultsAndCodecList)
{
    AudioInfo* info = AudioInfo::GetInstance();
    info->SetDefaults();
    EXPECT_EQ(info->encoder, 1);
    EXPECT_EQ(info->maxJitterLatencyMs, 1000.0);
    EXPECT_EQ(info->jitterPreBufferMs, 20.0);
    EXPECT_EQ(info->minSilenceLengthMs, 500.0);
    EXPECT_EQ(info->calibrationTimeMs, 500.0);
    EXPECT_EQ(info->inputProcessorFactor, 0.8);
    EXPECT_TRUE(info->silenceDetection);
    EXPECT_EQ(info->audioMinimumBps, 10000);
    EXPECT_EQ(info->audioMaximumMainSpeakerBps, 40000);
    EXPECT_EQ(AudioCodecList::GetCodecType(0), 1);
    EXPECT_EQ(AudioCodecList::GetCodecType(1), 2);
    // Index 2 is past the two codecs and yields type 0 instead of reading beyond the list.
    EXPECT_EQ(AudioCodecList::GetCodecType(2), 0);
    EXPECT_STREQ(AudioCodecList::GetName(0), "Speex Narrow Band mode");
    EXPECT_STREQ(AudioCodecList::GetName(1), "Speex Wide Band mode");
}

// Values read before the bad one are kept, and the bad one leaves its setting at the default:
// speex_nb followed by 200ms gives encoder 0 and latency 1000. Options are not read in the order
// of the words: --disable_a_sd takes effect although it follows the bad a_e_tolerance. Names are
// case-sensitive, and trailing text or hexadecimal makes a number invalid.
TEST(AudioInfo, ReadsTheOptionsAndStopsAtTheFirstBadValue)
{
    struct Case
    {
        std::vector<std::string> words;
        bool ok;
        // Null for rows that succeed; their log is not checked.
        const char* error;
        int32_t encoder;
        double maxLatency;
        double energyTolerance;
        bool silenceDetection;
    };
    const Case cases[] = {
        {{"--a_encoder=speex_nb"}, true, nullptr, 0, 1000, 1.7, true},
        {{"--a_encoder=SPEEX_NB"}, false, "Invalid parameter for a_encoder.", 1, 1000, 1.7, true},
        {{"--a_encoder=speex_nb", "--a_max_jitter_latency=200ms"},
         false,
         "Invalid parameter for a_max_jitter_latency.",
         0,
         1000,
         1.7,
         true},
        {{"--a_e_tolerance=-2.5"}, true, nullptr, 1, 1000, -2.5, true},
        {{"--disable_a_sd"}, true, nullptr, 1, 1000, 1.7, false},
        {{"--a_max_jitter_latency=250.5", "--a_e_tolerance=x", "--disable_a_sd"},
         false,
         "Invalid parameter for a_e_tolerance.",
         1,
         250.5,
         1.7,
         false},
        {{"--a_max_jitter_latency=0x10"},
         false,
         "Invalid parameter for a_max_jitter_latency.",
         1,
         1000,
         1.7,
         true},
    };
    for (const Case& c : cases)
    {
        // The instance is shared, so without this reset a row would start from the settings of the
        // row before it.
        AudioInfo::GetInstance()->SetDefaults();
        // A fresh capture for each row, made before parsing, so that a message from an earlier row
        // cannot satisfy this one.
        LogCapture log;
        EXPECT_EQ(Parse(c.words), c.ok) << c.words[0];
        if (c.error)
        {
            EXPECT_TRUE(log.Contains(c.error)) << c.words[0];
        }
        const AudioInfo* info = AudioInfo::GetInstance();
        EXPECT_EQ(info->encoder, c.encoder) << c.words[0];
        EXPECT_EQ(info->maxJitterLatencyMs, c.maxLatency) << c.words[0];
        EXPECT_EQ(info->energyTolerance, c.energyTolerance) << c.words[0];
        EXPECT_EQ(info->silenceDetection, c.silenceDetection) << c.words[0];
    }
    // Leaves the shared instance at its defaults for tests that run later in the same process.
    AudioInfo::GetInstance()->SetDefaults();
}
// The own media capabilities carry the audio limits in kbit/s, so QoS grants the audio a rate
// in that range; without them it sees a member that sends no audio.
TEST(AudioInfo, TheOwnMediaCapabilitiesCarryTheAudioLimits)
{
    AudioInfo* info = AudioInfo::GetInstance();
    info->SetDefaults();
    QosMediaCapabilities media;
    media.InitFromInfo();
    const int first = QosMediaCapabilities::kFirstAudioRate;
    EXPECT_EQ(media.GetRate(first), 10);
    EXPECT_EQ(media.GetRate(first + 1), 20);
    EXPECT_EQ(media.GetRate(first + 2), 10);
    // This slot follows audioMaximumMainSpeakerBps: the default of 40000 bit/s becomes 40 kbit/s.
    EXPECT_EQ(media.GetRate(first + 3), 40);
    // The limits are read when a record is made, not when the engine was built.
    info->audioMaximumMainSpeakerBps = 64999;
    // A changed setting reaches an existing record only through another InitFromInfo call.
    media.InitFromInfo();
    EXPECT_EQ(media.GetRate(first + 3), 64);
    info->SetDefaults();
}

} // namespace
