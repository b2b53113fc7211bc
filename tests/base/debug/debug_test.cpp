// Guards the log: the exact line format (the file named inside the source tree), thread names, cutting at the
// line limit, text with % signs passed as an argument, the split of function signatures, safe outside text
// and the data directory's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "support/log_capture.h"

namespace
{

// The expected scopes show this class inside the unnamed namespace, which GCC prints as
// {anonymous}. The returned numbers are counted back from __LINE__, so nothing may be put between
// a report and its return statement.
class ReportingProbe
{
public:
    // Each returns the line number of its report.
    int ReportError(int value)
    {
        DEBUG_ERROR("value %d", value);
        return __LINE__ - 1;
    }
    int ReportAssert()
    {
        // Calls Debug::Assert without the macro, so class and function are the literal texts given
        // here. __LINE__ stands on the first line of a two-line call, which is why the result
        // subtracts 2 and not 1.
        Debug::Assert(__FILE__, __LINE__, "class Vorlan::EventDistributor",
                      "Vorlan::EventDistributor::Connect", "Too many receivers for event.");
        return __LINE__ - 2;
    }
    static int ReportInfo(const char* text)
    {
        DEBUG_INFO("%s", text);
        return __LINE__ - 1;
    }
};

std::string LineOf(int line, const std::string& thread, const std::string& scope, const std::string& message)
{
    // Whatever folder the build ran in: the path from the source tree's top.
    return "tests/base/debug/debug_test.cpp:" + std::to_string(line) + " <" + thread + "> " + scope +
           "() \"" + message + "\"\n";
}

TEST(DebugLineTest, LinesHaveFileLineThreadClassFunctionAndMessage)
{
    LogCapture log;
    ReportingProbe probe;
    int errorLine = probe.ReportError(42);
    int assertLine = probe.ReportAssert();
    int infoLine = ReportingProbe::ReportInfo("plain");
    auto lines = log.Lines();
    // Stops the test if a line is missing, since the checks below index the list.
    ASSERT_EQ(lines.size(), 3u);
    // DEBUG_ERROR puts "Error: " before the message and Debug::Assert puts "Assert: "; DEBUG_INFO
    // adds nothing.
    EXPECT_EQ(lines[0], LineOf(errorLine, "unknown",
                               "{anonymous}::ReportingProbe::{anonymous}::ReportingProbe::ReportError",
                               "Error: value 42"));
    EXPECT_EQ(lines[1], LineOf(assertLine, "unknown",
                               "class Vorlan::EventDistributor::Vorlan::EventDistributor::Connect",
                               "Assert: Too many receivers for event."));
    EXPECT_EQ(lines[2],
              LineOf(infoLine, "unknown",
                     "{anonymous}::ReportingProbe::{anonymous}::ReportingProbe::ReportInfo", "plain"));
}

// A path outside the build's source tree is named as it was given.
TEST(DebugLineTest, AFileOutsideTheSourceTreeKeepsItsPath)
{
    LogCapture log;
    Debug::Assert("/elsewhere/src/x.cpp", 7, "class A", "A::F", "%s", "text");
    Debug::Assert("x.cpp", 8, "class A", "A::F", "%s", "text");
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 only looks at the very start, so this is a prefix test: nothing may
    // stand before the path.
    EXPECT_EQ(lines[0].rfind("/elsewhere/src/x.cpp:7 <", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("x.cpp:8 <", 0), 0u) << lines[1];
}

// Names are registered on a thread of their own, so the test's main thread stays unnamed for the
// other cases.
TEST(DebugLineTest, RegisteredThreadsAreNamedAndTheFirstNameWins)
{
    LogCapture log;
    std::thread worker(
        []
        {
            Debug::RegisterThreadName(std::this_thread::get_id(), "gcp");
            // A second name for the same thread is ignored, so the next report still shows "gcp".
            Debug::RegisterThreadName(std::this_thread::get_id(), "second");
            ReportingProbe::ReportInfo("from worker");
            Debug::UnregisterThreadName(std::this_thread::get_id());
            // Removing a name that is already gone must do no harm; the report after it falls back
            // to "unknown".
            Debug::UnregisterThreadName(std::this_thread::get_id());
            ReportingProbe::ReportInfo("after");
        });
    worker.join();
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" <gcp> "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" <unknown> "), std::string::npos) << lines[1];
}

// The outside text is passed as the argument of a fixed "%s" format. Used as the format itself,
// its %s and %n would ask for arguments that do not exist, and "%%" would shrink to one sign; here
// both signs must survive.
TEST(DebugLineTest, OutsideTextWithPercentSignsIsPrintedAsIs)
{
    LogCapture log;
    const std::string peerText = "100% sure %s %n %x %%";
    DEBUG_ERROR("peer said %s", peerText.c_str());
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"Error: peer said 100% sure %s %n %x %%\"\n"), std::string::npos) << lines[0];
}

struct CutCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string message;
};

class DebugCutTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(DebugCutTest, LongMessagesAreCutToTheLineLimitAndKeepTheirEnd)
{
    LogCapture log;
    DEBUG_ERROR("%s", GetParam().message.c_str());
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_LE(line.size(), Debug::MaxLineBytes);
    // A character is at most four bytes long, so one that does not fit leaves at most three bytes
    // unused.
    EXPECT_GE(line.size(), Debug::MaxLineBytes - 3); // cut at most inside one character
    EXPECT_EQ(line.substr(line.size() - 2), "\"\n");
    // No character is cut in half: the text before the closing quote is valid UTF-8.
    std::string body = line.substr(0, line.size() - 2);
    // LogSafeText turns each stray byte of a broken character into '?', so the body comes back
    // unchanged only if the cut fell between characters. Its own length as the limit rules out a
    // second cut.
    EXPECT_EQ(LogSafeText(body, body.size()), body);
}

// The messages are 5000, 1500 * 2 = 3000 and 700 * 4 = 2800 bytes long. Each has to stay longer
// than Debug::MaxLineBytes, or the lower bound on the line length fails.
INSTANTIATE_TEST_SUITE_P(Messages, DebugCutTest,
                         ::testing::Values(CutCase{"ascii", std::string(5000, 'x')},
                                           CutCase{"twoByte",
                                                   []
                                                   {
                                                       std::string s;
                                                       for (int i = 0; i < 1500; i++)
                                                           s += "\xC3\xA4";
                                                       return s;
                                                   }()},
                                           CutCase{"fourByte",
                                                   []
                                                   {
                                                       std::string s;
                                                       for (int i = 0; i < 700; i++)
                                                           s += "\xF0\x9F\x98\x80";
                                                       return s;
                                                   }()}),
                         [](const ::testing::TestParamInfo<CutCase>& info)
                         { return std::string(info.param.name); });

TEST(DebugLineTest, ShortLineIsNotPadded)
{
    LogCapture log;
    DEBUG_ERROR("%s", std::string(600, 'y').c_str());
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The closing quote follows the last y directly, so nothing was cut and nothing was filled in.
    EXPECT_NE(lines[0].find(std::string(600, 'y') + "\"\n"), std::string::npos);
}

struct SignatureCase
{
    const char* signature;
    const char* className;
    const char* functionName;
};

class SignatureTest : public ::testing::TestWithParam<SignatureCase>
{
};

// The function name keeps its class in front, while the return type, the parameters and whatever
// follows them are dropped. A free function gives an empty class name.
TEST_P(SignatureTest, SplitsClassAndFunction)
{
    std::string className;
    std::string functionName;
    Debug::SplitFunctionSignature(GetParam().signature, &className, &functionName);
    EXPECT_EQ(className, GetParam().className);
    EXPECT_EQ(functionName, GetParam().functionName);
}

// Blanks and "::" inside angle brackets do not split: the map example yields Table<A, B> and not a
// piece of the return type. The blank in "(anonymous namespace)" does not split either, and its
// parenthesis is not taken for the parameter list. A lambda counts as its enclosing function. Text
// without a parameter list becomes the function name whole.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureTest,
    ::testing::Values(
        SignatureCase{"void EventDistributor::Connect(int32_t, EventReceiver*)", "EventDistributor",
                      "EventDistributor::Connect"},
        SignatureCase{"EventDistributor::EventDistributor()", "EventDistributor",
                      "EventDistributor::EventDistributor"},
        SignatureCase{"int main()", "", "main"},
        SignatureCase{"static void Gcp::Helper(const std::string&)", "Gcp", "Gcp::Helper"},
        SignatureCase{"bool Config::Get(int) const", "Config", "Config::Get"},
        SignatureCase{"void RefPtr<T>::Release() [with T = Event]", "RefPtr<T>", "RefPtr<T>::Release"},
        SignatureCase{"std::map<int, std::string> Table<A, B>::Rows(std::pair<int, int>)", "Table<A, B>",
                      "Table<A, B>::Rows"},
        SignatureCase{"void {anonymous}::Probe::Run()", "{anonymous}::Probe", "{anonymous}::Probe::Run"},
        SignatureCase{"void (anonymous namespace)::Probe::Run()", "(anonymous namespace)::Probe",
                      "(anonymous namespace)::Probe::Run"},
        SignatureCase{"Network::Entry()::<lambda(int)>", "Network", "Network::Entry"},
        SignatureCase{"no parameters", "", "no parameters"}));

struct SafeTextCase
{
    // A std::string rather than a pointer, because one case has a zero byte in the middle.
    std::string input;
    // Counts bytes, not characters: with 2, "K" fits, but the next character needs two more bytes,
    // 1 + 2 = 3, and is left out whole.
    size_t maxBytes;
    std::string expected;
};

class LogSafeTextTest : public ::testing::TestWithParam<SafeTextCase>
{
};

TEST_P(LogSafeTextTest, ReplacesControlsAndBadBytesAndCutsOnCharacters)
{
    EXPECT_EQ(LogSafeText(GetParam().input, GetParam().maxBytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogSafeTextTest,
    ::testing::Values(SafeTextCase{"hello", 256, "hello"}, SafeTextCase{"a\nb\rc\td\x7f", 256, "a?b?c?d?"},
                      SafeTextCase{"K\xC3\xB6ln", 256, "K\xC3\xB6ln"},  // valid two-byte character
                      SafeTextCase{"K\xC3\xB6ln", 2, "K"},              // not cut inside it
                      SafeTextCase{"\xFF\xFE", 256, "??"},              // invalid bytes
                      SafeTextCase{"\xC3", 256, "?"},                   // truncated sequence
                      SafeTextCase{"\xC0\xAF", 256, "??"},              // overlong form of '/'
                      SafeTextCase{"\xED\xA0\x80", 256, "???"},         // surrogate
                      SafeTextCase{"\xC2\x85x", 256, "?x"},             // C1 control
                      SafeTextCase{std::string("a\0b", 3), 256, "a?b"}, // embedded zero
                      SafeTextCase{"a\xE2\x80\xAE"
                                   "b",
                                   256, "a?b"},                                         // U+202E override
                      SafeTextCase{"\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E", 256, "???"}, // isolates, mark
                      SafeTextCase{"\xE2\x80\x8D", 256, "\xE2\x80\x8D"},                // joiner stays
                      SafeTextCase{"abcdef", 3, "abc"}, SafeTextCase{"", 10, ""}));

// The environment belongs to the whole process, so both variables are saved before each test and
// put back afterwards; later tests then see the values the run started with.
class DataDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saveXdg_ = Save("XDG_DATA_HOME");
        saveHome_ = Save("HOME");
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", saveXdg_);
        Restore("HOME", saveHome_);
    }

private:
    struct Saved
    {
        // Tells a variable that was not set from one set to an empty text, so that Restore can
        // bring back either state.
        bool set;
        std::string value;
    };
    static Saved Save(const char* name)
    {
        // The text is copied into a string because the pointer from getenv may become invalid once
        // setenv changes the variable.
        const char* value = getenv(name);
        return Saved{value != nullptr, value != nullptr ? value : ""};
    }
    static void Restore(const char* name, const Saved& saved)
    {
        if (saved.set)
        {
            // The last argument, 1, makes setenv replace the value the test left behind.
            setenv(name, saved.value.c_str(), 1);
        }
        else
        {
            unsetenv(name);
        }
    }
    Saved saveXdg_;
    Saved saveHome_;
};

TEST_F(DataDirectoryTest, FollowsXdgDataHomeAndFallsBackToTheHomeFolder)
{
    // A fixed home folder makes the fall-back path the same for every user who runs the test.
    setenv("HOME", "/home/ada", 1);
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(DataDirectory(), "/tmp/xdg/vorlan");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataDirectory(), "/home/ada/.local/share/vorlan");
    // Set but empty counts the same as not set; otherwise the result would be a path directly
    // below the root.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(DataDirectory(), "/home/ada/.local/share/vorlan");
    setenv("XDG_DATA_HOME", "relative/path", 1); // only absolute paths count
    EXPECT_EQ(DataDirectory(), "/home/ada/.local/share/vorlan");
}

} // namespace
