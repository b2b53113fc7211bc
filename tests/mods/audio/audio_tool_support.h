// Helpers of the audio tool tests: a temporary folder, running commands, reading mono WAV files, measures.
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Shell commands run against a temporary folder, and their exit code, output and WAV files come
// back as plain values a test can compare. RunCommand sends both output streams to files in a
// TempFolder and reads them back through ReadAll, which ReadMonoWav uses too. PowerAt and Rms then
// measure the decoded samples, and JsonNumber picks figures out of a command's printed line. The
// folder must outlive the commands and reads that use its paths.
struct CommandResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Hand it on by reference: a copy would hold the same path, and its destructor would remove the
// folder under the first one.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vorlan_audio_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CommandResult RunCommand(const TempFolder& folder, const std::string& command)
{
    CommandResult result;
    // Each run overwrites these two files, so the text is copied into the result before returning.
    const std::string out = folder.File("stdout.txt"), err = folder.File("stderr.txt");
    const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    return result;
}

inline std::string Tool()
{
    return std::string(VORLAN_BIN_DIR) + "/vorlan-audiotool";
}

// A mono 16-bit WAV file as the tool and sox write it (plain 44-byte header layout, or
// any chunk order: the chunks are walked).
struct MonoWav
{
    int rate = 0;
    int channels = 0;
    std::vector<double> samples; // -1..+1
};

// The format chunk has to come before the data chunk; otherwise channels is still 0 at the return
// and the read fails.
inline bool ReadMonoWav(const std::string& path, MonoWav* wav)
{
    const std::string bytes = ReadAll(path);
    auto u32 = [&](size_t at)
    {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ")
        {
            wav->channels = static_cast<uint8_t>(bytes[at + 10]);
            wav->rate = static_cast<int>(u32(at + 12));
        }
        if (id == "data")
        {
            // A declared size past the end of the file is cut to the bytes present.
            const size_t end = std::min<size_t>(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2)
            {
                const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                       static_cast<uint8_t>(bytes[i + 1]) << 8);
                wav->samples.push_back(v / 32768.0);
            }
            return wav->channels == 1;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// Power of one frequency over samples[from, to) (Goertzel).
inline double PowerAt(const std::vector<double>& samples, size_t from, size_t to, double frequency,
                      double rate)
{
    const double w = 2 * M_PI * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The value grows with the length of the range, so compare only powers taken over equally long
    // ranges. The range must lie within samples.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

inline double Rms(const std::vector<double>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += samples[i] * samples[i];
    // Divides by the length asked for, so samples missing past the end count as silence.
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

// A number field of a one-line JSON object.
inline double JsonNumber(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = line.rfind(key);
    if (at == std::string::npos)
        return NAN;
    return std::strtod(line.c_str() + at + key.size(), nullptr);
}
