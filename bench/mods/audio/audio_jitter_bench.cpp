// The jitter buffer's added delay and share of gaps at 5, 20 and 60 ms of network jitter, over
// several seeds (vorlan-audiotool jitter on a minute of speech).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_files.h"

namespace
{
// Takes the last occurrence of the quoted name. The quotes and colon keep a longer name with the
// same ending from matching, and strtod stops at the first character after the number:
// "gapPct":1.25, gives 1.25. A missing field gives -1.
double Field(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = line.rfind(key);
    return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + key.size(), nullptr);
}

// Returns the last line the command prints to stdout, or an empty string if it prints nothing or
// the pipe cannot be opened.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 512> buffer;
    // Each read replaces the one before, which is how only the last line remains.
    while (fgets(buffer.data(), buffer.size(), pipe))
        out = buffer.data();
    pclose(pipe);
    return out;
}
} // namespace

int main()
{
    const std::string dir = MakeSpeechFolder("/tmp/vorlan_jitter_bench_XXXXXX", "audio_jitter_bench");
    if (dir.empty())
        return 1;
    const std::string tool = std::string(VORLAN_BIN_DIR) + "/vorlan-audiotool";
    constexpr int kSeeds = 5;
    std::printf("%-10s %-8s %16s %10s\n", "jitter ms", "loss %", "added delay ms", "gaps %");
    for (int jitterMs : {5, 20, 60})
    {
        for (int lossPct : {0, 5})
        {
            double delay = 0, gaps = 0;
            // Every jitter and loss pair runs with the same seeds 1 to 5, so the rows of the table
            // compare like with like.
            for (int seed = 1; seed <= kSeeds; ++seed)
            {
                const std::string line =
                    Run(tool + " jitter '" + dir + "/speech48.wav' '" + dir + "/out.wav' --jitter-ms " +
                        std::to_string(jitterMs) + " --loss " + std::to_string(lossPct) + " --seed " +
                        std::to_string(seed) + " 2>/dev/null");
                delay += Field(line, "addedDelayMs");
                gaps += Field(line, "gapPct");
            }
            // Prints the mean over the seeds, not the total.
            std::printf("%-10d %-8d %16.1f %10.2f\n", jitterMs, lossPct, delay / kSeeds, gaps / kSeeds);
        }
    }
    std::printf("goal: at most 40 ms added at 5 ms jitter with under 1 %% gaps (loss 0)\n");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
