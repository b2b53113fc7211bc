// Debug: the process-wide log of failed expectations, failures and notes, with the
// reporting file, line, thread, class and function.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

// Every report becomes one line "<file>:<line> <<thread>> <class>::<function>() "<message>""
// of at most 1023 bytes, written, once a data directory is set, to the log file
// "<data dir>/log/log_<start time>.txt" that is opened (and given its header) at the first
// report after that; to the standard error stream only while no log file can be written
// (no data directory yet, the file cannot be opened, or its size limit was reached).
// Repeated reports from one place are summarised (SetRepeatLimit). Processing always
// continues.
//
// Formats are printf formats written in the code; text that came from outside (a peer,
// a file) is only ever passed as an argument of "%s", best through LogSafeText.
class Debug
{
public:
    static constexpr size_t MaxLineBytes = 1023;
    static constexpr int MaxThreadNames = 32;

    // A failed expectation: "Assert: <text>". The macros add CriticalError.
    static void Assert(const char* file, int line, const char* className, const char* functionName,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));
    // A failure: "Error: <text>".
    static void Error(const char* file, int line, const char* className, const char* functionName,
                      const char* format, ...) __attribute__((format(printf, 5, 6)));
    // A plain note: "<text>".
    static void Info(const char* file, int line, const char* className, const char* functionName,
                     const char* format, ...) __attribute__((format(printf, 5, 6)));

    // The first call of a run calls the critical-error hook; later calls do nothing. In every
    // program with events the hook sends AppCriticalErrorEvent to its receivers (the event
    // library installs it: the log itself knows no events).
    static void CriticalError();
    static void SetCriticalErrorHook(void (*hook)());

    // Names a thread for the log lines. The first registration of an id wins; at most
    // 32 names are kept at once (more are reported and not stored).
    static void RegisterThreadName(std::thread::id id, const std::string& name);
    // Forgets a thread's name when the thread ends, so that its slot and its id (which
    // the system may give to a later thread) are free again.
    static void UnregisterThreadName(std::thread::id id);

    // Sets the data directory under which the log file is kept. Until it is set, reports
    // go to the standard error stream only.
    static void SetDataDirectory(const std::string& directory);

    // Values for the header of the log file: the configured and the current UDP port.
    static void SetConfiguredPort(int port);
    static void SetCurrentPort(int port);
    // The log file's size limit; once a line would pass it, the file is closed with one last
    // line and later lines go to the standard error stream only.
    static constexpr uint64_t DefaultMaxFileBytes = 64ull * 1024 * 1024;
    static void SetMaxFileBytes(uint64_t bytes);

    // Repeats: of the reports from one place in the code, at most linesPerWindow lines are
    // written per window of windowMs; the others are counted, and one line
    // "<N> more like this in the last <S> s" follows once the window has passed (at the
    // next report of any kind, or at FlushRepeats, which also runs at process exit).
    static constexpr int DefaultRepeatLines = 10;
    static constexpr int DefaultRepeatWindowMs = 10000;
    static void SetRepeatLimit(int linesPerWindow, int windowMs);
    static void FlushRepeats();

    // While a program name is set, the message of every report that is written is also
    // written to the standard error stream as "<program>: <message>\n" (unless the report's
    // line goes there already): for checks whose failure the person who started the program
    // must see, such as the command line's, which run before any window can tell it. An
    // empty name ends it.
    static void SetEchoToStandardError(const std::string& programName);

    // Path of the open log file, or empty while there is none.
    static std::string GetLogFilePath();

    // Calls the hook, under the log's lock, with every report's finished line (including its
    // newline), repeats that the log holds back included; with allReports false, with
    // every line the log writes instead (summaries included, held-back repeats not). An
    // empty function removes it. For tests and tools.
    static void SetLineHook(std::function<void(const std::string& line)> hook, bool allReports = true);

    // Used by the macros: split a compiler function signature into class and function.
    static void AssertAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void ErrorAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void InfoAt(const char* file, int line, const char* prettyFunction, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // "void Foo::Bar(int) const" -> class "Foo", function "Foo::Bar"; free functions
    // have an empty class.
    static void SplitFunctionSignature(const char* prettyFunction, std::string* className,
                                       std::string* functionName);
};

// Text from outside made fit for a log line: control characters and bidirectional
// formatting characters (which would reorder the line around them) become '?', invalid
// UTF-8 bytes become '?', and the result is cut (on a character boundary) to maxBytes.
std::string LogSafeText(const std::string& text, size_t maxBytes = 256);

// A failed expectation: logged as "Assert: ..." and followed by the critical-error notice.
#define DEBUG_ASSERT(...)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        Debug::AssertAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__);                               \
        Debug::CriticalError();                                                                              \
    } while (0)

// A failure: logged as "Error: ...".
#define DEBUG_ERROR(...) Debug::ErrorAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

// A failure the user must be told of: logged as "Error: ..." and followed by the
// critical-error notice.
#define DEBUG_CRITICAL(...)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        Debug::ErrorAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__);                                \
        Debug::CriticalError();                                                                              \
    } while (0)

// A plain log line.
#define DEBUG_INFO(...) Debug::InfoAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
