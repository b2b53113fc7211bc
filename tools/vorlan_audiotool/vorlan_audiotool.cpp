// vorlan-audiotool: the capture chain, the echo canceller and the speaker stream on WAV files.
//
//   roundtrip IN.wav OUT.wav [--codec narrow|wide] [--bitrate BPS] [--loss PCT --seed N]
//   aec FAR.wav NEAR.wav OUT.wav
//   jitter IN.wav OUT.wav --jitter-ms J [--loss PCT] --seed N
//
// Each command prints one JSON line of figures last; a bad file or argument gives a
// message on the standard error stream and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "audio_tool_commands.h"
#include "base/debug/context_member.h"
#include "config/config.h"
#include "languages/service/language.h"

namespace
{
int Usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "vorlan-audiotool: %s\n", message);
    std::fprintf(stderr, "usage:\n"
                         "  vorlan-audiotool roundtrip IN.wav OUT.wav [--codec narrow|wide] [--bitrate BPS] "
                         "[--loss PCT --seed N]\n"
                         "  vorlan-audiotool aec FAR.wav NEAR.wav OUT.wav\n"
                         "  vorlan-audiotool jitter IN.wav OUT.wav --jitter-ms J [--loss PCT] --seed N\n");
    return 1;
}

// Splits "--name value" pairs after the positional arguments; false on a stray word.
bool SplitOptions(int argc, char** argv, int first, std::map<std::string, std::string>* options)
{
    for (int i = first; i < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc)
            return false;
        (*options)[name.substr(2)] = argv[i + 1];
    }
    return true;
}

bool ReadNumber(const std::map<std::string, std::string>& options, const char* name, double* value)
{
    auto it = options.find(name);
    if (it == options.end())
        return true;
    char* end = nullptr;
    *value = std::strtod(it->second.c_str(), &end);
    return !it->second.empty() && *end == '\0';
}

// vorlan-audiotool roundtrip IN.wav OUT.wav [options]
int RoundTripCommand(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    if (argc < 4 || !SplitOptions(argc, argv, 4, &options))
        return Usage("roundtrip needs IN.wav OUT.wav and --name value options");
    RoundTripOptions round;
    round.inPath = argv[2];
    round.outPath = argv[3];
    if (options.count("codec"))
    {
        const std::string& codec = options["codec"];
        if (codec != "narrow" && codec != "wide")
            return Usage("--codec is narrow or wide");
        round.wide = codec == "wide";
    }
    double bitRate = round.bitRate, loss = 0.0, seed = -1.0;
    if (!ReadNumber(options, "bitrate", &bitRate) || !ReadNumber(options, "loss", &loss) ||
        !ReadNumber(options, "seed", &seed) || bitRate < 0 || loss < 0 || loss > 100)
        return Usage("bad --bitrate, --loss or --seed value");
    if (loss > 0 && seed < 0)
        return Usage("--loss needs --seed");
    round.bitRate = static_cast<int32_t>(bitRate);
    round.lossPct = loss;
    round.seed = static_cast<uint32_t>(seed < 0 ? 0 : seed);
    for (const auto& option : options)
    {
        if (option.first != "codec" && option.first != "bitrate" && option.first != "loss" &&
            option.first != "seed")
            return Usage(("unknown option --" + option.first).c_str());
    }
    return RunRoundTrip(round);
}

// vorlan-audiotool jitter IN.wav OUT.wav [options]
int JitterCommand(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    if (argc < 4 || !SplitOptions(argc, argv, 4, &options))
        return Usage("jitter needs IN.wav OUT.wav and --name value options");
    JitterOptions jitter;
    jitter.inPath = argv[2];
    jitter.outPath = argv[3];
    double jitterMs = -1.0, loss = 0.0, seed = -1.0;
    if (!ReadNumber(options, "jitter-ms", &jitterMs) || !ReadNumber(options, "loss", &loss) ||
        !ReadNumber(options, "seed", &seed) || loss < 0 || loss > 100)
        return Usage("bad --jitter-ms, --loss or --seed value");
    if (jitterMs < 0 || seed < 0)
        return Usage("jitter needs --jitter-ms J and --seed N");
    for (const auto& option : options)
    {
        if (option.first != "jitter-ms" && option.first != "loss" && option.first != "seed")
            return Usage(("unknown option --" + option.first).c_str());
    }
    jitter.jitterMs = jitterMs;
    jitter.lossPct = loss;
    jitter.seed = static_cast<uint32_t>(seed);
    return RunJitter(jitter);
}
} // namespace

int main(int argc, char** argv)
{
    // The settings and texts the audio chain reads, as the client keeps them.
    ContextMember<Language> language;
    ContextMember<Config> config;
    if (argc < 2)
        return Usage(nullptr);
    const std::string command = argv[1];
    if (command == "roundtrip")
        return RoundTripCommand(argc, argv);
    if (command == "aec")
    {
        if (argc != 5)
            return Usage("aec needs FAR.wav NEAR.wav OUT.wav");
        return RunEchoCancel(argv[2], argv[3], argv[4]);
    }
    if (command == "jitter")
        return JitterCommand(argc, argv);
    return Usage(("unknown command " + command).c_str());
}
