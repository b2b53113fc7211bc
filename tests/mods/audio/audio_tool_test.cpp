// vorlan-audiotool on real files: a tone and speech through the capture chain and Speex, concealment
// under loss, the echo canceller's echo return loss enhancement, and refusal of bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio_tool_support.h"

namespace
{
// The audio tool is run as a separate process on generated sound files, and its exit code, JSON
// figures and output samples are checked against what the input must yield. The suite makes one
// folder with a tone and a spoken text before the first test and removes it after the last. Tests
// read those two inputs and write their own files beside them under fixed names, so no test needs
// the output of another. Because decoded audio does not match its source sample by sample, the
// checks compare length, spectral power, zero crossings, level and loudness envelopes.
class AudioToolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer, so that the folder is removed in TearDownTestSuite and not at some
        // point during static destruction.
        folder = new TempFolder();
        // A 5 s 1 kHz tone at 48 kHz stereo, and speech at espeak-ng's own rate (22050 Hz mono).
        ASSERT_EQ(RunCommand(*folder, "sox -n -r 48000 -c 2 -b 16 '" + folder->File("tone.wav") +
                                          "' synth 5 sine 1000 vol 0.5")
                      .exitCode,
                  0);
        ASSERT_EQ(
            RunCommand(*folder, "espeak-ng -w '" + folder->File("speech.wav") +
                                    "' 'Peer to peer conferences carry audio and video between the members. "
                                    "Every packet carries a time code and a sequence number, so that the "
                                    "receiver can put them back in order and hide the ones that were lost.'")
                .exitCode,
            0);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static TempFolder* folder;
};
TempFolder* AudioToolTest::folder = nullptr;

TEST_F(AudioToolTest, ToneKeepsItsLengthAndFrequencyAtEachCodecAndRate)
{
    struct Case
    {
        const char* codec;
        int bitRate;
        int rate;
    };
    // The last number is the sample rate expected in the output: 8000 Hz for narrow and 16000 Hz
    // for wide, whatever the bit rate. The input stays at 48000 Hz, so the tool has to resample as
    // well.
    const Case cases[] = {
        {"narrow", 8000, 8000}, {"narrow", 16000, 8000}, {"wide", 12000, 16000}, {"wide", 24000, 16000}};
    for (const Case& c : cases)
    {
        // Codec and bit rate are both part of the name, for example tone_narrow8000.wav, so the
        // cases do not overwrite each other.
        const std::string out =
            folder->File(std::string("tone_") + c.codec + std::to_string(c.bitRate) + ".wav");
        const CommandResult result =
            RunCommand(*folder, Tool() + " roundtrip '" + folder->File("tone.wav") + "' '" + out +
                                    "' --codec " + c.codec + " --bitrate " + std::to_string(c.bitRate));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        MonoWav wav;
        ASSERT_TRUE(ReadMonoWav(out, &wav)) << c.codec;
        EXPECT_EQ(wav.rate, c.rate);
        EXPECT_EQ(wav.samples.size(), static_cast<size_t>(5 * c.rate)) << c.codec; // 5.0 s
        // 1 kHz dominates the first half second. Speex's variable-rate analysis then takes
        // the perfectly steady tone for background noise and codes it as comfort noise in
        // the same band (speexenc --vbr does the same): from there on every half second
        // still crosses zero at about 1 kHz and is never silent.
        const size_t half = static_cast<size_t>(c.rate / 2);
        const double tone = PowerAt(wav.samples, 0, half, 1000, c.rate);
        for (double other : {250.0, 500.0, 750.0, 1250.0, 1500.0, 2000.0, 3000.0})
            EXPECT_GT(tone, 10 * PowerAt(wav.samples, 0, half, other, c.rate)) << c.codec << " vs " << other;
        for (size_t from = 0; from + half <= wav.samples.size(); from += half)
        {
            int crossings = 0;
            for (size_t i = from + 1; i < from + half; ++i)
                crossings += wav.samples[i - 1] * wav.samples[i] < 0;
            // A cycle crosses zero twice and the window lasts 0.5 s: 1000 crossings are 500
            // cycles, which gives 1000 Hz. The limits are wide because noise around 1 kHz crosses
            // less regularly than a tone.
            const double frequency = crossings / 2.0 / 0.5;
            EXPECT_GT(frequency, 850) << c.codec << " " << c.bitRate << " at " << from;
            EXPECT_LT(frequency, 1350) << c.codec << " " << c.bitRate << " at " << from;
            EXPECT_GT(Rms(wav.samples, from, from + half), 0.001)
                << c.codec << " " << c.bitRate << " at " << from;
        }
        // Speex's variable rate codes a steady tone below the target, never far above it.
        EXPECT_LE(JsonNumber(result.out, "bitRate"), 1.2 * c.bitRate) << result.out;
    }
}

TEST_F(AudioToolTest, TakesAnyLayoutACaptureDeviceGives)
{
    struct Case
    {
        int rate;
        int channels;
        int bits;
    };
    // The rates lie below, at and far above common device rates, and the channel counts and sample
    // widths vary along with them. No codec is named in the command, so the expected 16000 Hz is
    // the tool's default output rate.
    const Case cases[] = {{44100, 4, 8}, {192000, 1, 16}, {8000, 2, 16}, {11025, 6, 16}};
    for (const Case& c : cases)
    {
        const std::string in = folder->File("layout.wav"), out = folder->File("layout_out.wav");
        ASSERT_EQ(RunCommand(*folder, "sox -n -r " + std::to_string(c.rate) + " -c " +
                                          std::to_string(c.channels) + " -b " + std::to_string(c.bits) +
                                          " '" + in + "' synth 1 sine 1000 vol 0.5")
                      .exitCode,
                  0);
        const CommandResult result = RunCommand(*folder, Tool() + " roundtrip '" + in + "' '" + out + "'");
        ASSERT_EQ(result.exitCode, 0) << c.rate << ": " << result.err;
        MonoWav wav;
        ASSERT_TRUE(ReadMonoWav(out, &wav));
        EXPECT_EQ(wav.rate, 16000);
        // One second in must be exactly one second out, even where the ratio is not whole, as from
        // 11025 Hz to 16000 Hz.
        EXPECT_EQ(wav.samples.size(), 16000u) << c.rate << " Hz, " << c.channels << " channels";
        const double tone = PowerAt(wav.samples, 0, 8000, 1000, 16000);
        // These frequencies stay below 4000 Hz, the highest that the 8000 Hz input can carry, so
        // the same list serves every case.
        for (double other : {500.0, 1500.0, 3000.0})
            EXPECT_GT(tone, 10 * PowerAt(wav.samples, 0, 8000, other, 16000)) << c.rate << " vs " << other;
    }
}

// The 20 ms RMS envelope.
std::vector<double> Envelope(const std::vector<double>& samples, int rate)
{
    std::vector<double> envelope;
    // The window follows the rate: 441 samples at 22050 Hz, 320 at 16000 Hz, 160 at 8000 Hz. Entry
    // i therefore covers the same 20 ms in files of different rates, and their envelopes can be
    // compared directly. The rate must be at least 50, since a window of 0 would never advance the
    // loop. A last partial window is dropped.
    const size_t window = static_cast<size_t>(rate / 50);
    for (size_t from = 0; from + window <= samples.size(); from += window)
        envelope.push_back(Rms(samples, from, from + window));
    return envelope;
}

// The best correlation of two envelopes over lags of up to five windows.
double EnvelopeCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    // The lowest value a correlation can take. Empty or constant envelopes give NaN at a lag, and
    // std::max(best, NaN) keeps best, so such input ends at -1 and fails the callers' thresholds.
    double best = -1;
    // Lags of five windows are 100 ms either way, which absorbs the delay of codec and filters. A
    // positive lag matches a with a later part of b.
    for (int lag = -5; lag <= 5; ++lag)
    {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int n = 0;
        for (int i = 0; i < static_cast<int>(a.size()); ++i)
        {
            const int j = i + lag;
            // Entries without a partner at this lag are left out, and n counts the pairs that
            // remain, so the means below cover the overlap alone.
            if (j < 0 || j >= static_cast<int>(b.size()))
                continue;
            sa += a[i], sb += b[j], saa += a[i] * a[i], sbb += b[j] * b[j], sab += a[i] * b[j];
            ++n;
        }
        const double cov = sab / n - sa / n * sb / n;
        const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
        // Covariance over the product of the standard deviations does not depend on level: a copy
        // at half the loudness still scores 1. This compares the shape of the speech, not its
        // volume.
        best = std::max(best, cov / std::sqrt(va * vb));
    }
    return best;
}

TEST_F(AudioToolTest, SpeechSurvivesAtAboutTheRateAsked)
{
    // The source is measured once at its own rate and serves as the reference for all four cases.
    MonoWav in;
    ASSERT_TRUE(ReadMonoWav(folder->File("speech.wav"), &in));
    const std::vector<double> inEnvelope = Envelope(in.samples, in.rate);
    struct Case
    {
        const char* codec;
        int bitRate;
    };
    const Case cases[] = {{"narrow", 8000}, {"narrow", 16000}, {"wide", 12000}, {"wide", 20000}};
    for (const Case& c : cases)
    {
        const std::string out = folder->File("speech_out.wav");
        const CommandResult result =
            RunCommand(*folder, Tool() + " roundtrip '" + folder->File("speech.wav") + "' '" + out +
                                    "' --codec " + c.codec + " --bitrate " + std::to_string(c.bitRate));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const double bitRate = JsonNumber(result.out, "bitRate");
        // For 8000 bit/s the accepted range is 6000 to 10000. A missing field reads as NAN and
        // fails both checks.
        EXPECT_GT(bitRate, 0.75 * c.bitRate) << result.out;
        EXPECT_LT(bitRate, 1.25 * c.bitRate) << result.out;
        MonoWav wav;
        ASSERT_TRUE(ReadMonoWav(out, &wav));
        // Durations are compared in seconds because input and output have different sample rates;
        // 0.001 s is 8 samples at 8000 Hz.
        EXPECT_NEAR(static_cast<double>(wav.samples.size()) / wav.rate,
                    static_cast<double>(in.samples.size()) / in.rate, 0.001);
        EXPECT_GT(EnvelopeCorrelation(inEnvelope, Envelope(wav.samples, wav.rate)), 0.85) << c.codec;
    }
}

TEST_F(AudioToolTest, ConcealmentFillsLostPacketsWithoutHolesOrClicks)
{
    const std::string clean = folder->File("clean.wav"), lossy = folder->File("lossy.wav");
    const std::string speech = folder->File("speech.wav");
    // The run without loss is the reference for the lossy one. Both use the same codec and bit
    // rate, so the differences measured below come from the lost packets and their concealment.
    ASSERT_EQ(RunCommand(*folder,
                         Tool() + " roundtrip '" + speech + "' '" + clean + "' --codec wide --bitrate 16000")
                  .exitCode,
              0);
    const CommandResult result = RunCommand(*folder, Tool() + " roundtrip '" + speech + "' '" + lossy +
                                                         "' --codec wide --bitrate 16000 --loss 15 --seed 7");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const double packets = JsonNumber(result.out, "packets"), lost = JsonNumber(result.out, "lostPackets");
    // Losses are drawn at random, so the share is checked as a range around the 15 percent asked
    // for: of 400 packets, between 32 and 88 may be missing.
    EXPECT_GT(lost, 0.08 * packets) << result.out;
    EXPECT_LT(lost, 0.22 * packets) << result.out;
    // The same seed loses the same packets.
    const CommandResult again =
        RunCommand(*folder, Tool() + " roundtrip '" + speech + "' '" + folder->File("again.wav") +
                                "' --codec wide --bitrate 16000 --loss 15 --seed 7");
    EXPECT_EQ(JsonNumber(again.out, "lostPackets"), lost);
    // Comparing whole files byte by byte shows that the run is repeatable, not just the number of
    // losses.
    EXPECT_EQ(ReadAll(folder->File("again.wav")), ReadAll(lossy));

    MonoWav a, b;
    ASSERT_TRUE(ReadMonoWav(clean, &a));
    ASSERT_TRUE(ReadMonoWav(lossy, &b));
    // Must be an assertion that stops the test, because the loop below indexes both envelopes with
    // the same i.
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const std::vector<double> ea = Envelope(a.samples, a.rate), eb = Envelope(b.samples, b.rate);
    // No hole: wherever the clean decode carries voice, the lossy one is not silent.
    int voiced = 0;
    for (size_t i = 0; i < ea.size(); ++i)
    {
        // Quiet windows are skipped: in a pause the lossy decode may rightly be silent too.
        if (ea[i] < 0.03)
            continue;
        ++voiced;
        EXPECT_GT(eb[i], 0.03 * ea[i]) << "20 ms window " << i; // concealment fades, it does not drop out
    }
    // Guards against a loop that checked nothing. More than 50 voiced windows are just over one
    // second of speech.
    EXPECT_GT(voiced, 50);
    EXPECT_GT(EnvelopeCorrelation(ea, eb), 0.8);
    // No click: no sample step beyond what the clean decode has.
    auto maxStep = [](const std::vector<double>& s)
    {
        double step = 0;
        for (size_t i = 1; i < s.size(); ++i)
            step = std::max(step, std::fabs(s[i] - s[i - 1]));
        return step;
    };
    // The largest jump between neighbouring samples in the clean decode sets the scale. If that is
    // 0.2, the lossy decode may reach 0.32; a hard cut in the middle of a loud wave would stand
    // out against it.
    EXPECT_LT(maxStep(b.samples), 1.5 * maxStep(a.samples) + 0.02);
}

TEST_F(AudioToolTest, EchoCancellerRemovesADelayedAttenuatedEcho)
{
    const std::string far = folder->File("far.wav"), near = folder->File("near.wav"),
                      out = folder->File("aec.wav");
    // With repeat 1 the speech plays twice, so the canceller has material to adapt on before the
    // second half is measured.
    ASSERT_EQ(RunCommand(*folder, "sox '" + folder->File("speech.wav") + "' -r 16000 '" + far + "' repeat 1")
                  .exitCode,
              0);
    // The microphone hears the loudspeaker 40 ms later at half the level.
    ASSERT_EQ(RunCommand(*folder, "sox '" + far + "' '" + near + "' pad 0.04 vol 0.5").exitCode, 0);
    const CommandResult result =
        RunCommand(*folder, Tool() + " aec '" + far + "' '" + near + "' '" + out + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    MonoWav n, o;
    ASSERT_TRUE(ReadMonoWav(near, &n));
    ASSERT_TRUE(ReadMonoWav(out, &o));
    ASSERT_EQ(n.samples.size(), o.samples.size());
    // The first half is left out because an adaptive filter needs time to learn the echo path.
    const size_t half = n.samples.size() / 2;
    const double nearPower = std::pow(Rms(n.samples, half, n.samples.size()), 2);
    const double outPower = std::pow(Rms(o.samples, half, o.samples.size()), 2);
    // An almost silent second half would make the ratio below meaningless, so an RMS level above
    // 0.01 is required.
    ASSERT_GT(nearPower, 1e-4);
    // The floor of 1e-12 avoids a division by zero when the output is fully silent. For example, a
    // near power of 0.01 reduced to 0.001 gives 10 dB, just enough to pass.
    const double erleDb = 10 * std::log10(nearPower / std::max(outPower, 1e-12));
    EXPECT_GE(erleDb, 10.0) << "ERLE " << erleDb << " dB";
    std::printf("echo return loss enhancement over the second half: %.1f dB\n", erleDb);

    // Not a mute: a near-end talker who speaks over the echo in the last quarter comes through.
    const std::string talker = folder->File("talker.wav"), doubleTalk = folder->File("double.wav");
    // A time in seconds, the form sox's pad takes: for a 20 s near file the talker starts at 15 s.
    const double quarter = 0.75 * static_cast<double>(n.samples.size()) / n.rate;
    // Three commands joined by &&, so the exit code is 0 only if speaking, padding and mixing all
    // succeed. Unless told otherwise, sox -m scales each of two inputs by one half, so talker and
    // echo enter the mix at half their level.
    ASSERT_EQ(RunCommand(*folder,
                         "espeak-ng -v en+f3 -w '" + folder->File("talk.wav") +
                             "' 'This is the near end talker, speaking while the far end plays.' && sox '" +
                             folder->File("talk.wav") + "' -r 16000 '" + talker + "' pad " +
                             std::to_string(quarter) + " && sox -m '" + near + "' '" + talker + "' '" +
                             doubleTalk + "'")
                  .exitCode,
              0);
    const std::string cleaned = folder->File("double_out.wav");
    ASSERT_EQ(
        RunCommand(*folder, Tool() + " aec '" + far + "' '" + doubleTalk + "' '" + cleaned + "'").exitCode,
        0);
    MonoWav t, d;
    ASSERT_TRUE(ReadMonoWav(talker, &t));
    ASSERT_TRUE(ReadMonoWav(cleaned, &d));
    const size_t from = static_cast<size_t>(quarter * n.rate),
                 to = std::min(t.samples.size(), d.samples.size());
    // At least a second of overlap with the talker must remain, or the levels below would say
    // little.
    ASSERT_GT(to, from + n.rate);
    // The reference is the talker before mixing. At an RMS of 0.1 it enters the mix at 0.05, and
    // more than 0.025 of level must come out.
    EXPECT_GT(Rms(d.samples, from, to), 0.25 * Rms(t.samples, from, to));
    // The second just before the talker starts holds nothing but echo. The talker has to be ten
    // times louder than what is left there, that is 20 dB.
    const size_t echoOnly = from - n.rate;
    EXPECT_GT(Rms(d.samples, from, to),
              10 * Rms(d.samples, echoOnly, from)); // the echo before it stays removed
}

TEST_F(AudioToolTest, JitterBufferPlaysAToneWholeAcrossTheWrapsAndAdapts)
{
    // Sequence numbers and the receiver's clock run across their wraps in every run.
    const std::string out = folder->File("jitter.wav");
    const CommandResult result = RunCommand(*folder, Tool() + " jitter '" + folder->File("tone.wav") + "' '" +
                                                         out + "' --jitter-ms 30 --loss 5 --seed 11");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const double packets = JsonNumber(result.out, "packets"), lost = JsonNumber(result.out, "lostPackets");
    // The 5 s tone in packets of 20 ms.
    EXPECT_EQ(packets, 250);
    EXPECT_GT(lost, 0);
    // Counting 250 packets on from 65436 gives 65436 + 249 - 65536 = 149 for the last one.
    EXPECT_LT(JsonNumber(result.out, "lastSequence"), 200); // wrapped from 65436
    // Every packet that arrived was played: reordering and duplicates are sorted out.
    EXPECT_EQ(JsonNumber(result.out, "playedPackets"), packets - lost) << result.out;
    EXPECT_GT(JsonNumber(result.out, "gapPct"), 0.0);
    MonoWav wav;
    ASSERT_TRUE(ReadMonoWav(out, &wav));
    EXPECT_EQ(wav.rate, 48000);
    // The tone plays whole: from the first voice on, every half second of the 5 s crosses zero
    // at about 1 kHz and none is silent (losses are concealed).
    size_t start = 0;
    // Skips the silence before playback begins. The tone swings to about 0.5, so 0.05 is reached
    // within its first cycle.
    while (start < wav.samples.size() && std::fabs(wav.samples[start]) < 0.05)
        ++start;
    ASSERT_LT(start, static_cast<size_t>(48000));
    // Five full seconds must follow the first voice, so the ten windows below stay inside the
    // samples.
    ASSERT_GE(wav.samples.size(), start + 5 * 48000);
    for (size_t from = start; from + 24000 <= start + 5 * 48000; from += 24000)
    {
        int crossings = 0;
        for (size_t i = from + 1; i < from + 24000; ++i)
            crossings += wav.samples[i - 1] * wav.samples[i] < 0;
        EXPECT_NEAR(crossings / 2.0 / 0.5, 1000.0, 200.0) << "at " << from;
        EXPECT_GT(Rms(wav.samples, from, from + 24000), 0.001) << "at " << from;
    }

    // The added delay follows the jitter, between the pre-buffer and the maximum latency.
    double previous = 0;
    // No loss is requested here and the seed is fixed, so the requested jitter is what changes
    // between the runs. The values must rise, because each delay has to exceed the previous one.
    for (int jitterMs : {0, 60, 200})
    {
        const CommandResult run = RunCommand(*folder, Tool() + " jitter '" + folder->File("speech.wav") +
                                                          "' '" + folder->File("j.wav") + "' --jitter-ms " +
                                                          std::to_string(jitterMs) + " --seed 5");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const double delay = JsonNumber(run.out, "addedDelayMs");
        EXPECT_GE(delay, 20.0) << run.out;
        EXPECT_LE(delay, 1000.0) << run.out;
        EXPECT_GT(delay, previous) << run.out;
        // Without jitter hardly any gap is accepted. With jitter some packets may come too late
        // while the buffer is still adapting.
        EXPECT_LT(JsonNumber(run.out, "gapPct"), jitterMs == 0 ? 1.0 : 5.0) << run.out;
        previous = delay;
    }
}

TEST_F(AudioToolTest, RefusesBadFilesAndArguments)
{
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the tool opens it.
    std::ofstream(folder->File("text.wav")) << "this is not a sound";
    std::ofstream(folder->File("short.wav")) << "RIFF\x10\0\0\0WAVEfmt ";
    struct Case
    {
        std::string arguments;
        const char* message;
    };
    const std::string out = " '" + folder->File("x.wav") + "'";
    // Each message is a fragment looked up in the error output, so the tool may word the rest
    // freely. Two cases ask for random loss or jitter without a seed, which is refused because
    // such a run could not be repeated.
    const Case cases[] = {
        {"roundtrip '" + folder->File("missing.wav") + "'" + out, "cannot open"},
        {"roundtrip '" + folder->File("text.wav") + "'" + out, "not a playable WAV file"},
        {"roundtrip '" + folder->File("short.wav") + "'" + out, "not a playable WAV file"},
        {"aec '" + folder->File("tone.wav") + "' '" + folder->File("text.wav") + "'" + out, "not a playable"},
        {"roundtrip '" + folder->File("tone.wav") + "'" + out + " --codec ultra", "--codec"},
        {"roundtrip '" + folder->File("tone.wav") + "'" + out + " --loss 10", "--seed"},
        {"jitter '" + folder->File("tone.wav") + "'" + out + " --jitter-ms 5", "--seed"},
        {"jitter '" + folder->File("text.wav") + "'" + out + " --jitter-ms 5 --seed 1", "not a playable"},
        {"frobnicate", "unknown command"},
    };
    for (const Case& c : cases)
    {
        const CommandResult result = RunCommand(*folder, Tool() + " " + c.arguments);
        EXPECT_NE(result.exitCode, 0) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
        // A refused call must leave standard output empty, so that a reader of the JSON line never
        // takes a failure for a result.
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}
} // namespace
