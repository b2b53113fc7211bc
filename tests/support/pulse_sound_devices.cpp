// PulseSoundDevices: the daemon's script, the generated asoundrc and the pacat/parec children.
#include "support/pulse_sound_devices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/child_wait.h"
#include "support/wait_until.h"

// Writes a daemon script and an ALSA configuration into one folder, forks a PulseAudio daemon that
// reads the script, and plays or records through child processes. The socket path built here ties
// the parts together: the script opens it, the PCMs name it and the clients get it as their
// server. Start has to succeed before Feed, Record or RemoveSink can reach a sink. Questions about
// the daemon's state go through Pactl, whose text output is searched. Spawn keeps the pid of each
// player and recorder, so that the destructor can stop them before it ends the daemon.
PulseSoundDevices::PulseSoundDevices(const std::string& folder, const std::vector<std::string>& sinks)
    : folder_(folder), sinks_(sinks)
{
    server_ = "unix:" + folder_ + "/native";
    asoundrc_ = folder_ + "/asoundrc";
}

PulseSoundDevices::~PulseSoundDevices()
{
    for (pid_t child : children_)
        StopChild(child);
    Kill();
}

bool PulseSoundDevices::Start(int timeoutMs)
{
    ::mkdir((folder_ + "/runtime").c_str(), 0700);
    {
        // The inner block closes the stream, so the script is complete on disk before the fork.
        std::ofstream script(folder_ + "/daemon.pa");
        script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << folder_
               << "/native\n";
        for (const std::string& sink : sinks_)
            script << "load-module module-null-sink sink_name=" << sink << " rate=" << kRate
                   << " channels=1\n";
    }
    {
        std::ofstream rc(asoundrc_);
        // ALSA_CONFIG_PATH replaces the default configuration file, so the system one is included
        // first to keep the standard definitions.
        rc << "</usr/share/alsa/alsa.conf>\n";
        for (const std::string& sink : sinks_)
        {
            rc << "pcm." << sink << "_in { type pulse; server \"" << server_ << "\"; device \"" << sink
               << ".monitor\"; hint { show on; description \"" << sink << " microphone\" } }\n";
            rc << "pcm." << sink << "_out { type pulse; server \"" << server_ << "\"; device \"" << sink
               << "\"; hint { show on; description \"" << sink << " speaker\" } }\n";
            rc << "ctl." << sink << "_in { type pulse; server \"" << server_ << "\"; source \"" << sink
               << ".monitor\" }\n";
            rc << "ctl." << sink << "_out { type pulse; server \"" << server_ << "\"; sink \"" << sink
               << "\" }\n";
        }
    }
    ::setenv("ALSA_CONFIG_PATH", asoundrc_.c_str(), 1);
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    daemon_ = ::fork();
    if (daemon_ == 0)
    {
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_ + "/runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        ::setenv("PULSE_COOKIE", (folder_ + "/cookie").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const int log = ::open((folder_ + "/daemon.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0)
        {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        const std::string script = folder_ + "/daemon.pa";
        ::execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no",
                 "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (daemon_ < 0)
        return false;
    // Pactl gives empty text while nothing answers on the socket, so the poll also covers a daemon
    // that failed to exec. After a time-out daemon_ keeps its pid, and Kill or the destructor
    // still has to end it.
    const bool up =
        WaitUntil([this] { return Pactl("info").find("Server Name") != std::string::npos; }, timeoutMs);
    if (!up)
        std::fprintf(stderr, "PulseAudio did not start; see %s/daemon.log\n", folder_.c_str());
    return up;
}

void PulseSoundDevices::Kill()
{
    // A pid of -1 would make kill signal every process this user may signal. The reset below makes
    // a second call do nothing.
    if (daemon_ <= 0)
        return;
    ::kill(daemon_, SIGKILL);
    WaitForChild(daemon_, 5000);
    daemon_ = -1;
}

bool PulseSoundDevices::RemoveSink(const std::string& sink)
{
    // Lines of "list short modules": index, name, arguments.
    const std::string modules = Pactl("list short modules");
    size_t at = 0;
    while (at < modules.size())
    {
        const size_t end = std::min(modules.find('\n', at), modules.size());
        const std::string line = modules.substr(at, end - at);
        at = end + 1;
        // The space after the name keeps "mic" from matching "mic2"; it is there because Start
        // writes " rate=" right after the name. A line "7<tab>module-null-sink<tab>sink_name=mic
        // rate=48000 channels=1" gives index "7".
        if (line.find("module-null-sink") == std::string::npos ||
            line.find("sink_name=" + sink + " ") == std::string::npos)
            continue;
        const std::string index = line.substr(0, line.find('\t'));
        Pactl("unload-module " + index);
        // Pactl drops the exit status, so success is read from a fresh sink list.
        return Pactl("list short sinks").find(sink + "\t") == std::string::npos;
    }
    return false;
}

// An empty output or input leaves that stream inherited from this process. The child exits with
// 126 when a file cannot be opened and 127 when the program cannot be run.
pid_t PulseSoundDevices::Spawn(const std::vector<std::string>& arguments, const std::string& output,
                               const std::string& input)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (!input.empty())
        {
            const int in = ::open(input.c_str(), O_RDONLY);
            if (in < 0)
                ::_exit(126);
            ::dup2(in, 0);
        }
        if (!output.empty())
        {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0)
                ::_exit(126);
            ::dup2(out, 1);
        }
        // The pointers refer to the strings in arguments, which stay alive until execvp replaces
        // the process image.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork returns -1 to the caller and is not recorded.
    if (child > 0)
        children_.push_back(child);
    return child;
}

pid_t PulseSoundDevices::Feed(const std::string& sink, const std::string& rawFile)
{
    // A feeder that falls behind leaves a gap in the sink and shifts what follows; the buffer
    // rides out a busy machine and delays only the feed, not what is measured at the sink.
    return Spawn({"pacat", "-s", server_, "--device=" + sink, "--rate=48000", "--channels=1",
                  "--format=s16le", "--raw", "--latency-msec=100"},
                 "", rawFile);
}

pid_t PulseSoundDevices::Record(const std::string& sink, const std::string& rawFile)
{
    // The rate is the same as kRate, which the sinks are created with; change them together, or
    // the recording is resampled.
    return Spawn({"parec", "-s", server_, "--device=" + sink + ".monitor", "--rate=48000", "--channels=1",
                  "--format=s16le", "--raw", "--latency-msec=50"},
                 rawFile, "");
}

void PulseSoundDevices::StopChild(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    // SIGTERM lets the child end by itself for up to 3 s; the wait after SIGKILL collects its exit
    // status.
    if (!WaitForChild(child, 3000))
    {
        ::kill(child, SIGKILL);
        WaitForChild(child, 3000);
    }
}

std::string PulseSoundDevices::Pactl(const std::string& arguments) const
{
    // Runs through a shell, hence the quotes and the redirection. A failed call looks the same as
    // an empty answer.
    const std::string command = "pactl -s '" + server_ + "' " + arguments + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        ::pclose(pipe);
    }
    return text;
}
