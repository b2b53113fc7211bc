// vorlan-node: the headless node; the client's modules without a window, driven by line commands.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/modules/module_stack.h"
#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/file/data_directory.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/server/audio_device_list.h"
#include "mods/network/network.h"
#include "node_events.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

constexpr int kStartTimeoutMs = 10000;
constexpr int kSocketTimeoutMs = 10000;
constexpr int kExitUsage = 2;
constexpr int kExitStartFailed = 1;
constexpr int kExitThreadsStuck = 255; // the client's -1

const char kUsage[] = "usage: vorlan-node [--port N] [--profile FILE] [client options]\n"
                      "Runs the client's modules without a window. Reads one command per line on standard\n"
                      "input (\"help\" lists them, \"quit\" stops) and writes one JSON object per line on\n"
                      "standard output, the first being {\"ready\":true,\"port\":N}. The data directory is\n"
                      "$XDG_DATA_HOME/vorlan.\n"
                      "Client options: --auto-answer accept|reject:CODE, --audio-in PCM, --audio-out PCM,\n"
                      "--audio-latency-ms N, --video-in test|DEVICE, --video-out DIR, --ca-file FILE,\n"
                      "--client-cert FILE, --client-key FILE, --key-pass-file FILE, --http-max-bytes N.\n";

// The client options the node applies; each takes a value ("--name VALUE" or "--name=VALUE").
const char* const kClientOptions[] = {
    "--auto-answer", "--audio-in",    "--audio-out",  "--audio-latency-ms", "--video-in",      "--video-out",
    "--ca-file",     "--client-cert", "--client-key", "--key-pass-file",    "--http-max-bytes"};

bool ParsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    port = std::atoi(text.c_str());
    return port <= 65535;
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when arg is
// not that option. missing is set when the value is absent.
bool OptionValue(const std::string& name, int argc, char** argv, int& i, std::string& value, bool& missing)
{
    const std::string arg = argv[i];
    if (arg.rfind(name + "=", 0) == 0)
    {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name)
        return false;
    if (i + 1 >= argc)
    {
        missing = true;
        return true;
    }
    value = argv[++i];
    return true;
}

// Takes a client option with its value into options; false (after printing why) for an
// argument the node does not know or an option without its value.
bool ClientOptionArgument(int argc, char** argv, int& i, NodeOptions& options)
{
    for (const char* name : kClientOptions)
    {
        std::string value;
        bool missing = false;
        if (!OptionValue(name, argc, argv, i, value, missing))
            continue;
        if (missing)
        {
            std::fprintf(stderr, "vorlan-node: %s needs a value\n", name);
            return false;
        }
        options.clientArguments.push_back(std::string(name) + "=" + value);
        return true;
    }
    std::fprintf(stderr, "vorlan-node: unknown argument: %s\n", LogSafeText(argv[i], 64).c_str());
    return false;
}

// False (after printing why) when the line is not usable.
bool ParseOptions(int argc, char** argv, NodeOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        std::string value;
        bool missing = false;
        if (OptionValue("--port", argc, argv, i, value, missing))
        {
            if (missing || !ParsePort(value, options.port))
            {
                std::fprintf(stderr, "vorlan-node: --port needs a number 0..65535\n");
                return false;
            }
        }
        else if (OptionValue("--profile", argc, argv, i, value, missing))
        {
            if (missing || value.empty())
            {
                std::fprintf(stderr, "vorlan-node: --profile needs a file\n");
                return false;
            }
            options.profile = value;
        }
        else if (!ClientOptionArgument(argc, argv, i, options))
        {
            return false;
        }
    }
    return true;
}

void RunCommand(NodeContext& node, const std::string& line)
{
    const NodeArgs words = SplitCommandLine(line);
    if (words.empty())
        return;
    const NodeCommand* command = NodeRegistry::FindCommand(words[0]);
    if (!command)
    {
        node.Error("unknown command: " + LogSafeText(words[0], 64) + " (try help)");
        return;
    }
    const int count = static_cast<int>(words.size()) - 1;
    if (count < command->minArgs || (command->maxArgs >= 0 && count > command->maxArgs))
    {
        node.Error("usage: " + command->name + (command->arguments.empty() ? "" : " " + command->arguments));
        return;
    }
    command->run(node, NodeArgs(words.begin() + 1, words.end()));
}

} // namespace

int main(int argc, char** argv)
{
    NodeOptions options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    signal(SIGPIPE, SIG_IGN);
    // The environment changes only here, before any thread runs.
    AudioDeviceList::KeepSoundServersFromStarting();

    const std::string dataDirectory = DataDirectory();
    if (CreateDirectories(dataDirectory))
        Debug::SetDataDirectory(dataDirectory);
    Debug::RegisterThreadName(std::this_thread::get_id(), "main");

    // The language and the profile's settings, which the modules read: made before them, ended
    // after them.
    ContextMember<Language> language;
    std::optional<ContextMember<Config>> config(std::in_place);
    NodeOutput output;
    auto stack = std::make_unique<ModuleStack>();
    stack->CreateModules();
    stack->ConnectModules();

    NodeContext node(*stack, output, options);
    NodeEventPrinterReceiver printer(output);
    NodeStartWatcher watcher;
    for (const NodeSetupStep& step : NodeRegistry::SetupSteps())
        step.run(node);

    bool started = stack->RunThreads();
    if (started && !watcher.WaitForStarts(stack->RunningThreadCount(), kStartTimeoutMs))
    {
        DEBUG_ERROR("the modules did not report their start within %d ms", kStartTimeoutMs);
        started = false;
    }

    uint16_t port = 0;
    if (started)
    {
        const int wanted = options.port >= 0 ? options.port : node.defaultPort;
        EventSender sender;
        sender.SendEvent(RefPtr<Event>(OpenNetworkSocketEvent::ForPort(static_cast<uint16_t>(wanted))));
        if (watcher.WaitForSocketResult(kSocketTimeoutMs) < 0)
            DEBUG_ERROR("no answer to the socket open request within %d ms", kSocketTimeoutMs);
        port = NetworkInfo::GetInstance()->GetPort();
    }
    output.Ready(JsonLine().Add("ready", started).Add("port", static_cast<int32_t>(port)).Text());

    if (started)
    {
        std::string line;
        while (!node.quitRequested && std::getline(std::cin, line))
            RunCommand(node, line);
    }

    for (const std::function<void()>& step : node.stopSteps)
        step();
    const bool ended = stack->StopThreads();
    output.Flush();
    if (!ended)
    {
        // A module thread is stuck: its object cannot be freed under it.
        std::fflush(stdout);
        _exit(kExitThreadsStuck);
    }
    stack.reset();
    config.reset(); // the settings outlive the modules that read them
    output.Flush();
    return started ? 0 : kExitStartFailed;
}
