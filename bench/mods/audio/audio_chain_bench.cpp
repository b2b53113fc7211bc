// The capture chain per 20 ms frame and Speex encode and decode alone, as real-time factors beside
// Debian's speexenc and speexdec on the same input.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "mods/audio/codec/audio_codec_factory.h"
#include "mods/audio/converter/audio_sample_conversion.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/processor/audio_input_processor.h"
#include "mods/audio/processor/audio_packetizer.h"
#include "wav_io.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Elapsed time on the monotonic clock, so setting the system time during a run does not change a
// result.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Goes through the shell with all output discarded. A command that is not installed makes the
// shell exit with a nonzero status, so it gives -1 just like one that ran and failed.
double TimeCommand(const std::string& command)
{
    const Clock::time_point start = Clock::now();
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // The exit status has a meaning only after a normal exit, hence WIFEXITED first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start);
}

void Report(const char* what, double audioSeconds, double cpuSeconds)
{
    // For example, 60 s of audio handled in 0.3 s gives a factor of 200.0 and 0.500 %.
    std::printf("%-44s real-time factor %8.1f  (%.3f %% of one core)\n", what, audioSeconds / cpuSeconds,
                100.0 * cpuSeconds / audioSeconds);
}
} // namespace

int main()
{
    const std::string dir = MakeSpeechFolder("/tmp/vorlan_audio_bench_XXXXXX", "audio_chain_bench");
    if (dir.empty())
        return 1;
    WavSamples capture, coded;
    std::string error;
    if (!ReadWav(dir + "/speech48.wav", &capture, &error) || !ReadWav(dir + "/speech16.wav", &coded, &error))
    {
        std::fprintf(stderr, "audio_chain_bench: %s\n", error.c_str());
        return 1;
    }
    const double seconds = capture.Frames() / capture.sampleRate;
    std::printf("input: %.1f s of speech (48 kHz stereo for the chain, 16 kHz mono for the coders)\n",
                seconds);

    // The whole capture chain: 128-frame blocks through conversion, meter, down-mix, DC
    // filter, resampler, echo canceller and noise suppression, then silence decision,
    // normaliser and wide-band encoding at 20000 bit/s granted.
    {
        // Declared in order of dependence: input holds on to echo and packetizer to input, and
        // destruction runs the other way round.
        AudioEchoCanceller echo;
        AudioInputProcessor input(&echo);
        size_t packets = 0;
        // Packets are only counted, so no sending is part of the measured time.
        AudioPacketizer packetizer(&input, [&packets](const AudioPacket&) { ++packets; });
        input.Prepare();
        input.SetEncoder(1);
        packetizer.Start(0);
        packetizer.SetCodecType(2);
        packetizer.SetBitRate(20000);
        AudioStreamParameters p;
        p.channels = 2;
        p.sampleRate = 48000;
        p.latencyS = 0.08;
        // Silence for the loudspeaker side: 128 frames of two channels make 256 floats.
        const std::vector<float> playback(256, 0.0f);
        const Clock::time_point start = Clock::now();
        // A last block shorter than 128 frames is dropped. A 20 ms frame is 960 samples per
        // channel, or 7.5 blocks, so block and frame borders do not coincide.
        for (int64_t position = 0; position + 128 <= capture.Frames(); position += 128)
        {
            echo.SetPlaybackRate(48000);
            // Each capture block is preceded by a playback block of the same length, which keeps
            // both sides of the echo canceller in step.
            echo.AddOutputFrame(playback.data(), 128, 2);
            // Samples are interleaved, so frame 128 starts at index 256.
            packetizer.ProcessCapture(capture.samples.data() + position * 2, 128, p);
        }
        const double cpu = Seconds(start);
        // A minute of speech holds 3000 such frames; 0.3 s of work would print as 100.0 us per
        // frame.
        const double frames = seconds / 0.02;
        Report("capture chain (48 kHz stereo in, wide band)", seconds, cpu);
        std::printf("%-44s %.1f us per 20 ms frame, %zu packets\n", "", 1e6 * cpu / frames, packets);
    }

    // Speex alone, with the encoder options of the chain, over the 16 kHz input.
    std::vector<float> samples(coded.samples.size());
    // Converted before the clock starts, so the encoder's figure does not include it.
    ConvertInt16ToFloat(samples.data(), coded.samples.data(), static_cast<int32_t>(samples.size()));
    std::vector<std::vector<uint8_t>> packets;
    {
        std::unique_ptr<AudioEncoder> encoder(CreateAudioEncoder(2));
        encoder->Init();
        encoder->SetBitRate(16000);
        uint8_t buffer[500];
        const Clock::time_point start = Clock::now();
        // 320 samples are 20 ms at 16 kHz; an incomplete frame at the end is left out.
        for (size_t at = 0; at + 320 <= samples.size(); at += 320)
        {
            const int32_t length = encoder->EncodeFrames(buffer, samples.data() + at, 500, 1);
            // A zero or negative length is stored as an empty packet, so the list keeps one entry
            // per frame for the decoder loop below.
            packets.emplace_back(buffer, buffer + std::max(length, 0));
        }
        Report("Speex wide-band encode (AudioSpeexWBEncoder)", seconds, Seconds(start));
    }
    {
        std::unique_ptr<AudioDecoder> decoder(CreateAudioDecoder(2));
        decoder->Init();
        std::vector<float> out(320);
        const Clock::time_point start = Clock::now();
        // Every packet decodes into the same 320 floats, as only the time matters.
        for (const std::vector<uint8_t>& packet : packets)
            decoder->DecodeFrames(out.data(), packet.data(), static_cast<int32_t>(packet.size()), 1);
        Report("Speex wide-band decode (AudioSpeexWBDecoder)", seconds, Seconds(start));
    }

    // Debian's tools on the same 16 kHz file (their time includes start-up and file I/O).
    const std::string in16 = dir + "/speech16.wav", spx = dir + "/speech.spx", back = dir + "/back.wav";
    // Must run before speexdec, which reads the speech.spx written here.
    const double encodeSeconds =
        TimeCommand("speexenc -w --vbr --vad --dtx --comp 5 --quality 5 '" + in16 + "' '" + spx + "'");
    const double decodeSeconds = TimeCommand("speexdec '" + spx + "' '" + back + "'");
    // Report divides by these times, and -1 marks a failed command, so both must be positive.
    if (encodeSeconds > 0 && decodeSeconds > 0)
    {
        Report("speexenc -w --vbr --vad --dtx --comp 5", seconds, encodeSeconds);
        Report("speexdec", seconds, decodeSeconds);
    }
    else
    {
        std::printf("speexenc/speexdec not available (Debian package speex)\n");
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
