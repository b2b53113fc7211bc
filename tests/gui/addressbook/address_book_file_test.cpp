// The address book's XML file: the layout written and read back byte for byte, the rules by
// which a hand-written file is read, hostile files refused without a crash or a hang, and a
// book that cannot be read kept aside instead of being overwritten.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "base/file/data_directory.h"
#include "config/config_test_support.h"
#include "config/global_config.h"
#include "gui/addressbook/address_book_model.h"
#include "languages/service/language.h"
#include "support/log_capture.h"

namespace
{

using config_test::Exists;
using config_test::WriteFile;

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string Golden(const std::string& name)
{
    return ReadTextFile(std::string(VORLAN_SOURCE_DIR) + "/tests/gui/addressbook/golden/" + name);
}

// A UI that hands the configuration's address-book calls to the model, as the client's does.
class ModelUi : public config_test::ScriptedUi
{
public:
    void LoadAddressBook(const std::string& path) override
    {
        loadedBooks.push_back(path);
        AddressBookModel::GetInstance()->Load(path);
    }
    void SaveAddressBook() override { AddressBookModel::GetInstance()->Save(); }
};

class AddressBookFileTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        StartedGlobal(); // a save asks for the active profile
        ASSERT_TRUE(CreateDirectories(dataDir_ + "/contacts"));
        GlobalConfig::SetUi(&ui_);
        model_ = &pieces_.Make<AddressBookModel>();
    }
    void TearDown() override
    {
        pieces_.End<AddressBookModel>();
        Language::GetInstance()->SetLanguage(0);
        DataDirectoryTest::TearDown();
    }

    std::string Book() const { return dataDir_ + "/contacts/book.xml"; }

    // Loads the bytes as the book, with a deadline: a file must never hang the client.
    bool LoadWithin(const std::string& bytes, int seconds = 20)
    {
        WriteFile(Book(), bytes);
        auto done = std::async(std::launch::async, [this] { return model_->Load(Book()); });
        if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
        {
            ADD_FAILURE() << "loading did not end within " << seconds << " s";
            std::abort(); // the load thread cannot be stopped; end the run with the failure
        }
        return done.get();
    }

    // Loads whatever is at the book's path, with the same deadline.
    bool LoadExisting(int seconds = 20)
    {
        auto done = std::async(std::launch::async, [this] { return model_->Load(Book()); });
        if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
        {
            ADD_FAILURE() << "loading did not end within " << seconds << " s";
            std::abort();
        }
        return done.get();
    }

    ModelUi ui_;
    AddressBookModel* model_ = nullptr;
};

TEST_F(AddressBookFileTest, HandWrittenBookReadsIntoItsRecordsAndIsWrittenBackByteForByte)
{
    const std::string golden = Golden("two_contacts.xml");
    ASSERT_FALSE(golden.empty());
    ASSERT_TRUE(LoadWithin(golden));

    ASSERT_EQ(model_->GetContactCount(), 2);
    const Contact* anna = model_->GetContactById(7);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->GetAddress(), "10.0.0.7:5530");
    EXPECT_TRUE(anna->IsHostAddress());
    EXPECT_EQ(anna->GetFullName(), "Anna Berg");
    EXPECT_EQ(anna->GetPrivateData().GetAddress().GetStreet(), "Hauptstraße");
    EXPECT_EQ(anna->GetPrivateData().GetBirthday(), "1 May");
    EXPECT_EQ(anna->GetBusinessData().GetCompanyName(), "Smith & Sons");
    EXPECT_EQ(anna->GetBusinessData().GetPosition(), "<lead>");
    EXPECT_EQ(anna->GetBusinessData().GetAddress().GetTelephoneNumber(), "+49 221 123");
    const Contact* bob = model_->GetContactById(41);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->GetAddress(), "sip:bob@example.org");
    EXPECT_FALSE(bob->IsHostAddress());

    ASSERT_EQ(model_->GetGroupCount(), 4);
    EXPECT_EQ(model_->GetGroupByIndex(1)->GetContactCount(), 1);
    EXPECT_EQ(model_->GetGroupName(3), "Friends");
    EXPECT_EQ(model_->GetGroupByIndex(3)->GetContactId(0), 41);
    ASSERT_EQ(model_->GetQuickDialCount(), 2);
    EXPECT_EQ(model_->GetQuickDialId(0), 41);
    EXPECT_EQ(model_->NextContactId(), 42);

    ASSERT_TRUE(model_->WriteFile(Book()));
    EXPECT_EQ(ReadTextFile(Book()), golden);
}

TEST_F(AddressBookFileTest, BookBuiltInMemorySavesAndLoadsToTheSameModel)
{
    Language* language = Language::GetInstance();
    language->AddText(1, "All", "Alle");
    language->AddText(1, "Business", "Geschäftlich");
    language->SetLanguage(1);
    model_->Load(Book()); // no file: an empty book with the predefined groups
    Contact host;
    host.SetId(model_->NextContactId());
    host.SetNickname("host");
    host.SetAddress("pc.local");
    host.SetHostAddress(true);
    model_->AddContact(host);
    Contact sip;
    sip.SetId(model_->NextContactId());
    sip.SetForename("Zoë");
    sip.SetSurname("\n  <Zed> "); // blanks before an escaped character stay at every load
    sip.SetAddress("sip:z@example.org");
    sip.GetBusinessData().GetAddress().SetEmail("z@example.org");
    model_->AddContact(sip);
    auto* team = new Group();
    team->SetName("Geschäftlich"); // a user group named like the German predefined one
    team->AddContact(2);
    model_->AddGroup(team);
    auto* english = new Group();
    english->SetName("Private"); // free to take while the interface speaks German
    english->AddContact(1);
    model_->AddGroup(english);
    model_->GetGroupByIndex(2)->AddContact(1);
    model_->AddToQuickDial(2);
    ASSERT_TRUE(model_->WriteFile(Book()));
    const std::string saved = ReadTextFile(Book());
    // The predefined groups keep their English names in the file whatever the language.
    EXPECT_NE(saved.find("<group_name>All</group_name>"), std::string::npos);
    EXPECT_NE(saved.find("<group_name>Business</group_name>"), std::string::npos);
    EXPECT_NE(saved.find("<port></port>"), std::string::npos);

    ASSERT_TRUE(model_->Load(Book()));
    EXPECT_EQ(model_->ToXml(), saved);
    EXPECT_EQ(model_->GetContactById(1)->GetAddress(), "pc.local");
    EXPECT_TRUE(model_->GetContactById(1)->IsHostAddress());
    ASSERT_EQ(model_->GetGroupCount(), 5);
    EXPECT_EQ(model_->GetGroupName(3), "Geschäftlich");
    EXPECT_TRUE(model_->GetGroupByIndex(3)->HasContact(2));
    EXPECT_EQ(model_->GetGroupName(4), "Private");
    EXPECT_TRUE(model_->GetGroupByIndex(4)->HasContact(1));
    EXPECT_FALSE(model_->GetGroupByIndex(1)->HasContact(1));
}

// A host address is stored as host and port and joined again when read; whatever its form, a
// save and a load give it back as it was.
TEST_F(AddressBookFileTest, HostAddressesComeBackAsTheyWere)
{
    struct Case
    {
        const char* address;
        const char* hostElement;
        const char* portElement;
    } cases[] = {
        {"10.0.0.7:5530", "<host_address>10.0.0.7</host_address>", "<port>5530</port>"},
        {"pc.local", "<host_address>pc.local</host_address>", "<port></port>"},
        {"[::1]:5530", "<host_address>[</host_address>", "<port>:1]:5530</port>"},
        {":h:1", "<host_address>:h:1</host_address>", "<port></port>"}, // no host before the colon
        {"h:", "<host_address>h:</host_address>", "<port></port>"},
        {"h: ", "<host_address>h: </host_address>", "<port></port>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        model_->Load(Book());
        Contact contact;
        contact.SetId(1);
        contact.SetAddress(c.address);
        contact.SetHostAddress(true);
        model_->AddContact(contact);
        ASSERT_TRUE(model_->WriteFile(Book()));
        const std::string saved = ReadTextFile(Book());
        EXPECT_NE(saved.find(c.hostElement), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.portElement), std::string::npos) << saved;
        ASSERT_TRUE(model_->Load(Book()));
        ASSERT_NE(model_->GetContactById(1), nullptr);
        EXPECT_EQ(model_->GetContactById(1)->GetAddress(), c.address);
        EXPECT_TRUE(model_->GetContactById(1)->IsHostAddress());
        unlink(Book().c_str());
    }
}

// Reading rules: each case is the body of the root element and what the model then holds.
TEST_F(AddressBookFileTest, ReadingRules)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::function<void(AddressBookModel&)> check;
    };
    auto contact = [](int id, const std::string& inner)
    { return "<contact><ID>" + std::to_string(id) + "</ID>" + inner + "</contact>"; };
    std::string twelve;
    for (int id = 1; id <= 12; ++id)
    {
        twelve += contact(id, "");
    }
    twelve += "<quick_dial>";
    for (int id = 12; id >= 1; --id)
    {
        twelve += "<contact_id>" + std::to_string(id) + "</contact_id>";
    }
    twelve += "</quick_dial>";
    const std::vector<Case> cases = {
        {"sip address wins over a later host address",
         contact(1, "<sip_address>sip:a@b</sip_address><host_address>h</host_address><port>9</port>"),
         [](AddressBookModel& m)
         {
             EXPECT_EQ(m.GetContactById(1)->GetAddress(), "sip:a@b");
             EXPECT_FALSE(m.GetContactById(1)->IsHostAddress());
         }},
        {"host without port", contact(1, "<sip_address></sip_address><host_address>h</host_address><port/>"),
         [](AddressBookModel& m) { EXPECT_EQ(m.GetContactById(1)->GetAddress(), "h"); }},
        {"counts in the file are not used",
         "<contact_number>5</contact_number>" + contact(1, "") + contact(2, ""),
         [](AddressBookModel& m) { EXPECT_EQ(m.GetContactCount(), 2); }},
        {"unknown ids leave groups, All comes from the contacts",
         contact(1, "") + contact(2, "") +
             "<group><group_name>All</group_name><assigned_contacts><contact_id>2</contact_id>"
             "</assigned_contacts></group><group><group_name>Team</group_name><assigned_contacts>"
             "<contact_id>9</contact_id><contact_id>2</contact_id><contact_id>2</contact_id>"
             "</assigned_contacts></group>",
         [](AddressBookModel& m)
         {
             ASSERT_EQ(m.GetGroupByIndex(0)->GetContactCount(), 2);
             EXPECT_EQ(m.GetGroupByIndex(0)->GetContactId(0), 1);
             ASSERT_EQ(m.GetGroupCount(), 4);
             EXPECT_EQ(m.GetGroupByIndex(3)->GetContactCount(), 2); // listed twice, kept twice
         }},
        {"a user group named Private merges into Private",
         contact(3, "") +
             "<group><group_name>Private</group_name><assigned_contacts><contact_id>3</contact_id>"
             "</assigned_contacts></group>",
         [](AddressBookModel& m)
         {
             EXPECT_EQ(m.GetGroupCount(), 3);
             EXPECT_TRUE(m.GetGroupByIndex(1)->HasContact(3));
         }},
        {"a group without a name is dropped", "<group><assigned_contacts/></group>",
         [](AddressBookModel& m) { EXPECT_EQ(m.GetGroupCount(), 3); }},
        {"quick dial keeps the first ten known ids", twelve,
         [](AddressBookModel& m)
         {
             ASSERT_EQ(m.GetQuickDialCount(), 10);
             EXPECT_EQ(m.GetQuickDialId(0), 12);
             EXPECT_EQ(m.GetQuickDialId(9), 3);
         }},
        {"negative and signed numbers", contact(0, "") + "<contact><ID> -1xyz</ID></contact>",
         [](AddressBookModel& m)
         {
             EXPECT_NE(m.GetContactById(-1), nullptr);
             EXPECT_NE(m.GetContactById(0), nullptr);
         }},
        {"unknown elements are ignored at every level",
         "<weather>sunny</weather>" +
             contact(4, "<shoe_size>44</shoe_size><private_data><x/></private_data>"),
         [](AddressBookModel& m) { EXPECT_EQ(m.GetContactCount(), 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadWithin(kHeader + std::string("<addressbook>") + c.body + "</addressbook>\n"));
        c.check(*model_);
    }
}

// Files that are not a usable book: nothing crashes or hangs, the book is empty apart from the
// predefined groups, one log line says why, and a file that held something is kept aside.
TEST_F(AddressBookFileTest, HostileAndBrokenFilesAreRefusedAndKeptAside)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
    {
        deep += "<a>";
    }
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE addressbook [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;"
        "&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><addressbook>"
        "<contact><ID>1</ID><nickname>&d;&d;&d;&d;</nickname></contact></addressbook>";
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE addressbook [<!ENTITY x SYSTEM "
                                 "\"file:///etc/passwd\">]><addressbook><contact><ID>1</ID><nickname>&x;"
                                 "</nickname></contact></addressbook>";
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged;
        bool message; // the "Corrupted address book file" box
    } cases[] = {
        {"not XML", "this is no address book", "cannot be read", true},
        {"cut in the middle", kHeader + std::string("<addressbook><contact><ID>1</ID><nick"),
         "cannot be read", true},
        {"entity expansion", laughs, "document type declaration", true},
        {"external entity", external, "document type declaration", true},
        {"deep nesting", deep, "nested deeper", true},
        {"another root", kHeader + std::string("<contacts/>\n"), "holds no address book", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ui_.messages.clear();
        LogCapture log;
        EXPECT_FALSE(LoadWithin(c.bytes));
        EXPECT_EQ(model_->GetContactCount(), 0);
        EXPECT_EQ(model_->GetGroupCount(), 3);
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        EXPECT_EQ(ui_.HasMessage(Language::GetInstance()->Translate("Corrupted address book file")),
                  c.message);
        EXPECT_FALSE(Exists(Book()));
        EXPECT_EQ(ReadTextFile(Book() + ".bad"), c.bytes);
        unlink((Book() + ".bad").c_str());
    }
}

// Files read in part: what could not be read is reported, and the whole file is kept aside
// so that the next save cannot lose it.
TEST_F(AddressBookFileTest, PartlyReadableFilesAreReadAndKeptWhole)
{
    struct Case
    {
        const char* name;
        std::string body;
        int contacts;
        const char* logged;
    } cases[] = {
        {"id that does not fit", "<contact><ID>4294967296</ID></contact><contact><ID>2</ID></contact>", 1,
         "does not fit"},
        {"contact without an id", "<contact><nickname>x</nickname></contact><contact><ID>2</ID></contact>", 1,
         "without an id"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const std::string bytes = kHeader + std::string("<addressbook>") + c.body + "</addressbook>\n";
        EXPECT_TRUE(LoadWithin(bytes));
        EXPECT_EQ(model_->GetContactCount(), c.contacts);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(ReadTextFile(Book() + ".bad"), bytes);
        unlink((Book() + ".bad").c_str());
    }
}

TEST_F(AddressBookFileTest, HugeCountsAreCut)
{
    std::string body;
    for (int id = 1; id <= 100005; ++id)
    {
        body += "<contact><ID>" + std::to_string(id) + "</ID></contact>";
    }
    LogCapture log;
    EXPECT_TRUE(LoadWithin(kHeader + std::string("<addressbook>") + body + "</addressbook>", 60));
    EXPECT_EQ(model_->GetContactCount(), 100000);
    EXPECT_EQ(log.Count("more than 100000 contacts"), 1u);
    EXPECT_TRUE(Exists(Book() + ".bad"));
}

// A book of the most contacts the reader takes (each with names, an address and an e-mail, all in
// "All") is written and reads back whole; the file is larger than the reader's bound once was.
TEST_F(AddressBookFileTest, ABookOfTheMostContactsReadsBackWhole)
{
    model_->Load(Book());
    constexpr int kContacts = 100000;
    for (int n = 1; n <= kContacts; ++n)
    {
        Contact contact;
        contact.SetId(n);
        contact.SetForename("Forename" + std::to_string(n));
        contact.SetSurname("Surname" + std::to_string(n));
        contact.SetAddress("sip:user" + std::to_string(n) + "@example.org");
        contact.GetPrivateData().GetAddress().SetEmail("user" + std::to_string(n) + "@example.org");
        model_->AddContact(contact);
    }
    ASSERT_TRUE(model_->WriteFile(Book()));
    struct stat info;
    ASSERT_EQ(stat(Book().c_str(), &info), 0);
    EXPECT_GT(info.st_size, 64 << 20);
    LogCapture log;
    ASSERT_TRUE(LoadExisting(120));
    EXPECT_EQ(model_->GetContactCount(), kContacts);
    EXPECT_EQ(model_->GetGroupByIndex(0)->GetContactCount(), kContacts);
    ASSERT_NE(model_->GetContactById(kContacts), nullptr);
    EXPECT_EQ(model_->GetContactById(kContacts)->GetForename(), "Forename100000");
    EXPECT_EQ(log.Count("address book"), 0u);
    EXPECT_FALSE(Exists(Book() + ".bad"));
}

// A book beyond what the reader reads back whole is not written: the writer says why and the
// file keeps the last book.
TEST_F(AddressBookFileTest, ABookThatWouldNotReadBackIsNotWritten)
{
    struct Case
    {
        const char* what;
        int contacts;
        int fullGroups; // user groups holding every contact
        const char* logged;
    };
    const Case cases[] = {
        {"one contact more than the reader takes", 100001, 0, "more than 100000 contacts"},
        {"more elements than the reader takes", 20000, 400, "more than 8000000 elements"},
    };
    const std::string golden = Golden("two_contacts.xml");
    ASSERT_FALSE(golden.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(Book(), golden);
        model_->Load(Book());
        for (int n = 1; n <= c.contacts; ++n)
        {
            Contact contact;
            contact.SetId(1000 + n);
            contact.SetNickname("n" + std::to_string(n));
            model_->AddContact(contact);
        }
        for (int g = 0; g < c.fullGroups; ++g)
        {
            auto* group = new Group();
            group->SetName("G" + std::to_string(g));
            for (int n = 1; n <= c.contacts; ++n)
                group->AddContact(1000 + n);
            model_->AddGroup(group);
        }
        LogCapture log;
        EXPECT_FALSE(model_->WriteFile(Book()));
        EXPECT_EQ(log.Count(c.logged), 1u);
        EXPECT_EQ(ReadTextFile(Book()), golden);
    }
}

TEST_F(AddressBookFileTest, WhatIsNotAFileIsNeitherReadNorFollowedNorHung)
{
    // A pipe would block an ordinary open for ever.
    ASSERT_EQ(mkfifo(Book().c_str(), 0600), 0);
    EXPECT_FALSE(LoadExisting());
    EXPECT_TRUE(ui_.HasMessage(Language::GetInstance()->Translate("Corrupted address book file")));
    unlink(Book().c_str());

    const std::string target = dataDir_ + "/elsewhere.xml";
    WriteFile(target, kHeader + std::string("<addressbook><contact><ID>5</ID></contact></addressbook>\n"));
    ASSERT_EQ(symlink(target.c_str(), Book().c_str()), 0);
    EXPECT_FALSE(LoadExisting());
    EXPECT_EQ(model_->GetContactCount(), 0);
    unlink(Book().c_str());

    // A folder at the path is "no file": no message.
    ui_.messages.clear();
    ASSERT_EQ(mkdir(Book().c_str(), 0700), 0);
    EXPECT_FALSE(LoadExisting());
    EXPECT_TRUE(ui_.messages.empty());
}

// A save cut short leaves its temporary file beside the whole book; the next load removes it,
// but not the one that a save running meanwhile still holds.
TEST_F(AddressBookFileTest, LeftoversOfAnInterruptedSaveAreRemovedAtTheNextLoad)
{
    const std::string golden = Golden("two_contacts.xml");
    WriteFile(Book(), golden);
    const std::string leftover = dataDir_ + "/contacts/.book.xml.Ab12Cd";
    const std::string running = dataDir_ + "/contacts/.book.xml.Xy34Zw";
    const std::string other = dataDir_ + "/contacts/.other.xml.Ab12Cd";
    for (const std::string& path : {leftover, running, other})
    {
        WriteFile(path, "<addressbook><cont");
    }
    const int held = open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_TRUE(LoadExisting());
    close(held);
    EXPECT_EQ(model_->GetContactCount(), 2);
    EXPECT_FALSE(Exists(leftover));
    EXPECT_TRUE(Exists(running));
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(ReadTextFile(Book()), golden);
}

TEST_F(AddressBookFileTest, KioskModeReadsAndWritesNothing)
{
    const std::string golden = Golden("two_contacts.xml");
    WriteFile(Book(), golden);
    const std::string leftover = dataDir_ + "/contacts/.book.xml.Ab12Cd";
    WriteFile(leftover, "<addressbook><cont");
    kioskMode = true;
    EXPECT_FALSE(model_->Load(Book()));
    EXPECT_EQ(model_->GetContactCount(), 0);
    Contact contact;
    contact.SetId(1);
    model_->AddContact(contact);
    model_->AddToQuickDial(1); // saves by itself
    model_->Save();
    kioskMode = false;
    EXPECT_EQ(ReadTextFile(Book()), golden);
    EXPECT_TRUE(Exists(leftover));
}

// The first start's book, a profile switch to another book, and a save that the write
// protection of the data directory refuses with its message and without touching the file.
TEST_F(AddressBookFileTest, ProfilesOpenTheirOwnBooks)
{
    GlobalConfig* global = GlobalConfig::GetInstance();
    ASSERT_TRUE(global->Load());
    ASSERT_FALSE(ui_.loadedBooks.empty());
    EXPECT_EQ(ui_.loadedBooks.back(), dataDir_ + "/contacts/addressbook.xml");
    Contact contact;
    contact.SetId(model_->NextContactId());
    contact.SetNickname("first");
    model_->AddContact(contact);
    model_->Save();
    EXPECT_NE(ReadTextFile(dataDir_ + "/contacts/addressbook.xml").find("<nickname>first</nickname>"),
              std::string::npos);

    Profile* second = global->CreateProfile();
    global->AddProfile(second);
    AddressBook* book = global->CreateAddressBook();
    global->AddAddressBook(book);
    second->SetAddressBookId(book->GetId());
    WriteFile(dataDir_ + second->GetFile(), "");
    ASSERT_TRUE(global->SwitchProfile(second->GetId()));
    EXPECT_EQ(ui_.loadedBooks.back(), dataDir_ + book->GetFile());
    EXPECT_EQ(model_->GetContactCount(), 0);
}

TEST_F(AddressBookFileTest, WriteProtectionShowsItsMessageAndKeepsTheFile)
{
    const std::string golden = Golden("two_contacts.xml");
    WriteFile(Book(), golden);
    config_test::GiveTreeToChild(root_);
    chmod((dataDir_ + "/contacts").c_str(), 0500);
    const int code = config_test::RunUnprivileged(
        [&]
        {
            if (!model_->Load(Book()) || model_->GetContactCount() != 2)
            {
                return 2;
            }
            ui_.messages.clear();
            if (model_->WriteFile(Book()))
            {
                return 3;
            }
            return ui_.HasMessage(Language::GetInstance()->Translate("Active write-protection")) ? 0 : 4;
        });
    chmod((dataDir_ + "/contacts").c_str(), 0700);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadTextFile(Book()), golden);
}

} // namespace
