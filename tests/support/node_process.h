// NodeProcess: starts a vorlan-node process for a test and waits on its JSON lines with deadlines.
//
// Library-less support code: a test lists tests/support/node_process.cpp in its SOURCES
// (vorlan_test(... SOURCES my_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/node_process.cpp ...))
// and includes "support/node_process.h".
//
//   NodeProcess a, b;
//   ASSERT_TRUE(a.Start());            // own fresh XDG_DATA_HOME, --port 0 (a free port)
//   ASSERT_TRUE(b.Start());
//   a.Send("send-test " + b.Address() + " 5000");
//   auto got = b.WaitForEvent("TestMessageReceived", 5000);
//   ASSERT_TRUE(got);
//   EXPECT_EQ(got->Get("length").AsInt(), 5000);
//   EXPECT_EQ(a.Quit(), 0);            // "quit", then the exit code
//
// Start waits for the ready line. Every output line is kept; WaitFor returns the oldest
// line not yet taken by an earlier WaitFor that matches, so lines of other kinds that
// arrive in between do not get in the way. Standard error (the log) is kept as well and
// can be waited on with WaitForLog. A node still running when the object dies is told
// to quit and killed if it does not end in time.
#pragma once

#include <sys/types.h>

#include "tests/support/wait_until.h"
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A parsed JSON value (objects, arrays, strings, numbers, true, false, null).
class JsonValue
{
public:
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };

    // Parses one JSON text; nullopt when it is not valid JSON.
    static std::optional<JsonValue> Parse(const std::string& text);

    Kind GetKind() const { return kind_; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool Has(const std::string& key) const { return object_.count(key) > 0; }
    // The member, or a null value when there is none.
    const JsonValue& Get(const std::string& key) const;
    const std::vector<JsonValue>& Items() const { return array_; }

    int64_t AsInt() const { return static_cast<int64_t>(number_); }
    double AsNumber() const { return number_; }
    bool AsBool() const { return boolean_; }
    const std::string& AsString() const { return text_; }

    // The text it was parsed from (for messages).
    std::string source;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<JsonValue> array_;
    std::map<std::string, JsonValue> object_;
};

class NodeProcess
{
public:
    struct Options
    {
        // Arguments after the program name.
        std::vector<std::string> args;
        // Add "--port 0" (a free port) unless args give a port.
        bool freePort = true;
        // Extra environment entries "NAME=value" (XDG_DATA_HOME is set by Start, and
        // VORLAN_TEST_CAMERA=1 unless an entry here names it).
        std::vector<std::string> env;
        // The data home to use; empty: a fresh temporary folder, removed afterwards.
        std::string dataHome;
        // Wait for the ready line in Start.
        bool waitReady = true;
        int readyTimeoutMs = 15000;
    };

    NodeProcess() = default;
    ~NodeProcess();
    NodeProcess(const NodeProcess&) = delete;
    NodeProcess& operator=(const NodeProcess&) = delete;

    // Starts $VORLAN_BIN_DIR/vorlan-node (or VORLAN_BIN_DIR of the build); with waitReady
    // true only when the ready line came and said ready. The reason for false is in
    // LastError().
    bool Start(const Options& options);
    bool Start() { return Start(Options()); }

    // The port of the ready line, and "127.0.0.1:<port>".
    uint16_t Port() const { return port_; }
    std::string Address() const;
    pid_t Pid() const { return pid_; }
    const std::string& DataHome() const { return dataHome_; }
    const std::string& LastError() const { return lastError_; }

    // Writes one command line.
    void Send(const std::string& command);
    // Closes the node's standard input (end of input: the node stops as on quit).
    void CloseInput();

    // The oldest untaken output line that is a JSON object matching match, waiting up to
    // timeoutMs; it is taken. nullopt on time-out or when the node ended first.
    std::optional<JsonValue> WaitFor(const std::function<bool(const JsonValue&)>& match, int timeoutMs);
    // ... whose "event" is name.
    std::optional<JsonValue> WaitForEvent(const std::string& name, int timeoutMs);
    // ... that has an "error" member.
    std::optional<JsonValue> WaitForError(int timeoutMs);
    // Sends a command that the node answers with one event, and waits for that event (the
    // node's status commands: "members", "qos-status", "list-dump" ...).
    std::optional<JsonValue> Ask(const std::string& command, const std::string& event, int timeoutMs = 3000);
    // True when a log line (standard error) containing text has arrived within timeoutMs.
    // Each call looks at the whole log so far.
    bool WaitForLog(const std::string& text, int timeoutMs);
    // Number of log lines so far that contain text.
    size_t CountLog(const std::string& text);

    // All output lines so far, and all log text so far.
    std::vector<std::string> OutputLines();
    std::string LogText();

    // Sends "quit", waits for the exit, returns its code (-1: it did not end in time and was
    // killed; 128 + n: ended by signal n).
    int Quit(int timeoutMs = 20000);
    // Waits for the process to end by itself; the code as for Quit.
    int WaitExit(int timeoutMs);
    void Signal(int signalNumber);
    bool Running() const { return pid_ > 0 && !exited_; }

private:
    // Reads what is available, waiting at most timeoutMs; false when both pipes are closed.
    bool Pump(int timeoutMs);
    void SplitLines();
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdoutBuffer_;
    std::string logText_;
    std::vector<std::string> lines_;
    std::vector<bool> taken_;
    uint16_t port_ = 0;
    std::string dataHome_;
    bool ownDataHome_ = false;
    std::string lastError_;
};
