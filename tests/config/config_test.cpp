// Guards the profile settings store: the exact file a new profile gets, load defaults and
// kept values across a profile switch, write-through (never in kiosk mode), numbers in any
// locale, 16-bit ports, the STUN list, the random port, the SIP password, display names,
// notifications and the recovery from unreadable or unwritable files.
#include <clocale>
#include <cmath>
#include <optional>

#include "config/password_scramble.h"
#include "config_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

using namespace config_test;

namespace
{

// The value of key in [group] of an ini text, or nothing.
std::optional<std::string> IniValue(const std::string& text, const std::string& group, const std::string& key)
{
    // The text is scanned here by hand instead of through Config, so that an error shared by its
    // reader and writer cannot hide from the tests.
    std::istringstream lines(text);
    std::string line;
    std::string current;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line[0] == '[')
        {
            // For "[gui/chat]" the bracket is found at 9, so 8 characters from position 1 are
            // taken: "gui/chat".
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them. The value
        // comes back raw, as stored. A key with nothing after the sign gives an empty string, an
        // absent key gives nullopt, and the tests rely on that difference.
        size_t equals = line.find('=');
        if (current == group && equals != std::string::npos && line.substr(0, equals) == key)
        {
            return line.substr(equals + 1);
        }
    }
    return std::nullopt;
}

// Starts a Config before each test but loads no profile, so that a test decides itself what the
// first load finds. The pointer config_ does not own the object: a test that calls DeleteInstances
// and goes on must start a new Config and assign the pointer again.
class ConfigTest : public DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        config_ = StartedConfig();
        profile_ = Config::GetDataDirectory() + "/profile.ini";
    }

    // Loads a profile file with the given content. The open file is saved first, so that
    // its pending changes do not overwrite the new content when it is closed.
    void LoadText(const std::string& text, const std::string& path = std::string())
    {
        // The helper returns void because the ASSERT macros need that. An empty path stands for
        // the usual profile file.
        std::string file = path.empty() ? profile_ : path;
        ASSERT_TRUE(config_->Save());
        WriteFile(file, text);
        ASSERT_TRUE(config_->Load(file));
    }

    // Reads the usual profile file even when another one is loaded; tests that switch profiles
    // read the other file by its own path.
    std::string FileText() { return ReadTextFile(profile_); }

    Config* config_ = nullptr;
    std::string profile_;
};

// --- the file of a new profile ---------------------------------------------------------

TEST_F(ConfigTest, NewProfileFileMatchesTheHandWrittenGoldenFile)
{
    // Loading a path that does not exist creates the file at once, which is why the text can be
    // compared without a Save.
    ASSERT_TRUE(config_->Load(profile_));

    std::string golden =
        ReadTextFile(std::string(VORLAN_SOURCE_DIR) + "/tests/config/golden/new_profile.ini");
    // Without this check an empty golden text could match an empty profile file and the test would
    // pass for nothing.
    ASSERT_FALSE(golden.empty());
    // The built-in STUN list is not stored, whatever the build names.
    EXPECT_EQ(FileText(), golden);
    EXPECT_EQ(FileMode(profile_), 0600u);
}

TEST_F(ConfigTest, NewProfileReadsBackTheSameFile)
{
    ASSERT_TRUE(config_->Load(profile_));
    std::string first = FileText();
    // The second instance takes its values from the file instead of from memory. A value that is
    // written in one form and read back in another would change the text at the next save.
    DeleteInstances();
    config_ = StartedConfig();
    ASSERT_TRUE(config_->Load(profile_));
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(FileText(), first);
}

// The test build names none, so that no test sends to a server outside the machine.
TEST_F(ConfigTest, TestBuildNamesNoStunServer)
{
#ifdef VORLAN_TEST_EXPECT_NO_STUN_SERVERS
    EXPECT_TRUE(Config::GetBuiltinStunServers().empty());
#else
    GTEST_SKIP() << "built with a list of STUN servers";
#endif
}

// The values a profile file without keys gives, setting by setting.
TEST_F(ConfigTest, NewProfileValues)
{
    ASSERT_TRUE(config_->Load(profile_));
    Config& c = *config_;
    // The casts bring flags, integers and fractions into one table. Texts and the STUN list do not
    // fit it and are compared after the loop.
    const struct
    {
        const char* name;
        double value;
        double expected;
    } rows[] = {
        {"displayed name index", (double)c.GetGeneralDisplayedNameIndex(), 2},
        {"wizard started", (double)c.GetWizardStarted(), 1},
        {"wizard page", (double)c.GetWizardPageIndex(), 0},
        {"language index", (double)c.GetLanguageIndex(), -1},
        {"main window x", (double)c.GetGeneralMainwindowPosition().first, -1},
        {"main window height", (double)c.GetGeneralMainwindowSize().second, -1},
        {"chat send key", (double)c.GetChatSendKeyIndex(), 2},
        {"chat prefix", (double)c.GetChatMessagePrefixIndex(), 1},
        {"chat colours", (double)c.GetChatUseColor(), 1},
        {"chat font", (double)c.GetChatFontSize(), 10},
        {"microphone index", (double)c.GetAudioMicrophoneVoiceDeviceIndex(), -1},
        {"microphone rate", (double)c.GetAudioMicrophoneVoiceSampleRate(), 48000},
        {"playback rate", (double)c.GetAudioPlaybackAudioSampleRate(), 48000},
        {"voice latency", c.GetAudioPlaybackVoiceLatency(), 0.1},
        {"audio latency", c.GetAudioPlaybackAudioLatency(), 0.1},
        {"voice volume", c.GetAudioPlaybackVoiceVolume(), 0},
        {"mixer volume", c.GetAudioMicrophoneVoiceMixerVolume(), -1},
        {"echo cancellation", (double)c.GetAudioEnableAec(), 1},
        {"dereverberation", (double)c.GetAudioEnableDereverbation(), 1},
        {"audio error", (double)c.GetAudioLastError(), 0},
        {"video device", (double)c.GetVideoDeviceIndex(), -1},
        {"video brightness", c.GetVideoInputBrightness(), 0.5},
        {"video gain auto", (double)c.GetVideoInputGainAuto(), 0},
        {"smoothing", (double)c.GetVideoSmoothingEnabled(), 1},
        {"mirror preview", (double)c.GetVideoMirrorPreview(), 1},
        {"member window width", (double)c.GetVideoWindowsVideowindowSize().first, 320},
        {"preview height", (double)c.GetVideoWindowsLocalvideoSize().second, 240},
        {"preview x", (double)c.GetVideoWindowsLocalvideoPosition().first, -1},
        {"arrange rows", (double)c.GetVideoWindowsArrangeRowsChecked(), 1},
        {"always on top", (double)c.GetVideoWindowsAllAlwaysOnTopChecked(), 0},
        {"port", (double)c.GetNetworkDefaultPort(), 5530},
        {"random port", (double)c.GetNetworkRandomPort(), 0},
        {"upload", (double)c.GetNetworkUserUpload(), 128},
        {"download", (double)c.GetNetworkUserDownload(), 1024},
        {"ratio", (double)c.GetNetworkBandwidthRatio(), 100},
        {"http proxy port", (double)c.GetNetworkHttpProxyPort(), 3128},
        {"https proxy port", (double)c.GetNetworkHttpsProxyPort(), 3128},
        {"sip activated", (double)c.GetSipActivated(), -1},
    };
    for (const auto& row : rows)
    {
        EXPECT_DOUBLE_EQ(row.value, row.expected) << row.name;
    }
    EXPECT_EQ(c.GetIceNetworkStunServers(), Config::GetBuiltinStunServers());
    EXPECT_EQ(c.GetSipAddress(), "");
    EXPECT_EQ(c.GetSipPwd(), "");
}

TEST_F(ConfigTest, BuiltInValuesBeforeTheFirstLoadAndSettersChangeNothing)
{
    // The values before a load are not the load defaults: chat colours are off here but on in a
    // new profile, and the preview size is -1 by -1 instead of 320 by 240.
    EXPECT_FALSE(config_->GetChatUseColor());
    EXPECT_EQ(config_->GetVideoWindowsLocalvideoSize(), IntPair(-1, -1));
    EXPECT_EQ(config_->GetGeneralChatSize(), IntPair(0, 0));

    // With no profile loaded a setter is ignored in memory too: the 22 is dropped and the getter
    // still gives 10.
    config_->SetChatFontSize(22);
    config_->SetUserInfoForename("Ann");
    config_->SetIceNetworkStunServers({"stun.invalid"});
    config_->SetSipPwd("secret");
    EXPECT_EQ(config_->GetChatFontSize(), 10);
    EXPECT_EQ(config_->GetUserInfoForename(), "");
    EXPECT_EQ(config_->GetIceNetworkStunServers(), Config::GetBuiltinStunServers());
    // Having no profile to write counts as success, not as a failed save.
    EXPECT_TRUE(config_->Save());

    // Any load replaces the built-in preview size by the load default.
    LoadText("");
    EXPECT_EQ(config_->GetVideoWindowsLocalvideoSize(), IntPair(320, 240));
}

TEST_F(ConfigTest, GeometryPairsReachTheFileOnlyThroughTheirSetters)
{
    ASSERT_TRUE(config_->Load(profile_));
    // Tests for an absent key, not for a zero or empty value: the getter answers -1 for this
    // position, yet a new file holds no such key.
    EXPECT_FALSE(IniValue(FileText(), "gui/general", "mainwindow_position_x"));
    config_->SetGeneralMainwindowPosition(IntPair(10, 20));
    config_->SetGeneralChatSize(IntPair(300, 200));
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "gui/general", "mainwindow_position_x"), "10");
    EXPECT_EQ(IniValue(FileText(), "gui/general", "mainwindow_position_y"), "20");
    EXPECT_EQ(IniValue(FileText(), "gui/general", "chat_size_height"), "200");
}

TEST_F(ConfigTest, ReadOnlySettingsAreWrittenBackAsRead)
{
    // No setter is called for these keys, so Save has to carry them over from the load. If it left
    // one out, saving would lose what the user had put in the file.
    LoadText("[gui/general/mainwindow]\nuse_small_icons=1\ntoolbar_display_index=3\n[wb]\nWidth=77\n");
    EXPECT_TRUE(config_->GetGeneralMainwindowUseSmallIcons());
    EXPECT_EQ(config_->GetGeneralMainwindowToolbarDisplayIndex(), 3);
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "gui/general/mainwindow", "use_small_icons"), "1");
    EXPECT_EQ(IniValue(FileText(), "gui/general/mainwindow", "toolbar_display_index"), "3");
    EXPECT_EQ(IniValue(FileText(), "wb", "Width"), "77");
}

// --- write-through, kiosk mode ----------------------------------------------------------

TEST_F(ConfigTest, SettersWriteThroughAndSaveFlushes)
{
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetChatFontSize(14);
    config_->SetUserInfoSurname("Brown");
    // 0.75 has an exact binary form, so its text can be compared character by character.
    config_->SetVideoInputGamma(0.75);
    config_->SetVideoWindowsSpeakervideoSize(IntPair(640, 480));
    ASSERT_TRUE(config_->Save());
    std::string text = FileText();
    EXPECT_EQ(IniValue(text, "gui/chat", "font_size"), "14");
    EXPECT_EQ(IniValue(text, "user_info", "surname"), "Brown");
    EXPECT_EQ(IniValue(text, "gui/video", "input_gamma"), "0.75");
    EXPECT_EQ(IniValue(text, "gui/video/windows", "speakervideo_width"), "640");
    // The name settings also feed the own user record, so the setter has to change both.
    EXPECT_EQ(config_->GetUserInfo().GetUserProfile().GetSurname(), "Brown");
}

// A setting is on disk a moment after its setter, without a Save or an exit (a crash then loses
// at most that moment); changes close together reach the file together, and Flush writes at once.
TEST_F(ConfigTest, SettersReachTheDiskWithinTheWriteDelay)
{
    ASSERT_TRUE(config_->Load(profile_));
    // Reads the file anew at each call, so waiting on it watches the disk and not the value in
    // memory.
    const auto font = [this] { return IniValue(FileText(), "gui/chat", "font_size"); };
    struct Change
    {
        const char* what;
        std::function<void()> set;
        std::function<bool()> onDisk;
    };
    // Each row pairs a change with the proof that it arrived. The pair row needs both values in
    // one reading of the file. The password row asks for any non-empty text, since what is stored
    // is scrambled.
    const Change changes[] = {
        {"a number", [this] { config_->SetChatFontSize(19); }, [&] { return font() == "19"; }},
        {"a text and a pair in one moment",
         [this]
         {
             config_->SetUserInfoSurname("Brown");
             config_->SetVideoWindowsSpeakervideoSize(IntPair(640, 480));
         },
         [this]
         {
             const std::string text = FileText();
             return IniValue(text, "user_info", "surname") == "Brown" &&
                    IniValue(text, "gui/video/windows", "speakervideo_width") == "640";
         }},
        {"the STUN list", [this] { config_->SetIceNetworkStunServers({"s.invalid"}); },
         [this] { return IniValue(FileText(), "ice/network", "stun_server0") == "s.invalid"; }},
        {"the SIP password", [this] { config_->SetSipPwd("pw"); },
         [this] { return IniValue(FileText(), "gui/sip", "pwd").value_or("").size() > 0; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        // The new value must not be on disk yet, or the wait below would succeed without a write.
        ASSERT_FALSE(change.onDisk());
        change.set();
        EXPECT_TRUE(WaitUntil(change.onDisk, 2000)) << FileText();
    }
    // Flush writes what waits at once.
    config_->SetChatFontSize(23);
    ASSERT_TRUE(config_->FlushPendingWrites());
    EXPECT_EQ(font(), "23");
    // What is on disk is the newest value, also after the writer thread has run.
    config_->SetChatFontSize(24);
    // Two changes in a row leave the writer an older value, 24, that it could still bring. The
    // check after the flush would show 24 if it overwrote 25.
    config_->SetChatFontSize(25);
    EXPECT_TRUE(WaitUntil([&] { return font() == "25"; }, 2000));
    ASSERT_TRUE(config_->FlushPendingWrites());
    EXPECT_EQ(font(), "25");
}

// A profile switch writes the old profile's changes into its own file; a change made just
// before the switch never lands in the new profile's file, and no late write brings an older
// value back.
TEST_F(ConfigTest, PendingChangesStayWithTheirProfileAcrossASwitch)
{
    const std::string other = Config::GetDataDirectory() + "/other.ini";
    // Both files are created first, so the switch under test runs between existing files and no
    // first-time write blurs the result.
    ASSERT_TRUE(config_->Load(profile_));
    ASSERT_TRUE(config_->Load(other));
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetChatFontSize(31);
    ASSERT_TRUE(config_->Load(other)); // at once, before the write delay has passed
    EXPECT_EQ(IniValue(FileText(), "gui/chat", "font_size"), "31");
    // This change is made after the switch and belongs to the other file. The first profile has to
    // keep its 31 while the other one gets 9.
    config_->SetChatFontSize(9);
    ASSERT_TRUE(config_->FlushPendingWrites());
    EXPECT_EQ(IniValue(ReadTextFile(other), "gui/chat", "font_size"), "9");
    EXPECT_EQ(IniValue(FileText(), "gui/chat", "font_size"), "31");
}

// In kiosk mode no setter writes, also after the writer's moment.
TEST_F(ConfigTest, KioskModeWritesNothingLater)
{
    // The file is made in normal mode, and the instance is ended before the snapshot so that no
    // waiting write can alter the folder afterwards.
    ASSERT_TRUE(config_->Load(profile_));
    DeleteInstances();
    const auto before = Snapshot(dataDir_);
    kioskMode = true;
    config_ = StartedConfig();
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetChatFontSize(30);
    config_->SetGeneralMainwindowSize(IntPair(800, 600));
    // Skipping the write is not an error in kiosk mode, so the flush reports success.
    EXPECT_TRUE(config_->FlushPendingWrites());
    EXPECT_EQ(Snapshot(dataDir_), before);
    EXPECT_EQ(config_->GetChatFontSize(), 30);
}

TEST_F(ConfigTest, KioskModeChangesNoFile)
{
    // Kiosk mode needs an existing profile to leave alone, so a normal run creates it first.
    ASSERT_TRUE(config_->Load(profile_));
    DeleteInstances();
    auto before = Snapshot(dataDir_);

    kioskMode = true;
    config_ = StartedConfig();
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetChatFontSize(30);
    config_->SetNetworkDefaultPort(6000);
    config_->SetNetworkRandomPort(true);
    config_->SetIceNetworkStunServers({"a.invalid", "b.invalid"});
    config_->SetSipPwd("secret");
    config_->SetGeneralMainwindowSize(IntPair(800, 600));
    EXPECT_EQ(config_->GetChatFontSize(), 30); // memory follows the setters
    EXPECT_EQ(config_->GetIceNetworkStunServers().size(), 2u);
    EXPECT_EQ(config_->GetSipPwd(), "secret");
    EXPECT_TRUE(config_->Save());
    // Outside kiosk mode this flag deletes the profile file when the instance ends. Here the file
    // has to survive it.
    config_->SetResetOnExit(true);
    // The instance ends before the folders are compared, so that anything written or deleted on
    // the way out is noticed as well.
    DeleteInstances();

    EXPECT_EQ(Snapshot(dataDir_), before);
}

TEST_F(ConfigTest, KioskModeDoesNotCreateAMissingProfileFile)
{
    // The flag is set after SetUp has started the Config, so the mode has to work on an instance
    // that is already running. The load succeeds although there is no file and none is made.
    kioskMode = true;
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetChatFontSize(12);
    EXPECT_TRUE(config_->Save());
    DeleteInstances();
    EXPECT_FALSE(Exists(profile_));
}

// --- load rules ----------------------------------------------------------------------------

TEST_F(ConfigTest, KeptRowsSurviveAProfileSwitchDefaultRowsDoNot)
{
    LoadText("[gui/chat]\nfont_size=17\nsend_key_index=4\n[gui/notification]\nsound_enabled=0\n"
             "[gui/sip]\nport=5070\ntime=600\nrefresh_time=300\n"
             "[gui/audio/playback]\nvoice_latency=0.3\n");
    EXPECT_EQ(config_->GetChatFontSize(), 17);
    EXPECT_DOUBLE_EQ(config_->GetAudioPlaybackVoiceLatency(), 0.3);

    // The second file has none of the keys above. Kept settings hold the value of the profile
    // before, such as font size 17 and SIP port 5070, while the voice latency falls from 0.3 to
    // its default 0.1.
    LoadText("[app]\nconfig_file_version=1\n", Config::GetDataDirectory() + "/other.ini");
    EXPECT_EQ(config_->GetChatFontSize(), 17);
    EXPECT_EQ(config_->GetChatSendKeyIndex(), 4);
    EXPECT_FALSE(config_->GetNotificationSoundEnabled());
    EXPECT_EQ(config_->GetSipPort(), 5070);
    EXPECT_EQ(config_->GetSipTime(), 600);
    EXPECT_EQ(config_->GetSipRefreshTime(), 300);
    EXPECT_DOUBLE_EQ(config_->GetAudioPlaybackVoiceLatency(), 0.1);
}

TEST_F(ConfigTest, OnlyVersionOneKeepsTheWizardState)
{
    // A null version leaves the whole [app] group out. Rearmed means that the stored 0 and page 3
    // are replaced by a started wizard on page 0.
    const struct
    {
        const char* version;
        bool rearmed;
    } rows[] = {{nullptr, true}, {"0", true}, {"2", true}, {"1", false}};
    for (const auto& row : rows)
    {
        std::string text = "[gui/wizard]\nstarted=0\npage_index=3\n";
        if (row.version != nullptr)
        {
            text += std::string("[app]\nconfig_file_version=") + row.version + "\n";
        }
        LoadText(text);
        ASSERT_TRUE(config_->Save());
        EXPECT_EQ(config_->GetWizardStarted(), row.rearmed) << (row.version ? row.version : "missing");
        EXPECT_EQ(config_->GetWizardPageIndex(), row.rearmed ? 0 : 3);
        // Save writes version 1 whatever was read, so the wizard state set from then on is kept at
        // the next load.
        EXPECT_EQ(IniValue(FileText(), "app", "config_file_version"), "1");
    }
}

TEST_F(ConfigTest, DoublesReadBackWhateverTheDecimalSeparator)
{
    // The order of the rows matters. The row before "abc" leaves 1e-05 in memory, so the expected
    // 0.1 shows that bad text gives the default and not the value held before. "0.2.5" is refused
    // as a whole, not read up to its second point.
    const struct
    {
        const char* text;
        double expected;
    } rows[] = {
        {"0.25", 0.25}, {"0,25", 0.25}, {"-1", -1}, {"1e-05", 1e-05}, {"abc", 0.1}, {"", 0.1}, {"0.2.5", 0.1},
    };
    for (const auto& row : rows)
    {
        LoadText(std::string("[gui/audio/playback]\nvoice_latency=") + row.text + "\n");
        EXPECT_DOUBLE_EQ(config_->GetAudioPlaybackVoiceLatency(), row.expected) << row.text;
    }
}

// Builds a locale with a decimal comma when the locale sources are installed.
std::string MakeCommaLocale(const std::string& folder)
{
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    // An empty result tells the caller that the locale could not be built, and the test is then
    // skipped instead of failing.
    if (system(command.c_str()) != 0)
    {
        return std::string();
    }
    // The C library looks in this folder for locales, so setlocale finds the new one although it
    // is not installed on the system.
    setenv("LOCPATH", folder.c_str(), 1);
    return "de_DE.UTF-8";
}

TEST_F(ConfigTest, DoublesWrittenInACommaLocaleReadInAPointLocaleAndBack)
{
    std::string locale = MakeCommaLocale(root_);
    // The condition also does work: setlocale switches the process to the decimal comma, which has
    // to stay on for the load and the save below.
    if (locale.empty() || setlocale(LC_NUMERIC, locale.c_str()) == nullptr)
    {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetAudioSdZcrThreshold(0.375);
    ASSERT_TRUE(config_->Save());
    std::string written = FileText();
    setlocale(LC_NUMERIC, "C");
    // The stored text follows the locale of the writer, so the comma is in the file. The reader
    // must accept it under the "C" locale set just above.
    EXPECT_EQ(IniValue(written, "audio", "sd_zcr_threshold"), "0,375");

    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_DOUBLE_EQ(config_->GetAudioSdZcrThreshold(), 0.375);
    config_->SetAudioSdEnergyThreshold(2.5);
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "audio", "sd_energy_threshold"), "2.5");

    // Now the other direction: a point written under "C" is read while the comma locale is on.
    ASSERT_NE(setlocale(LC_NUMERIC, locale.c_str()), nullptr);
    ASSERT_TRUE(config_->Load(profile_));
    // The value is kept in a variable so that the process is back in the "C" locale before the
    // check.
    double energy = config_->GetAudioSdEnergyThreshold();
    setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(energy, 2.5);
}

TEST_F(ConfigTest, PortsAreCutTo16Bits)
{
    // Numbers that can be read keep their low 16 bits: 70000 - 65536 = 4464, 65536 gives 0 and -1
    // gives 65535. Text, and a number too large to be read at all, give the default instead.
    const struct
    {
        const char* text;
        uint16_t expected;
    } rows[] = {{"70000", 4464}, {"5531", 5531}, {"-1", 65535},
                {"65536", 0},    {"x", 5530},    {"99999999999", 5530}};
    for (const auto& row : rows)
    {
        LoadText(std::string("[gui/network]\ndefault_port=") + row.text + "\nhttp_proxy_port=" + row.text +
                 "\n");
        EXPECT_EQ(config_->GetNetworkDefaultPort(), row.expected) << row.text;
        // In this table 5530 stands for "the default", which for the proxy port is 3128. A new row
        // must not use 5530 as an ordinary port, because this line would then expect 3128.
        EXPECT_EQ(config_->GetNetworkHttpProxyPort(), row.expected == 5530 ? 3128 : row.expected) << row.text;
    }
}

TEST_F(ConfigTest, NumbersThatDoNotFitOrAreNoNumbersGiveTheDefault)
{
    // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits; the default
    // -1 shows that it is refused. Likewise "12abc" is not read as 12.
    LoadText("[gui/chat]\nkey_code=4294967296\nsash_position=12abc\nctrl_pressed=2\n");
    EXPECT_EQ(config_->GetChatKeyCode(), -1);
    EXPECT_EQ(config_->GetChatSashPosition(), 0);
    EXPECT_TRUE(config_->GetChatCtrlPressed()); // any other number than 0 is true
}

// --- STUN list ----------------------------------------------------------------------------------

TEST_F(ConfigTest, StunListFromTheFile)
{
    // The count sets the length of the list. Entry 1 is missing, so an empty text holds its place
    // and c.invalid stays at index 2.
    LoadText("[ice/network]\nstun_server_count=3\nstun_server0=a.invalid\nstun_server2=c.invalid\n");
    EXPECT_EQ(config_->GetIceNetworkStunServers(), (std::vector<std::string>{"a.invalid", "", "c.invalid"}));

    // A count of 0 is a real, empty list and outranks the entry that is still in the file. Saving
    // then removes that leftover entry.
    LoadText("[ice/network]\nstun_server_count=0\nstun_server0=a.invalid\n");
    EXPECT_TRUE(config_->GetIceNetworkStunServers().empty());
    ASSERT_TRUE(config_->Save());
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_TRUE(config_->GetIceNetworkStunServers().empty());
    EXPECT_FALSE(IniValue(FileText(), "ice/network", "stun_server0"));
}

TEST_F(ConfigTest, MissingStunCountKeepsAListInMemory)
{
    LoadText("[ice/network]\nstun_server_count=1\nstun_server0=kept.invalid\n");
    // This file has no count at all, which differs from a count of 0: the list of the profile
    // before stays in memory.
    LoadText("", Config::GetDataDirectory() + "/other.ini");
    EXPECT_EQ(config_->GetIceNetworkStunServers(), std::vector<std::string>{"kept.invalid"});
}

TEST_F(ConfigTest, StunSetterReplacesAllNumberedEntries)
{
    ASSERT_TRUE(config_->Load(profile_));
    config_->SetIceNetworkStunServers({"a.invalid", "b.invalid", "c.invalid"});
    // Going from three entries to one must remove the old tail too; otherwise stun_server1 and
    // stun_server2 would stay in the file beside a count of 1.
    config_->SetIceNetworkStunServers({"z.invalid"});
    ASSERT_TRUE(config_->Save());
    std::string text = FileText();
    EXPECT_EQ(IniValue(text, "ice/network", "stun_server_count"), "1");
    EXPECT_EQ(IniValue(text, "ice/network", "stun_server0"), "z.invalid");
    EXPECT_FALSE(IniValue(text, "ice/network", "stun_server1"));
    EXPECT_FALSE(IniValue(text, "ice/network", "stun_server2"));
}

TEST_F(ConfigTest, StunCountOutOfRangeTakesTheEntriesPresent)
{
    // The count below is the largest 32-bit signed number. The time limit would catch a load that
    // tries each index up to it.
    auto start = std::chrono::steady_clock::now();
    LoadText("[ice/network]\nstun_server_count=2147483647\nstun_server0=a.invalid\nstun_server7=b.invalid\n");
    // With a count out of range the entries found are put together without gaps, so entry 7
    // becomes the second. Within range a gap would give an empty text instead.
    EXPECT_EQ(config_->GetIceNetworkStunServers(), (std::vector<std::string>{"a.invalid", "b.invalid"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(config_->Save());
    // Saving replaces the bad count by the real length, so the next load takes the normal path.
    EXPECT_EQ(IniValue(FileText(), "ice/network", "stun_server_count"), "2");
    EXPECT_FALSE(IniValue(FileText(), "ice/network", "stun_server2"));
}

TEST_F(ConfigTest, BuiltinStunListIsNotStoredSoALaterBuildsListReachesTheProfile)
{
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_FALSE(IniValue(FileText(), "ice/network", "stun_server_count")); // a new profile
    config_->SetIceNetworkStunServers({"own.invalid"});
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "ice/network", "stun_server_count"), "1");
    // Back to the built-in list: the count goes, and with it the stored entries.
    config_->SetIceNetworkStunServers(Config::GetBuiltinStunServers());
    ASSERT_TRUE(config_->Save());
    // A file without a count follows the built-in list. A stored copy would tie the profile to the
    // servers of the build that wrote it.
    EXPECT_FALSE(IniValue(FileText(), "ice/network", "stun_server_count"));
    EXPECT_FALSE(IniValue(FileText(), "ice/network", "stun_server0"));
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_EQ(config_->GetIceNetworkStunServers(), Config::GetBuiltinStunServers());
}

// --- ports ------------------------------------------------------------------------------------------

TEST_F(ConfigTest, RandomPortIsDrawnAtEveryLoadAndNeverWritten)
{
    LoadText("[gui/network]\nrandom_port=1\ndefault_port=6001\n");
    std::vector<uint16_t> ports;
    for (int i = 0; i < 20; ++i)
    {
        // Each load draws a port again, so the stored 6001 must not come back while the random
        // port is on.
        ASSERT_TRUE(config_->Load(profile_));
        uint16_t port = config_->GetNetworkDefaultPort();
        EXPECT_GE(port, 5000);
        ports.push_back(port);
        // A port set while the random port is on does not reach the file, which is why 6001 and
        // not 7000 is expected after the save.
        config_->SetNetworkDefaultPort(7000);
        ASSERT_TRUE(config_->Save());
        EXPECT_EQ(IniValue(FileText(), "gui/network", "default_port"), "6001");
    }
    // unique drops equal neighbours, so the ports are sorted first. More than one distinct port in
    // twenty loads is enough; single draws may repeat.
    std::sort(ports.begin(), ports.end());
    EXPECT_GT(std::unique(ports.begin(), ports.end()) - ports.begin(), 1);

    config_->SetNetworkRandomPort(false); // back to the stored port
    EXPECT_EQ(config_->GetNetworkDefaultPort(), 6001);
    config_->SetNetworkDefaultPort(6002);
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "gui/network", "default_port"), "6002");
    EXPECT_EQ(IniValue(FileText(), "gui/network", "random_port"), "0");
}

// --- names ----------------------------------------------------------------------------------------

TEST_F(ConfigTest, DisplayNameRules)
{
    ASSERT_TRUE(config_->Load(profile_));
    // Index 0 takes the forename, then the surname, then the nickname. Index 1 takes the surname,
    // then the forename. Index 2 joins both with a space and 3 puts the surname first with a
    // comma, which goes when a part is missing. The unknown index 7 acts like 1. With the nickname
    // flag on, a non-empty nickname wins over the index.
    const struct
    {
        const char* forename;
        const char* surname;
        const char* nickname;
        int index;
        bool useNick;
        const char* expected;
    } rows[] = {
        {"Ann", "", "", 2, false, "Ann"},         {"Ann", "Lee", "", 2, false, "Ann Lee"},
        {"Ann", "Lee", "", 3, false, "Lee, Ann"}, {"Ann", "Lee", "al", 0, false, "Ann"},
        {"", "Lee", "al", 0, false, "Lee"},       {"", "", "al", 0, false, "al"},
        {"Ann", "Lee", "al", 1, false, "Lee"},    {"Ann", "", "al", 1, false, "Ann"},
        {"Ann", "", "al", 3, false, "Ann"},       {"Ann", "Lee", "al", 7, false, "Lee"},
        {"Ann", "Lee", "al", 2, true, "al"},      {"Ann", "Lee", "al", 3, true, "al"},
        {"Ann", "Lee", "", 3, true, "Lee, Ann"},
    };
    for (const auto& row : rows)
    {
        // The flag is not an argument of the formatting call but a setting it reads, so each row
        // sets it first.
        config_->SetGeneralUseNickName(row.useNick);
        EXPECT_EQ(config_->FormatDisplayName(row.forename, row.surname, row.nickname, row.index),
                  row.expected)
            << row.forename << "/" << row.surname << "/" << row.nickname << " index " << row.index;
    }
    // The last rows left the flag on, and the nickname "al" would win below.
    config_->SetGeneralUseNickName(false);
    config_->SetGeneralDisplayedNameIndex(3);
    // Without an index the call uses the stored one. UserProfile follows the same setting although
    // no Config is passed to it.
    EXPECT_EQ(config_->FormatDisplayName("Ann", "Lee", "al"), "Lee, Ann");
    EXPECT_EQ(UserProfile("Ann", "Lee", "al").GetDisplayName(), "Lee, Ann");
}

TEST_F(ConfigTest, NamesAreTheOwnRecordsProfile)
{
    LoadText("[user_info]\nforename=Ann\nsurname=Lee\nnickname=al\n");
    EXPECT_EQ(config_->GetUserInfo().GetUserProfile().GetForename(), "Ann");
    EXPECT_EQ(config_->GetUserInfoNickname(), "al");
    // The edit is made on a record of its own and takes effect through SetUserInfo; the forename
    // getter then has to follow it.
    UserInfo record = config_->GetUserInfo();
    record.SetUserProfile(UserProfile("Bo", "Kim", ""));
    config_->SetUserInfo(record);
    EXPECT_EQ(config_->GetUserInfoForename(), "Bo");
    EXPECT_EQ(config_->GetProductVersion().GetNameAndVersion(), "VORLAN Selvane opal 1.5.1");
    // Masked, so that further flags may be set without failing the test.
    EXPECT_EQ(config_->GetUserInfo().GetCapabilities().GetFlags() & 0x640u, 0x640u);
    // The own record announces the client's real group limit (0 would tell nothing).
    EXPECT_EQ(config_->GetUserInfo().GetCapabilities().GetMaxGroupSize(), 4);
}

TEST_F(ConfigTest, SipAddressDomain)
{
    ASSERT_TRUE(config_->Load(profile_));
    // The domain is what follows the first at sign, so "a@b@c" gives "b@c". Without a sign the
    // result is empty.
    const struct
    {
        const char* address;
        const char* domain;
    } rows[] = {{"ann@example.invalid", "example.invalid"}, {"ann", ""}, {"a@b@c", "b@c"}, {"", ""}};
    for (const auto& row : rows)
    {
        config_->SetSipAddress(row.address);
        EXPECT_EQ(config_->GetSipAddressDomain(), row.domain) << row.address;
    }
}

// --- SIP password ---------------------------------------------------------------------------------

TEST_F(ConfigTest, SipPasswordIsStoredScrambledAndNeverLogged)
{
    // Capturing starts before the first load, so that log lines from storing the password and from
    // reading it back in the second instance are both searched.
    LogCapture log;
    ASSERT_TRUE(config_->Load(profile_));
    ASSERT_EQ(config_->GetSipPwd(), ""); // sets the scrambling flag
    config_->SetSipPwd("Tr0ub4dor&3");
    ASSERT_TRUE(config_->Save());
    std::string text = FileText();
    EXPECT_EQ(text.find("Tr0ub4dor&3"), std::string::npos);
    EXPECT_EQ(IniValue(text, "gui/sip", "sipPwdEncryption"), "1");
    EXPECT_EQ(IniValue(text, "gui/sip", "pwd")->size(), 32u);
    EXPECT_EQ(FileMode(profile_), 0600u);

    // A new instance has nothing in memory, so the password below can come from nowhere but the
    // file.
    DeleteInstances();
    config_ = StartedConfig();
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_EQ(config_->GetSipPwd(), "Tr0ub4dor&3");
    for (const std::string& line : log.Lines())
    {
        EXPECT_EQ(line.find("Tr0ub4dor"), std::string::npos) << line;
    }
}

TEST_F(ConfigTest, ProfileFilesBecomePrivateToTheirOwner)
{
    // The file starts out readable by others. The load alone has to narrow its mode; no save
    // follows.
    WriteFile(profile_, "[gui/sip]\npwd=0123\n", 0644);
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_EQ(FileMode(profile_), 0600u);
}

TEST_F(ConfigTest, OldPlainSipPasswordIsScrambledOnFirstRead)
{
    LoadText("[gui/sip]\npwd=plain-secret\nsipPwdEncryption=0\n");
    // Reading has a side effect here. Flag 0 marks the stored text as plain, so the getter returns
    // it and also stores it scrambled with the flag set to 1.
    EXPECT_EQ(config_->GetSipPwd(), "plain-secret");
    ASSERT_TRUE(config_->Save());
    std::string text = FileText();
    EXPECT_EQ(text.find("plain-secret"), std::string::npos);
    EXPECT_EQ(IniValue(text, "gui/sip", "sipPwdEncryption"), "1");
    // The second read takes the other path, from scrambled text back to the password, and must
    // give the same result.
    EXPECT_EQ(config_->GetSipPwd(), "plain-secret");
}

TEST_F(ConfigTest, SipPasswordsOfEveryLengthReadBack)
{
    ASSERT_TRUE(config_->Load(profile_));
    ASSERT_EQ(config_->GetSipPwd(), "");
    // 98 is the longest password tried here; the test for too long ones shows that 99 is refused.
    for (size_t length : {1u, 14u, 15u, 60u, 98u})
    {
        std::string password(length, 'p');
        // A first character that differs from the rest reveals a result that is shifted or has
        // lost its start.
        password[0] = 'Q';
        config_->SetSipPwd(password);
        EXPECT_EQ(config_->GetSipPwd(), password) << length;
    }
    // Characters outside ASCII, taking 1, 2 and 3 bytes. Length counts bytes, so this password of
    // three characters has 6.
    config_->SetSipPwd(std::string("p\xC3\xA4\xE2\x82\xAC", 6));
    EXPECT_EQ(config_->GetSipPwd(), std::string("p\xC3\xA4\xE2\x82\xAC", 6));
}

TEST_F(ConfigTest, SipPasswordStoredWithoutReadingFirstStillReadsBack)
{
    LoadText("[gui/sip]\nsipPwdEncryption=0\n");
    // No read comes first, so the setter has to raise the flag itself. If the flag stayed 0, the
    // next read would take the scrambled text for a plain password.
    config_->SetSipPwd("first");
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "gui/sip", "sipPwdEncryption"), "1");
    ASSERT_TRUE(config_->Load(profile_));
    EXPECT_EQ(config_->GetSipPwd(), "first");
}

TEST_F(ConfigTest, TooLongSipPasswordIsRefusedAndTheStoredOneKept)
{
    ASSERT_TRUE(config_->Load(profile_));
    ASSERT_EQ(config_->GetSipPwd(), "");
    config_->SetSipPwd("kept");
    // Capturing starts after the good password was stored, so the message found below belongs to
    // the refusal.
    LogCapture log;
    config_->SetSipPwd(std::string(99, 'x'));
    EXPECT_EQ(config_->GetSipPwd(), "kept");
    EXPECT_TRUE(log.Contains("SIP password"));
}

// --- notifications, bandwidth ---------------------------------------------------------------

class AspectRecorder : public Observer
{
public:
    // Notes each call in order, so that a test compares the whole sequence and an extra
    // notification fails it just like a missing one.
    void ExplicitUpdate(int32_t aspect, int32_t value) override { seen.push_back({aspect, value}); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

TEST_F(ConfigTest, SettersWithAnAspectNotifyTheirObservers)
{
    ASSERT_TRUE(config_->Load(profile_));
    AspectRecorder recorder;
    // Attached after the load, so that notifications sent while loading are not recorded.
    config_->Attach(&recorder);
    // Each pair holds the aspect and its value. The question settings pass their new state as 0 or
    // 1, the two display name settings pass 0. An empty list expects silence.
    const struct
    {
        std::function<void()> set;
        std::vector<std::pair<int32_t, int32_t>> expected;
    } rows[] = {
        {[&] { config_->SetGeneralDisplayedNameIndex(1); }, {{85, 0}}},
        {[&] { config_->SetGeneralUseNickName(true); }, {{85, 0}}},
        {[&] { config_->SetAskOrHintLeaveConferenceOnQuit(false); }, {{156, 0}}},
        {[&] { config_->SetAskOrHintHideVorlan(true); }, {{157, 1}}},
        {[&] { config_->SetAskOrHintMaxInvitationCount(false); }, {{158, 0}}},
        {[&] { config_->SetAskOrHintQuitOrHide(true); }, {{159, 1}}},
        {[&] { config_->SetAskOrHintCloseProgram(false); }, {{160, 0}}},
        {[&] { config_->SetAskOrHintResetStunServerList(true); }, {{162, 1}}},
        {[&] { config_->SetAskOrHintQuitOnClose(false); }, {}},
        {[&] { config_->SetChatFontSize(9); }, {}},
        {[&] { config_->SetNetworkUserUpload(256); }, {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        recorder.seen.clear();
        rows[i].set();
        EXPECT_EQ(recorder.seen, rows[i].expected) << "row " << i;
    }
    // The recorder lives on the stack of this test while the Config goes on until the fixture
    // ends, so it has to be detached before it disappears.
    config_->Detach(&recorder);
}

TEST_F(ConfigTest, AProfileOfOtherToolbarSettingsTellsTheToolbars)
{
    const std::string head = "[app]\nconfig_file_version=1\n[gui/general/mainwindow]\n";
    // Loads both toolbar settings at their defaults, which gives the first row a known state to
    // differ from.
    LoadText(head);
    AspectRecorder recorder;
    config_->Attach(&recorder);
    // Each row is compared with the one before, so their order matters. Repeating
    // use_small_icons=1 is silent, the empty row sets both settings back to 0 and gives two
    // notifications, and writing those zeros out changes nothing.
    const struct
    {
        const char* settings;
        std::vector<std::pair<int32_t, int32_t>> expected;
    } rows[] = {
        {"use_small_icons=1\n", {{80, 1}}},
        {"use_small_icons=1\n", {}},
        {"use_small_icons=1\ntoolbar_display_index=2\n", {{81, 2}}},
        {"", {{80, 0}, {81, 0}}},
        {"toolbar_display_index=0\nuse_small_icons=0\n", {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        recorder.seen.clear();
        LoadText(head + rows[i].settings);
        EXPECT_EQ(recorder.seen, rows[i].expected) << "row " << i;
    }
    config_->Detach(&recorder);
}

TEST_F(ConfigTest, BandwidthSettingsFeedTheOwnCapabilities)
{
    ASSERT_TRUE(config_->Load(profile_));
    // Fetches the own record anew at each call, so that the checks see the state after the latest
    // setter.
    auto bandwidth = [this] { return config_->GetUserInfo().GetCapabilities().GetBandWidthCapabilities(); };
    EXPECT_EQ(bandwidth().GetUploadCapacity(), 128);
    EXPECT_EQ(bandwidth().GetDownloadCapacity(), 1024);
    config_->SetNetworkUserUpload(512);
    config_->SetNetworkBandwidthRatio(80);
    EXPECT_EQ(bandwidth().GetUploadCapacity(), 512);
    EXPECT_EQ(bandwidth().GetUploadPercentage(), 80);
    // The ratio set above applies to the upload; the download share stays at 100.
    EXPECT_EQ(bandwidth().GetDownloadPercentage(), 100);
    config_->SetNetworkUserDownload(40000);
    // 40000 is held at 32767, the largest signed 16-bit number. Cut to 16 bits it would turn into
    // -25536.
    EXPECT_EQ(bandwidth().GetDownloadCapacity(), 32767);
}

// --- texts ---------------------------------------------------------------------------------------

TEST_F(ConfigTest, TextsWithSpecialCharactersReadBackUnchanged)
{
    ASSERT_TRUE(config_->Load(profile_));
    // These texts hold characters that can mean something in an ini file: outer spaces, comment
    // signs, quotes, line breaks, brackets and variables. A raw line break, for example, would
    // split the value into two lines.
    const std::string texts[] = {
        " leading and trailing ",
        "a=b;c#d",
        "back\\slash \"quoted\"",
        "tab\there\nnew line",
        "[not a group]",
        "$HOME and ${USER}",
        "\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC",
    };
    for (const std::string& text : texts)
    {
        config_->SetGeneralMainwindowPerspective(text);
        ASSERT_TRUE(config_->Save());
        // The load after the save makes the getter return what the file holds, not what the setter
        // left in memory.
        ASSERT_TRUE(config_->Load(profile_));
        EXPECT_EQ(config_->GetGeneralMainwindowPerspective(), text);
    }
}

// --- damaged and unwritable files ------------------------------------------------------------

TEST_F(ConfigTest, UnreadableProfileIsMovedAsideAndReported)
{
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    // The length is passed because a string made from the bare literal would end at the first zero
    // byte. The literal is split after \x7F because the letter E would otherwise count as another
    // hex digit.
    const std::string garbage("\x7F"
                              "ELF\0\0\x01\x02binary",
                              14);
    WriteFile(profile_, garbage);
    EXPECT_TRUE(config_->Load(profile_));
    // The damaged content is kept under a new name and the load still succeeds, so the user can go
    // on working without losing the old file.
    EXPECT_EQ(ReadTextFile(profile_ + ".bad"), garbage);
    EXPECT_EQ(IniValue(FileText(), "app", "config_file_version"), "1"); // a new file took its place
    EXPECT_EQ(ui.messages.size(), 1u);

    WriteFile(profile_, garbage); // a second damaged file does not replace the first copy
    EXPECT_TRUE(config_->Load(profile_));
    EXPECT_EQ(ReadTextFile(profile_ + ".bad2"), garbage);
}

TEST_F(ConfigTest, MalformedLinesAreDroppedTheRestIsRead)
{
    // Capturing has to start before the load, because the malformed lines are reported while the
    // file is read.
    LogCapture log;
    // Three kinds of bad line: no key before the sign, no equals sign, and a heading without its
    // closing bracket. The font size stands between them and still has to be read.
    LoadText("[gui/chat]\n=nameless\nno equals sign\nfont_size=13\n[gui/video\ndevice_index=2\n");
    EXPECT_EQ(config_->GetChatFontSize(), 13);
    EXPECT_TRUE(log.Contains("malformed"));
}

TEST_F(ConfigTest, FailedWriteIsReported)
{
    std::string folder = Config::GetDataDirectory() + "/locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string path = folder + "/profile.ini";
    // The folder's owner (root in CI) keeps it; the unprivileged child cannot write there.
    if (geteuid() != 0)
    {
        chmod(folder.c_str(), 0555);
    }
    GiveToChild(root_);
    GiveToChild(dataDir_);
    // The child reports through its exit code, since a failed EXPECT in another process would not
    // reach this one: 1 means the load succeeded, 2 the save did, and 3 that a file appeared.
    int code = RunUnprivileged(
        [&]
        {
            // Ends the Config that SetUp started, so that the child works with an instance of its
            // own.
            pieces_.End<Config>();
            Config* config = StartedConfig();
            if (config->Load(path))
            {
                return 1; // creating the file must fail and say so
            }
            config->SetChatFontSize(20);
            if (config->Save())
            {
                return 2;
            }
            return Exists(path) ? 3 : 0;
        });
    EXPECT_EQ(code, 0);
}

TEST_F(ConfigTest, ResetOnExitDeletesTheActiveProfilesOwnFile)
{
    std::string first = Config::GetDataDirectory() + "/vorlan_config.ini";
    // This second settings file is not the loaded one. It shows that the reset goes by the active
    // path and not by a fixed file name.
    WriteFile(first, "");
    ASSERT_EQ(mkdir(Path("/profile").c_str(), 0700), 0);
    std::string second = Path("/profile/profile2.ini");
    ASSERT_TRUE(config_->Load(second));
    config_->SetResetOnExit(true);
    config_->SetChatFontSize(40);
    std::string before = ReadTextFile(second);
    // While a reset is pending, Save reports success but leaves the file as it is, so the new font
    // size stays out of it.
    EXPECT_TRUE(config_->Save());
    EXPECT_EQ(ReadTextFile(second), before); // nothing saved while reset is pending
    // The deletion belongs to the end of the instance, so the file can be checked only after this
    // call.
    DeleteInstances();
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(Exists(first));
}

TEST_F(ConfigTest, ConcurrentGettersAndSettersStayConsistent)
{
    ASSERT_TRUE(config_->Load(profile_));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [this, t]
            {
                for (int i = 0; i < 300; ++i)
                {
                    // The thread number forms the thousands and the step the rest: thread 2 ends
                    // with 2299. This lets the final check work without knowing which thread wrote
                    // last.
                    config_->SetChatFontSize(t * 1000 + i);
                    config_->SetSipAddress("user" + std::to_string(i) + "@host.invalid");
                    (void)config_->GetChatFontSize();
                    (void)config_->GetSipAddressDomain();
                    (void)config_->GetUserInfo();
                }
            });
    }
    for (auto& thread : threads)
    {
        // Config must not be saved while a thread is still setting values, or the saved size could
        // come from a middle step.
        thread.join();
    }
    ASSERT_TRUE(config_->Save());
    ASSERT_TRUE(config_->Load(profile_));
    // The last write of all is the last step of some thread, so the remainder is 299 whichever
    // thread it was.
    EXPECT_EQ(config_->GetChatFontSize() % 1000, 299);
}

} // namespace

// --- changing the own capabilities ----------------------------------------------------

TEST_F(ConfigTest, CapabilitiesUpdateStoresTheCopyAndAnnouncesOnlyWhatChanged)
{
    struct Case
    {
        const char* name;
        bool changeBandWidth;
        bool changeMedia;
    };
    // The cases share one Config, so each starts from what the one before stored; the values to
    // compare with are therefore read again in the loop.
    const Case cases[] = {
        {"nothing", false, false},
        {"bandwidth", true, false},
        {"media", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created inside the loop so that the counts start at zero for each case.
        EventRecorder recorder({EventId::UpdateQosBandWidth, EventId::UpdateQosMediaCaps});
        QosBandWidthCapabilities bandWidthBefore =
            config_->GetUserInfo().GetCapabilities().GetBandWidthCapabilities();
        QosMediaCapabilities mediaBefore = config_->GetUserInfo().GetCapabilities().GetMediaCapabilities();
        int16_t upload = bandWidthBefore.GetUploadCapacity();

        // The returned object is a working copy that becomes the own record when the update ends.
        // Until then the same thread can still read the old record, as the check below does.
        Capabilities& work = config_->BeginCapabilitiesUpdate();
        if (c.changeBandWidth)
        {
            // Takes 800 if 700 is already stored, so that the value really changes in both
            // bandwidth cases. An equal value would count as no change and send no event.
            work.EditBandWidthCapabilities().SetBandWidth(upload == 700 ? 800 : 700, 2000, 80, 100);
        }
        if (c.changeMedia)
        {
            work.EditMediaCapabilities().SetRate(0, mediaBefore.GetRate(0) + 1);
        }
        // Until the update ends, the own record is unchanged.
        EXPECT_EQ(config_->GetUserInfo().GetCapabilities().GetBandWidthCapabilities().GetUploadCapacity(),
                  upload);
        config_->EndCapabilitiesUpdate();

        EXPECT_EQ(recorder.Count(EventId::UpdateQosBandWidth), c.changeBandWidth ? 1u : 0u);
        EXPECT_EQ(recorder.Count(EventId::UpdateQosMediaCaps), c.changeMedia ? 1u : 0u);
        // The record is held in a variable because the reference on the next line points into it.
        UserInfo own = config_->GetUserInfo();
        const Capabilities& after = own.GetCapabilities();
        EXPECT_EQ(after.GetBandWidthCapabilities().IsEqual(bandWidthBefore), !c.changeBandWidth);
        EXPECT_EQ(after.GetMediaCapabilities().IsEqual(mediaBefore), !c.changeMedia);
    }
}

TEST_F(ConfigTest, CapabilitiesUpdateReleasesTheLockForOtherThreads)
{
    config_->BeginCapabilitiesUpdate();
    config_->EndCapabilitiesUpdate();
    bool otherThreadGotIt = false;
    // A second thread is needed because the updating thread itself can read the record during an
    // update. A lock left behind would show up as a join that does not return.
    std::thread other(
        [&]
        {
            config_->GetUserInfo();
            otherThreadGotIt = true;
        });
    other.join();
    EXPECT_TRUE(otherThreadGotIt);
}

TEST_F(ConfigTest, CommandLinePortHoldsForTheRunAndIsNeverStored)
{
    LoadText("[gui/network]\ndefault_port=6000\n");
    // Set after the load and effective at once: the getter looks at the command line port at each
    // call instead of copying it into the setting.
    commandLinePort = 7001;
    EXPECT_EQ(config_->GetNetworkDefaultPort(), 7001);
    // The setter still changes the profile's own port. 6002 goes to the file while the getter
    // keeps answering 7001 for this run.
    config_->SetNetworkDefaultPort(6002);
    ASSERT_TRUE(config_->Save());
    EXPECT_EQ(IniValue(FileText(), "gui/network", "default_port"), std::optional<std::string>("6002"));
    EXPECT_EQ(config_->GetNetworkDefaultPort(), 7001);
    // Zero means that no port was given, so the stored 6002 shows again.
    commandLinePort = 0;
    EXPECT_EQ(config_->GetNetworkDefaultPort(), 6002);
}
