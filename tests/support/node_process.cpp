// NodeProcess: process start with pipes, line collection, deadline waits and the JSON reader.
#include "support/node_process.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/debug/utf8.h"

// Runs a node as a child process and talks to it over three pipes: commands go in as lines, JSON
// lines come back on its standard output and log text on its standard error. Start spawns the
// child, Pump moves what the pipes hold into the buffers, and SplitLines cuts the output into
// lines_ with a flag in taken_ for each. The waiting calls look at these buffers and pump in turn;
// no thread reads in the background, so output stays in the pipes until a call here pumps.
// JsonParser turns a line into a JsonValue, and WaitExit ends the story by reaping the child.
extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

// The environment entry that makes a program list the built-in test camera.
constexpr char kTestCameraEntry[] = "VORLAN_TEST_CAMERA=";

// Never negative, because poll takes a negative timeout as a wait without end.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A failed remove returns -1, which makes nftw stop the walk and leave the rest of the tree.
    return ::remove(path);
}

void RemoveTree(const std::string& path)
{
    // FTW_DEPTH visits a directory after its contents, since remove needs it empty. FTW_PHYS does
    // not follow symbolic links, so a link is deleted and not what it points to.
    if (!path.empty())
        nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ProgramPath()
{
    // The environment variable wins over the directory compiled in; the current directory is the
    // last resort.
    const char* dir = std::getenv("VORLAN_BIN_DIR");
#ifdef VORLAN_BIN_DIR
    if (!dir || !*dir)
        dir = VORLAN_BIN_DIR;
#endif
    return std::string(dir ? dir : ".") + "/vorlan-node";
}

} // namespace

// ---- JSON ----

class JsonParser
{
public:
    // Each parsing method starts at i_ and on success leaves it just past what it read. A failure
    // gives up the whole parse, except in Literal, which leaves i_ in place so that the next word
    // can be tried.
    explicit JsonParser(const std::string& text) : s_(text) {}

    bool ParseDocument(JsonValue& value)
    {
        if (!ParseValue(value, 0))
            return false;
        SkipSpace();
        // Only white space may follow the value: "{} x" is refused.
        return i_ == s_.size();
    }

private:
    // Bounds the recursion. The outermost value has depth 0, so a number inside 64 nested arrays
    // (depth 64) still parses, and one inside 65 fails.
    static constexpr int kMaxDepth = 64;

    void SkipSpace()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool Literal(const char* word)
    {
        const size_t n = std::strlen(word);
        // compare stops at the end of the text, so a cut-off "tru" is a plain mismatch.
        if (s_.compare(i_, n, word) != 0)
            return false;
        i_ += n;
        return true;
    }

    bool Hex4(uint32_t& code)
    {
        if (i_ + 4 > s_.size())
            return false;
        code = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char c = s_[i_++];
            // Each digit shifts the earlier ones up by four bits: "00e9" ends as 0xE9.
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool ParseString(std::string& out)
    {
        if (i_ >= s_.size() || s_[i_] != '"')
            return false;
        ++i_;
        while (i_ < s_.size())
        {
            const char c = s_[i_++];
            if (c == '"')
                return true;
            // JSON wants control characters escaped. The cast matters where char is signed: bytes
            // of UTF-8 text from 0x80 up would otherwise be negative and be refused here.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                return false;
            const char e = s_[i_++];
            switch (e)
            {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                uint32_t code = 0;
                if (!Hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00 && s_.compare(i_, 2, "\\u") == 0)
                {
                    i_ += 2;
                    uint32_t low = 0;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(code, out);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool ParseNumber(double& out)
    {
        const size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        // Collects every character a number may contain and leaves the judging to strtod below.
        while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' || s_[i_] == 'e' ||
                                  s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
            ++i_;
        if (i_ == start)
            return false;
        const std::string number = s_.substr(start, i_ - start);
        char* end = nullptr;
        out = std::strtod(number.c_str(), &end);
        // strtod must use up the whole run, so "1-2" fails at the second sign; "1e999" becomes
        // infinity and is refused as well.
        return end && *end == '\0' && std::isfinite(out);
    }

    bool ParseValue(JsonValue& v, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        SkipSpace();
        if (i_ >= s_.size())
            return false;
        const char c = s_[i_];
        if (c == '{')
        {
            ++i_;
            v.kind_ = JsonValue::Kind::Object;
            SkipSpace();
            // The empty object needs its own case, as the loop below demands a key each time
            // round. For the same reason a trailing comma, as in {"a":1,}, is an error.
            if (i_ < s_.size() && s_[i_] == '}')
            {
                ++i_;
                return true;
            }
            for (;;)
            {
                SkipSpace();
                std::string key;
                if (!ParseString(key))
                    return false;
                SkipSpace();
                if (i_ >= s_.size() || s_[i_] != ':')
                    return false;
                ++i_;
                JsonValue member;
                if (!ParseValue(member, depth + 1))
                    return false;
                // When a key occurs twice, the later value replaces the earlier one.
                v.object_[key] = std::move(member);
                SkipSpace();
                if (i_ < s_.size() && s_[i_] == ',')
                {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == '}')
                {
                    ++i_;
                    return true;
                }
                return false;
            }
        }
        if (c == '[')
        {
            ++i_;
            v.kind_ = JsonValue::Kind::Array;
            SkipSpace();
            // As with objects, the loop accepts no missing item: "[]" is settled here and "[1,]"
            // fails.
            if (i_ < s_.size() && s_[i_] == ']')
            {
                ++i_;
                return true;
            }
            for (;;)
            {
                JsonValue item;
                if (!ParseValue(item, depth + 1))
                    return false;
                v.array_.push_back(std::move(item));
                SkipSpace();
                if (i_ < s_.size() && s_[i_] == ',')
                {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == ']')
                {
                    ++i_;
                    return true;
                }
                return false;
            }
        }
        if (c == '"')
        {
            v.kind_ = JsonValue::Kind::String;
            return ParseString(v.text_);
        }
        if (Literal("true"))
        {
            v.kind_ = JsonValue::Kind::Bool;
            v.boolean_ = true;
            return true;
        }
        if (Literal("false"))
        {
            v.kind_ = JsonValue::Kind::Bool;
            v.boolean_ = false;
            return true;
        }
        if (Literal("null"))
        {
            v.kind_ = JsonValue::Kind::Null;
            return true;
        }
        // Anything that starts no other kind is tried as a number; a stray "x" fails there because
        // no character is collected.
        v.kind_ = JsonValue::Kind::Number;
        return ParseNumber(v.number_);
    }

    // A reference, so the text must outlive the parser.
    const std::string& s_;
    size_t i_ = 0;
};

std::optional<JsonValue> JsonValue::Parse(const std::string& text)
{
    JsonValue value;
    JsonParser parser(text);
    if (!parser.ParseDocument(value))
        return std::nullopt;
    // Only the outermost value gets its source text; members and items are left without one.
    value.source = text;
    return value;
}

const JsonValue& JsonValue::Get(const std::string& key) const
{
    // A missing key, or a value that is no object, yields this shared null, so lookups can be
    // chained without checks. A member that is found belongs to this value and ends with it.
    static const JsonValue kNull;
    auto found = object_.find(key);
    return found == object_.end() ? kNull : found->second;
}

// ---- NodeProcess ----

NodeProcess::~NodeProcess()
{
    if (Running())
    {
        if (stdinFd_ >= 0)
        {
            ::close(stdinFd_); // end of input: the node quits
            stdinFd_ = -1;
        }
        // Gives the node 10 seconds to end by itself, after which WaitExit kills it.
        WaitExit(10000);
    }
    for (int* fd : {&stdinFd_, &stdoutFd_, &stderrFd_})
    {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Removed only now that the node no longer writes there. A directory the caller named stays.
    if (ownDataHome_)
        RemoveTree(dataHome_);
}

bool NodeProcess::Start(const Options& options)
{
    // One object runs one node: pid_ stays set after the exit, so a second Start is refused then
    // too.
    if (pid_ > 0)
    {
        lastError_ = "already started";
        return false;
    }
    if (options.dataHome.empty())
    {
        // An array and not a literal, because mkdtemp writes the final name over the X's.
        char pattern[] = "/tmp/vorlan-node-XXXXXX";
        if (!mkdtemp(pattern))
        {
            lastError_ = "mkdtemp failed";
            return false;
        }
        dataHome_ = pattern;
        ownDataHome_ = true;
    }
    else
    {
        dataHome_ = options.dataHome;
    }
    // With a data home used before, the directory is already there and mkdir changes nothing.
    const std::string runtimeDir = dataHome_ + "/run";
    ::mkdir(runtimeDir.c_str(), 0700);

    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the pipe ends themselves out of the child; the copies made by dup2 lack the
    // flag and survive. If the child inherited the write end of its own input, closing ours would
    // never give it an end of input.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    {
        lastError_ = "pipe failed";
        return false;
    }

    const std::string program = ProgramPath();
    std::vector<std::string> args = {program};
    bool hasPort = false;
    for (const std::string& a : options.args)
    {
        // rfind from position 0 can match only at the start, which makes it a prefix test; both
        // "--port 5" and "--port=5" count.
        if (a == "--port" || a.rfind("--port=", 0) == 0)
            hasPort = true;
        args.push_back(a);
    }
    if (!hasPort && options.freePort)
    {
        args.push_back("--port");
        args.push_back("0");
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        // Inherited entries of these names are left out, so that the ones added below have no
        // double in the node's environment.
        if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            entry.rfind(kTestCameraEntry, 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome_);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    // Nodes list the test camera unless the test says otherwise.
    bool testCameraGiven = false;
    for (const std::string& e : options.env)
    {
        // Any entry for the camera counts, even one with an empty value, and suppresses the
        // default.
        testCameraGiven = testCameraGiven || e.rfind(kTestCameraEntry, 0) == 0;
        env.push_back(e);
    }
    if (!testCameraGiven)
        env.push_back(std::string(kTestCameraEntry) + "1");

    // These pointers lead into args and env, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The child's ends are closed here next: while this process held a write end of the output
    // pipes, reading them would never reach the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    if (rc != 0)
    {
        pid_ = -1;
        // posix_spawn returns the error number itself, so the text comes from rc and not from
        // errno.
        lastError_ = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    // Without the wait port_ is not set, and the ready line stays available to a later WaitFor.
    if (!options.waitReady)
        return true;

    auto ready = WaitFor([](const JsonValue& v) { return v.Has("ready"); }, options.readyTimeoutMs);
    // A failure from here on can leave the node running; the destructor ends it.
    if (!ready)
    {
        lastError_ = "no ready line; log:\n" + logText_;
        return false;
    }
    port_ = static_cast<uint16_t>(ready->Get("port").AsInt());
    if (!ready->Get("ready").AsBool())
    {
        lastError_ = "not ready: " + ready->source;
        return false;
    }
    return true;
}

std::string NodeProcess::Address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void NodeProcess::Send(const std::string& command)
{
    if (stdinFd_ < 0)
        return;
    const std::string line = command + "\n";
    size_t done = 0;
    // A pipe may accept only part of a line; done marks where the next write goes on, also after
    // an interruption by a signal.
    while (done < line.size())
    {
        const ssize_t n = ::write(stdinFd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void NodeProcess::CloseInput()
{
    if (stdinFd_ >= 0)
        ::close(stdinFd_);
    stdinFd_ = -1;
}

// False only when both pipes are closed. True means that waiting further makes sense, even if the
// timeout passed without data.
bool NodeProcess::Pump(int timeoutMs)
{
    // poll ignores a negative descriptor, so a closed pipe does not disturb the wait on the other.
    pollfd fds[2] = {{stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
    if (stdoutFd_ < 0 && stderrFd_ < 0)
        return false;
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready <= 0)
        return true;
    char chunk[65536];
    for (int k = 0; k < 2; ++k)
    {
        // A hang-up is read too: data may still be left, and the read that returns 0 then closes
        // our end.
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        int& fd = k == 0 ? stdoutFd_ : stderrFd_;
        // One read per pipe and call; what exceeds the chunk waits for the next Pump.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
        {
            if (k == 0)
                stdoutBuffer_.append(chunk, static_cast<size_t>(n));
            else
                logText_.append(chunk, static_cast<size_t>(n));
        }
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        {
            ::close(fd);
            // fd refers to the member, so the waiting calls see from the -1 that this stream has
            // ended.
            fd = -1;
        }
    }
    SplitLines();
    return true;
}

void NodeProcess::SplitLines()
{
    // Text after the last newline stays in the buffer until its line is complete. lines_ and
    // taken_ grow together, so one index serves both.
    size_t newline;
    while ((newline = stdoutBuffer_.find('\n')) != std::string::npos)
    {
        lines_.push_back(stdoutBuffer_.substr(0, newline));
        taken_.push_back(false);
        stdoutBuffer_.erase(0, newline + 1);
    }
}

std::optional<JsonValue> NodeProcess::WaitFor(const std::function<bool(const JsonValue&)>& match,
                                              int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Lines below this index were already tried in this call. Each call starts again at 0, since
    // an earlier call with another match may have left its line behind.
    size_t checked = 0;
    for (;;)
    {
        for (size_t k = 0; k < lines_.size(); ++k)
        {
            if (taken_[k])
                continue;
            if (k < checked)
                continue;
            auto value = JsonValue::Parse(lines_[k]);
            if (value && value->IsObject() && match(*value))
            {
                // A taken line is never handed out again; lines passed over stay, so events can be
                // awaited in another order than they came.
                taken_[k] = true;
                return value;
            }
        }
        checked = lines_.size();
        // Tested after the scan, so lines that came with the end of output are still seen, and a
        // timeout of 0 checks what is already collected.
        if (stdoutFd_ < 0 || MsLeft(deadline) == 0)
            return std::nullopt;
        Pump(MsLeft(deadline) < 50 ? MsLeft(deadline) : 50);
    }
}

std::optional<JsonValue> NodeProcess::WaitForEvent(const std::string& name, int timeoutMs)
{
    return WaitFor([&](const JsonValue& v) { return v.Get("event").AsString() == name; }, timeoutMs);
}

std::optional<JsonValue> NodeProcess::Ask(const std::string& command, const std::string& event, int timeoutMs)
{
    // An event of that name that came earlier and was not taken counts as the answer, so take old
    // ones before asking.
    Send(command);
    return WaitForEvent(event, timeoutMs);
}

std::optional<JsonValue> NodeProcess::WaitForError(int timeoutMs)
{
    return WaitFor([](const JsonValue& v) { return v.Has("error"); }, timeoutMs);
}

bool NodeProcess::WaitForLog(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // Searches the whole log since the start and uses nothing up: text logged before the call
        // counts, and will satisfy later calls too.
        if (logText_.find(text) != std::string::npos)
            return true;
        if (stderrFd_ < 0 || MsLeft(deadline) == 0)
            return false;
        Pump(MsLeft(deadline) < 50 ? MsLeft(deadline) : 50);
    }
}

size_t NodeProcess::CountLog(const std::string& text)
{
    Pump(0);
    size_t count = 0;
    // Goes on behind each match, so overlaps do not count: "aa" occurs once in "aaa".
    for (size_t at = logText_.find(text); at != std::string::npos; at = logText_.find(text, at + text.size()))
        ++count;
    return count;
}

std::vector<std::string> NodeProcess::OutputLines()
{
    // Fetches what has arrived, without waiting. The result includes lines that WaitFor has taken.
    Pump(0);
    return lines_;
}

std::string NodeProcess::LogText()
{
    Pump(0);
    return logText_;
}

bool NodeProcess::Reap(bool block)
{
    // The exit status can be collected only once, so later calls answer from exited_.
    if (pid_ <= 0 || exited_)
        return exited_;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_)
        return false;
    exited_ = true;
    // An end by signal is reported as a shell does: signal 9 gives 137.
    if (WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode_ = 128 + WTERMSIG(status);
    return true;
}

int NodeProcess::WaitExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false))
    {
        if (MsLeft(deadline) == 0)
        {
            // What the node was doing goes into the test's output: the end of its log.
            const std::string log = LogText();
            constexpr size_t kTailBytes = 6000;
            // A log of 10000 bytes is printed from byte 4000 on, a short one whole.
            const size_t from = log.size() > kTailBytes ? log.size() - kTailBytes : 0;
            std::fprintf(stderr, "vorlan-node (pid %d) did not end within %d ms; the end of its log:\n%s\n",
                         static_cast<int>(pid_), timeoutMs, log.substr(from).c_str());
            // And where each of its threads waits, where a debugger is installed.
            if (::access("/usr/bin/gdb", X_OK) == 0)
            {
                std::fflush(stderr);
                // Must run before the kill, while the threads still exist; the time limit keeps a
                // stuck debugger from holding up the test. The redirections work from left to
                // right: the stacks go to the test's error output, then the debugger's own
                // messages are dropped.
                const std::string stacks = "timeout 60 /usr/bin/gdb -p " + std::to_string(pid_) +
                                           " -batch -nx -ex 'thread apply all bt 16' 1>&2 2>/dev/null";
                if (std::system(stacks.c_str()) != 0)
                    std::fprintf(stderr, "(no thread stacks of pid %d)\n", static_cast<int>(pid_));
            }
            ::kill(pid_, SIGKILL);
            // Waits for the killed child so that no zombie remains. exitCode_ gets the code of the
            // signal, while the caller gets -1.
            Reap(true);
            return -1;
        }
        // Keep the pipes drained so that the node never blocks on a full one.
        if (stdoutFd_ >= 0 || stderrFd_ >= 0)
        {
            Pump(20);
        }
        else
        {
            // With both pipes closed Pump returns at once, and the loop would spin without this
            // pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    while (stdoutFd_ >= 0 || stderrFd_ >= 0)
        Pump(100); // the rest of the output
    return exitCode_;
}

int NodeProcess::Quit(int timeoutMs)
{
    // For a node that has already ended this is the code recorded by Reap.
    if (!Running())
        return exitCode_;
    Send("quit");
    return WaitExit(timeoutMs);
}

void NodeProcess::Signal(int signalNumber)
{
    // Once a child is reaped its process id may go to another process, which the signal must not
    // reach.
    if (Running())
        ::kill(pid_, signalNumber);
}
