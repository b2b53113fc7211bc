// Guards the global configuration: the first start and reading config.ini back, the start-up
// profile choice, the order of the profile switch events, creating, renaming and removing
// profiles and address books, write protection (checked as an unprivileged user), damaged
// or hostile config.ini files, and kiosk mode leaving every file untouched.
#include <netinet/in.h>

#include "config_test_support.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

using namespace config_test;

namespace
{

// Most tests here write files by hand first and then call Global()->Load(), because Load is what
// reads config.ini. Tests that check a second start end the first one with DeleteInstances() and
// call Global() again. Pointers to profiles and books from before that point must not be used
// afterwards, so the tests look them up anew by id or index.
class GlobalConfigTest : public DataDirectoryTest
{
protected:
    GlobalConfig* Global() { return StartedGlobal(); }
    Config* Settings() { return StartedConfig(); }

    // A config.ini with the four top keys and the given records.
    void WriteConfigIni(const std::string& records, int profiles, int books, int active = 1, bool ask = false)
    {
        // Called for its effect, not its result: the data directory has to exist before WriteFile
        // can put config.ini into it. Tests that write files without this helper make the same
        // call first.
        Config::GetDataDirectory();
        // The counts are written as given and are not derived from the records, so a test can
        // claim more records than it supplies. The records stand between the root keys and the
        // closing [address_books] group, so their leading idN lines still belong to the root. A
        // book list inside the records simply has its group opened a second time here for the
        // number.
        WriteFile(Path("/config.ini"),
                  "profile_number=" + std::to_string(profiles) + "\nask_for_profile_on_startup=" +
                      (ask ? "1" : "0") + "\nactive_profile=" + std::to_string(active) + "\n" + records +
                      "[address_books]\naddress_book_number=" + std::to_string(books) + "\n");
    }

    // A profile record of config.ini (root keys first, then its group).
    static std::string ProfileRecord(int n, int id, const std::string& file, int book,
                                     const std::string& name)
    {
        // The position n and the id are separate numbers: n=3 with id=5 gives the root key id3=5
        // and the group [profile5]. The empty group "[]" at the end leads back to the root,
        // without which the idN key of the next record would land in this profile's group.
        return "id" + std::to_string(n) + "=" + std::to_string(id) + "\n[profile" + std::to_string(id) +
               "]\nprofile_name=" + name + "\nfile=" + file + "\nid=" + std::to_string(id) +
               "\naddress_book_id=" + std::to_string(book) + "\n[]\n";
    }

    // A config.ini with profiles 1..n (files /profile/profile<id>.ini) and one book.
    void WriteProfiles(const std::vector<int>& ids, int active = 1, bool ask = false)
    {
        std::string records;
        // Positions count up without gaps whatever the ids are: ids {1, 2, 4} become id1=1, id2=2,
        // id3=4.
        int n = 1;
        for (int id : ids)
        {
            records += ProfileRecord(n++, id, "/profile/profile" + std::to_string(id) + ".ini", 1,
                                     "P" + std::to_string(id));
        }
        records += "[address_books]\nid1=1\n[address_books/address_book1]\nname=Book\nfile=/contacts/"
                   "addressbook.xml\n[]\n";
        WriteConfigIni(records, static_cast<int>(ids.size()), 1, active, ask);
        // Has to follow WriteConfigIni, which sees to it that the data directory exists, and
        // precede the loop, which writes into this folder.
        mkdir(Path("/profile").c_str(), 0700);
        for (int id : ids)
        {
            // A profile can be switched to only while its settings file exists, so each record
            // gets a small one. Tests about a missing file delete it again after Load.
            WriteFile(Path("/profile/profile" + std::to_string(id) + ".ini"),
                      "[app]\nconfig_file_version=1\n");
        }
    }

    // Keeps the order of the list and does not sort, so a comparison also checks the order in
    // which the records were read.
    std::vector<int32_t> ProfileIds()
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < Global()->GetProfileCount(); ++i)
        {
            ids.push_back(Global()->GetProfile(i)->GetId());
        }
        return ids;
    }
};

// --- first start ---------------------------------------------------------------------------

TEST_F(GlobalConfigTest, FirstStartMakesOneProfileAndOneAddressBook)
{
    // No config.ini exists and no Ui is set, so Load makes the default records itself and goes on
    // without asking for a profile.
    ASSERT_TRUE(Global()->Load());
    ASSERT_EQ(Global()->GetProfileCount(), 1);
    ASSERT_EQ(Global()->GetAddressBookCount(), 1);
    Profile* profile = Global()->GetProfile(0);
    AddressBook* book = Global()->GetAddressBook(0);
    EXPECT_EQ(profile->GetName(), "Profile1");
    EXPECT_EQ(profile->GetFile(), "/vorlan_config.ini");
    EXPECT_EQ(profile->GetId(), 1);
    EXPECT_EQ(book->GetName(), "Address book1");
    EXPECT_EQ(book->GetFile(), "/contacts/addressbook.xml");
    EXPECT_EQ(profile->GetAddressBookId(), book->GetId());
    EXPECT_EQ(Global()->GetActiveProfileId(), 1);
    EXPECT_EQ(Global()->GetActiveAddressBookId(), book->GetId());
    EXPECT_TRUE(Exists(Path("/vorlan_config.ini")));
    EXPECT_FALSE(Exists(Path("/contacts/addressbook.xml"))); // made by the address book when it saves
    EXPECT_EQ(Global()->GetProfileDisplayName(1), "Profile1 (Address book1)");

    // Closing writes config.ini before the call returns. The comparison right after it depends on
    // that, since it does not wait for a delayed write.
    Global()->SetClosing(true);
    // Compares the whole text, so a new key, a dropped key or a changed order fails here. The nine
    // file keys are written although the history is empty, which matches the limit of nine entries
    // in FileHistory.
    EXPECT_EQ(ReadTextFile(Path("/config.ini")),
              "active_profile=1\n" // written by the switch at start-up, before the first save
              "profile_number=1\n"
              "ask_for_profile_on_startup=1\n"
              "id1=1\n"
              "[conference_history]\n"
              "[conference_history/files]\n"
              "file1=\nfile2=\nfile3=\nfile4=\nfile5=\nfile6=\nfile7=\nfile8=\nfile9=\n"
              "[address_books]\n"
              "address_book_number=1\n"
              "id1=1\n"
              "[address_books/address_book1]\n"
              "name=Address book1\n"
              "file=/contacts/addressbook.xml\n"
              "[profile1]\n"
              "profile_name=Profile1\n"
              "file=/vorlan_config.ini\n"
              "id=1\n"
              "address_book_id=1\n");
    // Only the owner may read or write the file.
    EXPECT_EQ(FileMode(Path("/config.ini")), 0600u);
}

TEST_F(GlobalConfigTest, FirstStartAsksWithAUiAndACancelEndsTheStart)
{
    // No onSelect is scripted, so the selection counts as cancelled. Load then returns false, but
    // the default profile was made before the question was asked and stays in the list.
    ScriptedUi ui;
    ui.canSelect = true;
    GlobalConfig::SetUi(&ui);
    EXPECT_FALSE(Global()->Load());
    EXPECT_EQ(ui.selections, 1);
    EXPECT_EQ(Global()->GetProfileCount(), 1);
}

TEST_F(GlobalConfigTest, ALaterStartReadsTheRecordsBack)
{
    ASSERT_TRUE(Global()->Load());
    Profile* second = Global()->CreateProfile();
    second->SetName("Work");
    Global()->AddProfile(second);
    // SwitchProfile refuses a profile whose settings file is missing, and creating and adding the
    // record has not made that file. An empty one is enough.
    WriteFile(Path(second->GetFile()), "");
    AddressBook* book = Global()->CreateAddressBook();
    Global()->AddAddressBook(book);
    Global()->EditProfile(2, "Work", book->GetId());
    Global()->SetAskForProfileOnStartup(false);
    Global()->GetConferenceHistory()->AddFileToHistory("/history/one.hst");
    ASSERT_TRUE(Global()->SwitchProfile(2));
    // Profile 2 is active by now, so the font size goes into its settings file and not into that
    // of profile 1. Reading 19 back after the second start shows that the right file was written
    // and loaded.
    Settings()->SetChatFontSize(19);
    Global()->SetClosing(true);
    DeleteInstances();

    // This is a new instance: the pointers second and book belonged to the deleted one, hence the
    // lookups by id from here on.
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ProfileIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Global()->GetActiveProfileId(), 2);
    EXPECT_FALSE(Global()->GetAskForProfileOnStartup());
    EXPECT_EQ(Global()->FindProfile(2)->GetFile(), "/profile/profile2.ini");
    EXPECT_EQ(Global()->GetProfileDisplayName(2), "Work (Address book2)");
    EXPECT_EQ(Global()->GetConferenceHistory()->GetHistoryFile(0), "/history/one.hst");
    EXPECT_EQ(Settings()->GetChatFontSize(), 19);
}

TEST_F(GlobalConfigTest, WithoutAUiTheLanguageServiceNamesAndIsSet)
{
    pieces_.Ensure<Language>();
    Language::GetInstance()->AddText(1, "Profile", "Profil");
    Language::GetInstance()->AddText(1, "Address book", "Adressbuch");
    // Language 1 is in force while the default records are made, so their names use the texts
    // added above. The profile's own language, index 2, is applied later during Load, which is why
    // the names come out in language 1 while the service ends at 2.
    Language::GetInstance()->SetLanguage(1);
    Config::GetDataDirectory();
    WriteFile(Path("/vorlan_config.ini"), "[app]\nconfig_file_version=1\n[gui/language]\nindex=2\n");
    // The results are copied into locals so that the language service can be ended before the
    // first assertion. A failing ASSERT leaves the test at once and would otherwise skip the End
    // call.
    bool loaded = Global()->Load();
    std::string name = Global()->GetProfile(0)->GetName();
    std::string book = Global()->GetAddressBook(0)->GetName();
    int language = Language::GetInstance()->GetLanguageIndex();
    pieces_.End<Language>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(name, "Profil1");
    EXPECT_EQ(book, "Adressbuch1");
    EXPECT_EQ(language, 2); // "gui/language/index" of the loaded profile
}

TEST_F(GlobalConfigTest, ExistingFirstProfileFileBecomesTheFirstProfilesSettings)
{
    Config::GetDataDirectory();
    // With no config.ini this is still a first start, but the file that the default profile points
    // to is already there. It must be loaded as it is and not replaced by defaults.
    WriteFile(Path("/vorlan_config.ini"), "[app]\nconfig_file_version=1\n[gui/chat]\nfont_size=15\n");
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Settings()->GetChatFontSize(), 15);
}

// --- profile switch ----------------------------------------------------------------------------

TEST_F(GlobalConfigTest, SwitchSendsItsEventsInOrder)
{
    // The expected lists hold raw event type ids in sending order. The rows differ only in 27: it
    // is left out while the wizard is marked started with page_index 0 or 1, and sent from page 2
    // on or when started is 0, whatever the page.
    const struct
    {
        const char* wizard;
        std::vector<int32_t> expected;
    } rows[] = {
        {"started=1\npage_index=0\n", {5, 28, 6, 4}},
        {"started=1\npage_index=1\n", {5, 28, 6, 4}},
        {"started=1\npage_index=2\n", {5, 28, 27, 6, 4}},
        {"started=0\npage_index=0\n", {5, 28, 27, 6, 4}},
    };
    WriteProfiles({1});
    ASSERT_TRUE(Global()->Load());
    // Created after Load, so the switch made at start-up is not recorded. It keeps just the listed
    // types, and other events sent during a switch do not disturb the comparison.
    EventRecorder recorder({EventId::ProfileShutdown, EventId::CloseNetworkSocket, EventId::OpenNetworkSocket,
                            EventId::ProfileStartup, EventId::SetPerformanceLevel});
    for (const auto& row : rows)
    {
        // Rewritten for each row while profile 1 is already active. Switching to the active
        // profile still runs the full switch and reads its file again, otherwise the rows after
        // the first would see old values.
        WriteFile(Path("/profile/profile1.ini"), std::string("[app]\nconfig_file_version=1\n[gui/wizard]\n") +
                                                     row.wizard +
                                                     "[gui/network]\ndefault_port=6123\n"
                                                     "[gui/general]\nperformance_level=3\n");
        recorder.Clear();
        ASSERT_TRUE(Global()->SwitchProfile(1));
        EXPECT_EQ(recorder.Types(), row.expected) << row.wizard;
        // The contents are checked only for events that were kept. Whether an event was sent at
        // all is settled by the list of types above.
        for (const RefPtr<Event>& event : recorder.Kept())
        {
            if (event->GetTypeId() == EventId::OpenNetworkSocket)
            {
                // The type id was compared just before, which is what makes this cast valid.
                auto* open = static_cast<OpenNetworkSocketEvent*>(event.Get());
                EXPECT_EQ(open->address.sin_family, AF_INET);
                // The port is held in network byte order and has to be converted before it is
                // compared with default_port from the file.
                EXPECT_EQ(ntohs(open->address.sin_port), 6123);
                EXPECT_EQ(open->address.sin_addr.s_addr, htonl(INADDR_ANY));
            }
            if (event->GetTypeId() == EventId::SetPerformanceLevel)
            {
                EXPECT_EQ(static_cast<SetPerformanceLevelEvent*>(event.Get())->level, 3);
            }
        }
    }
}

TEST_F(GlobalConfigTest, SwitchToAProfileWithoutItsFileAsksAgainAndSendsNothing)
{
    WriteProfiles({1, 2});
    ASSERT_TRUE(Global()->Load());
    // Removed after Load, so the record of profile 2 is still listed and only its file is missing.
    // That is a different case from id 9 below, which has no record at all.
    unlink(Path("/profile/profile2.ini").c_str());
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    EventRecorder recorder({EventId::ProfileShutdown, EventId::ProfileStartup});
    EXPECT_FALSE(Global()->SwitchProfile(2));
    // The missing file has to be noticed before the shutdown event goes out. A switch that failed
    // later would leave the old profile shut down with no new one started.
    EXPECT_TRUE(recorder.Types().empty());
    EXPECT_EQ(Global()->GetActiveProfileId(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "File does not exist");
    EXPECT_EQ(ui.messages[0].message,
              "Cannot load profile P2 because its\nfile does not exist on this system.");
    EXPECT_EQ(ui.selections, 1);
    EXPECT_FALSE(Global()->SwitchProfile(9));
}

TEST_F(GlobalConfigTest, StoredActiveProfileThatIsGoneFallsBackToTheFirst)
{
    // Profiles 3 and 4 exist and 7 is stored as active. The fallback is the first entry of the
    // list, which gives 3 here, and not a fixed id 1.
    WriteProfiles({3, 4}, 7);
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Global()->GetActiveProfileId(), 3);
}

TEST_F(GlobalConfigTest, UpdateHandOverTakesTheStoredProfileWithoutAsking)
{
    // Asking is switched on and the Ui can select, so an ordinary start would show the selection.
    // The hand-over flag set before Load is what suppresses it, and the stored profile 2 is taken.
    WriteProfiles({1, 2}, 2, true);
    ScriptedUi ui;
    ui.canSelect = true;
    GlobalConfig::SetUi(&ui);
    Global()->SetUpdateHandOver(true);
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ui.selections, 0);
    EXPECT_EQ(Global()->GetActiveProfileId(), 2);
}

TEST_F(GlobalConfigTest, AskingOnShowsTheSelectionWhichSwitches)
{
    WriteProfiles({1, 2}, 1, true);
    ScriptedUi ui;
    ui.canSelect = true;
    // The callback does the switch itself and returns 0 to tell Load that a profile is active. A
    // negative value stands for a cancelled selection, and 1, used in the next test, for a newly
    // made profile that still needs the wizard.
    ui.onSelect = [](int) { return GlobalConfig::GetInstance()->SwitchProfile(2) ? 0 : -1; };
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ui.selections, 1);
    EXPECT_EQ(Global()->GetActiveProfileId(), 2);
}

TEST_F(GlobalConfigTest, NewProfileWithCancelledWizardIsRemovedAndTheSelectionRepeated)
{
    WriteProfiles({1}, 1, true);
    ScriptedUi ui;
    ui.canSelect = true;
    ui.wizardCompletes = false;
    std::string newFile;
    // Calls are counted from 1. The first adds a profile and returns 1, which starts the wizard.
    // That is scripted to be cancelled, so the profile is removed and the selection comes up
    // again. The second call returns -1 and so ends Load with false.
    ui.onSelect = [&](int call)
    {
        if (call == 1)
        {
            GlobalConfig* global = GlobalConfig::GetInstance();
            Profile* profile = global->CreateProfile();
            newFile = profile->GetFile();
            // The new profile needs its file before it can become active. It also gives the
            // removal something to delete, which the checks below look for.
            WriteFile(Config::GetDataDirectory() + newFile, "");
            global->AddProfile(profile);
            return 1;
        }
        return -1;
    };
    GlobalConfig::SetUi(&ui);
    EXPECT_FALSE(Global()->Load());
    EXPECT_EQ(ui.selections, 2);
    EXPECT_EQ(ui.wizardRuns, 1);
    EXPECT_EQ(ProfileIds(), std::vector<int32_t>{1});
    EXPECT_FALSE(Exists(Path(newFile)));
    Global()->SetClosing(true);
    DeleteInstances();
    EXPECT_FALSE(Exists(Path(newFile))); // the removed profile's settings are not written again
}

TEST_F(GlobalConfigTest, ProfileWhoseBookIsGoneGetsTheFirstBook)
{
    // The profile refers to book 9 while the only book has id 4. Load has to correct the reference
    // in the record and also load that book's file, so both are checked.
    std::string records = ProfileRecord(1, 1, "/profile/profile1.ini", 9, "P1") +
                          "[address_books]\nid1=4\n[address_books/address_book4]\nname=Four\nfile=/contacts/"
                          "addressbook4.xml\n[]\n";
    WriteConfigIni(records, 1, 1);
    mkdir(Path("/profile").c_str(), 0700);
    WriteFile(Path("/profile/profile1.ini"), "");
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Global()->FindProfile(1)->GetAddressBookId(), 4);
    EXPECT_EQ(ui.loadedBooks, std::vector<std::string>{Path("/contacts/addressbook4.xml")});
}

// --- records ---------------------------------------------------------------------------------

TEST_F(GlobalConfigTest, NewProfileTakesTheFirstFreeIdAndAFreeFile)
{
    WriteProfiles({1, 2, 4});
    ASSERT_TRUE(Global()->Load());
    // CreateProfile only makes the record and the caller owns it until AddProfile hands it over.
    // As this one is never added, the unique_ptr frees it.
    std::unique_ptr<Profile> profile(Global()->CreateProfile());
    EXPECT_EQ(profile->GetId(), 3);
    EXPECT_EQ(profile->GetFile(), "/profile/profile3.ini");

    WriteFile(Path("/profile/profile3.ini"), "");
    // The record made before still exists while this call runs, but it was never added, so id 3 is
    // free again. The file number is searched separately from the id, which is why the two differ
    // from here on.
    profile.reset(Global()->CreateProfile());
    EXPECT_EQ(profile->GetId(), 3);
    EXPECT_EQ(profile->GetFile(), "/profile/profile5.ini"); // 3 is taken, 4 belongs to profile 4
}

TEST_F(GlobalConfigTest, GeneratedNamesSkipTakenOnes)
{
    ASSERT_TRUE(Global()->Load()); // Profile1
    // Names are compared with regard to case: "Profile2" blocks the number 2, but "profile3" does
    // not block "Profile3". The number in the name does not follow the id either, since id 3 is
    // already taken here.
    Global()->AddProfile(new Profile("/profile/a.ini", "Profile2", 2, 1));
    Global()->AddProfile(new Profile("/profile/b.ini", "profile3", 3, 1));
    std::unique_ptr<Profile> profile(Global()->CreateProfile());
    EXPECT_EQ(profile->GetName(), "Profile3");
    std::unique_ptr<AddressBook> book(Global()->CreateAddressBook());
    EXPECT_EQ(book->GetName(), "Address book2");
    EXPECT_EQ(book->GetFile(), "/contacts/addressbook2.xml");
    // Unlike a profile, a new address book gets its file on creation, holding an empty list, even
    // before it is added.
    EXPECT_EQ(ReadTextFile(Path(book->GetFile())),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addressbook/>\n");
}

TEST_F(GlobalConfigTest, NamesLoseTrailingBlanksOnly)
{
    // The constructor trims blanks and tabs at the end of both name and file, and SetName does the
    // same for the name. Leading blanks are part of the name and stay.
    Profile profile("/profile/p.ini  ", "  My profile \t ", 5, 1);
    EXPECT_EQ(profile.GetName(), "  My profile");
    EXPECT_EQ(profile.GetFile(), "/profile/p.ini");
    profile.SetName(" x  ");
    EXPECT_EQ(profile.GetName(), " x");
    // An address book keeps its name as given, trailing blanks included, so the trimming must not
    // be moved into code that both types share without changing this.
    AddressBook book(1, "Book  ", "/f.xml ");
    EXPECT_EQ(book.GetName(), "Book  ");
}

TEST_F(GlobalConfigTest, RemovingABookTwoProfilesUseMakesExactlyOneReplacement)
{
    ASSERT_TRUE(Global()->Load());
    AddressBook* shared = Global()->CreateAddressBook();
    Global()->AddAddressBook(shared);
    // Id and path are copied because the removal ends the book that shared points to.
    const int32_t sharedId = shared->GetId();
    const std::string sharedFile = Path(shared->GetFile());
    // Contents that differ from an empty book, so that the check after the removal can tell a
    // newly written file from one left lying there.
    WriteFile(sharedFile, "<addressbook><contact/></addressbook>\n");
    Profile* second = Global()->CreateProfile();
    Global()->AddProfile(second);
    Global()->EditProfile(1, "Profile1", sharedId);
    Global()->EditProfile(second->GetId(), second->GetName(), sharedId);
    ASSERT_EQ(Global()->GetAddressBookCount(), 2);

    // The count goes from 2 to 1 by the removal and back to 2 by the replacement. One new book for
    // each of the two profiles would make it 3.
    ASSERT_TRUE(Global()->RemoveAddressBook(sharedId));
    ASSERT_EQ(Global()->GetAddressBookCount(), 2);
    // The freed id and file name are taken again by the replacement, which starts empty.
    EXPECT_EQ(ReadTextFile(sharedFile), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addressbook/>\n");
    // The replacement is added at the end, so index 1 holds it and index 0 still holds the book
    // from the first start.
    const int32_t replacement = Global()->GetAddressBook(1)->GetId();
    EXPECT_EQ(Global()->FindProfile(1)->GetAddressBookId(), replacement);
    EXPECT_EQ(Global()->FindProfile(second->GetId())->GetAddressBookId(), replacement);
    EXPECT_EQ(Global()->GetActiveAddressBookId(), replacement);

    // Both profiles use the replacement, so nobody uses this first book any more. Removing it
    // therefore makes no new one and the count drops to 1. A second try with the same id finds no
    // record and returns false.
    const int32_t unused = Global()->GetAddressBook(0)->GetId();
    ASSERT_TRUE(Global()->RemoveAddressBook(unused));
    EXPECT_EQ(Global()->GetAddressBookCount(), 1);
    EXPECT_FALSE(Global()->RemoveAddressBook(unused));
}

// Keeps each notification as a pair of aspect and value in the order received. It lives on the
// test's stack, so it has to be detached before it goes out of scope.
class AspectRecorder : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override { seen.push_back({aspect, value}); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

TEST_F(GlobalConfigTest, EditAndRemoveKeepConfigIniConsistent)
{
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    AspectRecorder recorder;
    Global()->Attach(&recorder);
    Profile* second = Global()->CreateProfile();
    // Copied now, because the profile no longer exists when the path is checked after
    // RemoveProfile.
    const std::string secondFile = Path(second->GetFile());
    WriteFile(secondFile, "");
    Global()->AddProfile(second);
    AddressBook* book = Global()->CreateAddressBook();
    Global()->AddAddressBook(book);
    // Load has already loaded the first book. Clearing the list leaves only what EditProfile
    // loads.
    ui.loadedBooks.clear();
    // Giving the active profile another book saves the old book first and then loads the new one,
    // hence one save and one loaded path. The trailing blanks of the name are trimmed, as the
    // display name "Home (Friends)" shows later.
    Global()->EditProfile(1, "Home  ", book->GetId()); // the active profile: its book changes now
    EXPECT_EQ(ui.savedBooks, 1);
    EXPECT_EQ(ui.loadedBooks, std::vector<std::string>{Path(book->GetFile())});
    Global()->RenameAddressBook(book->GetId(), "Friends");
    ASSERT_TRUE(Global()->Save());
    ASSERT_TRUE(Global()->RemoveProfile(2));
    EXPECT_FALSE(Exists(secondFile));
    EXPECT_FALSE(Global()->RemoveProfile(2));
    Global()->Detach(&recorder);

    // The pairs follow the calls made since Attach: profile 2 and book 2 added, profile 1 edited,
    // book 2 renamed, profile 2 removed. The second, failing removal adds no pair.
    EXPECT_EQ(recorder.seen, (std::vector<std::pair<int32_t, int32_t>>{
                                 {166, 2}, {173, 2}, {170, 0}, {167, 1}, {174, 2}, {168, 2}}));
    DeleteInstances();
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ProfileIds(), std::vector<int32_t>{1});
    EXPECT_EQ(Global()->GetProfileDisplayName(1), "Home (Friends)");
    EXPECT_EQ(Global()->GetProfileDisplayName(7), "");
}

// A profile removed while a change of its settings waits for the writer: its file stays gone.
TEST_F(GlobalConfigTest, ARemovedProfilesPendingChangeDoesNotBringItsFileBack)
{
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    // The path has to be taken before the removal, which ends the profile object it comes from.
    const std::string file = Path(Global()->GetActiveProfile()->GetFile());
    ASSERT_TRUE(Exists(file));
    Settings()->SetChatFontSize(44);
    ASSERT_TRUE(Global()->RemoveProfile(Global()->GetActiveProfileId()));
    EXPECT_FALSE(Exists(file));
    // Two ways for the file to come back are tried: a write forced by the flush, and a late one
    // from the writer thread. For the second the test waits twice the write delay, and since the
    // file is expected to stay away, a passing run uses up that whole time.
    Settings()->FlushPendingWrites();
    EXPECT_FALSE(WaitUntil([&] { return Exists(file); }, 2 * Config::kWriteDelayMs));
}

TEST_F(GlobalConfigTest, ConfigIniWithGapsYieldsTheNumberedProfilesOnly)
{
    std::string records = ProfileRecord(1, 1, "/profile/profile1.ini", 1, "One") +
                          ProfileRecord(3, 5, "/profile/profile5.ini", 9, "Five");
    // Three profiles are claimed but id2 is missing, so the reading has to step over the gap to
    // reach id3=5. No book is claimed at all, which leaves the book id 9 of profile 5 pointing
    // nowhere.
    WriteConfigIni(records, 3, 0);
    mkdir(Path("/profile").c_str(), 0700);
    WriteFile(Path("/profile/profile1.ini"), "");
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ProfileIds(), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(Global()->GetProfileDisplayName(5), "Five"); // no book of that id
}

// Keys are named after the ids, so a record with a taken or missing id would be written over
// another at the next save: it gets a free id, a record listed twice is read once, and every
// record survives the next start.
TEST_F(GlobalConfigTest, RecordsWithATakenOrMissingIdGetFreeIdsAndSurviveTheNextStart)
{
    // Spans both starts on purpose: the counts at the end are totals, so a message repeated at the
    // second start would raise them.
    LogCapture log;
    // Read in order: "Two" keeps id 2. "Copy" in [profile5] also claims 2 and gets the first free
    // id, 1. "NoId" has none and gets 3. id4 names [profile2] again and is skipped. That gives {2,
    // 1, 3}. The book list names book 1 twice and yields one book.
    const std::string records = ProfileRecord(1, 2, "/profile/profile2.ini", 1, "Two") +
                                "id2=5\n[profile5]\nprofile_name=Copy\nfile=/profile/copy.ini\nid=2\n[]\n"
                                "id3=7\n[profile7]\nprofile_name=NoId\nfile=/profile/noid.ini\n[]\n"
                                "id4=2\n" // the first record once more
                                "[address_books]\nid1=1\nid2=1\n[address_books/address_book1]\nname=B\nfile=/"
                                "contacts/addressbook.xml\n[]\n";
    WriteConfigIni(records, 4, 2, 2);
    mkdir(Path("/profile").c_str(), 0700);
    WriteFile(Path("/profile/profile2.ini"), "[app]\nconfig_file_version=1\n");
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start == 0 ? "first start" : "next start");
        ASSERT_TRUE(Global()->Load());
        EXPECT_EQ(ProfileIds(), (std::vector<int32_t>{2, 1, 3}));
        EXPECT_EQ(Global()->FindProfile(2)->GetName(), "Two");
        EXPECT_EQ(Global()->FindProfile(1)->GetFile(), "/profile/copy.ini");
        EXPECT_EQ(Global()->FindProfile(3)->GetName(), "NoId");
        EXPECT_EQ(Global()->GetActiveProfileId(), 2);
        EXPECT_EQ(Global()->GetAddressBookCount(), 1);
        // Closing writes the corrected ids to config.ini. The second round reads that file and
        // must find the same ids with nothing left to correct.
        Global()->SetClosing(true);
        DeleteInstances();
    }
    // Told at the first start only.
    EXPECT_EQ(log.Count("gets the id"), 2u);
    EXPECT_EQ(log.Count("listed twice"), 2u);
}

TEST_F(GlobalConfigTest, PathsThatLeaveTheDataDirectoryAreIgnored)
{
    LogCapture log;
    // Three ways for a profile path to be refused: climbing out with "..", being empty, and
    // lacking the leading slash. The second book starts inside /contacts and leaves it further on,
    // so looking at the beginning of a path is not enough.
    std::string records =
        ProfileRecord(1, 1, "/profile/profile1.ini", 1, "Good") +
        ProfileRecord(2, 2, "/../../etc/passwd", 1, "Up") + ProfileRecord(3, 3, "", 1, "Empty") +
        ProfileRecord(4, 4, "relative.ini", 1, "Relative") +
        "[address_books]\nid1=1\nid2=2\n[address_books/address_book1]\nname=B\nfile=/contacts/"
        "addressbook.xml\n"
        "[address_books/address_book2]\nname=Evil\nfile=/contacts/../../../tmp/x.xml\n"
        "[conference_history/files]\nfile1=/history/a.hst\nfile2=/../outside.hst\nfile3=/history/b.hst\n[]\n";
    WriteConfigIni(records, 4, 2);
    mkdir(Path("/profile").c_str(), 0700);
    WriteFile(Path("/profile/profile1.ini"), "");
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ProfileIds(), std::vector<int32_t>{1});
    EXPECT_EQ(Global()->GetAddressBookCount(), 1);
    FileHistory* history = Global()->GetConferenceHistory();
    ASSERT_EQ(history->GetCount(), 2);
    // The refused second entry is skipped and the third moves up to index 1. An empty entry
    // behaves differently and ends the reading, see HistoryReadingStopsAtTheFirstEmptyEntry.
    EXPECT_EQ(history->GetHistoryFile(1), "/history/b.hst");
    EXPECT_GE(log.Count("outside the data directory"), 2u);
    // The book's file is refused for not being a book's file at all.
    EXPECT_EQ(log.Count("not an address book's"), 1u);
    EXPECT_EQ(log.Count("names no settings file"), 1u); // the empty one, told apart
}

TEST_F(GlobalConfigTest, OnlyTheProgramsOwnBookFilesAreTakenAsBooks)
{
    struct Case
    {
        const char* file;
        bool book;
    };
    // The rule the cases pin down: the path is /contacts/addressbook, an optional number, then
    // .xml and nothing after it. A leading zero, a sign or a number of ten digits is refused, and
    // so is a path without the leading slash.
    const Case cases[] = {
        {"/contacts/addressbook.xml", true},    {"/contacts/addressbook1.xml", true},
        {"/contacts/addressbook42.xml", true},  {"/profile/profile1.ini", false},
        {"/contacts/notes.xml", false},         {"/contacts/addressbook01.xml", false},
        {"/contacts/addressbook-1.xml", false}, {"/contacts/addressbook1.xml.bad", false},
        {"/contacts/../profile/x.xml", false},  {"/contacts/addressbook1234567890.xml", false},
        {"contacts/addressbook1.xml", false},   {"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GlobalConfig::IsAddressBookFile(c.file), c.book) << c.file;
    }

    // A book record naming a profile's settings file is left out: that file is neither read as a
    // book, nor written by a save, nor deleted with a removal.
    LogCapture log;
    // Profile 1 refers to book 1, which is the record naming the profile's own settings file. Only
    // book 2 is a real one, so Load has to manage without the book the profile asks for.
    std::string records = ProfileRecord(1, 1, "/profile/profile1.ini", 1, "One") +
                          "[address_books]\nid1=1\nid2=2\n[address_books/address_book1]\nname=Crafted\n"
                          "file=/profile/profile1.ini\n[address_books/address_book2]\nname=Real\n"
                          "file=/contacts/addressbook2.xml\n[]\n";
    WriteConfigIni(records, 1, 2);
    mkdir(Path("/profile").c_str(), 0700);
    const std::string settings = "[app]\nconfig_file_version=1\n";
    WriteFile(Path("/profile/profile1.ini"), settings);
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    ASSERT_EQ(Global()->GetAddressBookCount(), 1);
    EXPECT_EQ(Global()->GetAddressBook(0)->GetFile(), "/contacts/addressbook2.xml");
    EXPECT_EQ(log.Count("not an address book's"), 1u);
    for (const std::string& loaded : ui.loadedBooks)
    {
        EXPECT_NE(loaded, Path("/profile/profile1.ini"));
    }
    EXPECT_EQ(Global()->FindAddressBook(1), nullptr);
    // With the record left out there is no book of id 1, so the removal fails before it could
    // delete the file named there. Had the record been accepted, this call would put the profile's
    // settings at risk.
    EXPECT_FALSE(Global()->RemoveAddressBook(1));
    EXPECT_TRUE(Exists(Path("/profile/profile1.ini")));
}

TEST_F(GlobalConfigTest, HugeCountsInConfigIniEndQuickly)
{
    // 2147483647 is the largest 32-bit signed value, while just one profile record exists.
    // Building and looking up a key for each claimed number would take far too long. Stopping at
    // the first missing id is no way out, because gaps are allowed.
    WriteConfigIni(ProfileRecord(1, 1, "/profile/profile1.ini", 1, "One"), 2147483647, 2147483647);
    mkdir(Path("/profile").c_str(), 0700);
    WriteFile(Path("/profile/profile1.ini"), "");
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Global()->Load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ProfileIds(), std::vector<int32_t>{1});
}

// --- damaged config.ini ------------------------------------------------------------------------

TEST_F(GlobalConfigTest, UnreadableOrPartialConfigIniIsMovedAsideAndReported)
{
    // The first text contains a zero byte, at which a plain C string would end, so its length of
    // 12 is given explicitly. The second claims two profiles but lacks the records and the book
    // list. The third is an empty file, which counts as damaged and not as missing.
    const std::string damaged[] = {
        std::string("\x00\x01\x02garbage\xFF\xFE", 12),
        "profile_number=2\nid1=1\nid2=2\n[profile2]\nprofile_name=Work\n", // cut short
        "",
    };
    for (const std::string& content : damaged)
    {
        // The instances have to end before the folder is removed. Otherwise a write still waiting
        // from the last round could put a config.ini into the new folder.
        Reset();
        RemoveTree(dataDir_);
        Config::GetDataDirectory();
        WriteFile(Path("/config.ini"), content);
        ScriptedUi ui;
        GlobalConfig::SetUi(&ui);
        ASSERT_TRUE(Global()->Load());
        EXPECT_EQ(ReadTextFile(Path("/config.ini.bad")), content);
        EXPECT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(Global()->GetProfileCount(), 1); // a first start, the old file kept aside
        Global()->SetClosing(true);
        // The new config.ini is written beside the copy put aside, so both files exist after the
        // first close.
        EXPECT_NE(ReadTextFile(Path("/config.ini")).find("profile_number=1"), std::string::npos);
    }
}

// A config.ini that is a link stopped every start: the link itself goes aside (what it points to
// is neither read nor changed), the user is told it is a link, the start goes on as after any
// unreadable config.ini, and the profile files beside it stay.
TEST_F(GlobalConfigTest, ConfigIniThatIsALinkIsMovedAsideAndTheStartGoesOn)
{
    Config::GetDataDirectory();
    const std::string target = Path("/elsewhere.txt");
    // Begins like a real config.ini, so reading through the link would yield a key.
    const std::string targetText = "profile_number=1\nnot for the client\n";
    WriteFile(target, targetText);
    // Differs from the 0600 that config.ini gets, so a change of rights made through the link
    // would show in the last check.
    chmod(target.c_str(), 0644);
    WriteFile(Path("/vorlan_config.ini"), "[user_info]\nforename=Ada\n[app]\nconfig_file_version=1\n");
    ASSERT_EQ(symlink(target.c_str(), Path("/config.ini").c_str()), 0);
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    LogCapture log;
    ASSERT_TRUE(Global()->Load());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].message.find("is a link"), std::string::npos) << ui.messages[0].message;
    EXPECT_NE(ui.messages[0].message.find(Path("/config.ini.bad")), std::string::npos);
    EXPECT_EQ(log.Count("config.ini is a symbolic link"), 1u);
    struct stat info;
    // lstat looks at the link itself, where stat would follow it and report the target. The same
    // holds for the check of the new config.ini, which must be a regular file and not a link
    // again.
    ASSERT_EQ(lstat(Path("/config.ini.bad").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Global()->GetProfileCount(), 1);
    EXPECT_EQ(Settings()->GetUserInfoForename(), "Ada"); // the profile file beside it is kept
    Global()->SetClosing(true);
    ASSERT_EQ(lstat(Path("/config.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadTextFile(target), targetText);
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// --- history ---------------------------------------------------------------------------------------

TEST(FileHistoryTest, MostRecentFirstAtMostNine)
{
    // After 11 additions the list runs from 11 down to 3, with 1 and 2 dropped off the end. Adding
    // 5 again moves it to the front without a second entry, so the count stays 9. Removing index 0
    // brings 11 back to the front. Index 42 is ignored, and reading past the end gives an empty
    // string.
    FileHistory history;
    for (int i = 1; i <= 11; ++i)
    {
        history.AddFileToHistory("/h/" + std::to_string(i) + ".hst");
    }
    ASSERT_EQ(history.GetCount(), 9);
    EXPECT_EQ(history.GetHistoryFile(0), "/h/11.hst");
    EXPECT_EQ(history.GetHistoryFile(8), "/h/3.hst");
    history.AddFileToHistory("/h/5.hst");
    EXPECT_EQ(history.GetHistoryFile(0), "/h/5.hst");
    EXPECT_EQ(history.GetCount(), 9);
    history.RemoveFileFromHistory(0);
    history.RemoveFileFromHistory(42);
    EXPECT_EQ(history.GetHistoryFile(0), "/h/11.hst");
    EXPECT_EQ(history.GetHistoryFile(9), "");
    EXPECT_EQ(history.GetBaseId(), 5051);
}

TEST_F(GlobalConfigTest, HistoryReadingStopsAtTheFirstEmptyEntry)
{
    WriteProfiles({1});
    std::string text = ReadTextFile(Path("/config.ini"));
    // The group is appended to the complete file, so the rest stays valid. Reading takes file1,
    // stops at the empty file2 and never gets to file3, hence a count of 1.
    WriteFile(Path("/config.ini"), text + "[conference_history/files]\nfile1=/a.hst\nfile2=\nfile3=/c.hst\n");
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Global()->GetConferenceHistory()->GetCount(), 1);
}

// --- write protection (root ignores permissions, so the checks run as nobody) ------------------

TEST_F(GlobalConfigTest, WriteProtectionIsDetected)
{
    enum Setup
    {
        WritableWithFile,
        WritableWithoutFile,
        ReadOnlyFile,
        ReadOnlyFolder,
        ReadOnlyFolderWithFile,
        TestFolderExists
    };
    // Either obstacle is enough: a read-only file in a writable folder, or a read-only folder even
    // when the file in it is writable. A missing config.ini in a writable folder is not
    // protection. TestFolderExists checks that a folder named /test which is already there does
    // not change the answer.
    const struct
    {
        Setup setup;
        bool expected;
    } rows[] = {
        {WritableWithFile, false}, {WritableWithoutFile, false},   {ReadOnlyFile, true},
        {ReadOnlyFolder, true},    {ReadOnlyFolderWithFile, true}, {TestFolderExists, false},
    };
    for (const auto& row : rows)
    {
        Reset();
        RemoveTree(dataDir_);
        Config::GetDataDirectory();
        // The check runs under another user, who must own the folders. Without that, the rows
        // meant to be writable would be reported as protected.
        GiveToChild(root_);
        GiveToChild(dataDir_);
        const std::string ini = Path("/config.ini");
        if (row.setup == WritableWithFile || row.setup == ReadOnlyFile || row.setup == ReadOnlyFolderWithFile)
        {
            WriteFile(ini, "profile_number=1\n", 0600);
            GiveToChild(ini);
        }
        if (row.setup == ReadOnlyFile)
        {
            chmod(ini.c_str(), 0400);
        }
        if (row.setup == TestFolderExists)
        {
            mkdir(Path("/test").c_str(), 0700);
            GiveToChild(Path("/test"));
        }
        if (row.setup == ReadOnlyFolder || row.setup == ReadOnlyFolderWithFile)
        {
            chmod(dataDir_.c_str(), 0555);
        }
        const bool testFolderBefore = Exists(Path("/test"));
        // The lambda's result comes back as the code, so the answer is passed as a number and
        // compared out here.
        int code = RunUnprivileged(
            [this]
            {
                // Ends an instance that may exist from before, so that the one asked is started
                // under the reduced rights.
                pieces_.End<GlobalConfig>();
                return StartedGlobal()->IsWriteProtected() ? 1 : 0;
            });
        // Write access is given back before the assertions, as the next round has to remove and
        // refill this tree.
        chmod(dataDir_.c_str(), 0700);
        EXPECT_EQ(code, row.expected ? 1 : 0) << "setup " << row.setup;
        // The check must leave /test as it found it: not left behind where there was none, and not
        // deleted where it already existed.
        EXPECT_EQ(Exists(Path("/test")), testFolderBefore) << "setup " << row.setup;
    }
}

TEST_F(GlobalConfigTest, SaveIntoAWriteProtectedFolderWritesNothingAndTellsTheUser)
{
    ASSERT_TRUE(Global()->Load());
    Global()->SetClosing(true);
    Reset();
    GiveTreeToChild(root_);
    // Taken while the folder is still writable. The mode is set back to 0700 before the
    // comparison, so the two snapshots are made under equal conditions.
    auto before = Snapshot(dataDir_);
    chmod(dataDir_.c_str(), 0555);
    // Each step returns a number of its own, so the code shows which one failed: 1 for Load, 2 for
    // a Save that claimed success, 3 for the missing message, 4 for a message while closing.
    int code = RunUnprivileged(
        [this]
        {
            ScriptedUi ui;
            GlobalConfig::SetUi(&ui);
            GlobalConfig* global = StartedGlobal();
            if (!global->Load())
            {
                return 1;
            }
            global->SetAskForProfileOnStartup(false);
            if (global->Save())
            {
                return 2;
            }
            if (!ui.HasMessage("Active write-protection"))
            {
                return 3;
            }
            size_t shown = ui.messages.size();
            global->SetClosing(true); // closing: no message
            if (ui.messages.size() != shown)
            {
                return 4;
            }
            DeleteInstances();
            // ui ends with this lambda, so the pointer to it is cleared first, and only after
            // DeleteInstances, while which a message could still be shown.
            GlobalConfig::SetUi(nullptr);
            return 0;
        });
    chmod(dataDir_.c_str(), 0700);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Snapshot(dataDir_), before);
}

// config.ini is on disk a moment after one of its keys changed or a step asked for it, whole
// (every record), without a Save; in kiosk mode nothing is written.
TEST_F(GlobalConfigTest, ConfigIniReachesTheDiskWithoutASave)
{
    ScriptedUi ui;
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    // Puts a complete file on disk first, so that the change looked for below can only come from
    // the delayed write.
    ASSERT_TRUE(Global()->Save());
    Global()->SetAskForProfileOnStartup(false);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadTextFile(Path("/config.ini")).find("ask_for_profile_on_startup=0") !=
                   std::string::npos;
        },
        2000));
    Profile* second = Global()->CreateProfile();
    second->SetName("Second");
    Global()->AddProfile(second);
    // Asks for a write without waiting for it. The loop below looks for the new name, and the file
    // is then checked for both counts to show that the write covered the whole configuration and
    // not just one record.
    Global()->SaveSoon();
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadTextFile(Path("/config.ini")).find("profile_name=Second") != std::string::npos; },
        2000));
    const std::string text = ReadTextFile(Path("/config.ini"));
    EXPECT_NE(text.find("profile_number=2"), std::string::npos) << text;
    EXPECT_NE(text.find("address_book_number=1"), std::string::npos) << text;
    DeleteInstances();
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Global()->GetProfileCount(), 2);

    DeleteInstances();
    // Taken after the instances have ended, so no write of theirs can fall between the snapshot
    // and the comparison.
    const auto before = Snapshot(dataDir_);
    kioskMode = true;
    ASSERT_TRUE(Global()->Load());
    Global()->SetAskForProfileOnStartup(true);
    Global()->SaveSoon();
    // Forces out whatever might be waiting. Without it the comparison could come before a delayed
    // write and miss it.
    Global()->FlushPendingWrites();
    EXPECT_EQ(Snapshot(dataDir_), before);
}

// --- kiosk mode --------------------------------------------------------------------------------------

TEST_F(GlobalConfigTest, KioskModeChangesNoFile)
{
    // An ordinary start first, so that there are files which kiosk mode could change. The
    // instances are ended before the snapshot is taken.
    ASSERT_TRUE(Global()->Load());
    Global()->SetClosing(true);
    DeleteInstances();
    auto before = Snapshot(dataDir_);

    kioskMode = true;
    ScriptedUi ui;
    ui.canSelect = true; // kiosk mode never asks
    GlobalConfig::SetUi(&ui);
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(ui.selections, 0);
    Global()->SetAskForProfileOnStartup(false);
    Global()->GetConferenceHistory()->AddFileToHistory("/history/x.hst");
    Settings()->SetChatFontSize(33);
    // In kiosk mode Save reports success although it writes nothing. In a write-protected folder
    // it returns false and tells the user.
    EXPECT_TRUE(Global()->Save());
    Global()->SetClosing(true);
    Global()->SetClosing(false);
    DeleteInstances();
    EXPECT_EQ(Snapshot(dataDir_), before);
}

TEST_F(GlobalConfigTest, KioskFirstStartCreatesNothing)
{
    // Makes the empty folder before kiosk mode is switched on, so the snapshot at the end has a
    // folder to look at.
    Config::GetDataDirectory();
    kioskMode = true;
    ASSERT_TRUE(Global()->Load());
    EXPECT_EQ(Global()->GetProfileCount(), 1);
    // No settings file exists and none is made, so this value comes from the built-in defaults.
    EXPECT_EQ(Settings()->GetNetworkDefaultPort(), 5530);
    Global()->SetClosing(true);
    DeleteInstances();
    EXPECT_TRUE(Snapshot(dataDir_).empty());
}

} // namespace
