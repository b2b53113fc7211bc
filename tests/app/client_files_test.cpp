// Guards the user's files and the start-up when the wrong thing is at a path, as a user's
// machine can be after a crash, a hand edit or a hostile link: the client never hangs (every
// step waits with a deadline), never follows a link to change or read what it points to,
// never replaces what it may not, keeps a damaged file aside instead of losing it, still
// starts when one profile record is broken, and never runs a second instance on the same
// data, also when the instance lock cannot be taken.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "client_process.h"
#include "support/require.h"
#include "tests/support/node_process.h"
#include "tests/support/wait_until.h"

using namespace app_test;

namespace
{

// Bounds each single wait, not a whole case: closing two boxes and then waiting for the exit may
// take up to three times this, 180 s, before the case fails.
constexpr int kStepMs = 60000; // sanitizer builds start slowly
// The titles are regular expressions for xdotool's --name. The anchors matter: without them
// "VORLAN" would also match the box "Multiple VORLAN instances".
const char kMainWindow[] = "^VORLAN$";
const char kDamagedConfiguration[] = "^Damaged configuration$";
const char kDamagedProfile[] = "^Damaged profile$";
const char kSelectProfile[] = "^Select a profile$";
const char kNamesQuestion[] = "^First name or last name missing$"; // "Forename or surname missing"
const char kWizard[] = "^Configuration wizard$";                   // "Configuration Wizard"
const char kInstances[] = "^Multiple VORLAN instances$";
const char kScript[] = "#!/bin/sh\necho a script, not settings\n";

// The folders of one case: XDG_DATA_HOME (data = its "vorlan"), XDG_RUNTIME_DIR and a
// folder elsewhere that links may point to.
struct Dirs
{
    // Declared before any process that uses them, so the folders are removed only after that
    // process has been ended by its destructor.
    TempDir home;
    TempDir runtime;
    TempDir outside;
    // Set by the arrange step of the log case and read again by its check, so that both walk over
    // the same file names.
    time_t arrangedAt = 0;
    std::string Data(const std::string& name = std::string()) const
    {
        return home.File("vorlan") + (name.empty() ? std::string() : "/" + name);
    }
};

// Uses lstat, so a link is reported as a link even if it points nowhere; stat would describe the
// target instead. Any failure of lstat counts as "missing".
std::string Kind(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return "missing";
    if (S_ISLNK(info.st_mode))
        return "link";
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    if (S_ISDIR(info.st_mode))
        return "dir";
    return S_ISREG(info.st_mode) ? "file" : "other";
}

// A config.ini of one address book and the given profile records (n = 1, 2, ...).
std::string ConfigIni(const std::vector<std::string>& records, int active = 1)
{
    // The id lines and the groups are gathered apart because a key belongs to the group header
    // above it: the ids must all come before the first "[profileN]". Two records give "id1=1" and
    // "id2=2" at the top, then [profile1] and [profile2]. Each record must end with a newline,
    // since the next header follows directly.
    std::string ids;
    std::string groups;
    for (size_t n = 0; n < records.size(); ++n)
    {
        ids += "id" + std::to_string(n + 1) + "=" + std::to_string(n + 1) + "\n";
        groups += "[profile" + std::to_string(n + 1) + "]\nid=" + std::to_string(n + 1) +
                  "\naddress_book_id=1\n" + records[n];
    }
    return "profile_number=" + std::to_string(records.size()) +
           "\nask_for_profile_on_startup=0\nactive_profile=" + std::to_string(active) + "\n" + ids + groups +
           "[address_books]\naddress_book_number=1\nid1=1\n[address_books/address_book1]\nname=Book\n"
           "file=/contacts/addressbook.xml\n";
}

// Kept as a constant because the write-protection case compares the file on disk with it byte for
// byte.
const std::string kOneProfile = ConfigIni({"profile_name=Home\nfile=/vorlan_config.ini\n"});

void Mkdir(const std::string& path)
{
    // A failed ASSERT returns from this helper only; the caller goes on with the failure recorded.
    // The path stands between single quotes, so it must not hold one itself.
    ASSERT_EQ(Shell("mkdir -p '" + path + "'"), 0) << path;
}

// The data folder with a good config.ini and its profile /vorlan_config.ini.
void GoodConfig(Dirs& dirs)
{
    Mkdir(dirs.Data());
    WriteTextFile(dirs.Data("config.ini"), kOneProfile, 0600);
    // This name must match the record's "file=/vorlan_config.ini" in config.ini. The text has both
    // names and no started wizard, so such a client reaches its main window without a question.
    WriteTextFile(dirs.Data("vorlan_config.ini"), ConfiguredProfileText(), 0600);
}

// The login name the client's lock file is named after.
std::string LoginOf(uid_t uid)
{
    // getpwuid returns a pointer to static storage, so the name is copied out at once. A user
    // without an entry is named by the number, for example "1234".
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string LogName(time_t at)
{
    struct tm local;
    localtime_r(&at, &local);
    // With a four-digit year the name has 27 characters, so it fits. Seconds are its finest unit:
    // two logs begun within one second would ask for the same name.
    char name[64];
    strftime(name, sizeof name, "log_%Y-%m-%d_%H-%M-%S.txt", &local);
    return name;
}

// Picks the runner of a case. Only Client goes through Prepare and RunClient; the other two
// runners ignore boxes, ends and ordinaryUser and use just the check.
enum class Run
{
    Client,            // one client: the boxes, then the main window (or the end, see ends)
    SecondIsRefused,   // a first client reaches its window; a second one is refused
    NodeWithProfileAt, // vorlan-node --profile <data>/vorlan_config.ini
};

// The table fills these fields by position, so a field that is added or moved here shifts the
// meaning of the entries below.
struct Case
{
    // Also the trace text of a failure and the text that the ONLY variable is matched against.
    const char* what;
    std::function<void(Dirs&)> arrange;
    Run run = Run::Client;
    std::vector<const char*> boxes; // message boxes that come first, closed in this order
    // An entry of {} and one of 0 differ: {} means that the start goes on to a window, 0 means
    // that the program must end by itself with code 0.
    std::optional<int> ends;        // start-up ends after the boxes with this code: no main window
    // Root may write to a file of mode 0400, so under root a write-protection case would prove
    // nothing.
    bool ordinaryUser = false;      // needs a user whom permissions bind (not root)
    // May be null. It runs after the processes were waited for, and the log holds standard error
    // together with the client's log files.
    std::function<void(Dirs&, const std::string& log)> check;
};

class ClientFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tools are checked first because the first call of TestDisplay::Get starts Xvfb, and
        // its display stays empty when that program cannot run.
        const std::string missing = MissingTool(ClientTestTools());
        if (!missing.empty())
            SKIP_WITHOUT(missing);
        if (TestDisplay::Get().empty())
            SKIP_WITHOUT("no X server (Xvfb) available");
    }

    // Runs the client as the user of the case; false when that is not possible here.
    bool Prepare(ClientProcess& client, Dirs& dirs, bool ordinaryUser)
    {
        // A test run by an ordinary user is already bound by permissions, so nothing has to
        // change.
        if (!ordinaryUser || geteuid() != 0)
            return true;
        const passwd* nobody = getpwnam("nobody");
        // The build may lie in a folder that only its owner can enter, so it is tried as that user
        // before the case relies on it.
        if (!nobody || Shell("su nobody -s /bin/sh -c 'test -x " + ClientProgram() + "'") != 0)
            return false;
        // Must come after the arrange step, which made the files as root. With -h a link itself
        // changes owner and not the file it points to, and the colon after the name adds the
        // user's login group.
        for (const std::string& path : {dirs.home.Path(), dirs.runtime.Path(), dirs.outside.Path()})
            Shell("chown -Rh nobody: '" + path + "'");
        chmod(dirs.runtime.Path().c_str(), 0700);
        client.RunAs(nobody->pw_uid, nobody->pw_gid);
        return true;
    }

    // Closes the boxes in order and then the main window (or waits for the end).
    void RunClient(ClientProcess& client, const Case& c)
    {
        // One box at a time: the next title is looked for only after the close request to the one
        // before, so the order in the table is tested too.
        for (const char* box : c.boxes)
        {
            const unsigned long window = client.WaitForWindow(box, kStepMs);
            // WaitForWindow gives 0 both at the deadline and when the client has ended; the log in
            // the message helps to tell the two apart.
            ASSERT_NE(window, 0u) << "no box " << box << ": " << client.Stderr();
            ASSERT_TRUE(client.RequestClose(window));
        }
        // Asks whether a code is given, not whether it is nonzero: an expected code of 0 also goes
        // this way.
        if (c.ends)
        {
            // A client still running at the deadline yields an empty optional, which equals no
            // expected code, so a hang fails here as well.
            EXPECT_EQ(client.WaitForExit(kStepMs), c.ends) << client.Stderr();
            return;
        }
        // A profile that had to be made anew has its first-run wizard pending: the start runs
        // the wizard in place of the main window, and a termination signal ends both.
        ASSERT_TRUE(WaitUntil(
            [&client]
            {
                // Both texts are polled in one wait because it is not known beforehand which way
                // the start goes. Waiting for one after the other would use up a full deadline on
                // the wrong one.
                const std::string log = client.Stderr();
                return log.find("start-up wizard: ") != std::string::npos ||
                       log.find("start-up questions: ") != std::string::npos;
            },
            kStepMs))
            << client.Stderr();
        if (client.Stderr().find("start-up wizard: ") != std::string::npos)
        {
            // The window is awaited before the signal, so that the case proves the wizard really
            // came up and not just its log line.
            ASSERT_NE(client.WaitForWindow(kWizard, kStepMs), 0u) << client.Stderr();
            client.Signal(SIGTERM);
            EXPECT_EQ(client.WaitForExit(kStepMs), std::optional<int>(0)) << client.Stderr();
            return;
        }
        const unsigned long window = client.WaitForWindow(kMainWindow, kStepMs);
        ASSERT_NE(window, 0u) << "no main window: " << client.Stderr()
                              << Capture("xwininfo -root -tree -display " + TestDisplay::Get());
        // A profile that had to be made anew has no names: the names question comes, and
        // its Cancel ends the program.
        ASSERT_TRUE(client.WaitForStderr("start-up questions: ", kStepMs)) << client.Stderr();
        // "none" after the colon means that nothing is asked. With any other text the names
        // question has to be closed, and that ends the program, so the main window is not closed
        // as well.
        if (client.Stderr().find("start-up questions: none") == std::string::npos)
        {
            const unsigned long names = client.WaitForWindow(kNamesQuestion, kStepMs);
            ASSERT_NE(names, 0u) << client.Stderr();
            ASSERT_TRUE(client.RequestClose(names));
            EXPECT_EQ(client.WaitForExit(kStepMs), std::optional<int>(0)) << client.Stderr();
            return;
        }
        ASSERT_TRUE(client.RequestClose(window));
        EXPECT_EQ(client.WaitForExit(kStepMs), std::optional<int>(0)) << client.Stderr();
    }

    // Both processes get the same data and runtime folders, so they compete for the same lock.
    // Start picks a port for each, so a refusal does not come from a port clash.
    void RunSecondIsRefused(Dirs& dirs, const Case& c)
    {
        ClientProcess first(dirs.home.Path(), dirs.runtime.Path());
        ASSERT_TRUE(first.Start());
        // The first client must have its window before the second one starts; otherwise either of
        // them could be the one that is refused.
        const unsigned long window = first.WaitForWindow(kMainWindow, kStepMs);
        ASSERT_NE(window, 0u) << first.Stderr();
        ClientProcess second(dirs.home.Path(), dirs.runtime.Path());
        ASSERT_TRUE(second.Start());
        const unsigned long box = second.WaitForWindow(kInstances, kStepMs);
        // EXPECT rather than ASSERT, so that the first client is still closed in order and the
        // check still runs when the second was not refused.
        EXPECT_NE(box, 0u) << "a second instance ran: " << second.Stderr();
        if (box != 0)
        {
            ASSERT_TRUE(second.RequestClose(box));
            EXPECT_EQ(second.WaitForExit(kStepMs), std::optional<int>(255));
        }
        // The refusal must leave the first instance working: its window still takes the close
        // request and it ends with 0.
        ASSERT_TRUE(first.RequestClose(window));
        EXPECT_EQ(first.WaitForExit(kStepMs), std::optional<int>(0)) << first.Stderr();
        // Each Stderr() reads all log files of the shared data folder, so the joined text holds
        // them twice. A check can look for a text in it but not count how often it occurs.
        if (c.check)
            c.check(dirs, first.Stderr() + second.Stderr());
    }

    void RunNode(Dirs& dirs, const Case& c)
    {
        NodeProcess node;
        NodeProcess::Options options;
        options.args = {"--profile", dirs.Data("vorlan_config.ini")};
        options.dataHome = dirs.home.Path();
        // Start is told not to wait for readiness, so that the error and the ready line are
        // awaited below as two steps: the node must report the bad profile and still come up.
        options.waitReady = false;
        ASSERT_TRUE(node.Start(options)) << node.LastError();
        EXPECT_TRUE(node.WaitForError(kStepMs)) << node.LogText();
        EXPECT_TRUE(node.WaitFor([](const JsonValue& line) { return line.Get("ready").AsBool(); }, kStepMs))
            << node.LogText();
        EXPECT_EQ(node.Quit(kStepMs), 0) << node.LogText();
        if (c.check)
            c.check(dirs, node.LogText());
    }
};

TEST_F(ClientFilesTest, WrongThingsAtThePathNeitherHangNorLoseData)
{
    const Case cases[] = {
        {"config.ini is a pipe",
         [](Dirs& d)
         {
             // A plain open of a pipe for reading blocks until somebody opens it for writing, and
             // nobody does here. A client that opened it that way would hang and fail at the
             // deadline.
             Mkdir(d.Data());
             ASSERT_EQ(mkfifo(d.Data("config.ini").c_str(), 0600), 0);
         },
         Run::Client,
         {kDamagedConfiguration},
         0,
         false,
         [](Dirs& d, const std::string& log)
         {
             // The pipe is left where it is, unlike a link at this path, which is moved to
             // config.ini.bad in a later case.
             EXPECT_EQ(Kind(d.Data("config.ini")), "fifo");
             EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
         }},
        {"the profile is a pipe",
         [](Dirs& d)
         {
             GoodConfig(d);
             // GoodConfig has put a regular file here, and mkfifo fails if the name is taken.
             unlink(d.Data("vorlan_config.ini").c_str());
             ASSERT_EQ(mkfifo(d.Data("vorlan_config.ini").c_str(), 0600), 0);
         },
         Run::Client,
         {kDamagedProfile},
         {},
         false,
         [](Dirs& d, const std::string&) { EXPECT_EQ(Kind(d.Data("vorlan_config.ini")), "fifo"); }},
        {"the node's --profile is a pipe",
         [](Dirs& d)
         {
             Mkdir(d.Data());
             ASSERT_EQ(mkfifo(d.Data("vorlan_config.ini").c_str(), 0600), 0);
         },
         Run::NodeWithProfileAt,
         {},
         {},
         false,
         [](Dirs& d, const std::string&) { EXPECT_EQ(Kind(d.Data("vorlan_config.ini")), "fifo"); }},
        {"config.ini is a link to a script",
         [](Dirs& d)
         {
             Mkdir(d.Data());
             // Mode 0755 differs from the 0600 of the settings files here, so a change of mode
             // made through the link would show up in the check, as would a change of the text.
             WriteTextFile(d.outside.File("script"), kScript, 0755);
             ASSERT_EQ(symlink(d.outside.File("script").c_str(), d.Data("config.ini").c_str()), 0);
         },
         Run::Client,
         {kDamagedConfiguration, kSelectProfile}, // the start goes on as a first start
         0,
         false,
         [](Dirs& d, const std::string& log)
         {
             // The link went aside as it is, the start went on, and the script is untouched.
             EXPECT_NE(log.find("config.ini is a symbolic link, which is not followed"), std::string::npos);
             // A link at the .bad name shows that the link itself was renamed and not a copy of
             // its target saved.
             EXPECT_EQ(Kind(d.Data("config.ini.bad")), "link");
             EXPECT_NE(Kind(d.Data("config.ini")), "link");
             EXPECT_EQ(ReadTextFile(d.outside.File("script")), kScript);
             EXPECT_EQ(ModeOf(d.outside.File("script")), 0755u);
         }},
        {"the profile is a link to a script",
         [](Dirs& d)
         {
             GoodConfig(d);
             unlink(d.Data("vorlan_config.ini").c_str());
             WriteTextFile(d.outside.File("script"), kScript, 0755);
             ASSERT_EQ(symlink(d.outside.File("script").c_str(), d.Data("vorlan_config.ini").c_str()), 0);
         },
         Run::Client,
         {kDamagedProfile},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             // A profile's link stays in place, whereas a link at config.ini is moved aside.
             EXPECT_EQ(Kind(d.Data("vorlan_config.ini")), "link");
             EXPECT_EQ(ReadTextFile(d.outside.File("script")), kScript);
             EXPECT_EQ(ModeOf(d.outside.File("script")), 0755u);
         }},
        {"the profile was cut in the middle of a line",
         [](Dirs& d)
         {
             GoodConfig(d);
             // The missing newline after "Lovel" is the only sign of the cut: each line on its own
             // still looks like a group or a setting.
             WriteTextFile(d.Data("vorlan_config.ini"), "[user_info]\nforename=Ada\nsurname=Lovel", 0600);
         },
         Run::Client,
         {kDamagedProfile},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             // The damaged text has to survive byte for byte under the .bad name, while a new
             // profile with its version line takes the old place.
             EXPECT_EQ(ReadTextFile(d.Data("vorlan_config.ini.bad")),
                       "[user_info]\nforename=Ada\nsurname=Lovel");
             EXPECT_NE(ReadTextFile(d.Data("vorlan_config.ini")).find("config_file_version=1\n"),
                       std::string::npos);
         }},
        {"no line of the profile is a setting",
         [](Dirs& d)
         {
             GoodConfig(d);
             // The lines are complete this time, so only their content, with neither a group nor a
             // key, can give the file away as damaged.
             WriteTextFile(d.Data("vorlan_config.ini"), "Dear diary,\ntoday I\n", 0600);
         },
         Run::Client,
         {kDamagedProfile},
         {},
         false,
         [](Dirs& d, const std::string&)
         { EXPECT_EQ(ReadTextFile(d.Data("vorlan_config.ini.bad")), "Dear diary,\ntoday I\n"); }},
        {"a forename in Latin-1 in the profile",
         [](Dirs& d)
         {
             GoodConfig(d);
             // FC is a u with two dots in Latin-1 but no valid UTF-8. A \x escape runs on while
             // hex digits follow; it ends here because "r" is none, so a name with a letter from a
             // to f at that place would need a split literal.
             WriteTextFile(d.Data("vorlan_config.ini"),
                           "[app]\nconfig_file_version=1\n[user_info]\nforename=J\xFCrgen\n", 0600);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             // As UTF-8, FC becomes two bytes: C0 + (FC >> 6) = C3 and 80 + (FC & 3F) = BC. The
             // newline in front makes sure that the key starts its line.
             EXPECT_NE(ReadTextFile(d.Data("vorlan_config.ini")).find("\nforename=J\xC3\xBCrgen\n"),
                       std::string::npos);
             EXPECT_EQ(Kind(d.Data("vorlan_config.ini.bad")), "missing");
         }},
        {"a profile name in Latin-1 in config.ini",
         [](Dirs& d)
         {
             GoodConfig(d);
             WriteTextFile(d.Data("config.ini"),
                           ConfigIni({"profile_name=M\xFCller\nfile=/vorlan_config.ini\n"}), 0600);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             EXPECT_NE(ReadTextFile(d.Data("config.ini")).find("\nprofile_name=M\xC3\xBCller\n"),
                       std::string::npos);
             EXPECT_EQ(Kind(d.Data("config.ini.bad")), "missing");
         }},
        {"the active profile's record has no file",
         [](Dirs& d)
         {
             Mkdir(d.Data("profile"));
             // Record 1 is active but has no file line; record 2 is complete.
             WriteTextFile(
                 d.Data("config.ini"),
                 ConfigIni({"profile_name=Broken\n", "profile_name=Work\nfile=/profile/profile2.ini\n"}),
                 0600);
             WriteTextFile(d.Data("profile/profile2.ini"), "[app]\nconfig_file_version=1\n", 0600);
         },
         Run::Client,
         {kDamagedConfiguration},
         {},
         false,
         [](Dirs& d, const std::string& log)
         {
             EXPECT_NE(log.find("names no settings file"), std::string::npos) << log;
             // The two reasons must stay apart: a record without a file is not reported as one
             // with a refused path. The start then moves on to record 2 and saves that choice.
             EXPECT_EQ(log.find("outside the data directory"), std::string::npos) << log;
             EXPECT_NE(ReadTextFile(d.Data("config.ini")).find("active_profile=2\n"), std::string::npos);
         }},
        {"the only profile record names a refused path",
         [](Dirs& d)
         {
             Mkdir(d.Data());
             WriteTextFile(d.Data("config.ini"),
                           ConfigIni({"profile_name=Evil\nfile=/../../../etc/passwd\n"}), 0600);
         },
         Run::Client,
         {kDamagedConfiguration},
         {},
         false,
         [](Dirs& d, const std::string& log)
         {
             EXPECT_NE(log.find("outside the data directory"), std::string::npos) << log;
             // With no other record to fall back on, a new profile is made at this path.
             EXPECT_EQ(Kind(d.Data("profile/profile1.ini")), "file");
         }},
        {"temporary files of an interrupted save",
         [](Dirs& d)
         {
             GoodConfig(d);
             // These names follow one pattern beside their target: a dot, the file's name, and six
             // more characters. Each text breaks off early, as after a crash, and the start has to
             // remove all three files.
             WriteTextFile(d.Data(".config.ini.Ab12Cd"), "profile_number=", 0600);
             WriteTextFile(d.Data(".vorlan_config.ini.Xy34Zw"), "[gui", 0600);
             Mkdir(d.Data("contacts"));
             WriteTextFile(d.Data("contacts/.addressbook.xml.Qw56Er"), "<addressbook><cont", 0600);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             EXPECT_EQ(Kind(d.Data(".config.ini.Ab12Cd")), "missing");
             EXPECT_EQ(Kind(d.Data(".vorlan_config.ini.Xy34Zw")), "missing");
             EXPECT_EQ(Kind(d.Data("contacts/.addressbook.xml.Qw56Er")), "missing");
         }},
        {"a STUN server count out of range",
         [](Dirs& d)
         {
             GoodConfig(d);
             WriteTextFile(d.Data("vorlan_config.ini"),
                           "[app]\nconfig_file_version=1\n[ice/network]\nstun_server_count=100000\n", 0600);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             const std::string profile = ReadTextFile(d.Data("vorlan_config.ini"));
             // The bad count must not be saved as 256 either, and no server entry may be written
             // for it.
             EXPECT_EQ(profile.find("stun_server_count=256"), std::string::npos);
             EXPECT_EQ(profile.find("stun_server0="), std::string::npos) << profile;
         }},
        {"logs of this run's second and the next ones exist",
         [](Dirs& d)
         {
             Mkdir(d.Data("log"));
             d.arrangedAt = time(nullptr);
             // Takes the names of this second and the 119 after it, so a client that starts within
             // two minutes finds its own log name in use.
             for (time_t at = d.arrangedAt; at < d.arrangedAt + 120; ++at)
                 WriteTextFile(d.Data("log/" + LogName(at)), "an earlier run\n", 0600);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             // ASSERT stops at the first changed file instead of reporting up to 120 of them.
             for (time_t at = d.arrangedAt; at < d.arrangedAt + 120; ++at)
                 ASSERT_EQ(ReadTextFile(d.Data("log/" + LogName(at))), "an earlier run\n") << LogName(at);
             // The 120 earlier logs and one new file: the client found a free name and neither
             // overwrote a log nor went without one.
             EXPECT_EQ(Capture("ls '" + d.Data("log") + "' | wc -l"), "121\n");
         }},
        {"the log folder is a link",
         [](Dirs& d)
         {
             Mkdir(d.Data());
             Mkdir(d.outside.File("logs"));
             ASSERT_EQ(symlink(d.outside.File("logs").c_str(), d.Data("log").c_str()), 0);
         },
         Run::Client,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         {
             // Option -A lists hidden files too, so empty output means that nothing at all was
             // written through the link.
             EXPECT_EQ(Capture("ls -A '" + d.outside.File("logs") + "'"), "");
             EXPECT_EQ(Kind(d.Data("log")), "link");
         }},
        {"the lock folder is a file",
         [](Dirs& d) { WriteTextFile(d.runtime.File("vorlan"), "not a folder\n", 0600); },
         Run::SecondIsRefused,
         {},
         {},
         false,
         nullptr},
        {"the lock folder is a link",
         [](Dirs& d)
         {
             Mkdir(d.outside.File("locks"));
             ASSERT_EQ(symlink(d.outside.File("locks").c_str(), d.runtime.File("vorlan").c_str()), 0);
         },
         Run::SecondIsRefused,
         {},
         {},
         false,
         [](Dirs& d, const std::string&)
         { EXPECT_EQ(Capture("ls -A '" + d.outside.File("locks") + "'"), ""); }},
        {"the lock file is a link",
         [](Dirs& d)
         {
             Mkdir(d.runtime.File("vorlan"));
             // The target does not exist. An open with O_CREAT that followed the link would create
             // it, which the check would notice.
             ASSERT_EQ(symlink(d.outside.File("target").c_str(),
                               d.runtime.File("vorlan/VORLAN-" + LoginOf(geteuid())).c_str()),
                       0);
         },
         Run::SecondIsRefused,
         {},
         {},
         false,
         [](Dirs& d, const std::string&) { EXPECT_EQ(Kind(d.outside.File("target")), "missing"); }},
        {"no instance lock can be taken",
         [](Dirs& d)
         {
             // Both places for the lock are blocked: a file stands where the runtime folder's
             // "vorlan" should be, and a folder stands at the lock file's name in the data folder.
             // The client must then refuse to start, with the same box and code as a second
             // instance.
             WriteTextFile(d.runtime.File("vorlan"), "not a folder\n", 0600);
             Mkdir(d.Data("VORLAN-" + LoginOf(geteuid())));
         },
         Run::Client,
         {kInstances},
         255,
         false,
         nullptr},
        {"config.ini is write-protected",
         [](Dirs& d)
         {
             GoodConfig(d);
             WriteTextFile(d.Data("vorlan_config.ini"), "[app]\nconfig_file_version=1\n", 0600);
             chmod(d.Data("config.ini").c_str(), 0400);
         },
         Run::Client,
         {},
         {},
         true,
         [](Dirs& d, const std::string&)
         {
             // Replacing a file by rename needs write permission on its folder only, so mode 0400
             // alone would not stop such a save. Text and mode are therefore both compared.
             EXPECT_EQ(ReadTextFile(d.Data("config.ini")), kOneProfile);
             EXPECT_EQ(ModeOf(d.Data("config.ini")), 0400u);
         }},
        {"the profile is write-protected",
         [](Dirs& d)
         {
             GoodConfig(d);
             WriteTextFile(d.Data("vorlan_config.ini"), "[app]\nconfig_file_version=1\n", 0400);
         },
         Run::Client,
         {},
         {},
         true,
         [](Dirs& d, const std::string&)
         {
             EXPECT_EQ(ReadTextFile(d.Data("vorlan_config.ini")), "[app]\nconfig_file_version=1\n");
             EXPECT_EQ(ModeOf(d.Data("vorlan_config.ini")), 0400u);
         }},
    };
    // Cases that cannot run are collected, because GTEST_SKIP returns from the test and would drop
    // the cases after it.
    std::vector<std::string> notRun;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ONLY selects by a part of the description: ONLY="lock folder" runs the two cases with
        // that text.
        if (getenv("ONLY") && std::string(c.what).find(getenv("ONLY")) == std::string::npos)
            continue;
        Dirs dirs;
        c.arrange(dirs);
        if (c.run == Run::SecondIsRefused)
        {
            RunSecondIsRefused(dirs, c);
            continue;
        }
        if (c.run == Run::NodeWithProfileAt)
        {
            RunNode(dirs, c);
            continue;
        }
        ClientProcess client(dirs.home.Path(), dirs.runtime.Path());
        if (!Prepare(client, dirs, c.ordinaryUser))
        {
            notRun.push_back(c.what);
            continue;
        }
        ASSERT_TRUE(client.Start());
        // An ASSERT that fails in there returns to this point only, so the check below still runs
        // and may add failures that follow from the first.
        RunClient(client, c);
        if (c.check)
            c.check(dirs, client.Stderr());
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not run (needs an ordinary user who can run the build): " << notRun.front();
}

} // namespace
