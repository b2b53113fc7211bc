// Guards the client's start and end as a user sees them, on the real program under a
// private X server: the main window appears, closing it (or SIGTERM/SIGINT) stops the
// modules and saves the configuration, a module that does not stop makes the process exit
// with 255 without saving, kiosk mode writes no settings, a second instance of the same
// user is refused with a message while another user's instance is not, and the command
// line's options, values and update information.
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "client_process.h"
#include "support/require.h"
#include "support/udp_port.h"
#include "support/wait_until.h"

using namespace app_test;

namespace
{

constexpr int kStartMs = 60000; // sanitizer builds start slowly
constexpr int kEndMs = 60000;
const char kMainWindow[] = "^VORLAN$";

// Whether the client has saved config.ini: the test kit's file (ConfiguredConfigIniText) lacks
// the history block that every save writes.
bool SavedByClient(const std::string& configIni)
{
    return ReadTextFile(configIni).find("[conference_history/files]") != std::string::npos;
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = MissingTool(ClientTestTools());
        if (!missing.empty())
            SKIP_WITHOUT(missing);
        if (TestDisplay::Get().empty())
            SKIP_WITHOUT("no X server (Xvfb) available");
    }
    std::string DataDir() const { return data.Path() + "/vorlan"; }
    ClientProcess* NewClient()
    {
        clients.push_back(std::make_unique<ClientProcess>(data.Path(), runtime.Path()));
        return clients.back().get();
    }
    // Starts a client and waits for its main window.
    unsigned long StartUntilWindow(ClientProcess* client, const std::vector<std::string>& args = {})
    {
        if (!client->Start(args))
            return 0;
        return client->WaitForWindow(kMainWindow, kStartMs);
    }

    TempDir data;
    TempDir runtime;
    std::vector<std::unique_ptr<ClientProcess>> clients;
};

TEST_F(ClientTest, MainWindowAppearsAndClosingItStopsAndSaves)
{
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client);
    ASSERT_NE(window, 0u) << client->Stderr();
    // Something is drawn: not a single flat colour.
    EXPECT_TRUE(WaitUntil([&] { return client->CountWindowColours(window) > 1; },
                          5000)); // drawn soon after it is mapped
    EXPECT_EQ(ReadTextFile(DataDir() + "/config.ini"), ConfiguredConfigIniText());

    ASSERT_TRUE(client->RequestClose(window));
    const auto code = client->WaitForExit(kEndMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << client->Stderr();
    EXPECT_TRUE(SavedByClient(DataDir() + "/config.ini"));
    EXPECT_NE(ReadTextFile(DataDir() + "/config.ini").find("active_profile=1"), std::string::npos);
    // The instance lock went with the process: the next start is not refused.
    ClientProcess* next = NewClient();
    EXPECT_NE(StartUntilWindow(next), 0u) << next->Stderr();
}

TEST_F(ClientTest, TerminationSignalsTakeTheClosePath)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        // The kit's config.ini again (no question at start-up), not yet saved by a client.
        WriteConfiguredProfileIfFresh(data.Path());
        ASSERT_TRUE(WriteTextFile(DataDir() + "/config.ini", ConfiguredConfigIniText(), 0600));
        ClientProcess* client = NewClient();
        ASSERT_NE(StartUntilWindow(client), 0u) << client->Stderr();
        client->Signal(signal);
        const auto code = client->WaitForExit(kEndMs);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0) << client->Stderr();
        EXPECT_TRUE(SavedByClient(DataDir() + "/config.ini"));
    }
}

TEST_F(ClientTest, ModuleThatDoesNotStopMeansExit255WithoutSaving)
{
#ifndef VORLAN_TEST_HOOKS
    GTEST_SKIP() << "needs a build with VORLAN_TEST_HOOKS";
#endif
    ClientProcess* client = NewClient();
    client->SetEnv("VORLAN_TEST_IGNORE_STOP", "6"); // the network module
    const unsigned long window = StartUntilWindow(client);
    ASSERT_NE(window, 0u) << client->Stderr();
    ASSERT_TRUE(client->RequestClose(window));
    const auto code = client->WaitForExit(kEndMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 255);
    EXPECT_NE(client->Stderr().find("network thread did not end"), std::string::npos) << client->Stderr();
    EXPECT_EQ(ReadTextFile(DataDir() + "/config.ini"), ConfiguredConfigIniText());
}

TEST_F(ClientTest, ThreadThatCannotStartEndsStartUpAfterStoppingTheOthers)
{
#ifndef VORLAN_TEST_HOOKS
    GTEST_SKIP() << "needs a build with VORLAN_TEST_HOOKS";
#endif
    // The network thread runs first; the HTTP manager's thread then fails.
    ClientProcess* client = NewClient();
    client->SetEnv("VORLAN_TEST_FAIL_THREAD", "http");
    ASSERT_TRUE(client->Start());
    const auto code = client->WaitForExit(kEndMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 255);
    const std::string log = client->Stderr();
    EXPECT_NE(log.find("Could not start http thread."), std::string::npos) << log;
    // The network thread was stopped in its stage, so the modules could be deleted.
    EXPECT_EQ(log.find("did not end"), std::string::npos) << log;
    EXPECT_EQ(log.find("still running"), std::string::npos) << log;
    EXPECT_EQ(ReadTextFile(DataDir() + "/config.ini"), ConfiguredConfigIniText());
}

TEST_F(ClientTest, KioskModeOptionWritesNoSettings)
{
    // The configured profile is the only settings file before and after the run, unchanged.
    WriteConfiguredProfileIfFresh(data.Path());
    const std::string listing = "find '" + data.Path() + "' -name '*.ini' | sort | xargs -r sha256sum";
    const std::string before = Capture(listing);
    ASSERT_NE(before.find("vorlan_config.ini"), std::string::npos) << before;
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client, {"--kiosk-mode"});
    ASSERT_NE(window, 0u) << client->Stderr();
    ASSERT_TRUE(client->RequestClose(window));
    ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0)) << client->Stderr();
    EXPECT_EQ(Capture(listing), before);
}

TEST_F(ClientTest, PortableModeOnlyForExactlyOneWritesLauncherAndRecoveryFile)
{
    struct Case
    {
        const char* value;
        bool portable;
    };
    for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"01", false}})
    {
        SCOPED_TRACE(c.value);
        const std::string launcher = runtime.Path() + "/portable/VorlanPortable";
        const std::string recovery = runtime.Path() + "/portable/Data/recovery.ini";
        Shell("rm -rf '" + runtime.Path() + "/portable' && mkdir '" + runtime.Path() + "/portable'");
        ClientProcess* client = NewClient();
        client->SetEnv("PORTABLE_VORLAN", c.value);
        client->SetEnv("VORLAN_LAUNCHERPATH", launcher);
        const unsigned long window = StartUntilWindow(client);
        ASSERT_NE(window, 0u) << client->Stderr();
        EXPECT_EQ(Exists(launcher), c.portable);
        EXPECT_EQ(Exists(recovery), c.portable);
        if (c.portable)
        {
            EXPECT_EQ(ReadTextFile(recovery), "line=20\n");
        }
        ASSERT_TRUE(client->RequestClose(window));
        ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0));
    }
}

TEST_F(ClientTest, SecondInstanceOfTheSameUserIsRefused)
{
    ClientProcess* first = NewClient();
    const unsigned long window = StartUntilWindow(first);
    ASSERT_NE(window, 0u) << first->Stderr();

    ClientProcess* second = NewClient();
    ASSERT_TRUE(second->Start());
    const unsigned long box = second->WaitForWindow("^Multiple VORLAN instances$", kStartMs);
    ASSERT_NE(box, 0u) << second->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return second->CountWindowColours(box) > 1; },
                          5000)); // drawn soon after it is mapped
    ASSERT_TRUE(second->RequestClose(box));
    EXPECT_EQ(second->WaitForExit(kEndMs), std::optional<int>(255));

    // Without the check a second instance runs, and it still marks itself: once the first
    // ended, a third start is refused because of it.
    ClientProcess* unchecked = NewClient();
    const unsigned long uncheckedWindow = StartUntilWindow(unchecked, {"--no-instance-check"});
    ASSERT_NE(uncheckedWindow, 0u) << unchecked->Stderr();
    ASSERT_TRUE(first->RequestClose(window));
    ASSERT_EQ(first->WaitForExit(kEndMs), std::optional<int>(0));
    ClientProcess* third = NewClient();
    ASSERT_TRUE(third->Start());
    const unsigned long thirdBox = third->WaitForWindow("^Multiple VORLAN instances$", kStartMs);
    ASSERT_NE(thirdBox, 0u) << third->Stderr();
    ASSERT_TRUE(third->RequestClose(thirdBox));
    EXPECT_EQ(third->WaitForExit(kEndMs), std::optional<int>(255));
    ASSERT_TRUE(unchecked->RequestClose(uncheckedWindow));
    EXPECT_EQ(unchecked->WaitForExit(kEndMs), std::optional<int>(0));
}

// The second-instance message box in every language the locale can choose: its title is the
// table's text (read back through the window system), and a screenshot per language is kept in
// the build's Testing/screenshots folder for a person to look at.
TEST_F(ClientTest, SecondInstanceBoxSpeaksTheLocalesLanguage)
{
    ClientProcess* first = NewClient();
    const unsigned long window = StartUntilWindow(first);
    ASSERT_NE(window, 0u) << first->Stderr();
    const std::string shots = std::string(VORLAN_BIN_DIR) + "/../Testing/screenshots";
    std::system(("mkdir -p '" + shots + "'").c_str());
    struct Case
    {
        const char* lang;
        int index;
        const char* code;
    } cases[] = {{"de_DE.UTF-8", 1, "de"},
                 {"es_ES.UTF-8", 2, "es"},
                 {"pl_PL.UTF-8", 4, "pl"},
                 {"fr_FR.UTF-8", 3, "fr"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lang);
        std::string title = Capture(std::string(VORLAN_BIN_DIR) + "/vorlan-texts --lang " +
                                    std::to_string(c.index) + " 'Multiple VORLAN instances'");
        while (!title.empty() && title.back() == '\n')
            title.pop_back();
        ASSERT_FALSE(title.empty());
        ASSERT_NE(title, "Multiple VORLAN instances"); // the table holds a translation
        std::string pattern = "^";
        for (char ch : title)
        {
            if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
                pattern += '\\';
            pattern += ch;
        }
        pattern += "$";
        ClientProcess* second = NewClient();
        second->SetEnv("LANG", c.lang);
        ASSERT_TRUE(second->Start());
        const unsigned long box = second->WaitForWindow(pattern, kStartMs);
        ASSERT_NE(box, 0u) << "no box titled " << title << "\n" << second->Stderr();
        std::system(("import -display " + TestDisplay::Get() + " -window " + std::to_string(box) + " '" +
                     shots + "/second-instance-" + c.code + ".png' 2>/dev/null")
                        .c_str());
        ASSERT_TRUE(second->RequestClose(box));
        EXPECT_EQ(second->WaitForExit(kEndMs), std::optional<int>(255));
    }
    ASSERT_TRUE(first->RequestClose(window));
    EXPECT_EQ(first->WaitForExit(kEndMs), std::optional<int>(0));
}

// Whether the given user may execute the program (every folder on its path searchable).
bool CanRunAs(const std::string& program, uid_t uid, gid_t gid)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(2);
        _exit(access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs as another user: needs root to switch to "nobody".
class OtherUserTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        if (IsSkipped())
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the client as another user";
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no user nobody";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        if (!CanRunAs(ClientProgram(), uid, gid))
            GTEST_SKIP() << "user nobody cannot reach " << ClientProgram()
                         << " (a folder on its path is private)";
        ASSERT_EQ(chown(otherData.Path().c_str(), uid, gid), 0);
        ASSERT_EQ(chown(otherRuntime.Path().c_str(), uid, gid), 0);
        chmod(otherRuntime.Path().c_str(), 0700);
    }
    ClientProcess* NewOtherClient()
    {
        clients.push_back(std::make_unique<ClientProcess>(otherData.Path(), otherRuntime.Path()));
        clients.back()->RunAs(uid, gid);
        return clients.back().get();
    }
    uid_t uid = 0;
    gid_t gid = 0;
    TempDir otherData;
    TempDir otherRuntime;
};

TEST_F(OtherUserTest, AnotherUsersInstanceIsNotAffected)
{
    ClientProcess* mine = NewClient();
    const unsigned long window = StartUntilWindow(mine);
    ASSERT_NE(window, 0u) << mine->Stderr();
    ClientProcess* theirs = NewOtherClient();
    const unsigned long theirWindow = StartUntilWindow(theirs);
    ASSERT_NE(theirWindow, 0u) << theirs->Stderr();
    ASSERT_TRUE(theirs->RequestClose(theirWindow));
    EXPECT_EQ(theirs->WaitForExit(kEndMs), std::optional<int>(0)) << theirs->Stderr();
    ASSERT_TRUE(mine->RequestClose(window));
    EXPECT_EQ(mine->WaitForExit(kEndMs), std::optional<int>(0));
}

TEST_F(OtherUserTest, KioskModeFromTheSystemSettingsOnlyForUsersWhoCannotWriteThem)
{
#ifndef VORLAN_TEST_HOOKS
    GTEST_SKIP() << "needs a build with VORLAN_TEST_HOOKS";
#endif
    struct Case
    {
        bool ownedByUser; // the user may write the file
        const char* value;
        bool kiosk;
    };
    const Case cases[] = {{false, "1", true}, {true, "1", false}, {false, "2", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + (c.ownedByUser ? " writable" : " read-only"));
        Shell("rm -rf '" + otherData.Path() + "/vorlan'");
        const std::string ini = otherRuntime.Path() + "/system.ini";
        WriteTextFile(ini, std::string("kiosk-mode=") + c.value + "\n", 0644);
        ASSERT_EQ(chown(ini.c_str(), c.ownedByUser ? uid : 0, c.ownedByUser ? gid : 0), 0);
        ClientProcess* client = NewOtherClient();
        client->SetEnv("VORLAN_SYSTEM_INI", ini);
        const unsigned long window = StartUntilWindow(client);
        ASSERT_NE(window, 0u) << "exit " << client->WaitForExit(0).value_or(-1) << ": " << client->Stderr();
        ASSERT_TRUE(client->RequestClose(window));
        ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0)) << client->Stderr();
        // Kiosk mode leaves the kit's config.ini as it was; otherwise the client saved it.
        const std::string configIni = otherData.Path() + "/vorlan/config.ini";
        if (c.kiosk)
        {
            EXPECT_EQ(ReadTextFile(configIni), ConfiguredConfigIniText());
        }
        else
        {
            EXPECT_TRUE(SavedByClient(configIni));
        }
    }
}

// ---- the command line ----

// The update service the system settings of these tests name (its trailing "/" is not doubled).
const char kUpdateService[] = "https://updates.test:8443/vorlan/";

std::string ExpectedUpdateInfo(const std::string& lang, bool serviceNamed = true)
{
    const std::string url =
        serviceNamed
            ? "https://updates.test:8443/vorlan/updatechecker.php?current=2787&line=20&os=linux&lang=" +
                  lang + "&ver=0"
            : std::string();
    return "url=" + url + "\nbuild=2787\nline=20\nos=linux\nlang=" + lang + "\n";
}

// The url line names the address the update check asks: the service of the system settings
// (nothing where they name none), never a host of the build.
TEST_F(ClientTest, UpdateInformationIsWrittenAndStartUpEnds)
{
    const std::string systemIni = runtime.Path() + "/system.ini";
    WriteTextFile(systemIni, std::string("update-service=") + kUpdateService + "\n");
    struct Case
    {
        const char* lang;
        const char* code;
        bool serviceNamed;
    };
    for (const Case& c : {Case{"C", "en", true}, Case{"de_DE.UTF-8", "de", true}, Case{"pl_PL", "pl", true},
                          Case{"sv_SE", "en", true}, Case{"de_DE.UTF-8", "de", false}})
    {
        SCOPED_TRACE(std::string(c.lang) + (c.serviceNamed ? "" : " without a service"));
        ClientProcess* client = NewClient();
        client->SetEnv("LANG", c.lang);
        if (c.serviceNamed)
            client->SetEnv("VORLAN_SYSTEM_INI", systemIni);
        ASSERT_TRUE(client->Start({"--get-update-info", "-"}));
        EXPECT_EQ(client->WaitForExit(kEndMs), std::optional<int>(255));
        EXPECT_EQ(client->Stdout(), ExpectedUpdateInfo(c.code, c.serviceNamed));
    }
    const std::string file = runtime.Path() + "/info.txt";
    WriteTextFile(
        file, "old content that is longer than the new one ................................................"
              "..................................................................................");
    ClientProcess* toFile = NewClient();
    toFile->SetEnv("VORLAN_SYSTEM_INI", systemIni);
    ASSERT_TRUE(toFile->Start({"--get-update-info=" + file}));
    EXPECT_EQ(toFile->WaitForExit(kEndMs), std::optional<int>(255));
    EXPECT_EQ(ReadTextFile(file), ExpectedUpdateInfo("en"));

    ClientProcess* unwritable = NewClient();
    ASSERT_TRUE(unwritable->Start({"--get-update-info", runtime.Path() + "/missing/info.txt"}));
    EXPECT_EQ(unwritable->WaitForExit(kEndMs), std::optional<int>(255));
    EXPECT_FALSE(Exists(runtime.Path() + "/missing"));
    // Start-up ended before any window or instance lock.
    EXPECT_FALSE(Exists(runtime.Path() + "/vorlan"));
}

TEST_F(ClientTest, EveryOptionParses)
{
    ClientProcess* client = NewClient();
    ASSERT_TRUE(client->Start({"-?"}));
    EXPECT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0));
    const std::string usage = client->Stderr() + client->Stdout();
    for (const char* name : {"help",
                             "verbose-level",
                             "verbose-mode",
                             "a_encoder",
                             "a_max_jitter_latency",
                             "a_jitter_pre_buffer",
                             "a_min_silence_length",
                             "a_calibration_time",
                             "disable_a_sd",
                             "a_e_tolerance",
                             "a_ec_tolerance",
                             "a_zcr_tolerance",
                             "a_input_normalizer_scale",
                             "a_input_normalizer_release",
                             "v_encoder",
                             "v_video_device",
                             "port",
                             "no-update-check",
                             "get-update-info",
                             "no-instance-check",
                             "kiosk-mode",
                             "updatefrom",
                             "updateto"})
    {
        EXPECT_NE(usage.find(std::string("--") + name), std::string::npos) << name << "\n" << usage;
    }

    // All of them at once are accepted (the update information then ends start-up).
    ClientProcess* all = NewClient();
    ASSERT_TRUE(all->Start({"-l",
                            "debug",
                            "-m",
                            "long",
                            "--a_encoder=speex_wb",
                            "--a_max_jitter_latency=200",
                            "--a_jitter_pre_buffer=40",
                            "--a_min_silence_length=10",
                            "--a_calibration_time=500",
                            "--disable_a_sd",
                            "--a_e_tolerance=3",
                            "--a_ec_tolerance=2",
                            "--a_zcr_tolerance=1",
                            "--a_input_normalizer_scale=4",
                            "--a_input_normalizer_release=2",
                            "--v_encoder=theora",
                            "-d",
                            "/dev/null",
                            "-p",
                            "5000",
                            "--no-update-check",
                            "--no-instance-check",
                            "--kiosk-mode",
                            "--updatefrom=x",
                            "--updateto=y",
                            "--get-update-info",
                            "-"}));
    EXPECT_EQ(all->WaitForExit(kEndMs), std::optional<int>(255)) << all->Stderr();
    EXPECT_EQ(all->Stdout(), ExpectedUpdateInfo("en", false)) << all->Stderr(); // no update service named
}

TEST_F(ClientTest, BadCommandLinesEndStartUp)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
        bool usage;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "no-such-option", true},
        {{"--port"}, "port", true},
        {{"--port", "abc"}, "Invalid parameter for port.", false},
        {{"-p", "12ab"}, "Invalid parameter for port.", false},
        {{"--port=70000"}, "Invalid parameter for port.", false},
        {{"--port=notaport"}, "Invalid parameter for port.", false},
        {{"--a_encoder=SPEEX_WB"}, "Invalid parameter for a_encoder.", true},
        {{"--a_jitter_pre_buffer=20ms"}, "Invalid parameter for a_jitter_pre_buffer.", true},
        {{"--v_encoder=Theora"}, "Invalid parameter Theora for v_encoder", true},
        {{"-d", "/de"}, "Invalid parameter /de for v_video_device", true},
        {{"-d", "/dev/video-that-is-not-there"}, "not a video capture device", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args[0]);
        ClientProcess* client = NewClient();
        ASSERT_TRUE(client->Start(c.args));
        EXPECT_EQ(client->WaitForExit(kEndMs), std::optional<int>(255));
        // Told where the person who typed the line reads it, not in the log file alone.
        const std::string out = client->StandardError() + client->Stdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out << "\nlog and stream:\n" << client->Stderr();
        EXPECT_EQ(out.find("Usage") != std::string::npos, c.usage) << out;
        EXPECT_NE(client->Stderr().find(c.message), std::string::npos) << client->Stderr();
    }
    EXPECT_FALSE(Exists(runtime.Path() + "/vorlan"));
}

// "--help" and "-?" print the usage on the standard output and end successfully, also where no
// display could be opened.
TEST_F(ClientTest, HelpPrintsTheUsageAndSucceeds)
{
    struct Case
    {
        const char* option;
        bool display;
    };
    const Case cases[] = {{"--help", true}, {"-?", true}, {"--help", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + (c.display ? "" : " without a display"));
        ClientProcess* client = NewClient();
        if (!c.display)
            client->SetEnv("DISPLAY", ":65000"); // no X server there
        ASSERT_TRUE(client->Start({c.option}));
        EXPECT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0)) << client->Stderr();
        const std::string out = client->Stdout();
        EXPECT_NE(out.find("Usage"), std::string::npos) << out;
        EXPECT_NE(out.find("display command line options"), std::string::npos) << out;
        EXPECT_NE(out.find("--no-instance-check"), std::string::npos) << out;
    }
    EXPECT_FALSE(Exists(runtime.Path() + "/vorlan"));
}

// Probing the sound devices loads JACK's client library (ALSA's "jack" plugin), which prints a
// failed server connection on every probe: those lines go to the log, never to the terminal.
TEST_F(ClientTest, TheJackProbeLinesGoToTheLogNotToTheTerminal)
{
    if (!Exists("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_jack.so"))
        GTEST_SKIP() << "ALSA's JACK plugin is not installed";
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client);
    ASSERT_NE(window, 0u) << client->Stderr();
    ASSERT_TRUE(client->WaitForStderr("JACK: ", kStartMs)) << client->Stderr();
    ASSERT_TRUE(client->RequestClose(window));
    ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0));
    const std::string terminal = client->StandardError();
    for (const char* line : {"jack server is not running", "Cannot connect to server", "JackShmReadWritePtr"})
    {
        EXPECT_EQ(terminal.find(line), std::string::npos) << terminal;
    }
}

TEST_F(ClientTest, AMissingDisplayIsToldOnStandardError)
{
    ClientProcess* client = NewClient();
    client->SetEnv("DISPLAY", ":65000"); // no X server there
    ASSERT_TRUE(client->Start());
    EXPECT_EQ(client->WaitForExit(kEndMs), std::optional<int>(255));
    EXPECT_NE(client->StandardError().find("cannot open the display :65000"), std::string::npos)
        << client->Stderr();
}

TEST_F(ClientTest, PortOptionIsTheLocalUdpPortForThisRun)
{
    const int port = ReserveUdpPort();
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client, {"--port", std::to_string(port)});
    ASSERT_NE(window, 0u) << client->Stderr();
    // Read from the socket table: a test bind could take the port from the client.
    EXPECT_TRUE(WaitUntil([&] { return IsUdpPortBound(port); }, 20000)) << client->Stderr();
    ASSERT_TRUE(client->RequestClose(window));
    ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0));
    // Not stored in the profile.
    EXPECT_EQ(ReadTextFile(DataDir() + "/vorlan_config.ini").find(std::to_string(port)), std::string::npos);
}

// A "Key:\tvalue" line of a /proc status file (empty when the file or the key is missing).
std::string StatusValue(const std::string& statusPath, const std::string& key)
{
    const std::string text = ReadTextFile(statusPath);
    const size_t at = text.find("\n" + key + ":");
    if (at == std::string::npos)
        return std::string();
    const size_t begin = text.find_first_not_of(" \t", at + key.size() + 2);
    const size_t end = text.find('\n', begin);
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

// The nice value of a thread (field 19 of its stat line), or nothing.
std::optional<int> NiceOf(pid_t pid, pid_t tid)
{
    const std::string stat =
        ReadTextFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    const size_t afterName = stat.rfind(')'); // the name may hold blanks and brackets
    if (afterName == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    for (int index = 3; index <= 19 && fields >> field; ++index)
    {
        if (index == 19)
            return std::stoi(field);
    }
    return std::nullopt;
}

// The GUI thread is left to the scheduler: the client's main thread may run on every processor
// the process may (those the test runs on, which the client inherits), as its other threads
// may, so that a processor kept busy by others never holds the window up; it still runs below
// normal priority (nice 5).
TEST_F(ClientTest, MainThreadMayRunOnEveryProcessorOfTheProcessBelowNormalPriority)
{
    constexpr int kLoweredNice = 5;
    const int ownNice = getpriority(PRIO_PROCESS, 0);
    if (ownNice > kLoweredNice && geteuid() != 0)
        GTEST_SKIP() << "the test runs at nice " << ownNice << ", which the client may not go below";
    const std::string ownProcessors = StatusValue("/proc/thread-self/status", "Cpus_allowed_list");
    ASSERT_FALSE(ownProcessors.empty());
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client);
    ASSERT_NE(window, 0u) << client->Stderr();
    const pid_t pid = client->GetPid();
    // The main thread is lowered once the module threads run, the last step of its start.
    ASSERT_TRUE(WaitUntil([&] { return NiceOf(pid, pid) == std::optional<int>(kLoweredNice); }, kStartMs))
        << "nice " << NiceOf(pid, pid).value_or(-100);
    const std::string task = "/proc/" + std::to_string(pid) + "/task/";
    EXPECT_EQ(StatusValue(task + std::to_string(pid) + "/status", "Cpus_allowed_list"), ownProcessors);
    int others = 0;
    std::istringstream tids(Capture("ls " + task));
    for (std::string tid; std::getline(tids, tid);)
    {
        if (tid.empty() || tid == std::to_string(pid))
            continue;
        const std::string processors = StatusValue(task + tid + "/status", "Cpus_allowed_list");
        if (processors.empty())
            continue; // the thread ended meanwhile
        ++others;
        EXPECT_EQ(processors, ownProcessors)
            << "thread " << tid << " " << StatusValue(task + tid + "/status", "Name");
    }
    EXPECT_GT(others, 0);
    ASSERT_TRUE(client->RequestClose(window));
    ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0)) << client->Stderr();
}

// ---- what one run leaves for the next ----

// The one log file a run wrote under the data directory (empty when there is not exactly one).
std::string OnlyLogFile(const std::string& dataDir)
{
    const std::string found = Capture("ls '" + dataDir + "/log' 2>/dev/null");
    if (found.empty() || found.find('\n') != found.size() - 1)
        return std::string();
    return dataDir + "/log/" + found.substr(0, found.size() - 1);
}

TEST_F(ClientTest, LogFileUnderTheDataDirectoryStartsWithItsHeader)
{
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // A reserved port, never the built-in 5530, which another program of the machine may hold;
    // the command line's port is the configured port of this run.
    const std::string port = std::to_string(ReserveUdpPort());
    ClientProcess* client = NewClient();
    const unsigned long window = StartUntilWindow(client, {"--port", port});
    ASSERT_NE(window, 0u) << client->Stderr();
    ASSERT_TRUE(client->RequestClose(window));
    ASSERT_EQ(client->WaitForExit(kEndMs), std::optional<int>(0)) << client->Stderr();

    const std::string path = OnlyLogFile(DataDir());
    ASSERT_FALSE(path.empty()) << Capture("ls -lR '" + DataDir() + "'");
    EXPECT_TRUE(std::regex_match(path.substr(path.rfind('/') + 1),
                                 std::regex(R"(log_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt)")))
        << path;
    EXPECT_EQ(ModeOf(path), 0600u);
    const std::string log = ReadTextFile(path);
    EXPECT_EQ(log.rfind("BUILD FROM REVISION 2787\nEDITION Selvane opal\nCREATED AT: Apr  8 2008\n", 0), 0u)
        << log;
    EXPECT_NE(log.find("\nSTARTED ON " + std::string(host).substr(0, 60) + ":" + port + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nOS : linux \n\nPROTOKOL VERSION : 8 \n"), std::string::npos) << log;
    EXPECT_NE(log.find("USER_NAME : "), std::string::npos) << log;
    // The run's own reports follow the header, as on the standard error stream.
    EXPECT_NE(log.find("<main> "), std::string::npos) << log;
    // Each report names its source file relative to the source tree, never by the build
    // machine's absolute path.
    const std::regex report(R"(^(\S+\.(cpp|h)):\d+ <)");
    std::istringstream lines(log);
    int reports = 0;
    std::vector<std::string> elsewhere;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch found;
        if (!std::regex_search(line, found, report))
            continue;
        ++reports;
        if (found[1].str().rfind("src/", 0) != 0)
            elsewhere.push_back(line);
    }
    EXPECT_GT(reports, 0) << log;
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.size() << " lines, the first: " << elsewhere.front();
}

TEST_F(ClientTest, SettingsOfOneRunAreReadByTheNext)
{
    const std::vector<std::string> args = {"--port", std::to_string(ReserveUdpPort())};
    ClientProcess* first = NewClient();
    const unsigned long window = StartUntilWindow(first, args);
    ASSERT_NE(window, 0u) << first->Stderr();
    ASSERT_TRUE(first->RequestClose(window));
    ASSERT_EQ(first->WaitForExit(kEndMs), std::optional<int>(0)) << first->Stderr();

    const std::string profile = DataDir() + "/vorlan_config.ini";
    const std::string globalIni = DataDir() + "/config.ini";
    const std::string globalAfterFirst = ReadTextFile(globalIni);
    ASSERT_NE(globalAfterFirst.find("profile_number=1\n"), std::string::npos) << globalAfterFirst;
    // The user (or an options dialog) changes settings between the runs.
    struct Edit
    {
        const char* from;
        const char* to;
    };
    const Edit edits[] = {
        {"\nperformance_level=2\n", "\nperformance_level=1\n"},
        {"\nforename=Tess\n", "\nforename=Ada\n"}, // the configured test profile's name
        {"\nuse_small_icons=0\n", "\nuse_small_icons=1\n"},
    };
    std::string text = ReadTextFile(profile);
    for (const Edit& edit : edits)
    {
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos) << edit.from << "\n" << text;
        text.replace(at, std::string(edit.from).size(), edit.to);
    }
    WriteTextFile(profile, text, 0600);

    ClientProcess* second = NewClient();
    const unsigned long secondWindow = StartUntilWindow(second, args);
    ASSERT_NE(secondWindow, 0u) << second->Stderr();
    ASSERT_TRUE(second->RequestClose(secondWindow));
    ASSERT_EQ(second->WaitForExit(kEndMs), std::optional<int>(0)) << second->Stderr();

    // Not a second first start: the same one profile and book, and the edits kept.
    EXPECT_EQ(ReadTextFile(globalIni), globalAfterFirst);
    const std::string after = ReadTextFile(profile);
    for (const Edit& edit : edits)
        EXPECT_NE(after.find(edit.to), std::string::npos) << edit.to << "\n" << after;
    EXPECT_EQ(Capture("find '" + DataDir() + "' -name '*.bad'"), "");
}

} // namespace
