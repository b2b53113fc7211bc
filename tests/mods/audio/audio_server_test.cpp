// The ALSA device server against real PCMs of a private PulseAudio daemon: enumeration and
// mixer volumes, capture and playback in real time in 128-frame blocks, the result codes of
// refused devices, and a device that disappears while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "mods/audio/server/audio_device_list.h"
#include "mods/audio/server/audio_server.h"
#include "support/file_io.h"
#include "support/pulse_sound_devices.h"
#include "support/sound_samples.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Records what the device threads hand over and plays a sine.
class RecordingClient : public AudioClient
{
public:
    // The test thread may change the frequency while a device thread reads it, hence the atomic. 0
    // plays silence.
    void SetPlayHz(double hz) { playHz_ = hz; }

    // Keeps the first channel of the interleaved samples and stops storing at 480000 samples, ten
    // seconds at 48 kHz. Blocks beyond that are still counted.
    void ProcessCapture(const int16_t* samples, int32_t frames,
                        const AudioStreamParameters& parameters) override
    {
        // The test thread copies captured_ while the capture goes on, and an append can move the
        // vector's storage.
        std::lock_guard<std::mutex> lock(mutex_);
        if (frames != AudioServer::kBlockFrames)
            badBlocks_++;
        for (int32_t i = 0; i < frames && captured_.size() < 10 * 48000; ++i)
            captured_.push_back(samples[i * parameters.channels]);
        captureBlocks_++;
    }
    void ProcessPlayback(int16_t* samples, int32_t frames, const AudioStreamParameters& parameters) override
    {
        if (frames != AudioServer::kBlockFrames)
            badBlocks_++;
        // phase_ runs on from block to block, so the sine has no jump at a block boundary that
        // would add false zero crossings. Only this method uses it, so it needs no lock.
        for (int32_t i = 0; i < frames; ++i, ++phase_)
        {
            const double value =
                playHz_ > 0.0 ? 12000.0 * std::sin(2.0 * kPi * playHz_ * phase_ / parameters.sampleRate)
                              : 0.0;
            for (int32_t c = 0; c < parameters.channels; ++c)
                samples[i * parameters.channels + c] = static_cast<int16_t>(value);
        }
        playbackBlocks_++;
    }

    // Returns a copy, so the caller can measure it without holding up the capture callback.
    std::vector<int16_t> Captured()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return captured_;
    }

    std::atomic<int> captureBlocks_{0};
    std::atomic<int> playbackBlocks_{0};
    std::atomic<int> badBlocks_{0};

private:
    std::atomic<double> playHz_{0.0};
    int64_t phase_ = 0;
    std::mutex mutex_;
    std::vector<int16_t> captured_;
};

// Frequency from the zero crossings and the RMS of the loud part of a signal.
struct Tone
{
    double hz = 0.0;
    double rms = 0.0;
};

// Expects mono samples at 48 kHz. It skips the quiet start, then measures at most half a second,
// so silence recorded before the sound arrives doesn't lower the result.
Tone Measure(const std::vector<int16_t>& samples)
{
    size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 2000)
        ++first;
    Tone tone;
    // Under 4800 samples, a tenth of a second, the result stays at zero. Callers that poll for a
    // minimum RMS therefore just keep waiting, also on empty input.
    if (samples.size() - first < 4800)
        return tone;
    const size_t count = std::min<size_t>(samples.size() - first, 24000);
    double sum = 0.0;
    int crossings = 0;
    for (size_t i = first; i < first + count; ++i)
    {
        sum += static_cast<double>(samples[i]) * samples[i];
        // The test on i keeps the sample before the loud part out of the count.
        if (i > first && (samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    tone.rms = std::sqrt(sum / count);
    // A sine crosses zero twice per period: 1000 crossings in 24000 samples are 500 periods in 0.5
    // s, which is 1000 Hz.
    tone.hz = crossings / 2.0 / (count / 48000.0);
    return tone;
}

class AudioServerOnPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        devices_ = std::make_unique<PulseSoundDevices>(dir_.Path(), std::vector<std::string>{"mic", "spk"});
        ASSERT_TRUE(devices_->Start());
        // Set before Init, so that the enumeration finds this volume; the enumeration test expects
        // it as 0.4.
        devices_->Pactl("set-source-volume mic.monitor 40%");
        server_ = std::make_unique<AudioServerAlsa>();
        ASSERT_TRUE(server_->Init());
        list_ = AudioServer::DeviceList();
        ASSERT_NE(list_, nullptr);
        // The second argument is the host API of the record: 0 for capture, 1 for playback. A
        // negative index means that there is no such record, and the tests use the indexes without
        // checking them again.
        micIn_ = list_->Find("mic_in", 0);
        spkOut_ = list_->Find("spk_out", 1);
        ASSERT_GE(micIn_, 0);
        ASSERT_GE(spkOut_, 0);
    }
    void TearDown() override
    {
        // The server stops before the client it calls goes away.
        if (server_)
            server_->Terminate();
        server_.reset();
    }

    // The channel count is a parameter so that a test can ask for a format the device refuses,
    // such as 64 channels.
    AudioStreamParameters Capture(int32_t channels = 1) const
    {
        return {micIn_, -1, channels, 48000.0, 0.08};
    }
    AudioStreamParameters Playback(int32_t channels = 1) const
    {
        return {spkOut_, -1, channels, 48000.0, 0.05};
    }

    // Declared first and so destroyed last, because the sound devices are given its path.
    TempDir dir_;
    std::unique_ptr<PulseSoundDevices> devices_;
    RecordingClient client;
    std::unique_ptr<AudioServerAlsa> server_;
    std::shared_ptr<const AudioDeviceList> list_;
    int32_t micIn_ = -1;
    int32_t spkOut_ = -1;
};

TEST_F(AudioServerOnPulse, EnumerationListsThePcmsWithTheirFormatAndMixerVolume)
{
    const AudioDeviceInfo& mic = list_->devices[static_cast<size_t>(micIn_)];
    EXPECT_GE(mic.inputChannels, 1);
    EXPECT_DOUBLE_EQ(mic.defaultSampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(mic.defaultLowLatencyS, 0.08);
    EXPECT_TRUE(mic.hasMasterVolume);
    EXPECT_NEAR(mic.masterVolume, 0.4, 0.02);
    const AudioDeviceInfo& spk = list_->devices[static_cast<size_t>(spkOut_)];
    EXPECT_EQ(spk.hostApi, 1);
    EXPECT_GE(spk.outputChannels, 1);
    EXPECT_DOUBLE_EQ(spk.defaultLowLatencyS, 0.05);
    EXPECT_TRUE(spk.hasMasterVolume);
    // Host API numbers that never fall along the list put the capture records, with 0, before the
    // playback records, with 1.
    for (size_t i = 1; i < list_->devices.size(); ++i)
        EXPECT_LE(list_->devices[i - 1].hostApi, list_->devices[i].hostApi) << "capture records come first";
    EXPECT_GE(list_->defaultCapture, 0);
    EXPECT_GE(list_->defaultPlayback, 0);
}

TEST_F(AudioServerOnPulse, CaptureDeliversTheMicrophoneInBlocksOf128Frames)
{
    std::vector<int16_t> tone(48000 * 4);
    // Four seconds of a 1000 Hz sine with a peak of 10000, so an RMS of about 7070 at full volume.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(10000.0 * std::sin(2.0 * kPi * 1000.0 * i / 48000.0));
    const std::string toneFile = dir_.File("tone.raw");
    ASSERT_TRUE(WriteTextFile(toneFile, RawSampleBytes(tone)));

    // SetUp left the volume at 40%. PulseAudio's volume scale is cubic, so that would leave about
    // 0.064 of the amplitude, a peak near 640, and Measure would not find a loud part above 2000.
    devices_->Pactl("set-source-volume mic.monitor 100%");
    // Default parameters for playback leave that direction off, which the playback block count
    // confirms below.
    ASSERT_EQ(server_->Run(Capture(), AudioStreamParameters{}, &client), AudioResult::kOk);
    EXPECT_TRUE(server_->HasCaptureVolume());
    // The tone starts after the capture, so the recording begins with silence that Measure skips.
    devices_->Feed("mic", toneFile);
    ASSERT_TRUE(WaitUntil([&] { return Measure(client.Captured()).rms > 1000.0; }, 10000))
        << client.captureBlocks_.load() << " blocks";
    const Tone heard = Measure(client.Captured());
    EXPECT_NEAR(heard.hz, 1000.0, 30.0);
    EXPECT_EQ(client.playbackBlocks_.load(), 0);
    EXPECT_EQ(client.badBlocks_.load(), 0);

    server_->SetCaptureVolume(0.25);
    // The daemon is asked from outside and polled until it shows the change. The space before the
    // number keeps 125% from matching.
    EXPECT_TRUE(WaitUntil(
        [&] { return devices_->Pactl("get-source-volume mic.monitor").find(" 25%") != std::string::npos; },
        5000))
        << devices_->Pactl("get-source-volume mic.monitor");
    server_->Stop();
    // Taken right after Stop has returned, so a callback that came later would make the second
    // reading differ.
    const int blocks = client.captureBlocks_.load();
    EXPECT_FALSE(server_->IsRunning());
    EXPECT_EQ(client.captureBlocks_.load(), blocks) << "no callback after Stop";
}

TEST_F(AudioServerOnPulse, PlaybackPullsBlocksOf128FramesIntoTheSpeaker)
{
    const std::string recordFile = dir_.File("spk.raw");
    // The recorder runs before the playback starts, so the beginning of the sound isn't lost.
    const pid_t recorder = devices_->Record("spk", recordFile);
    client.SetPlayHz(440.0);
    // A capture record without channels runs playback only.
    ASSERT_EQ(server_->Run(AudioStreamParameters{micIn_, -1, 0, 48000.0, 0.08}, Playback(), &client),
              AudioResult::kOk);
    EXPECT_TRUE(WaitUntil([&] { return Measure(ReadRawSamples(recordFile)).rms > 3000.0; }, 10000));
    // Stopping the recorder first means the file no longer grows while the final measurement reads
    // it.
    PulseSoundDevices::StopChild(recorder);
    const Tone heard = Measure(ReadRawSamples(recordFile));
    EXPECT_NEAR(heard.hz, 440.0, 20.0);
    EXPECT_EQ(client.captureBlocks_.load(), 0);
    EXPECT_EQ(client.badBlocks_.load(), 0);

    ASSERT_TRUE(server_->HasPlaybackVolume());
    server_->SetPlaybackVolume(0.5);
    EXPECT_TRUE(WaitUntil(
        [&] { return devices_->Pactl("get-sink-volume spk").find(" 50%") != std::string::npos; }, 5000))
        << devices_->Pactl("get-sink-volume spk");
    // The line above checks the daemon's view of the volume; this checks the value the server
    // itself reads back.
    EXPECT_NEAR(server_->GetPlaybackVolume(), 0.5, 0.01);
}

// The playback thread sleeps until the device has room for a block, however the device marks
// itself writable (the sound server's plugin does so as soon as a period fits its buffer), and a
// latency the device cannot give is taken as the nearest it gives: the sound goes on. Each wake
// writes a whole period, and at the default latency the periods are longer than 12 ms: the sound
// server is woken for every write.
TEST_F(AudioServerOnPulse, ThePlaybackThreadWakesOnlyWithRoomForABlockAtEveryLatency)
{
    for (double latencyS : {0.05, 0.01, 0.2})
    {
        SCOPED_TRACE(latencyS);
        AudioStreamParameters playback = Playback();
        playback.latencyS = latencyS;
        // The client's counter runs on over the three latencies, so each round counts from its own
        // starting value.
        const int before = client.playbackBlocks_.load();
        ASSERT_EQ(server_->Run(AudioStreamParameters{}, playback, &client), AudioResult::kOk);
        EXPECT_GT(server_->PlaybackBufferFrames(), 0);
        // Two seconds of sound, block by block.
        ASSERT_TRUE(
            WaitUntil([&] { return client.playbackBlocks_.load() - before > 2 * 48000 / 128; }, 20000))
            << client.playbackBlocks_.load() - before << " blocks";
        // Playback goes on while these counters are read one after the other, so they aren't one
        // snapshot. The bounds on polls and on whole periods carry a margin.
        const int64_t blocks = server_->PlaybackBlocks(), waits = server_->PlaybackWaits();
        const int64_t polls = server_->PlaybackPolls();
        EXPECT_EQ(server_->PlaybackEmptyWaits(), 0);
        EXPECT_LE(waits, blocks) << "a wait returned without room for a block";
        EXPECT_LE(polls, 3 * waits + 10) << "the device was asked again and again for the same room";
        const int64_t period = server_->PlaybackPeriodFrames();
        ASSERT_GE(period, 128);
        // With 750 blocks and a period of 1024 frames, whole-period writes need 93 waits; the
        // margin of 37 + 10 allows 140. One wait per block would give about 750 and fail.
        EXPECT_LE(waits, blocks * 128 / period + blocks / 20 + 10) << "a wake wrote less than a period";
        if (latencyS == 0.05)
        {
            // 12 ms at 48 kHz are 576 frames. Only the default latency has to give periods this
            // long; at 0.01 s they may be shorter.
            EXPECT_GE(period, 48000 * 12 / 1000);
        }
        std::printf("latency %.3f s: buffer %d frames, period %d, %lld blocks, %lld waits, %lld polls\n",
                    latencyS, server_->PlaybackBufferFrames(), server_->PlaybackPeriodFrames(),
                    static_cast<long long>(blocks), static_cast<long long>(waits),
                    static_cast<long long>(polls));
        EXPECT_EQ(server_->TakeFailure(), 0);
        server_->Stop();
    }
}

TEST_F(AudioServerOnPulse, RefusedDevicesGiveTheirResultCodeAndLeaveNothingRunning)
{
    // The list's size is the first index past its end.
    const int32_t outside = static_cast<int32_t>(list_->devices.size());
    struct Case
    {
        const char* what;
        AudioStreamParameters capture, playback;
        int32_t code;
    } cases[] = {
        {"capture device outside the list",
         {outside, -1, 1, 48000.0, 0.08},
         Playback(),
         AudioResult::kCaptureNotFound},
        {"capture from a playback record",
         {spkOut_, -1, 1, 48000.0, 0.08},
         Playback(),
         AudioResult::kCaptureNotFound},
        {"capture format refused", Capture(64), Playback(), AudioResult::kCaptureFormatRefused},
        {"playback device outside the list",
         Capture(),
         {outside, -1, 1, 48000.0, 0.05},
         AudioResult::kPlaybackOpenFailed},
        {"playback on a capture record",
         Capture(),
         {micIn_, -1, 1, 48000.0, 0.05},
         AudioResult::kPlaybackOpenFailed},
        {"playback format refused", Capture(), Playback(64), AudioResult::kPlaybackFormatRefused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server_->Run(c.capture, c.playback, &client), c.code);
        EXPECT_FALSE(server_->IsRunning());
        // Checks the split between the directions: codes at or below -996 belong to capture, the
        // ones above to playback.
        EXPECT_EQ(AudioResult::IsCaptureCode(c.code), c.code <= -996);
        // Nothing keeps running: the same devices start again at once.
        EXPECT_EQ(server_->Run(Capture(), Playback(), &client), AudioResult::kOk);
        server_->Stop();
    }
}

TEST_F(AudioServerOnPulse, ADeviceThatDisappearsIsReportedOnceAndStopEndsPromptly)
{
    client.SetPlayHz(300.0);
    ASSERT_EQ(server_->Run(Capture(), Playback(), &client), AudioResult::kOk);
    // Waits for more than ten blocks, so that the devices are really running when the daemon is
    // killed and the failure doesn't come from starting up.
    ASSERT_TRUE(WaitUntil([&] { return client.captureBlocks_.load() > 10; }, 5000));
    devices_->Kill();
    int32_t failure = 0;
    // Taking the failure clears it, so the lambda stores the value in the same step as it tests
    // it. A second call to fetch the code would return 0.
    ASSERT_TRUE(WaitUntil([&] { return (failure = server_->TakeFailure()) != 0; }, 10000));
    // The daemon takes both devices with it, and either direction may notice first, so both codes
    // are accepted.
    EXPECT_TRUE(failure == AudioResult::kCaptureFailed || failure == AudioResult::kPlaybackFailed) << failure;
    EXPECT_EQ(server_->TakeFailure(), 0) << "a failure is reported once";
    // Stop has to work with the devices already gone, and afterwards the server must no longer
    // count as running.
    server_->Stop();
    EXPECT_FALSE(server_->IsRunning());
}

} // namespace
