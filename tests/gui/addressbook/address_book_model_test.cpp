// The address book's records and model: names, group membership, contact ids, quick dial and
// the notifications that views redraw from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "gui/addressbook/address_book_model.h"
#include "languages/service/language.h"

namespace
{

// Every notification of a subject, in order, as "code:value" or "code:'text'".
class Recorder : public Observer
{
public:
    // Keeps one string per call, so a test can compare codes, values and order in a single vector
    // comparison. Code 7 with value 5 is kept as "7:5".
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        seen.push_back(std::to_string(aspect) + ":" + std::to_string(value));
    }
    // The quotes keep a text notification apart from a numeric one and leave an empty text
    // visible, as in "2:''".
    void UpdateText(int32_t aspect, std::string text) override
    {
        seen.push_back(std::to_string(aspect) + ":'" + text + "'");
    }
    std::vector<std::string> seen;
};

// The names default to empty, so tests that are only about ids or membership can pass the id
// alone.
Contact MakeContact(int32_t id, const std::string& forename = "", const std::string& surname = "",
                    const std::string& nickname = "")
{
    Contact contact;
    contact.SetId(id);
    contact.SetForename(forename);
    contact.SetSurname(surname);
    contact.SetNickname(nickname);
    return contact;
}

// Each test gets a fresh model holding just the predefined groups, which take positions 0 to 2;
// groups added by a test therefore start at position 3. Position 0 is All.
class AddressBookModelTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        StartedGlobal(); // a save asks for the active profile
        model_ = std::make_unique<AddressBookModel>();
        model_->CreatePredefinedGroups();
        // Attached after the predefined groups exist, so nothing from their creation can end up in
        // the recorder.
        model_->Attach(&recorder_);
    }
    void TearDown() override
    {
        // The model was given a bare pointer to the recorder, so the link is cut while both are
        // still alive. It has to come before the reset, after which model_ is null.
        model_->Detach(&recorder_);
        model_.reset();
        // The language object is shared by the whole process; without this, a test that switches
        // to language 1 would leave it set for the tests after it.
        Language::GetInstance()->SetLanguage(0);
        DataDirectoryTest::TearDown();
    }

    std::unique_ptr<AddressBookModel> model_;
    Recorder recorder_;
};

// The parts are trimmed one by one before they are joined, and the nickname counts only when
// forename and surname are both blank. The separating space comes with the forename: a lone "
// Anna\t" gives "Anna ", while a lone " Berg " gives "Berg" with no space in front.
TEST(AddressBookRecords, FullNameTrimsAndFallsBackToTheNickname)
{
    struct Case
    {
        const char *forename, *surname, *nickname, *expected;
    } cases[] = {
        {"Anna", "Berg", "ab", "Anna Berg"},
        {" Anna\t", "", "ab", "Anna "},
        {"", " Berg ", "ab", "Berg"},
        {"", "", " ab ", "ab"},
        {" ", "\t", " ", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MakeContact(1, c.forename, c.surname, c.nickname).GetFullName(), c.expected)
            << c.forename << "|" << c.surname << "|" << c.nickname;
    }
}

TEST(AddressBookRecords, DefaultsAndCopiesAreIndependent)
{
    Contact contact;
    EXPECT_EQ(contact.GetId(), Contact::kNoId);
    EXPECT_EQ(contact.GetPort(), 5530);
    EXPECT_FALSE(contact.IsHostAddress());
    EXPECT_FALSE(contact.IsSelected());
    EXPECT_EQ(contact.GetAddress(), "");

    contact.SetSelected(true);
    // The town sits two objects deep in the contact, so changing it in the copy below shows that
    // the nested records are copied too and not shared.
    contact.GetPrivateData().GetAddress().SetTown("Köln");
    Contact copy = contact;
    EXPECT_TRUE(copy.IsSelected());
    copy.GetPrivateData().GetAddress().SetTown("Bonn");
    copy.SetForename("Other");
    EXPECT_EQ(contact.GetPrivateData().GetAddress().GetTown(), "Köln");
    EXPECT_EQ(contact.GetForename(), "");
}

// Members form a list and not a set: adding 4 twice counts as two, and each removal takes out one
// entry. The third removal finds nothing and returns false.
TEST(AddressBookRecords, GroupKeepsDuplicatesAndRemovesOneAtATime)
{
    Group group;
    group.SetName("Friends");
    group.AddContact(4);
    group.AddContact(4);
    EXPECT_EQ(group.GetContactCount(), 2);
    EXPECT_TRUE(group.RemoveContact(4));
    EXPECT_EQ(group.GetContactCount(), 1);
    EXPECT_TRUE(group.HasContact(4));
    EXPECT_TRUE(group.RemoveContact(4));
    EXPECT_FALSE(group.RemoveContact(4));
    EXPECT_EQ(group.GetContactCount(), 0);
    group.AddContact(9);
    // Clear resets the name as well as the members, so "Friends" does not survive it.
    group.Clear();
    EXPECT_EQ(group.GetName(), "Unknown Group");
    EXPECT_EQ(group.GetContactCount(), 0);
}

// NextContactId hands out a number and uses it up, and adding a contact can only raise the
// counter. Traced: 7 is added, the call gives 8; 8 is added and removed, the call gives 9; adding
// 3 lowers nothing, so the call gives 10.
TEST_F(AddressBookModelTest, IdsFollowTheHighestSeenAndAreNeverReused)
{
    model_->AddContact(MakeContact(7));
    EXPECT_EQ(model_->NextContactId(), 8);
    model_->AddContact(MakeContact(8));
    EXPECT_TRUE(model_->RemoveContact(8));
    EXPECT_EQ(model_->NextContactId(), 9);
    model_->AddContact(MakeContact(3));
    EXPECT_EQ(model_->NextContactId(), 10);
    // Every added contact is a member of All, in the order added.
    const Group* all = model_->GetGroupByIndex(0);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GetContactCount(), 3); // removal does not touch group members
    EXPECT_EQ(all->GetContactId(0), 7);
    // Position 2 and not 1, because the removed contact 8 still holds its place between 7 and 3.
    EXPECT_EQ(all->GetContactId(2), 3);
}

// Two contacts may share an id. Both are stored, and a lookup or removal by id works on the later
// one, so removing it brings "First" back into view.
TEST_F(AddressBookModelTest, ContactLookupsAndTheirNotifications)
{
    model_->AddContact(MakeContact(5, "First"));
    model_->AddContact(MakeContact(5, "Second"));
    EXPECT_EQ(model_->GetContactById(5)->GetForename(), "Second");
    EXPECT_EQ(model_->GetContactByIndex(1)->GetForename(), "Second");
    EXPECT_EQ(model_->GetContactByIndex(2), nullptr); // past the end gives none
    EXPECT_EQ(model_->GetContactByIndex(-1), nullptr);
    EXPECT_TRUE(model_->RemoveContact(5)); // the later one, the one lookups hand out
    EXPECT_EQ(model_->GetContactById(5)->GetForename(), "First");
    EXPECT_FALSE(model_->RemoveContact(77));

    recorder_.seen.clear();
    // An id already in the book is overwritten in place and reported as "6:0" and "7:5". The
    // unknown id 6 in the next call is added instead, reported as "3:6".
    model_->UpdateContact(MakeContact(5, "Renamed"));
    model_->UpdateContact(MakeContact(6, "New"));
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"6:0", "7:5", "3:6"}));
    EXPECT_EQ(model_->GetContactById(5)->GetForename(), "Renamed");
}

// The list runs from newest to oldest and holds ten. After ids 1 to 11 are dialled, 11 is at
// position 0, 2 is at position 9, and 1 has dropped out.
TEST_F(AddressBookModelTest, QuickDialKeepsTheTenNewestAndMovesRepeatsToTheFront)
{
    for (int32_t id = 1; id <= 11; ++id)
    {
        model_->AddContact(MakeContact(id, "F" + std::to_string(id), "S"));
        model_->AddToQuickDial(id);
    }
    ASSERT_EQ(model_->GetQuickDialCount(), 10);
    EXPECT_EQ(model_->GetQuickDialId(0), 11);
    EXPECT_EQ(model_->GetQuickDialId(9), 2);
    EXPECT_EQ(model_->GetQuickDialId(10), -1);

    // Moving 7 to the front pushes 11, 10, 9 and 8 back by one, so 8 lands on position 4, while 6
    // and the older ones stay where they were.
    model_->AddToQuickDial(7); // at position 4
    EXPECT_EQ(model_->GetQuickDialCount(), 10);
    EXPECT_EQ(model_->GetQuickDialId(0), 7);
    EXPECT_EQ(model_->GetQuickDialId(4), 8);
    EXPECT_EQ(model_->GetQuickDialId(5), 6);

    recorder_.seen.clear();
    // Removing a contact also takes it out of quick dial, and the entries behind it close the gap:
    // 6 moves from position 5 to 4.
    ASSERT_TRUE(model_->RemoveContact(8));
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"1:8"})); // no 133
    EXPECT_EQ(model_->GetQuickDialCount(), 9);
    EXPECT_EQ(model_->GetQuickDialId(4), 6);
    EXPECT_EQ(model_->GetQuickDialId(9), -1);

    model_->ClearQuickDial();
    EXPECT_EQ(model_->GetQuickDialCount(), 0);
    EXPECT_EQ(model_->GetQuickDialId(0), -1);
}

TEST_F(AddressBookModelTest, PredefinedGroupsFollowTheLanguageUserGroupsKeepTheirNames)
{
    Language* language = Language::GetInstance();
    language->AddText(1, "Private", "Privat");
    auto* user = new Group();
    user->SetName("Privat"); // a user's group that happens to bear the German word
    // The group lands at position 3, behind the predefined ones. Its name equals a translation, so
    // this shows that translating goes by the kind of group and not by its text.
    model_->AddGroup(user);
    language->SetLanguage(1);
    EXPECT_EQ(model_->GetGroupName(1), "Privat");
    EXPECT_EQ(model_->GetGroupByIndex(1)->GetName(), "Privat");
    EXPECT_EQ(model_->GetGroupName(3), "Privat");
    EXPECT_EQ(model_->GetGroupName(4), "");
    EXPECT_EQ(model_->GetGroupName(-1), "");
}

TEST_F(AddressBookModelTest, RemovingGroupsRemovesThePositionAskedFor)
{
    for (const char* name : {"Team", "Club", "Team", "Band"}) // positions 3..6
    {
        auto* group = new Group();
        group->SetName(name);
        // All four names have four letters, so each group gets member 4 and the two "Team" groups
        // start out identical. Only the mark 99 set below tells them apart.
        group->AddContact(static_cast<int32_t>(std::string(name).size()));
        model_->AddGroup(group);
    }
    model_->GetGroupByIndex(5)->AddContact(99); // mark the second "Team"
    recorder_.seen.clear();
    // Position 2 is a predefined group and 7 is one past the last, 6. Both are refused, and
    // nothing is reported even though notification is asked for.
    EXPECT_FALSE(model_->RemoveGroup(2, true));
    EXPECT_FALSE(model_->RemoveGroup(7, true));
    EXPECT_TRUE(recorder_.seen.empty());

    // With false the removal succeeds silently. "Band" moves from position 6 to 5.
    ASSERT_TRUE(model_->RemoveGroup(5, false));
    EXPECT_TRUE(recorder_.seen.empty());
    ASSERT_EQ(model_->GetGroupCount(), 6);
    EXPECT_EQ(model_->GetGroupName(3), "Team");
    EXPECT_FALSE(model_->GetGroupByIndex(3)->HasContact(99)); // the first "Team" stayed
    EXPECT_EQ(model_->GetGroupName(5), "Band");

    model_->SetSelectedGroups({});
    model_->RemoveSelectedGroups();
    EXPECT_TRUE(recorder_.seen.empty());
    // Both numbers mean positions before any removal: 5 is "Band" and 3 is "Team". Taking 3 out
    // first would shift "Band" to 4, so the positions must not be applied to an already shortened
    // list. The pair yields one notification, not two.
    model_->SetSelectedGroups({5, 3});
    model_->RemoveSelectedGroups();
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"2:''"}));
    ASSERT_EQ(model_->GetGroupCount(), 4);
    EXPECT_EQ(model_->GetGroupName(3), "Club");
}

// Contacts are reported one by one, in the order of the selection and not of the book. The unknown
// 42 neither stops the run nor leaves a notification.
TEST_F(AddressBookModelTest, RemovingSelectedContactsSkipsUnknownIds)
{
    model_->AddContact(MakeContact(1));
    model_->AddContact(MakeContact(2));
    model_->AddContact(MakeContact(3));
    recorder_.seen.clear();
    model_->SetSelectedContacts({3, 42, 1});
    model_->RemoveSelectedContacts();
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"1:3", "1:1"}));
    ASSERT_EQ(model_->GetContactCount(), 1);
    EXPECT_EQ(model_->GetContactByIndex(0)->GetId(), 2);
}

} // namespace
