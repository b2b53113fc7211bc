// Debug: composing report lines, the thread-name table and the log file with its header.
#include "base/debug/debug.h"
#include "base/debug/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file/data_directory.h"
#include "base/file/user_account.h"
#include "base/thread/thread_annotations.h"

namespace
{

// Build constants shown in the log header.
constexpr const char* kBuildRevision = "2787";
// Runs started within one second get log_<time>.txt, log_<time>_2.txt, ... up to this.
constexpr int kMaxLogNamesPerSecond = 100;
constexpr const char* kEdition = "Selvane opal";
constexpr const char* kCreatedAt = "Apr  8 2008";
constexpr int kProtocolVersion = 8;
constexpr int kMaxMemberCount = 4;
constexpr int kEnableChat = 1;
constexpr int kEnableConferenceControl = 0;
constexpr int kEnableModeration = 0;
constexpr int kEnableWhiteboard = 0;
constexpr int kEnableFileTransfer = 1;
constexpr int kEnableApplicationSharing = 0;
constexpr int kEnableEncoding = 0;
constexpr int kEnableMemberAuthentication = 0;
constexpr int kEnableManual = 1;
constexpr int kEnableQtm = 0;
constexpr int kEnableImageViewer = 0;
constexpr int kBetaVersion = 0;
constexpr int kAlphaVersion = 0;

constexpr size_t kMaxMessageChars = 1024; // formatted text before encoding
constexpr size_t kMaxMessageBytes = 1020; // the text inside the line
constexpr size_t kMaxDataDirectoryChars = 900;
constexpr size_t kMaxHostNameBytes = 60;
constexpr size_t kMaxHeaderTextBytes = 99;

// One kind of report (one place in the code) within the current repeat window.
struct RepeatCount
{
    int64_t windowStartMs = 0;
    int written = 0;   // lines of this kind written in the window
    uint64_t held = 0; // reports of this kind not written in the window
    std::string head;  // "<file>:<line> <thread> <scope>() \"<prefix>" of the last one held
};

enum class LogFileState
{
    None,
    Open,
    StandardErrorOnly
};

struct LogState
{
    RecursiveMutex lock;
    std::vector<std::pair<std::thread::id, std::string>> threadNames GUARDED_BY(lock);
    std::string dataDirectory GUARDED_BY(lock);
    LogFileState fileState GUARDED_BY(lock) = LogFileState::None;
    int fileFd GUARDED_BY(lock) = -1;
    std::string filePath GUARDED_BY(lock);
    uint64_t fileBytes GUARDED_BY(lock) = 0; // written to the open log file so far
    uint64_t maxFileBytes GUARDED_BY(lock) = Debug::DefaultMaxFileBytes;
    std::function<void(const std::string&)> hook GUARDED_BY(lock);
    bool hookSeesAllReports GUARDED_BY(lock) = true; // else only the lines written
    std::string echoProgram GUARDED_BY(lock);        // while set, reports are also told on stderr
    std::unordered_map<std::string, RepeatCount> repeats GUARDED_BY(lock); // by "<file>:<line>"
    int repeatLines GUARDED_BY(lock) = Debug::DefaultRepeatLines;
    int64_t repeatWindowMs GUARDED_BY(lock) = Debug::DefaultRepeatWindowMs;
    std::atomic<bool> critical{false};
    std::atomic<void (*)()> criticalHook{nullptr};
    std::atomic<int> configuredPort{0};
    std::atomic<int> currentPort{0};
};

void WriteHeldAtExit();

// Never destroyed: threads may still report while the process exits.
LogState& State()
{
    static LogState* state = []
    {
        LogState* made = new LogState();
        std::atexit(WriteHeldAtExit);
        return made;
    }();
    return *state;
}

std::string FormatMessage(const char* format, va_list args)
{
    char buffer[kMaxMessageChars + 1];
    int written = vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0)
    {
        return std::string();
    }
    return CutUtf8(std::string(buffer), kMaxMessageBytes);
}

std::string ThreadNameLocked(LogState& state, std::thread::id id) REQUIRES(state.lock)
{
    for (const auto& entry : state.threadNames)
    {
        if (entry.first == id)
        {
            return entry.second;
        }
    }
    return "unknown";
}

void WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

std::string HomeDirectory()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0')
    {
        return home;
    }
    return UserAccountField(&passwd::pw_dir).value_or(std::string());
}

std::string UserName()
{
    if (auto name = UserAccountField(&passwd::pw_name))
    {
        return *name;
    }
    const char* user = getenv("USER");
    return user != nullptr ? user : "";
}

std::string HeaderText(const std::string& text)
{
    return CutUtf8(LogSafeText(text, kMaxHeaderTextBytes), kMaxHeaderTextBytes);
}

std::string BuildHeader(const LogState& state, const struct tm& now)
{
    char hostBuffer[256] = {};
    gethostname(hostBuffer, sizeof hostBuffer - 1);
    std::string hostName(hostBuffer);
    std::string shortHost = CutUtf8(hostName, kMaxHostNameBytes);

    struct utsname system;
    std::string osDescription;
    if (uname(&system) == 0)
    {
        osDescription =
            std::string(system.sysname) + " " + system.release + " " + system.version + " " + system.machine;
    }
    unsigned long freeMemory = 0;
    struct sysinfo memory;
    if (sysinfo(&memory) == 0)
    {
        uint64_t bytes = static_cast<uint64_t>(memory.freeram) * memory.mem_unit;
        freeMemory = static_cast<unsigned long>(bytes & 0xFFFFFFFFu);
    }

    std::string header;
    header += Printf("BUILD FROM REVISION %s\n", kBuildRevision);
    header += Printf("EDITION %s\n", kEdition);
    header += Printf("CREATED AT: %s\n", kCreatedAt);
    header += Printf("STARTED ON %s:%d\n", shortHost.c_str(), state.configuredPort.load());
    header += Printf("CURRENT PORT %d\n", state.currentPort.load());
    header += Printf("STARTED %02d.%02d.%04d - %02d:%02d:%02d\n", now.tm_mday, now.tm_mon + 1,
                     now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
    header += "OS : linux \n\n";
    header += Printf("PROTOKOL VERSION : %d \n", kProtocolVersion);
    header += "LEVEL : SELVANE \n";
    header += Printf("MAX_MEMBER_COUNT : %d \n", kMaxMemberCount);
    header += Printf("ENABLE_CHAT : %d \n", kEnableChat);
    header += Printf("ENABLE_CONFERENCE_CONTROL : %d \n", kEnableConferenceControl);
    header += Printf("ENABLE_MODERATION : %d \n", kEnableModeration);
    header += Printf("ENABLE_WHITEBOARD : %d \n", kEnableWhiteboard);
    header += Printf("ENABLE_FILE_TRANSFER : %d \n", kEnableFileTransfer);
    header += Printf("ENABLE_APPLICATION_SHARING : %d \n", kEnableApplicationSharing);
    header += Printf("ENABLE_ENCODING : %d \n", kEnableEncoding);
    header += Printf("ENABLE_MEMBER_AUTHENTICATION : %d \n", kEnableMemberAuthentication);
    header += Printf("ENABLE_MANUAL : %d \n", kEnableManual);
    header += Printf("ENABLE_QTM : %d \n", kEnableQtm);
    header += Printf("ENABLE_IMAGE_VIEWER : %d \n", kEnableImageViewer);
    header += Printf("BETA_VERSION : %d \n", kBetaVersion);
    header += Printf("ALPHA_VERSION : %d \n\n", kAlphaVersion);
    header += Printf("FREE_MEM : %lu \n", freeMemory);
    header += Printf("HOSTNAME : %s \n", HeaderText(hostName).c_str());
    header += Printf("OS_DESCRIPTION : %s \n", HeaderText(osDescription).c_str());
    header += Printf("HOME_DIR : %s \n", HeaderText(HomeDirectory()).c_str());
    header += Printf("USER_NAME : %s \n\n", HeaderText(UserName()).c_str());
    return header;
}

// Opens the log file under the data directory and writes its header; on any failure
// the log stays on the standard error stream for the rest of the run.
void OpenLogFileLocked(LogState& state) REQUIRES(state.lock)
{
    if (state.dataDirectory.empty())
    {
        return; // not known yet: standard error only, try again later
    }
    if (state.dataDirectory.size() >= kMaxDataDirectoryChars)
    {
        state.fileState = LogFileState::StandardErrorOnly;
        return;
    }
    time_t seconds = time(nullptr);
    struct tm now;
    localtime_r(&seconds, &now);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &now);

    // The folder is not followed through a link, and an existing log (of a run started in
    // the same second) is never truncated: the next free name is taken.
    const int folderFd = OpenPrivateFolder(state.dataDirectory + "/log");
    if (folderFd < 0)
    {
        state.fileState = LogFileState::StandardErrorOnly;
        return;
    }
    int fd = -1;
    char name[96];
    for (int number = 1; number <= kMaxLogNamesPerSecond && fd < 0; ++number)
    {
        if (number == 1)
        {
            snprintf(name, sizeof name, "log_%s.txt", stamp);
        }
        else
        {
            snprintf(name, sizeof name, "log_%s_%d.txt", stamp, number);
        }
        fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0 && errno != EEXIST)
        {
            break;
        }
    }
    close(folderFd);
    if (fd < 0)
    {
        state.fileState = LogFileState::StandardErrorOnly;
        return;
    }
    const std::string path = state.dataDirectory + "/log/" + name;
    fchmod(fd, 0600);
    state.fileFd = fd;
    state.filePath = path;
    state.fileState = LogFileState::Open;
    const std::string header = BuildHeader(state, now);
    WriteAll(fd, header);
    state.fileBytes = header.size();
}

// Writes one finished line to the log file, or to the standard error stream while no log
// file can be written. Called under the lock.
void WriteLineLocked(LogState& state, const std::string& line) REQUIRES(state.lock)
{
    if (state.fileState == LogFileState::None)
    {
        OpenLogFileLocked(state);
    }
    if (state.fileState != LogFileState::Open)
    {
        fwrite(line.data(), 1, line.size(), stderr);
        fflush(stderr);
    }
    else
    {
        // A flood of reports (for example one per hostile datagram) must not fill the disk:
        // past the limit the file gets one closing line and the rest goes to stderr only.
        if (state.fileBytes + line.size() > state.maxFileBytes)
        {
            static const char kFull[] =
                "log file limit reached: further lines go to the standard error stream only\n";
            WriteAll(state.fileFd, kFull);
            close(state.fileFd);
            state.fileFd = -1;
            state.fileState = LogFileState::StandardErrorOnly;
            fwrite(line.data(), 1, line.size(), stderr);
            fflush(stderr);
        }
        else
        {
            WriteAll(state.fileFd, line);
            state.fileBytes += line.size();
        }
    }
    if (state.hook && !state.hookSeesAllReports)
    {
        state.hook(line);
    }
}

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "<head>N more like this in the last S s"\n" for the reports held back in a window.
void WriteHeldLocked(LogState& state, RepeatCount& kind, int64_t nowMs) REQUIRES(state.lock)
{
    if (kind.held == 0)
    {
        return;
    }
    const int64_t seconds = (nowMs - kind.windowStartMs + 999) / 1000;
    std::string text = kind.head;
    text += std::to_string(kind.held) + " more like this in the last " + std::to_string(seconds) + " s\"\n";
    kind.held = 0;
    WriteLineLocked(state, text);
}

// Summarises every kind whose window has passed with reports held back.
void WriteExpiredHeldLocked(LogState& state, int64_t nowMs) REQUIRES(state.lock)
{
    for (auto& entry : state.repeats)
    {
        RepeatCount& kind = entry.second;
        if (kind.held > 0 && nowMs - kind.windowStartMs >= state.repeatWindowMs)
        {
            WriteHeldLocked(state, kind, nowMs);
            kind.windowStartMs = nowMs;
            kind.written = 0;
        }
    }
}

// A flood of one report (one per hostile datagram, say) must not bury everything else:
// of each kind, at most repeatLines lines are written per window; the rest are counted
// and summarised in one line once the window has passed.
void WriteReport(const std::string& kindKey, size_t headBytes, const std::string& line,
                 const std::string& message)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    if (state.hook && state.hookSeesAllReports)
    {
        state.hook(line);
    }
    const int64_t nowMs = SteadyMs();
    WriteExpiredHeldLocked(state, nowMs);
    RepeatCount& kind = state.repeats[kindKey];
    if (nowMs - kind.windowStartMs >= state.repeatWindowMs)
    {
        kind.windowStartMs = nowMs;
        kind.written = 0;
    }
    if (kind.written >= state.repeatLines)
    {
        ++kind.held;
        kind.head.assign(line, 0, headBytes);
        return;
    }
    ++kind.written;
    WriteLineLocked(state, line);
    if (!state.echoProgram.empty() && state.fileState == LogFileState::Open)
    {
        const std::string told = state.echoProgram + ": " + message + "\n";
        fwrite(told.data(), 1, told.size(), stderr);
        fflush(stderr);
    }
}

void WriteHeldAtExit()
{
    Debug::FlushRepeats();
}

// This file's path inside the source tree. Every file of a build is named by __FILE__ with the
// same lead as this one: the build machine's source folder, or a path from the build folder
// ("../../" where the compiler cache makes paths relative).
constexpr char kOwnSourcePath[] = "src/base/debug/debug.cpp";

// A source file's path inside the source tree ("src/..."), without the build's lead; a path
// without that lead is kept as it is.
const char* SourceTreePath(const char* file)
{
    static const std::string lead = []
    {
        const std::string own = __FILE__;
        const size_t length = sizeof kOwnSourcePath - 1;
        if (own.size() < length || own.compare(own.size() - length, length, kOwnSourcePath) != 0)
            return std::string();
        return own.substr(0, own.size() - length);
    }();
    if (file == nullptr || lead.empty() || std::strncmp(file, lead.c_str(), lead.size()) != 0)
        return file;
    return file + lead.size();
}

// "<file>:<line> <<thread>> <class>::<function>() "<prefix><message>"\n", cut to the
// line limit so that the closing quote and the newline always remain. The file is named
// inside the source tree.
void Report(const char* prefix, const char* file, int line, const char* className, const char* functionName,
            const char* format, va_list args)
{
    file = SourceTreePath(file);
    std::string message = FormatMessage(format != nullptr ? format : "", args);
    std::string threadName;
    {
        LogState& state = State();
        RecursiveMutexLock guard(state.lock);
        threadName = ThreadNameLocked(state, std::this_thread::get_id());
    }
    std::string text;
    text.reserve(Debug::MaxLineBytes + 1);
    text += file != nullptr ? file : "";
    text += ':';
    text += std::to_string(line);
    text += " <";
    text += threadName;
    text += "> ";
    text += className != nullptr ? className : "";
    text += "::";
    text += functionName != nullptr ? functionName : "";
    text += "() \"";
    text += prefix;
    const size_t headBytes = std::min(text.size(), Debug::MaxLineBytes - 2);
    text += message;
    constexpr size_t kTailBytes = 2; // closing quote and newline
    text.resize(Utf8Prefix(text, Debug::MaxLineBytes - kTailBytes));
    text += "\"\n";
    WriteReport(std::string(file != nullptr ? file : "") + ":" + std::to_string(line), headBytes, text,
                message.substr(0, Utf8Prefix(message, Debug::MaxLineBytes)).insert(0, prefix));
}

void ReportAt(const char* prefix, const char* file, int line, const char* prettyFunction, const char* format,
              va_list args)
{
    std::string className;
    std::string functionName;
    Debug::SplitFunctionSignature(prettyFunction, &className, &functionName);
    Report(prefix, file, line, className.c_str(), functionName.c_str(), format, args);
}

} // namespace

void Debug::Assert(const char* file, int line, const char* className, const char* functionName,
                   const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report("Assert: ", file, line, className, functionName, format, args);
    va_end(args);
}

void Debug::Error(const char* file, int line, const char* className, const char* functionName,
                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report("Error: ", file, line, className, functionName, format, args);
    va_end(args);
}

void Debug::Info(const char* file, int line, const char* className, const char* functionName,
                 const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report("", file, line, className, functionName, format, args);
    va_end(args);
}

void Debug::AssertAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportAt("Assert: ", file, line, prettyFunction, format, args);
    va_end(args);
}

void Debug::ErrorAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportAt("Error: ", file, line, prettyFunction, format, args);
    va_end(args);
}

void Debug::InfoAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportAt("", file, line, prettyFunction, format, args);
    va_end(args);
}

void Debug::CriticalError()
{
    if (State().critical.exchange(true))
    {
        return;
    }
    if (void (*hook)() = State().criticalHook.load())
    {
        hook();
    }
}

void Debug::SetCriticalErrorHook(void (*hook)())
{
    State().criticalHook = hook;
}

void Debug::RegisterThreadName(std::thread::id id, const std::string& name)
{
    LogState& state = State();
    {
        RecursiveMutexLock guard(state.lock);
        if (state.threadNames.size() < static_cast<size_t>(MaxThreadNames))
        {
            state.threadNames.emplace_back(id, name);
            return;
        }
    }
    DEBUG_ASSERT("too many threads registered.");
}

void Debug::UnregisterThreadName(std::thread::id id)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    for (auto it = state.threadNames.begin(); it != state.threadNames.end(); ++it)
    {
        if (it->first == id)
        {
            state.threadNames.erase(it);
            return;
        }
    }
}

void Debug::SetDataDirectory(const std::string& directory)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    state.dataDirectory = directory;
    if (state.fileState == LogFileState::StandardErrorOnly)
    {
        state.fileState = LogFileState::None; // try the new folder at the next report
    }
}

void Debug::SetConfiguredPort(int port)
{
    State().configuredPort.store(port);
}

void Debug::SetMaxFileBytes(uint64_t bytes)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    state.maxFileBytes = bytes;
}

void Debug::SetCurrentPort(int port)
{
    State().currentPort.store(port);
}

void Debug::SetRepeatLimit(int linesPerWindow, int windowMs)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    state.repeatLines = linesPerWindow;
    state.repeatWindowMs = windowMs;
}

void Debug::FlushRepeats()
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    const int64_t nowMs = SteadyMs();
    for (auto& entry : state.repeats)
    {
        WriteHeldLocked(state, entry.second, nowMs);
    }
}

std::string Debug::GetLogFilePath()
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    return state.fileState == LogFileState::Open ? state.filePath : std::string();
}

void Debug::SetEchoToStandardError(const std::string& programName)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    state.echoProgram = programName;
}

void Debug::SetLineHook(std::function<void(const std::string& line)> hook, bool allReports)
{
    LogState& state = State();
    RecursiveMutexLock guard(state.lock);
    state.hook = std::move(hook);
    state.hookSeesAllReports = allReports;
}
