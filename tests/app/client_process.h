// ClientProcess: runs the real client program for a test on a private X display, and waits with deadlines.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/require.h"

// One Xvfb server per test program, started on a free display at first use and ended with
// the program.
class TestDisplay
{
public:
    // ":<n>", or empty when no X server could be started.
    static const std::string& Get();
};

class ClientProcess
{
public:
    // dataHome and runtimeDir become XDG_DATA_HOME and XDG_RUNTIME_DIR of the client.
    ClientProcess(std::string dataHome, std::string runtimeDir);
    ~ClientProcess(); // kills a client that still runs

    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Further environment for the client (set before Start). Start sets VORLAN_TEST_CAMERA=1
    // (the client lists its test camera) unless set here.
    void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
    // Leaves a fresh data home as it is (the first start asks which profile to load, asks for
    // the names and runs the first-run wizard); by default Start gives it a configured profile
    // and a config.ini that lists it first.
    void KeepFreshProfile() { freshProfile_ = true; }
    // Runs the client as another user (uid and gid), for tests that run as root.
    void RunAs(uid_t uid, gid_t gid) { runAs_ = {uid, gid}; }

    // Starts program (default: the client in VORLAN_BIN_DIR) with the arguments. The client
    // itself gets "--port N" with a reserved port first unless the arguments name a port, so
    // that it never binds the built-in 5530, which another program of the machine may hold.
    bool Start(const std::vector<std::string>& args = {}, const std::string& program = std::string());

    // The exit code once the process ended within timeoutMs (255 for exit(-1); 128+n for a
    // signal), or nothing.
    std::optional<int> WaitForExit(int timeoutMs);
    bool IsRunning();
    pid_t GetPid() const { return pid_; }

    // The id of a visible window of this process whose title matches the regular
    // expression, once it appears within timeoutMs; 0 when none did.
    unsigned long WaitForWindow(const std::string& titleRegex, int timeoutMs);
    // Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
    bool RequestClose(unsigned long window);
    // Number of distinct colours in a screenshot of the window (0 when it failed).
    int CountWindowColours(unsigned long window);

    void Signal(int signal);

    std::string Stdout() const;
    // The standard error stream, followed by the log files under the data home (the log
    // is written to its file, and to standard error only while no file can be written).
    std::string Stderr() const;
    // The standard error stream alone: what the person who started the program sees.
    std::string StandardError() const;
    // Waits until Stderr() holds text.
    bool WaitForStderr(const std::string& text, int timeoutMs);

private:
    std::string dataHome_;
    std::string runtimeDir_;
    std::string outPath_;
    std::string errPath_;
    std::map<std::string, std::string> env_;
    std::optional<std::pair<uid_t, gid_t>> runAs_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    bool freshProfile_ = false;
};

// The text of a profile with the user's names whose first-run wizard has finished, so that
// the client starts without the names question and the wizard.
std::string ConfiguredProfileText();
// A config.ini that lists only that profile (/vorlan_config.ini, with the first start's address
// book) and asks for no profile at start-up.
std::string ConfiguredConfigIniText();
// Writes both (<dataHome>/vorlan/vorlan_config.ini and config.ini) when the data home holds
// neither config.ini nor that file; an existing configuration is left alone. The folders and
// the files it makes are given to owner when one is named.
void WriteConfiguredProfileIfFresh(const std::string& dataHome,
                                   std::optional<std::pair<uid_t, gid_t>> owner = std::nullopt);

// The programs the client tests run beside the client (the X server, window look-ups and
// screenshots), with their packages: a test that needs them checks them first.
std::vector<TestTool> ClientTestTools();

// The client program under test.
std::string ClientProgram();
// A leak-suppression file for the toolkit's own allocations (path), for LSAN_OPTIONS.
std::string GuiLeakSuppressions();
