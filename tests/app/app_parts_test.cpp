// Guards the start-up parts of the client that work without a window: the system settings
// and the kiosk rule, the per-user instance lock, the process switch between two processes,
// the program file copy and the checks on the hand-over arguments, the portable launcher and
// recovery file, and the signature check of downloaded programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_instance_checker.h"
#include "app/process_switch.h"
#include "app/system_settings.h"
#include "app/update_hand_over.h"
#include "app/update_signature.h"
#include "app_test_support.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/log_capture.h"

using namespace app_test;

namespace
{

using Clock = std::chrono::steady_clock;

// Every test runs with its own runtime and data folders.
class AppPartsTest : public ::testing::Test
{
protected:
    // The environment and the global flags belong to the process and outlive a fixture, so each
    // value that steers a path or a mode is set again before a test body runs.
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        // Single tests below set these; a value left over would point a later test in the same
        // process at another test's files.
        unsetenv("VORLAN_LAUNCHERPATH");
        unsetenv("VORLAN_RECOVERYPATH");
        unsetenv("VORLAN_SYSTEM_INI");
        // UpdateFromTheUpdateFolderRemovesTheCopy leaves justUpdated set and
        // PortableCheckUsesTheEnvironmentPaths leaves portableMode set, so both must start from
        // false here.
        justUpdated = false;
        portableMode = false;
        // The client's texts and settings; config.ini's settings (which make the data folder)
        // only where a test asks for them.
        pieces_.Ensure<Language, Config>();
    }
    void TearDown() override
    {
        // A successful StartWithProcessSwitch leaves this process holding the switch, and not
        // every test gives it back itself.
        ReleaseProcessSwitch();
        pieces_.Clear();
    }

    // Names the file for the external flock commands, so it must match the one the process switch
    // locks. It is built anew on each call and follows the XDG_RUNTIME_DIR of the moment.
    std::string SwitchFile() const { return LockDirectory() + "/VORLAN_PROCESS_SWITCH-" + LoginName(); }

    // Separate folders let a test tell by the path alone whether a lock file landed below the
    // runtime or the data folder; work takes the test's own files.
    TempDir runtime;
    TempDir data;
    TempDir work;
    ClientPieces pieces_;
};

// ---- system settings ----

TEST_F(AppPartsTest, SystemSettingsReadKeysAndIgnoreNoise)
{
    // The blanks around "kiosk-mode = 1" must be trimmed for the value to read "1". The last line
    // has 5005 characters and does contain '=', so only its length can be the reason to reject it.
    WriteTextFile(work.File("system.ini"),
                  "# comment\n; comment\n[vorlan]\n  kiosk-mode = 1 \nno equals sign\n"
                  "update-public-key=/etc/vorlan/update.pem\n" +
                      std::string(5000, 'x') + "=long\n");
    // Capturing starts before the settings object exists, so messages count whether the file is
    // read on construction or on the first query.
    LogCapture log;
    SystemSettings settings(work.File("system.ini"));
    EXPECT_EQ(settings.GetValue("kiosk-mode"), "1");
    EXPECT_EQ(settings.GetUpdatePublicKeyPath(), "/etc/vorlan/update.pem");
    EXPECT_TRUE(log.Contains("no '=' in line"));
    EXPECT_TRUE(log.Contains("line too long"));
    // A missing file is no error to the caller: the value is simply empty, as for a key that is
    // not there.
    EXPECT_EQ(SystemSettings(work.File("missing.ini")).GetValue("kiosk-mode"), "");
}

TEST_F(AppPartsTest, KioskModeOnlyForOneInAFileTheUserCannotWrite)
{
    struct Case
    {
        const char* content;
        mode_t mode;
        bool kiosk;
    };
    // Whoever may write the file (its owner, root) never gets kiosk mode.
    const bool root = geteuid() == 0;
    // Kiosk mode needs the value 1 and a file this user cannot write. The first case breaks only
    // the second condition, the next two only the first (wrong value, key absent), and the last
    // one meets both.
    const Case cases[] = {
        {"kiosk-mode=1\n", 0644, false},
        {"kiosk-mode=2\n", 0444, false},
        {"other=1\n", 0444, false},
        {"kiosk-mode=1\n", 0444, !root},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::string path = work.File("system.ini");
        // The previous round may have left the file read-only, and an ordinary user could not open
        // it for writing again. In the first round there is no file and the failing chmod does not
        // matter.
        chmod(path.c_str(), 0644);
        WriteTextFile(path, c.content, c.mode);
        EXPECT_EQ(SystemSettings(path).IsKioskMode(), c.kiosk);
    }
    EXPECT_FALSE(SystemSettings(work.File("missing.ini")).IsKioskMode());
}

// ---- instance lock ----

TEST_F(AppPartsTest, InstanceLockSeesEveryOtherInstanceOfTheUser)
{
    // Held by pointers so that the instances can be ended in a chosen order, independent of scope.
    auto first = std::make_unique<AppInstanceChecker>();
    EXPECT_FALSE(first->IsAnotherInstanceRunning());
    // A second instance (started with or without the check) sees the first ...
    auto second = std::make_unique<AppInstanceChecker>();
    // Both checkers live in one process, so the lock has to conflict between two openings of the
    // file within it. A lock owned by the process as a whole, such as an fcntl record lock, would
    // not show the first instance here.
    EXPECT_TRUE(second->IsAnotherInstanceRunning());
    // ... and marks itself all the same: after the first ended, a third still sees it.
    first.reset();
    auto third = std::make_unique<AppInstanceChecker>();
    EXPECT_TRUE(third->IsAnotherInstanceRunning());
    second.reset();
    third.reset();
    // The temporary is gone at the end of this statement, so nothing holds the lock afterwards.
    EXPECT_FALSE(AppInstanceChecker().IsAnotherInstanceRunning());

    EXPECT_EQ(ModeOf(LockDirectory()), 0700u);
    // The file is still there after the last checker ended: its presence alone does not mean a
    // running instance, only the lock does. ModeOf gives 0 for a missing file, which would fail
    // here too.
    EXPECT_EQ(ModeOf(LockDirectory() + "/VORLAN-" + LoginName()), 0600u);
    EXPECT_EQ(LockDirectory(), runtime.Path() + "/vorlan");
}

TEST_F(AppPartsTest, InstanceLockFallsBackToTheDataDirectory)
{
    // Must come before the first LockDirectory() call of the test, as SetUp pointed the variable
    // at the runtime folder.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(LockDirectory(), data.Path() + "/vorlan");
    AppInstanceChecker checker;
    EXPECT_FALSE(checker.IsAnotherInstanceRunning());
    EXPECT_TRUE(Exists(data.Path() + "/vorlan/VORLAN-" + LoginName()));
}

// Without a lock folder of the session the data folder holds the lock: when that folder cannot
// be read the warning names it as the reason, instead of saying only that the check failed.
TEST_F(AppPartsTest, AnUnreadableDataFolderIsNamedAsWhyTheInstanceCheckFailed)
{
    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = data.Path() + "/vorlan";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    // Checked in a child that runs as an ordinary user (the rights do not hold for root).
    int result[2];
    // Expectations that fail in a forked child do not reach the parent's test result, so the child
    // sends its answer as text and the parent compares it.
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(result[0]);
        // The order matters: ownership is changed while still root, and the group before the user,
        // because after setuid the process may no longer change its group. The outer folder is
        // handed over as well, so that only the inner one with mode 0 is out of reach. Exit status
        // 77 tells the parent that the change of user failed, as opposed to the check.
        if (geteuid() == 0 &&
            (chown(data.Path().c_str(), 65534, 65534) != 0 || chown(folder.c_str(), 65534, 65534) != 0 ||
             setgid(65534) != 0 || setuid(65534) != 0))
            _exit(77);
        // Created only after the user change, so that the check runs with the reduced rights.
        AppInstanceChecker checker;
        const std::string answer = std::string(checker.HasFailed() ? "failed\n" : "locked\n") +
                                   checker.UnreadableDataFolder() + "\n" + checker.WarningText();
        const bool written =
            write(result[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        // _exit ends the child on the spot; returning would let it run on through the parent's
        // test code and clean up the folders the parent still uses.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end has to go, or the read loop would never see the end of
    // the data and would wait forever.
    close(result[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    close(result[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Restored once the child has ended and before the assertions below, which may leave the test
    // early, so that the folder is accessible again for its removal.
    chmod(folder.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // The parent turns 77 into a skipped test; other nonzero codes fail below.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot run the check as user nobody";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(answer, "failed\n" + folder + "\nThe data folder\n" + folder + "\ncannot be read, aborting.");
}

TEST_F(AppPartsTest, StartedProgramsInheritNoLockFile)
{
    // Keeps the instance lock file open while the program is started, so there is a descriptor
    // that could be inherited.
    AppInstanceChecker checker;
    const std::string out = work.File("fds");
    // The shell lists the targets of its own open descriptors. It writes to a temporary name and
    // renames it, so once the file exists under its final name its content is complete.
    ASSERT_TRUE(StartWithProcessSwitch({"/bin/sh", "-c",
                                        "for f in /proc/$$/fd/*; do readlink \"$f\"; done > '" + out +
                                            ".tmp'; mv '" + out + ".tmp' '" + out + "'"}));
    ASSERT_TRUE(WaitUntil([&] { return Exists(out); }, 5000));
    const std::string fds = ReadTextFile(out);
    // The instance lock and the switch file both have "VORLAN" in their names, so one search
    // covers both. The folder name "vorlan" is lower case and does not match.
    EXPECT_EQ(fds.find("VORLAN"), std::string::npos) << fds;
}

// ---- process switch ----

// A process that holds the switch: flock(1) keeps the lock while its command runs (-o: the
// command does not inherit it, so ending flock frees the switch).
class SwitchHolder
{
public:
    // Returns right after the fork, before flock has taken the lock; the user of the class has to
    // wait until the switch is seen as held.
    explicit SwitchHolder(const std::string& file)
    {
        pid_ = fork();
        if (pid_ == 0)
        {
            // Makes the child the leader of its own process group, so that End can reach flock and
            // its sleep with one signal without hitting the test program.
            setpgid(0, 0);
            execlp("flock", "flock", "-o", "-x", file.c_str(), "sleep", "30", static_cast<char*>(nullptr));
            // Reached only when flock cannot be run. The switch then stays free and the test's
            // wait for a held switch times out.
            _exit(127);
        }
    }
    ~SwitchHolder() { End(); }
    void End()
    {
        // Makes a second call harmless, as a test may call End itself before the destructor does.
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL); // flock and its command
        // Covers a child that has not reached setpgid yet: its group does not exist then and the
        // signal to the group finds nobody.
        kill(pid_, SIGKILL);
        // Reaps the child, so on return flock is really gone and no zombie is left.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST_F(AppPartsTest, ProcessSwitchFreeAnswersAtOnce)
{
    const auto start = Clock::now();
    EXPECT_TRUE(WaitForProcessSwitch(0));
    // With a free switch the timeout is only an upper bound: 5000 ms allowed, yet both calls
    // together must take less than one second.
    EXPECT_TRUE(WaitForProcessSwitch(5000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(AppPartsTest, ProcessSwitchHeldByAnotherProcess)
{
    // flock creates a missing lock file but not a missing folder, so the folder has to be there
    // before the holder starts.
    LockDirectory();
    SwitchHolder holder(SwitchFile());
    // Polls with a zero timeout until the child has started flock and the switch reads as held;
    // without this the checks below could run too early.
    ASSERT_TRUE(WaitUntil([] { return !WaitForProcessSwitch(0); }, 5000));

    const auto start = Clock::now();
    EXPECT_FALSE(WaitForProcessSwitch(200));
    // A refusal must not come before the full timeout has passed, here 200 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));

    // No second hand-over while one is under way: nothing is started.
    const std::string marker = work.File("started");
    EXPECT_FALSE(StartWithProcessSwitch({"/bin/sh", "-c", "touch '" + marker + "'"}));

    // The holder's end frees the switch for a waiter.
    std::thread ender(
        [&]
        {
            // The delay lets the wait below begin while the switch is still held, so that it has
            // to notice the release.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            holder.End();
        });
    // A non-fatal expectation on purpose of the join below: leaving the test early would destroy a
    // joinable thread, which ends the whole program.
    EXPECT_TRUE(WaitForProcessSwitch(5000));
    // Joined before holder goes out of scope, because the destructor also calls End and pid_ has
    // no lock of its own.
    ender.join();
    // Checked last, which gives a program started against the rule some time to leave its mark.
    EXPECT_FALSE(Exists(marker));
}

TEST_F(AppPartsTest, ProcessSwitchStartsAnArgumentVectorAndHoldsTheSwitch)
{
    const std::string out = work.File("args");
    // Blanks, quotes, a variable and a semicolon: the text arrives unchanged only if no shell
    // splits or expands it on the way.
    const std::string tricky = "two words \"quoted\" $HOME ; rm -rf x";
    // After the script text, "sh" becomes $0, the tricky text $1 and the output path $2.
    ASSERT_TRUE(StartWithProcessSwitch(
        {"/bin/sh", "-c", "printf '%s\\n' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"", "sh", tricky, out}));
    ASSERT_TRUE(WaitUntil([&] { return Exists(out); }, 5000));
    EXPECT_EQ(ReadTextFile(out), tricky + "\n");

    // This process holds the switch until it releases it (or ends).
    EXPECT_EQ(Shell("flock -n -x '" + SwitchFile() + "' true"), 1);
    ReleaseProcessSwitch();
    // flock -n does not wait: it exits with 1 while another process has the lock, otherwise it
    // runs true and exits with 0.
    EXPECT_EQ(Shell("flock -n -x '" + SwitchFile() + "' true"), 0);
}

TEST_F(AppPartsTest, ProcessSwitchFailedStartLeavesItFree)
{
    // A program that cannot be executed must be reported by the return value, and the switch taken
    // for it given back.
    EXPECT_FALSE(StartWithProcessSwitch({work.File("no-such-program")}));
    EXPECT_EQ(Shell("flock -n -x '" + SwitchFile() + "' true"), 0);
}

// ---- program file copy and hand-over arguments ----

TEST_F(AppPartsTest, StripLastPathComponent)
{
    // Cuts at the last slash or backslash: "/a" becomes empty, a name without a separator stays as
    // it is, and "/a/b/" loses just its trailing slash.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c", "/a/b"}, {"/a", ""}, {"name", "name"}, {"a\\b", "a"}, {"/a/b/", "/a/b"}, {"", ""}};
    for (const auto& [in, out] : cases)
    {
        std::string path = in;
        StripLastPathComponent(path);
        EXPECT_EQ(path, out) << in;
    }
}

TEST_F(AppPartsTest, CopyProgramFileCopiesEveryByteAndKeepsItExecutable)
{
    // Empty, one byte, just below and exactly 32768, twice that, and 100001 = 3 * 32768 + 1697, so
    // that losses at block edges or in a short last block would show.
    for (size_t size : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(65536), size_t(100001)})
    {
        SCOPED_TRACE(size);
        // The pattern i * 7 + 3 runs through all 256 byte values before it repeats, zero bytes and
        // line ends included, so shortened or text-wise copying would be noticed.
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 7 + 3);
        WriteTextFile(work.File("source"), content);
        // For the sizes 0 and 1 the old content is longer than the new one, so bytes left over
        // from it would show.
        WriteTextFile(work.File("target"), "old program");
        ASSERT_TRUE(CopyProgramFile(work.File("target"), work.File("source")));
        EXPECT_EQ(ReadTextFile(work.File("target")), content);
        EXPECT_EQ(ModeOf(work.File("target")) & 0111, 0111u);
    }
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(Shell("test $(ls -A '" + work.Path() + "' | wc -l) -eq 2"), 0);
}

TEST_F(AppPartsTest, CopyProgramFileFailureLeavesTheTargetAlone)
{
    WriteTextFile(work.File("target"), "old program");
    LogCapture log;
    EXPECT_FALSE(CopyProgramFile(work.File("target"), work.File("missing")));
    // Here the source is fine but the target's folder does not exist; the file used as the source
    // must survive as well.
    EXPECT_FALSE(CopyProgramFile(work.File("no-folder/target"), work.File("target")));
    EXPECT_EQ(ReadTextFile(work.File("target")), "old program");
}

TEST_F(AppPartsTest, ForwardedArgumentsKeepOrderAndDropHandOverArguments)
{
    pieces_.Ensure<GlobalConfig>(); // the hand-over saves and reads config.ini
    HandleUpdateHandOver(
        {"vorlan", "-p", "5000", "--updatefrom=/nowhere", "two words", "--updateto=x", "--kiosk-mode"});
    // The program name and both hand-over arguments are gone, and "two words" is still a single
    // argument.
    const std::vector<std::string> expected = {"-p", "5000", "two words", "--kiosk-mode"};
    EXPECT_EQ(GetForwardedArguments(), expected);
}

TEST_F(AppPartsTest, FirstHandOverArgumentDecides)
{
    pieces_.Ensure<GlobalConfig>(); // the hand-over saves and reads config.ini
    WriteTextFile(work.File("file"), "keep");
    LogCapture log;
    // "--updateto=" ends start-up (here refused: this program is no downloaded update).
    EXPECT_TRUE(HandleUpdateHandOver(
        {"vorlan", "--updateto=" + work.File("file"), "--updatefrom=" + work.File("file")}));
    EXPECT_TRUE(log.Contains("this program is not a downloaded update"));
    // "--updatefrom=" first: start-up goes on.
    EXPECT_FALSE(HandleUpdateHandOver(
        {"vorlan", "--updatefrom=" + work.File("file"), "--updateto=" + work.File("file")}));
    EXPECT_FALSE(HandleUpdateHandOver({"vorlan", "-p", "1234"}));
    // The same file served as source and as target in both orders, so neither refused hand-over
    // may have changed or removed it.
    EXPECT_EQ(ReadTextFile(work.File("file")), "keep");
}

TEST_F(AppPartsTest, UpdateFromOutsideTheUpdateFolderDeletesNothing)
{
    pieces_.Ensure<GlobalConfig>(); // the hand-over saves and reads config.ini
    WriteTextFile(work.File("precious"), "data");
    LogCapture log;
    EXPECT_FALSE(HandleUpdateHandOver({"vorlan", "--updatefrom=" + work.File("precious")}));
    EXPECT_TRUE(Exists(work.File("precious")));
    EXPECT_FALSE(justUpdated);
    EXPECT_TRUE(log.Contains("is not a downloaded update"));

    // A path that only looks as if it were inside.
    const std::string folder = GetUpdateFolder();
    ASSERT_EQ(Shell("mkdir -p '" + folder + "'"), 0);
    // The text begins with the update folder but leaves it through "..", so comparing prefixes
    // alone would accept it. substr(1) drops the leading slash of the absolute path for joining.
    EXPECT_FALSE(HandleUpdateHandOver(
        {"vorlan", "--updatefrom=" + folder + "/../../../" + work.File("precious").substr(1)}));
    EXPECT_TRUE(Exists(work.File("precious")));
    EXPECT_FALSE(justUpdated);
}

TEST_F(AppPartsTest, UpdateFromTheUpdateFolderRemovesTheCopy)
{
    pieces_.Ensure<GlobalConfig>(); // the hand-over saves and reads config.ini
    const std::string folder = GetUpdateFolder() + "/selvane_opal_1.5.1.20.2787";
    ASSERT_EQ(Shell("mkdir -p '" + folder + "'"), 0);
    WriteTextFile(folder + "/vorlan", "copy", 0755);
    // Filler rather than a real signature: removing the copy does not depend on the signature
    // being valid.
    WriteTextFile(folder + "/vorlan.sig", std::string(64, 's'));
    EXPECT_FALSE(HandleUpdateHandOver({"vorlan", "--updatefrom=" + folder + "/vorlan"}));
    EXPECT_FALSE(Exists(folder + "/vorlan"));
    // A folder can only be removed when empty, so this also shows that the signature file went
    // with the program.
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(GetUpdateFolder()));
    EXPECT_TRUE(justUpdated);

    // A folder holding more than the copy stays.
    justUpdated = false;
    // The first half removed the folder, so it is made again, this time with a foreign file beside
    // the copy.
    ASSERT_EQ(Shell("mkdir -p '" + folder + "'"), 0);
    WriteTextFile(folder + "/vorlan", "copy", 0755);
    WriteTextFile(folder + "/notes", "keep");
    EXPECT_FALSE(HandleUpdateHandOver({"vorlan", "--updatefrom=" + folder + "/vorlan"}));
    EXPECT_FALSE(Exists(folder + "/vorlan"));
    EXPECT_TRUE(Exists(folder + "/notes"));
    // The update counts as done once the copy is gone, even though its folder had to stay.
    EXPECT_TRUE(justUpdated);
}

// ---- portable launcher ----

TEST_F(AppPartsTest, LauncherIsRewrittenUnlessIdentical)
{
    const std::vector<unsigned char>& launcher = BuiltInLauncher();
    ASSERT_GT(launcher.size(), 10u);
    const std::string bytes(launcher.begin(), launcher.end());
    EXPECT_EQ(bytes.compare(0, 9, "#!/bin/sh"), 0);
    const std::string path = work.File("VorlanPortable");

    EXPECT_FALSE(IsLauncherCurrent(path));
    WriteTextFile(path, bytes);
    EXPECT_TRUE(IsLauncherCurrent(path));
    std::string changed = bytes;
    // Flips one bit in the middle and keeps the length, so neither a size check nor a look at the
    // first line would notice it.
    changed[changed.size() / 2] ^= 1;
    WriteTextFile(path, changed);
    EXPECT_FALSE(IsLauncherCurrent(path));
    // One byte too many: matching the expected bytes at the start is not enough.
    WriteTextFile(path, bytes + "x");
    EXPECT_FALSE(IsLauncherCurrent(path));
    WriteTextFile(path, bytes.substr(1));
    EXPECT_FALSE(IsLauncherCurrent(path));

    ASSERT_TRUE(WriteLauncher(path));
    EXPECT_TRUE(IsLauncherCurrent(path));
    EXPECT_EQ(ModeOf(path) & 0100, 0100u);
}

TEST_F(AppPartsTest, LauncherStartsThePortableProgramWithItsData)
{
    const std::string root = work.File("portable");
    ASSERT_EQ(Shell("mkdir -p '" + root + "/App'"), 0);
    WriteTextFile(root + "/App/vorlan",
                  "#!/bin/sh\necho \"$PORTABLE_VORLAN|$XDG_DATA_HOME|$VORLAN_RECOVERYPATH|$1\"\n", 0755);
    ASSERT_TRUE(WriteLauncher(root + "/VorlanPortable"));
    const std::string out = work.File("out");
    ASSERT_EQ(Shell("'" + root + "/VorlanPortable' arg > '" + out + "'"), 0);
    // SetUp exported another XDG_DATA_HOME and no recovery path, so these values can only come
    // from the launcher, which derives them from its own folder.
    EXPECT_EQ(ReadTextFile(out), "1|" + root + "/Data|" + root + "/Data/recovery.ini|arg\n");
}

TEST_F(AppPartsTest, RecoveryFileCreatesItsFolder)
{
    const std::string path = work.File("Data/recovery.ini");
    ASSERT_TRUE(WriteRecoveryFile(path));
    EXPECT_EQ(ReadTextFile(path), "line=20\n");
    EXPECT_FALSE(WriteRecoveryFile(work.File("a/b/recovery.ini"))); // one level only
}

TEST_F(AppPartsTest, PortableCheckUsesTheEnvironmentPaths)
{
    // Not portable: nothing is written.
    setenv("VORLAN_LAUNCHERPATH", work.File("Launcher").c_str(), 1);
    CheckPortableLauncher();
    EXPECT_FALSE(Exists(work.File("Launcher")));

    // The launcher path names the file; the recovery file lies in its folder's Data.
    portableMode = true;
    // VORLAN_RECOVERYPATH is unset here, so the recovery path has to be derived from the launcher
    // path.
    CheckPortableLauncher();
    EXPECT_TRUE(IsLauncherCurrent(work.File("Launcher")));
    EXPECT_EQ(ReadTextFile(work.File("Data/recovery.ini")), "line=20\n");

    setenv("VORLAN_RECOVERYPATH", work.File("elsewhere.ini").c_str(), 1);
    CheckPortableLauncher();
    // A recovery path given in the environment takes the place of the derived one.
    EXPECT_EQ(ReadTextFile(work.File("elsewhere.ini")), "line=20\n");
}

// ---- signature of downloaded programs ----

class SignatureTest : public AppPartsTest
{
protected:
    // Makes three key pairs: the signing one, a second of the same type, and an RSA one as a wrong
    // type. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        AppPartsTest::SetUp();
        ASSERT_EQ(
            Shell("cd '" + work.Path() +
                  "' && openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null"
                  " && openssl pkey -in key.pem -pubout -out pub.pem"
                  " && openssl genpkey -algorithm ed25519 -out other.pem 2>/dev/null"
                  " && openssl pkey -in other.pem -pubout -out otherpub.pem"
                  " && openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out rsa.pem 2>/dev/null"
                  " && openssl pkey -in rsa.pem -pubout -out rsapub.pem"),
            0);
        WriteTextFile(work.File("program"), std::string(70000, 'p') + "end", 0644);
        Sign("program", "key.pem");
    }
    // Leaves the signature beside the file as name plus ".sig", where the verification looks for
    // it. Ed25519 signs the message itself and not a digest made beforehand, hence -rawin.
    void Sign(const std::string& file, const std::string& key)
    {
        ASSERT_EQ(Shell("cd '" + work.Path() + "' && openssl pkeyutl -sign -rawin -inkey " + key + " -in " +
                        file + " -out " + file + ".sig"),
                  0);
    }
};

TEST_F(SignatureTest, OnlyTheSignedBytesWithTheRightKeyVerify)
{
    LogCapture log;
    const std::string program = work.File("program");
    EXPECT_TRUE(VerifyUpdateSignatureWithKey(program, work.File("pub.pem")));
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(program, work.File("otherpub.pem")));
    // A readable public key, but of a type that cannot match an Ed25519 signature.
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(program, work.File("rsapub.pem")));
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(program, work.File("missing.pem")));

    std::string bytes = ReadTextFile(program);
    // One bit differs while the signature file stays the same, so the mismatch comes from the
    // content alone.
    bytes[1234] ^= 0x20;
    WriteTextFile(program, bytes);
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(program, work.File("pub.pem")));

    WriteTextFile(work.File("short"), "x");
    // One byte short of the 64 an Ed25519 signature has.
    WriteTextFile(work.File("short.sig"), std::string(63, 's'));
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(work.File("short"), work.File("pub.pem")));
    EXPECT_FALSE(VerifyUpdateSignatureWithKey(work.File("unsigned"), work.File("pub.pem")));
}

TEST_F(SignatureTest, TheKeyComesFromTheSystemSettings)
{
#ifndef VORLAN_TEST_HOOKS
    // Returns from the test at once; the rest is still compiled in such a build but does not run.
    GTEST_SKIP() << "needs a build with VORLAN_TEST_HOOKS";
#endif
    LogCapture log;
    setenv("VORLAN_SYSTEM_INI", work.File("system.ini").c_str(), 1);
    WriteTextFile(work.File("system.ini"), "kiosk-mode=0\n");
    // The program and its signature are intact, so the refusal comes only from the missing key
    // setting.
    EXPECT_FALSE(VerifyUpdateSignature(work.File("program")));
    EXPECT_TRUE(log.Contains("no update key configured"));
    WriteTextFile(work.File("system.ini"), "update-public-key=" + work.File("pub.pem") + "\n");
    // The same settings path now has new content, so this passes only if the file is read again
    // for each verification.
    EXPECT_TRUE(VerifyUpdateSignature(work.File("program")));
}

} // namespace
