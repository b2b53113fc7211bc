// PulseSoundDevices: a private PulseAudio daemon with null sinks, reachable through ALSA PCMs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Each sink NAME gives two ALSA PCMs (and controls of the same names): "NAME_in" captures
// from the sink's monitor (a microphone fed by Feed) and "NAME_out" plays into the sink
// (a speaker heard by Record). The daemon has its own runtime folder, home and socket;
// Start sets ALSA_CONFIG_PATH and PULSE_SERVER in this process, so that ALSA here and in
// the children started afterwards finds the PCMs.
class PulseSoundDevices
{
public:
    static constexpr int kRate = 48000;

    PulseSoundDevices(const std::string& folder, const std::vector<std::string>& sinks);
    ~PulseSoundDevices();
    PulseSoundDevices(const PulseSoundDevices&) = delete;
    PulseSoundDevices& operator=(const PulseSoundDevices&) = delete;

    // Starts the daemon and waits until it answers; false (with a message on stderr) when
    // it does not within the deadline.
    bool Start(int timeoutMs = 10000);
    // Ends the daemon at once (every device disappears).
    void Kill();
    // Unloads one sink's module while the daemon runs (that sink and its monitor disappear);
    // false when the daemon does not list it.
    bool RemoveSink(const std::string& sink);
    bool IsRunning() const { return daemon_ > 0; }

    const std::string& Server() const { return server_; }
    const std::string& AsoundConfig() const { return asoundrc_; }

    // Plays a raw mono 16-bit file into a sink in real time; the child's pid.
    pid_t Feed(const std::string& sink, const std::string& rawFile);
    // Records a sink's monitor as raw mono 16-bit into a file until StopChild.
    pid_t Record(const std::string& sink, const std::string& rawFile);
    static void StopChild(pid_t child);
    // The sound server's process (-1 before Start).
    pid_t DaemonPid() const { return daemon_; }
    // Runs pactl with the arguments against this daemon; its standard output.
    std::string Pactl(const std::string& arguments) const;

private:
    pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output,
                const std::string& input);

    std::string folder_;
    std::vector<std::string> sinks_;
    std::string server_;
    std::string asoundrc_;
    pid_t daemon_ = -1;
    std::vector<pid_t> children_;
};
