// Device records from probed PCMs: order, directions, rates, latencies, ports and the defaults;
// buffer sizes of the device server and the mixer's volume steps.
#include <gtest/gtest.h>

#include "mods/audio/server/audio_alsa_mixer.h"
#include "mods/audio/server/audio_device_list.h"
#include "mods/audio/server/audio_server.h"

namespace
{

// Builds a stereo probe with capture mask 0xf and a 192 kHz playback maximum. Both directions'
// values are filled in even when a flag is false, so a record that took values from a disabled
// direction would show up in the checks.
AudioPcmProbe Pcm(const std::string& name, bool capture, bool playback)
{
    AudioPcmProbe probe;
    probe.name = name;
    probe.capture = capture;
    probe.playback = playback;
    probe.captureChannels = 2;
    probe.playbackChannels = 2;
    probe.captureRateMask = 0xf;
    probe.playbackMaxRate = 192000.0;
    return probe;
}

// Each probe yields one record per enabled direction. All capture records come first, then all
// playback records, and each group keeps the probe order. The input starts with spk, yet the
// result is mic, both, spk, both, so direction outranks input order.
TEST(AudioDeviceList, CaptureRecordsComeFirstThenPlaybackWithTheirDirectionValues)
{
    AudioPcmProbe mic = Pcm("mic", true, false);
    mic.capturePorts = {{"Line", 0.2, true}, {"Mic", 0.7, true}};
    mic.captureDefaultPort = 1;
    mic.captureMasterVolume = 0.3;
    mic.captureHasMasterVolume = true;
    AudioPcmProbe both = Pcm("both", true, true);
    // Mono at 44.1 kHz makes the playback record of this two-way device differ from the stereo spk
    // record.
    both.playbackChannels = 1;
    both.playbackMaxRate = 44100.0;
    const AudioDeviceList list = AudioDeviceList::Build({Pcm("spk", false, true), mic, both});

    ASSERT_EQ(list.hostApis.size(), 2u);
    EXPECT_EQ(list.hostApis[0].name, "MME");
    EXPECT_EQ(list.hostApis[0].type, 1);
    EXPECT_EQ(list.hostApis[1].name, "DirectSound");
    EXPECT_EQ(list.hostApis[1].type, 2);

    ASSERT_EQ(list.devices.size(), 4u);
    const char* names[] = {"mic", "both", "spk", "both"};
    const int32_t apis[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.devices[i].name, names[i]);
        EXPECT_EQ(list.devices[i].hostApi, apis[i]);
        // The latency depends on the direction alone, and the low and high values are the same.
        const double latency = apis[i] == 0 ? 0.08 : 0.05;
        EXPECT_DOUBLE_EQ(list.devices[i].defaultLowLatencyS, latency);
        EXPECT_DOUBLE_EQ(list.devices[i].defaultHighLatencyS, latency);
        EXPECT_EQ(list.devices[i].inputChannels, apis[i] == 0 ? 2 : 0);
    }
    EXPECT_EQ(list.devices[2].outputChannels, 2);
    EXPECT_DOUBLE_EQ(list.devices[2].defaultSampleRate, 48000.0); // 192 kHz device stays at 48 kHz
    EXPECT_EQ(list.devices[3].outputChannels, 1);
    EXPECT_DOUBLE_EQ(list.devices[3].defaultSampleRate, 44100.0); // a lower maximum wins
    ASSERT_EQ(list.devices[0].ports.size(), 2u);
    EXPECT_EQ(list.devices[0].ports[1].name, "Mic");
    EXPECT_EQ(list.devices[0].defaultPort, 1);
    EXPECT_TRUE(list.devices[0].hasMasterVolume);
    EXPECT_DOUBLE_EQ(list.devices[0].masterVolume, 0.3);
    // A name can occur once per host API, so the lookup needs both. "both" sits at 1 for capture
    // and at 3 for playback, while spk has no capture record and gives -1.
    EXPECT_EQ(list.Find("both", 1), 3);
    EXPECT_EQ(list.Find("spk", 0), -1);
    EXPECT_EQ(list.At(4), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
}

// The highest set bit decides: 0x1 gives 11025, 0x3 gives 22050, 0x5 gives 44100 and 0x9 gives
// 48000 despite the gap. An empty mask falls back to 48000.
TEST(AudioDeviceList, TheHighestSixteenBitCaptureRateWins)
{
    struct Case
    {
        uint32_t mask;
        double rate;
    } cases[] = {{0x0, 48000.0}, {0x1, 11025.0}, {0x5, 44100.0},
                 {0x3, 22050.0}, {0xf, 48000.0}, {0x9, 48000.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        EXPECT_DOUBLE_EQ(AudioCaptureRateOf(c.mask), c.rate);
        AudioPcmProbe probe = Pcm("mic", true, false);
        probe.captureRateMask = c.mask;
        EXPECT_DOUBLE_EQ(AudioDeviceList::Build({probe}).devices[0].defaultSampleRate, c.rate);
    }
}

TEST(AudioDeviceList, DefaultsAreThePreferredDeviceOrTheFirstOfEachDirection)
{
    struct Case
    {
        const char* what;
        std::vector<AudioPcmProbe> probes;
        // Expected indices into the combined record list, not into the probes, with -1 for a
        // direction without devices. Two-way a and b give captures 0 and 1 and playbacks 2 and 3,
        // so the first playback is 2.
        int32_t capture, voiceCapture, playback, voicePlayback;
    } cases[] = {
        {"no devices at all", {}, -1, -1, -1, -1},
        {"playback only", {Pcm("spk", false, true)}, -1, -1, 0, 0},
        {"capture only", {Pcm("mic", true, false)}, 0, 0, -1, -1},
        {"no preferred one: the first of each", {Pcm("a", true, true), Pcm("b", true, true)}, 0, 0, 2, 2},
        {"the preferred one", {Pcm("a", true, true), Pcm("default", true, true)}, 1, 1, 3, 3},
        {"two named alike: the first",
         {Pcm("x", true, false), Pcm("default", false, true), Pcm("default", false, true)},
         0,
         0,
         1,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const AudioDeviceList list = AudioDeviceList::Build(c.probes);
        EXPECT_EQ(list.defaultCapture, c.capture);
        EXPECT_EQ(list.defaultVoiceCapture, c.voiceCapture);
        EXPECT_EQ(list.defaultPlayback, c.playback);
        EXPECT_EQ(list.defaultVoicePlayback, c.voicePlayback);
    }
}

TEST(AudioDeviceServer, BufferSizesCoverTheLatencyInWholeBlocks)
{
    EXPECT_EQ(AudioServerAlsa::CaptureBufferCount(0.08, 48000.0), 30);
    EXPECT_EQ(AudioServerAlsa::CaptureBufferCount(0.1, 44100.0), 35);
    EXPECT_EQ(AudioServerAlsa::CaptureBufferCount(0.001, 8000.0), 1);
    EXPECT_EQ(AudioServerAlsa::PlaybackFramesPerHalf(0.05, 48000.0), 1280);
    EXPECT_EQ(AudioServerAlsa::PlaybackFramesPerHalf(0.1, 44100.0), 18 * 128);
}

// The value is the minimum plus x times the span, cut to a whole step: 0.999 of 31 is 30.97 and
// gives 30. An x outside 0 to 1 ends at the nearer limit, and a negative minimum works too: -40
// plus half of 40 is -20.
TEST(AudioDeviceServer, VolumeStepsSpanTheControlRange)
{
    struct Case
    {
        long minimum, maximum;
        double x;
        long value;
    } cases[] = {{0, 65536, 0.0, 0}, {0, 65536, 1.0, 65536}, {0, 65536, 0.25, 16384}, {-40, 0, 0.5, -20},
                 {0, 31, 0.999, 30}, {0, 100, 2.0, 100},     {0, 100, -1.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(AudioAlsaMixer::VolumeValue(c.minimum, c.maximum, c.x), c.value);
    }
}

} // namespace
