// How the audio views show values: volumes truncated toward zero and clamped to their sliders, levels on a
// meter that is empty at -30 dB and full at 0 dB, the test progress, latencies in milliseconds, the
// amplifier's signed label and the noise filter box's three states.
#include "config/config.h"
#include "gui/audio_settings/audio_view_values.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"

#include <gtest/gtest.h>

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

struct Mapping
{
    const char* what;
    int (*map)(double);
    double value;
    int shown;
};

TEST(AudioViewValues, SlidersMetersAndProgressTruncateAndClamp)
{
    using namespace AudioViewValues;
    const Mapping cases[] = {
        {"volume", VolumeSlider, -12.5, -10},     {"volume", VolumeSlider, 3.9, 3},
        {"volume", VolumeSlider, -0.9, 0},        {"volume", VolumeSlider, 12.7, 10},
        {"mixer", MixerSlider, 0.505, 50},        {"mixer", MixerSlider, 1.2, 100},
        {"mixer", MixerSlider, -1.0, 0},          {"level", LevelMeter, -40.0, 0},
        {"level", LevelMeter, -30.0, 0},          {"level", LevelMeter, -15.0, 50},
        {"level", LevelMeter, -0.1, 99},          {"level", LevelMeter, 5.0, 100},
        {"level", LevelMeter, -10000.0, 0},       {"progress", ProgressPosition, 0.999, 99},
        {"progress", ProgressPosition, 1.0, 100}, {"latency", LatencySlider, 0.0015, 5},
        {"latency", LatencySlider, 0.25, 200},    {"latency", LatencySlider, 0.1, 100},
        {"latency", LatencySlider, 0.037, 37},
    };
    for (const Mapping& c : cases)
        EXPECT_EQ(c.shown, c.map(c.value)) << c.what << " " << c.value;
}

TEST(AudioViewValues, LabelsAndFilterState)
{
    using namespace AudioViewValues;
    EXPECT_EQ("+5 dB", AmplifierLabel(5));
    EXPECT_EQ("0 dB", AmplifierLabel(0));
    EXPECT_EQ("-3 dB", AmplifierLabel(-3));
    EXPECT_EQ("100 ms", LatencyLabel(100));
    EXPECT_EQ(FilterBoxState::Checked, FilterState(true, true, true));
    EXPECT_EQ(FilterBoxState::Unchecked, FilterState(false, false, false));
    EXPECT_EQ(FilterBoxState::Mixed, FilterState(true, false, true));
}

} // namespace
