// Guards what happens once per run, each case in a fresh process: the log file with its
// header under the data directory, the single critical-error notice, the thread-name
// limit, and the fall-back to the standard error stream.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "support/file_io.h"
#include "support/log_capture.h"
#include "tests/support/wait_until.h"

namespace
{

// Each child ends with exit code 0 on success; a failed check prints why and exits 1.
#define CHILD_CHECK(condition)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);                          \
            exit(1);                                                                                         \
        }                                                                                                    \
    } while (0)

// mkdtemp rewrites the X's of the writable array in place and creates the folder, so runs side by
// side get folders of their own. A failure comes back as an empty string, which each caller checks
// before it builds paths from the result.
std::string MakeTempFolder()
{
    char pattern[] = "/tmp/vorlan-debug-XXXXXX";
    char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}

// A folder that cannot be opened gives the same empty list as an empty one. Names come without the
// folder part, and the order is whatever readdir yields.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        return names;
    }
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

// Keeps the nine permission bits and drops the file type, so files and folders compare against
// plain octal values. A path that stat cannot read gives -1, which equals no mode.
int ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// The shell gets the path in single quotes, so it must not contain one; the callers pass names
// from MakeTempFolder. A failed removal is printed but does not fail the test.
void RemoveTree(const std::string& folder)
{
    std::string command = "rm -rf '" + folder + "'";
    if (system(command.c_str()) != 0)
    {
        fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
}

// Runs in the child process and has to end through exit, because EXPECT_EXIT treats a plain return
// as a failure. The last two expected lines contain this function's name, so renaming it means
// changing those patterns too.
void LogFileIsCreatedWithItsHeaderAtTheFirstReport()
{
    std::string root = MakeTempFolder();
    CHILD_CHECK(!root.empty());
    std::string dataDirectory = root + "/data/vorlan";

    // No folder is set yet, so this report creates nothing on disk. It must not be kept back for
    // the file either; the search of the content near the end checks that.
    DEBUG_ERROR("before the data directory is known");
    CHILD_CHECK(Debug::GetLogFilePath().empty());
    CHILD_CHECK(FilesIn(root).empty());

    // Both ports are set before the report that opens the file, because the header prints them:
    // 5060 ends the STARTED ON line and 40123 stands in the CURRENT PORT line.
    Debug::SetConfiguredPort(5060);
    Debug::SetCurrentPort(40123);
    Debug::SetDataDirectory(dataDirectory);
    CHILD_CHECK(Debug::GetLogFilePath().empty()); // opened by the next report, not before
    // The first report opens the file and writes the header, the second only adds its line. A
    // repeated header would break the comparison of lines below.
    DEBUG_ERROR("first %s", "report");
    DEBUG_INFO("second");

    std::vector<std::string> files = FilesIn(dataDirectory + "/log");
    CHILD_CHECK(files.size() == 1);
    CHILD_CHECK(std::regex_match(files[0], std::regex(R"(log_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt)")));
    std::string path = dataDirectory + "/log/" + files[0];
    CHILD_CHECK(Debug::GetLogFilePath() == path);
    // Neither level of data/vorlan existed before, so the folders were made on the way to the
    // file. The file and both checked folders are open to their owner alone.
    CHILD_CHECK(ModeOf(path) == 0600);
    CHILD_CHECK(ModeOf(dataDirectory + "/log") == 0700);
    CHILD_CHECK(ModeOf(dataDirectory) == 0700);

    std::string content = ReadTextFile(path);
    std::vector<std::string> lines;
    std::stringstream stream(content);
    // getline drops the line end, and a final line end adds no extra entry, so an empty string in
    // the expected list stands for a real blank line.
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    // The header: fixed lines literally, machine lines by pattern; blank lines after
    // lines 7, 23 and 28.
    const std::vector<std::string> expected = {
        "BUILD FROM REVISION 2787",
        "EDITION Selvane opal",
        "CREATED AT: Apr  8 2008",
        "re:STARTED ON .+:5060",
        "CURRENT PORT 40123",
        R"(re:STARTED \d{2}\.\d{2}\.\d{4} - \d{2}:\d{2}:\d{2})",
        "OS : linux ",
        "",
        "PROTOKOL VERSION : 8 ",
        "LEVEL : SELVANE ",
        "MAX_MEMBER_COUNT : 4 ",
        "ENABLE_CHAT : 1 ",
        "ENABLE_CONFERENCE_CONTROL : 0 ",
        "ENABLE_MODERATION : 0 ",
        "ENABLE_WHITEBOARD : 0 ",
        "ENABLE_FILE_TRANSFER : 1 ",
        "ENABLE_APPLICATION_SHARING : 0 ",
        "ENABLE_ENCODING : 0 ",
        "ENABLE_MEMBER_AUTHENTICATION : 0 ",
        "ENABLE_MANUAL : 1 ",
        "ENABLE_QTM : 0 ",
        "ENABLE_IMAGE_VIEWER : 0 ",
        "BETA_VERSION : 0 ",
        "ALPHA_VERSION : 0 ",
        "",
        R"(re:FREE_MEM : \d+ )",
        "re:HOSTNAME : .+ ",
        "re:OS_DESCRIPTION : Linux .+ ",
        "re:HOME_DIR : .* ",
        "re:USER_NAME : .* ",
        "",
        "re:.*debug_run_test.cpp:\\d+ <unknown> .*LogFileIsCreatedWithItsHeaderAtTheFirstReport\\(\\) "
        "\"Error: first report\"",
        "re:.*debug_run_test.cpp:\\d+ <unknown> .*LogFileIsCreatedWithItsHeaderAtTheFirstReport\\(\\) "
        "\"second\"",
    };
    // An entry starting with "re:" is a pattern: substr(3) removes the mark, and regex_match has
    // to cover the whole line, trailing blank included. The other entries must be equal byte for
    // byte. The size check inside the loop keeps a short file from being indexed past its end.
    for (size_t i = 0; i < expected.size(); i++)
    {
        CHILD_CHECK(i < lines.size());
        const std::string& want = expected[i];
        bool matches = want.rfind("re:", 0) == 0 ? std::regex_match(lines[i], std::regex(want.substr(3)))
                                                 : lines[i] == want;
        if (!matches)
        {
            fprintf(stderr, "line %zu: got \"%s\", want \"%s\"\n", i + 1, lines[i].c_str(), want.c_str());
            exit(1);
        }
    }
    // The loop walks only the expected entries, so surplus lines at the end of the file would go
    // unnoticed without this count.
    CHILD_CHECK(lines.size() == expected.size());
    CHILD_CHECK(content.find("before the data directory is known") == std::string::npos);
    RemoveTree(root);
    exit(0);
}

TEST(DebugRunDeathTest, LogFileIsCreatedWithItsHeaderAtTheFirstReport)
{
    // The threadsafe style starts the test program anew for the child, so the log's static state
    // does not carry over from tests that ran earlier in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches whatever the child prints, so the exit code alone decides.
    EXPECT_EXIT(LogFileIsCreatedWithItsHeaderAtTheFirstReport(), ::testing::ExitedWithCode(0), "");
}

void TooLongOrUnusableDataDirectoryLeavesTheLogOnStandardError()
{
    std::string root = MakeTempFolder();
    CHILD_CHECK(!root.empty());
    LogCapture log;
    // A single folder name of 900 bytes is beyond the 255 that common Linux file systems allow, so
    // no log folder can come into being and root has to stay empty.
    Debug::SetDataDirectory(root + "/" + std::string(900, 'd'));
    DEBUG_ERROR("long");
    CHILD_CHECK(Debug::GetLogFilePath().empty());
    CHILD_CHECK(FilesIn(root).empty());

    // A plain file where the folder should be: not usable either.
    std::ofstream(root + "/blocked") << "x";
    // The log folder would have to be created inside a plain file, which the system refuses.
    Debug::SetDataDirectory(root + "/blocked");
    DEBUG_ERROR("blocked");
    CHILD_CHECK(Debug::GetLogFilePath().empty());

    // A usable folder set later is taken at the next report.
    Debug::SetDataDirectory(root + "/good");
    DEBUG_ERROR("good");
    CHILD_CHECK(!Debug::GetLogFilePath().empty());
    // Each report made without a usable folder reached the capture exactly once: it was neither
    // lost nor written again when the good folder arrived.
    CHILD_CHECK(log.Count("\"Error: long\"") == 1 && log.Count("\"Error: blocked\"") == 1);
    // exit does not run the destructors of local objects, so the folder has to be removed by hand
    // before it.
    RemoveTree(root);
    exit(0);
}

TEST(DebugRunDeathTest, TooLongOrUnusableDataDirectoryLeavesTheLogOnStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern ties the fall-back to the child's real standard error stream; the capture inside
    // the child could not prove that by itself.
    EXPECT_EXIT(TooLongOrUnusableDataDirectoryLeavesTheLogOnStandardError(), ::testing::ExitedWithCode(0),
                "Error: long");
}

class CriticalCounter : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        // The comparison yields 0 or 1, so events of another type leave the count as it is.
        calls += event->GetTypeId() == EventId::AppCriticalError;
    }
    // A plain int is enough: the test reads it after joining the second thread, so an increment
    // made there would be visible.
    int calls = 0;
};

void OnlyTheFirstFailedExpectationSendsTheCriticalNotice()
{
    CriticalCounter counter;
    counter.Connect(EventId::AppCriticalError);
    // An ordinary error is not a failed expectation and must not use up the single notice.
    DEBUG_ERROR("a failure");
    CHILD_CHECK(counter.calls == 0);
    // The count is read right after the report, so the notice has to arrive before DEBUG_ASSERT
    // returns.
    DEBUG_ASSERT("first broken expectation");
    CHILD_CHECK(counter.calls == 1);
    DEBUG_ASSERT("second broken expectation");
    std::thread other([] { DEBUG_ASSERT("third, from another thread"); });
    other.join();
    // A direct call is the fourth attempt. The count still being 1 shows that the limit holds
    // across call sites and threads.
    Debug::CriticalError();
    CHILD_CHECK(counter.calls == 1);
    exit(0);
}

TEST(DebugRunDeathTest, OnlyTheFirstFailedExpectationSendsTheCriticalNotice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OnlyTheFirstFailedExpectationSendsTheCriticalNotice(), ::testing::ExitedWithCode(0), "");
}

// Fills every name slot with threads that stay alive, then lets one more thread try. The workers
// wait on a condition variable so that their ids stay distinct and their names stay registered
// meanwhile.
void ThirtyThirdThreadNameIsRefused()
{
    LogCapture log;
    std::mutex lock;
    std::condition_variable changed;
    int registered = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < Debug::MaxThreadNames; i++)
    {
        // i is copied because the loop goes on changing it while the threads start. The other
        // variables are shared by reference, which holds because the workers are joined before the
        // function ends.
        threads.emplace_back(
            [&, i]
            {
                Debug::RegisterThreadName(std::this_thread::get_id(), "t" + std::to_string(i));
                std::unique_lock<std::mutex> guard(lock);
                registered++;
                changed.notify_all();
                // Waiting gives up the lock, so the other workers can count themselves. The
                // predicate keeps a worker asleep on a spurious wake-up and lets it pass at once
                // if release is already set.
                changed.wait(guard, [&] { return release; });
            });
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        // The count is tested under the lock before sleeping, so a notification sent earlier is
        // not missed. If it never gets there, the child exits with 1 after twenty seconds instead
        // of hanging.
        CHILD_CHECK(changed.wait_for(guard, std::chrono::seconds(20),
                                     [&] { return registered == Debug::MaxThreadNames; }));
    }
    // Exactly MaxThreadNames names fit, so nothing has been refused up to here.
    CHILD_CHECK(log.Count("too many threads registered.") == 0);
    std::thread extra(
        []
        {
            Debug::RegisterThreadName(std::this_thread::get_id(), "extra");
            DEBUG_INFO("extra speaks");
        });
    // The extra thread has to finish before the workers are released, while the names are all
    // still taken.
    extra.join();
    {
        // Set under the lock, so a worker between testing the predicate and falling asleep cannot
        // miss the change.
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    for (auto& thread : threads)
    {
        thread.join();
    }
    CHILD_CHECK(log.Count("<unknown> ") == 2); // the report itself and the line after it
    CHILD_CHECK(log.Count("\"Assert: too many threads registered.\"\n") == 1);
    CHILD_CHECK(log.Count("\"extra speaks\"") == 1 && log.Count("<extra>") == 0);
    exit(0);
}

TEST(DebugRunDeathTest, ThirtyThirdThreadNameIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ThirtyThirdThreadNameIsRefused(), ::testing::ExitedWithCode(0), "");
}

} // namespace

void FloodOfReportsStopsAtTheFileLimit()
{
    std::string root = MakeTempFolder();
    CHILD_CHECK(!root.empty());
    LogCapture log;
    Debug::SetRepeatLimit(1000, 60000); // every line of the flood is written
    // The limit is 16384 bytes and each report carries more than 200, so fewer than 82 of the 200
    // reports fit. The flood is sure to pass the limit.
    constexpr uint64_t kLimit = 16 * 1024;
    Debug::SetMaxFileBytes(kLimit);
    Debug::SetDataDirectory(root);
    const std::string text(200, 'f');
    DEBUG_ERROR("dropped %d %s", 0, text.c_str());
    // Report 0 has opened the file. The path is kept now because GetLogFilePath turns empty once
    // the limit is reached.
    const std::string path = Debug::GetLogFilePath();
    CHILD_CHECK(!path.empty());
    for (int i = 1; i < 200; i++)
    {
        DEBUG_ERROR("dropped %d %s", i, text.c_str());
    }
    // Past the limit no log file is open any more.
    CHILD_CHECK(Debug::GetLogFilePath().empty());
    const std::string content = ReadTextFile(path);
    const std::string last = "log file limit reached: further lines go to the standard error stream only\n";
    // The closing notice may go over the limit, but nothing else may. The next check, more than
    // 8192 bytes, shows that writing did not stop far too early.
    CHILD_CHECK(content.size() <= kLimit + last.size());
    CHILD_CHECK(content.size() > kLimit / 2);
    // The size test comes first because the subtraction is unsigned and would wrap around for a
    // file shorter than the notice.
    CHILD_CHECK(content.size() >= last.size() &&
                content.compare(content.size() - last.size(), last.size(), last) == 0);
    CHILD_CHECK(content.find("dropped 0 ") != std::string::npos);
    CHILD_CHECK(content.find("dropped 199 ") == std::string::npos);
    // Past the limit the reports go to the standard error stream (and the hook).
    CHILD_CHECK(log.Count("dropped 199 ") == 1);
    RemoveTree(root);
    exit(0);
}

TEST(DebugRunDeathTest, FloodOfReportsStopsAtTheFileLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FloodOfReportsStopsAtTheFileLimit(), ::testing::ExitedWithCode(0), "");
}

namespace
{

// Every call reports from the same source line, which makes the reports one kind for the repeat
// limit although their numbers differ. The returned value is the line of the report, so nothing
// may be put between the two statements.
int ReportRepeated(int i)
{
    DEBUG_ERROR("dropped datagram %d", i);
    return __LINE__ - 1;
}

} // namespace

// One place that reports on every datagram of a flood writes a few lines and then one
// summary per window; other reports still get through; while the log file is open the
// standard error stream stays quiet.
void RepeatedReportsAreSummarisedAndStayOffStandardError()
{
    std::string root = MakeTempFolder();
    CHILD_CHECK(!root.empty());
    const std::string errPath = root + "/stderr.txt";
    // From here on the child's standard error goes into this file, including the text of a failed
    // CHILD_CHECK; the test's own output then shows only the exit code.
    CHILD_CHECK(freopen(errPath.c_str(), "w", stderr) != nullptr);
    // Three reports of one place are written per window, so of the 50 below 50 - 3 = 47 are held
    // back, the number the summary has to give.
    Debug::SetRepeatLimit(3, 300);
    Debug::SetDataDirectory(root + "/data");
    int line = 0;
    for (int i = 0; i < 50; i++)
    {
        line = ReportRepeated(i);
    }
    // Written although the other place has used up its share, since each place is counted by
    // itself.
    DEBUG_INFO("another kind");
    const std::string path = Debug::GetLogFilePath();
    CHILD_CHECK(!path.empty());
    // The blank after the number keeps it from matching the beginning of a longer line number.
    const std::string held = "tests/base/debug/debug_run_test.cpp:" + std::to_string(line) + " ";
    // The summary comes with the first report after the window; keep reporting another
    // kind until it is there.
    WaitUntil(
        [&]
        {
            DEBUG_INFO("ticking");
            return ReadTextFile(path).find("47 more like this") != std::string::npos;
        },
        10000);
    std::string content = ReadTextFile(path);
    size_t kindLines = 0;
    for (size_t at = content.find(held); at != std::string::npos; at = content.find(held, at + 1))
    {
        kindLines++;
    }
    // The summary carries the file and line of the reports it stands for, so the search finds it
    // as well: 3 + 1 = 4.
    CHILD_CHECK(kindLines == 4); // three reports and the summary
    // Counting starts at 0, so 0, 1 and 2 are written and 3 is the first one held. The closing
    // quote keeps 2 from matching 20 to 29.
    CHILD_CHECK(content.find("dropped datagram 2\"") != std::string::npos);
    CHILD_CHECK(content.find("dropped datagram 3\"") == std::string::npos);
    CHILD_CHECK(content.find("ReportRepeated() \"Error: 47 more like this in the last ") !=
                std::string::npos);
    CHILD_CHECK(content.find("another kind") != std::string::npos);

    // A new window writes again; what is held at the end is summarised by the flush.
    for (int i = 100; i < 105; i++)
    {
        // Of 100 to 104 the first three are written; 103 and 104 are held, which gives the "2
        // more" below.
        ReportRepeated(i);
    }
    // Writes the pending summary at once, without waiting for the window to end.
    Debug::FlushRepeats();
    content = ReadTextFile(path);
    CHILD_CHECK(content.find("dropped datagram 100\"") != std::string::npos);
    CHILD_CHECK(content.find("dropped datagram 103\"") == std::string::npos);
    CHILD_CHECK(content.find("2 more like this") != std::string::npos);
    // Text still in the stream's buffer would be missing from the file and make the emptiness
    // check pass wrongly.
    fflush(stderr);
    CHILD_CHECK(ReadTextFile(errPath).empty());
    RemoveTree(root);
    exit(0);
}

TEST(DebugRunDeathTest, RepeatedReportsAreSummarisedAndStayOffStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RepeatedReportsAreSummarisedAndStayOffStandardError(), ::testing::ExitedWithCode(0), "");
}
