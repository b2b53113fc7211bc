// Guards the whole update hand-over on the real program under a private X server: the
// running program starts a signed second build, which replaces the installed program
// file and starts it; the replaced program removes the downloaded copy and runs. A copy
// without a valid signature is never started.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "client_process.h"
#include "support/child_wait.h"
#include "support/require.h"
#include "support/udp_port.h"

using namespace app_test;

namespace
{

constexpr int kStartMs = 60000;
constexpr int kEndMs = 60000;

class UpdateHandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef VORLAN_TEST_HOOKS
        GTEST_SKIP() << "needs a build with VORLAN_TEST_HOOKS";
#endif
        if (TestDisplay::Get().empty())
            SKIP_WITHOUT("no X server (Xvfb) available");
        // The replaced program is a grandchild: it becomes this process's child when its
        // parent ends, so it can be waited for.
        prctl(PR_SET_CHILD_SUBREAPER, 1);

        installed = install.File("vorlan");
        ASSERT_EQ(Shell("cp '" + ClientProgram() + "' '" + installed + "'"), 0);
        updateFolder = data.File("vorlan/update/selvane_opal_1.5.1.20.2787");
        downloaded = updateFolder + "/vorlan";
        ASSERT_EQ(Shell("mkdir -p '" + updateFolder + "'"), 0);
        // The second build: the same program with bytes of its own at the end.
        ASSERT_EQ(Shell("cp '" + ClientProgram() + "' '" + downloaded + "' && printf 'second build' >> '" +
                        downloaded + "'"),
                  0);
        ASSERT_EQ(Shell("cd '" + keys.Path() +
                        "' && openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null"
                        " && openssl pkey -in key.pem -pubout -out pub.pem"),
                  0);
        systemIni = keys.File("system.ini");
        WriteTextFile(systemIni, "update-public-key=" + keys.File("pub.pem") + "\n");
    }

    void Sign(const std::string& file)
    {
        ASSERT_EQ(Shell("openssl pkeyutl -sign -rawin -inkey '" + keys.File("key.pem") + "' -in '" + file +
                        "' -out '" + file + ".sig'"),
                  0);
    }

    // names: the profile has the user's names (else the start-up question for them is open
    // while the hand-over quits the program).
    std::unique_ptr<ClientProcess> NewOld(bool names = true)
    {
        // The installed copy is started by path: its profile is written here.
        if (names)
            WriteConfiguredProfileIfFresh(data.Path());
        auto client = std::make_unique<ClientProcess>(data.Path(), runtime.Path());
        client->SetEnv("VORLAN_SYSTEM_INI", systemIni);
        client->SetEnv("VORLAN_TEST_INSTALL_UPDATE", downloaded);
        return client;
    }

    TempDir install;
    TempDir data;
    TempDir runtime;
    TempDir keys;
    std::string installed;
    std::string updateFolder;
    std::string downloaded;
    std::string systemIni;
};

TEST_F(UpdateHandOverTest, SignedSecondBuildReplacesTheProgramAndStarts)
{
    Sign(downloaded);
    const std::string newBytes = ReadTextFile(downloaded);
    auto old = NewOld();
    const std::string port = std::to_string(ReserveUdpPort());
    ASSERT_TRUE(old->Start({"--no-update-check", "--port", port}, installed));
    // The old program starts, hands over and quits by itself once the copy runs.
    ASSERT_EQ(old->WaitForExit(kEndMs), std::optional<int>(0)) << old->Stderr();

    // The replaced program comes up with the main window.
    const std::string display = TestDisplay::Get();
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            window = std::strtoul(
                Capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^VORLAN$' 2>/dev/null")
                    .c_str(),
                nullptr, 10);
            return window != 0;
        },
        kStartMs))
        << old->Stderr();
    const pid_t replaced = static_cast<pid_t>(
        std::atol(Capture("DISPLAY=" + display + " xdotool getwindowpid " + std::to_string(window)).c_str()));
    ASSERT_GT(replaced, 0);
    EXPECT_EQ(ReadTextFile("/proc/" + std::to_string(replaced) + "/cmdline"),
              installed + '\0' + "--no-update-check" + '\0' + "--port" + '\0' + port + '\0' +
                  "--updatefrom=" + downloaded + '\0');

    // The installed file is the second build, still executable; the copy and its folder are gone.
    EXPECT_TRUE(ReadTextFile(installed) == newBytes);
    EXPECT_EQ(ModeOf(installed) & 0111, 0111u);
    EXPECT_TRUE(WaitUntil([&] { return !Exists(downloaded) && !Exists(updateFolder); }, 10000));
    EXPECT_TRUE(Exists(data.File("vorlan/update")));
    // Its log lines go to the old program's standard error, which it inherited.
    EXPECT_TRUE(old->WaitForStderr("update finished", 10000)) << old->Stderr();

    ClientProcess closer(data.Path(), runtime.Path());
    ASSERT_TRUE(closer.RequestClose(window));
    int status = 0;
    bool ended = WaitForChild(replaced, kEndMs, &status);
    if (!ended)
        kill(replaced, SIGKILL);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Reap the copy, which ended with start-up refused (255).
    while (waitpid(-1, nullptr, WNOHANG) > 0)
    {
    }
}

TEST_F(UpdateHandOverTest, AHandOverWhileTheNamesQuestionIsOpenEndsTheOldProgramCleanly)
{
    Sign(downloaded);
    auto old = NewOld(false);
    ASSERT_TRUE(old->Start({"--no-update-check", "--port", std::to_string(ReserveUdpPort())}, installed));
    // The question is a child of the main window, which went while the question's loop ran.
    ASSERT_EQ(old->WaitForExit(kEndMs), std::optional<int>(0)) << old->Stderr();
    EXPECT_EQ(old->Stderr().find("AddressSanitizer"), std::string::npos) << old->Stderr();
    // The replaced program asks for the names in its turn; it is not what this test is about.
    const std::string display = TestDisplay::Get();
    std::string pid;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            pid = Capture("DISPLAY=" + display +
                          " xdotool search --onlyvisible --name '^VORLAN$' getwindowpid "
                          "2>/dev/null");
            return std::atol(pid.c_str()) > 0;
        },
        kStartMs));
    const pid_t replaced = static_cast<pid_t>(std::atol(pid.c_str()));
    kill(replaced, SIGKILL);
    int status = 0;
    WaitForChild(replaced, kEndMs, &status);
    while (waitpid(-1, nullptr, WNOHANG) > 0)
    {
    }
}

TEST_F(UpdateHandOverTest, CopyWithoutValidSignatureIsNotStarted)
{
    Sign(downloaded);
    // Changed after signing.
    ASSERT_EQ(Shell("printf x >> '" + downloaded + "'"), 0);
    const std::string before = ReadTextFile(installed);
    auto old = NewOld();
    ASSERT_TRUE(old->Start({"--port", std::to_string(ReserveUdpPort())}, installed));
    ASSERT_NE(old->WaitForWindow("^VORLAN$", kStartMs), 0u) << old->Stderr();
    // The error box; the program keeps running.
    const unsigned long box = old->WaitForWindow("^Error$", kStartMs);
    ASSERT_NE(box, 0u) << old->Stderr();
    EXPECT_NE(old->Stderr().find("does not verify"), std::string::npos);
    ASSERT_TRUE(old->RequestClose(box));
    const unsigned long window = old->WaitForWindow("^VORLAN$", kStartMs);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(old->RequestClose(window));
    EXPECT_EQ(old->WaitForExit(kEndMs), std::optional<int>(0));
    EXPECT_TRUE(ReadTextFile(installed) == before);
    EXPECT_TRUE(Exists(downloaded));
}

TEST_F(UpdateHandOverTest, DownloadedCopyOverwritesNothingButAnInstalledProgram)
{
    // Files that "--updateto=" must never replace, even when the copy really runs from the
    // update folder.
    const std::string dataFile = install.File("notes.txt");
    WriteTextFile(dataFile, "the user's own data", 0644);
    const std::string linkToData = install.File("link");
    ASSERT_EQ(symlink(dataFile.c_str(), linkToData.c_str()), 0);
    const std::string otherCopy = updateFolder + "/other";
    WriteTextFile(otherCopy, "another downloaded program", 0755);
    struct Case
    {
        const char* what;
        std::string target;
    };
    const Case cases[] = {
        {"a data file", dataFile},
        {"a link to a data file", linkToData},
        {"a file in the update folder", otherCopy},
        {"the copy itself", downloaded},
        {"a missing file", install.File("missing")},
    };
    const std::string copyBefore = ReadTextFile(downloaded);
    const std::string installedBefore = ReadTextFile(installed);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string before = ReadTextFile(c.target);
        ClientProcess copy(data.Path(), runtime.Path());
        ASSERT_TRUE(copy.Start({"--updateto=" + c.target}, downloaded));
        // Refused, and start-up ends there.
        EXPECT_EQ(copy.WaitForExit(kEndMs), std::optional<int>(255)) << copy.Stderr();
        EXPECT_NE(copy.Stderr().find("is not the installed program"), std::string::npos) << copy.Stderr();
        EXPECT_TRUE(ReadTextFile(c.target) == before);
    }
    EXPECT_FALSE(Exists(install.File("missing")));
    EXPECT_TRUE(ReadTextFile(downloaded) == copyBefore);
    EXPECT_TRUE(ReadTextFile(installed) == installedBefore);
}

} // namespace
