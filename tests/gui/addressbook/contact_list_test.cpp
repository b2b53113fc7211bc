// The address book window's rows, order, search and column clicks, and the contact dialog's
// editor: name check, trimming, group ticks tied to their groups, a reloaded book.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact_list.h"
#include "languages/service/language.h"

namespace
{

// Builds a contact with a fixed id, so a test can name the rows it expects. An address left out
// stays empty, as for a contact that has only a name.
Contact MakeContact(int32_t id, const std::string& forename, const std::string& surname,
                    const std::string& address = "")
{
    Contact contact;
    contact.SetId(id);
    contact.SetForename(forename);
    contact.SetSurname(surname);
    contact.SetAddress(address);
    return contact;
}

// Reduces rows to their ids in row order, so one vector comparison checks both which contacts are
// listed and how they are sorted.
std::vector<int32_t> Ids(const std::vector<ContactRow>& rows)
{
    std::vector<int32_t> ids;
    for (const ContactRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

// Gives each test its own model holding the predefined groups at positions 0 to 2. Config and
// Language are reached through GetInstance and outlive the model, so a profile is loaded before
// the model exists and the language is set back to 0 after it is gone.
class ContactListTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        StartedGlobal(); // a save asks for the active profile
        // The column click test reads its results back from this profile. ASSERT ends SetUp here
        // if the load fails, and the test body is then not run.
        ASSERT_TRUE(Config::GetInstance()->Load(root_ + "/profile.ini"));
        model_ = std::make_unique<AddressBookModel>();
        model_->CreatePredefinedGroups();
    }
    void TearDown() override
    {
        model_.reset();
        Language::GetInstance()->SetLanguage(0);
        DataDirectoryTest::TearDown();
    }
    // A user group at position 3 and on.
    Group* AddGroup(const std::string& name)
    {
        auto* group = new Group;
        group->SetName(name);
        model_->AddGroup(group);
        // Looks the group up again at the last position, which relies on the model appending new
        // groups. Tests compare this pointer with later lookups to follow a group whose position
        // changes.
        return model_->GetGroupByIndex(model_->GetGroupCount() - 1);
    }

    std::unique_ptr<AddressBookModel> model_;
};

TEST(ContactSortCodes, ColumnsAndDirections)
{
    // The code is 2 + 2 * column, plus 1 when descending: column 2 descending gives 2 + 4 + 1 = 7.
    // A column outside 0 to 2 counts as column 0 and keeps its direction, so 7 ascending gives 2
    // and -1 descending gives 3.
    const struct
    {
        int32_t column;
        bool descending;
        int32_t code;
    } cases[] = {{0, false, 2}, {0, true, 3}, {1, false, 4}, {1, true, 5},
                 {2, false, 6}, {2, true, 7}, {7, false, 2}, {-1, true, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ContactSortCode(c.column, c.descending), c.code) << c.column << " " << c.descending;
}

TEST_F(ContactListTest, CompareIgnoresCaseAndPutsPrefixesFirst)
{
    // Contacts 1 and 2 have surnames that differ only in case, and contact 3's surname continues
    // theirs. Forenames and addresses order 1 and 2 in opposite ways, so a code that read the
    // wrong column would give a wrong sign.
    model_->AddContact(MakeContact(1, "eva", "Berg", "10.0.0.2"));
    model_->AddContact(MakeContact(2, "Ida", "berg", "10.0.0.1"));
    model_->AddContact(MakeContact(3, "Ida", "Bergmann", "sip:z"));
    model_->AddContact(MakeContact(4, "Ärzte", "Ölund", ""));
    const struct
    {
        // Codes 2, 4 and 6 compare surname, forename and address, and the odd code after each
        // turns the sign: 1 against 3 is -1 under code 2 and 1 under code 3. Id 99 does not exist;
        // a missing first id gives -1, even when the second is missing too.
        int32_t first, second, code, expected;
    } cases[] = {
        {1, 2, 2, 0},  {1, 3, 2, -1},   {3, 1, 2, 1},  {1, 3, 3, 1}, {1, 2, 4, -1},
        {1, 2, 5, 1},  {1, 2, 6, 1},    {1, 2, 7, -1}, {2, 3, 4, 0}, {99, 1, 2, -1},
        {1, 99, 2, 1}, {99, 99, 2, -1}, {4, 1, 2, 1}, // beyond ASCII by code unit, after the letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareContacts(*model_, c.first, c.second, c.code), c.expected)
            << c.first << " " << c.second << " code " << c.code;
}

// The one-pass order of a large book is the order a stable sort by CompareContacts gives, for
// every code: equal keys keep their places, descending codes turn it, a missing id comes first.
TEST_F(ContactListTest, ContactOrderIsTheStableOrderOfCompareContacts)
{
    // Seven surnames and five forenames, picked by id modulo 7 and 5, repeat as a pair every 35
    // ids. Together with the spellings that differ only in case this gives many equal keys among
    // 300 contacts, which an unstable order would shuffle.
    const char* const surnames[] = {"Berg", "berg", "Adler", "Zander", "", "Ölund", "bergmann"};
    const char* const forenames[] = {"Ida", "eva", "Eva", "Bob", "ida"};
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 300; ++id)
    {
        model_->AddContact(
            MakeContact(id, forenames[id % 5], surnames[id % 7], "10.0.0." + std::to_string(id % 11)));
        ids.push_back(id);
    }
    // The unknown id goes in the middle, so it has to be moved to reach its place; at the front it
    // would prove nothing.
    ids.insert(ids.begin() + 150, 999); // no such contact
    // Codes 8 and 9 lie past the three columns. No particular order is expected of them, only that
    // both ways of sorting agree.
    for (int32_t code = 2; code <= 9; ++code)
    {
        std::vector<int32_t> expected = ids;
        std::stable_sort(expected.begin(), expected.end(),
                         [this, code](int32_t a, int32_t b)
                         { return CompareContacts(*model_, a, b, code) < 0; });
        std::vector<int32_t> got;
        // ContactOrder returns positions in ids, not ids, so each one is looked up before the
        // comparison.
        for (size_t position : ContactOrder(*model_, ids, code))
            got.push_back(ids[position]);
        EXPECT_EQ(got, expected) << "code " << code;
    }
}

TEST_F(ContactListTest, RowsOfAGroupSortedAndSearched)
{
    // Contact 3 is put into the group before contact 1, and contact 2 goes to Private instead.
    // Rows that merely kept the order of joining would fail the descending forename case, which
    // wants 1 before 3.
    Group* friends = AddGroup("Friends");
    model_->AddContact(MakeContact(1, "Eva", "Zander", "127.0.0.1:5000"));
    model_->AddContact(MakeContact(2, "Ida", "adler", "sip:ida@example.org"));
    model_->AddContact(MakeContact(3, "Bob", "Meier", "bob.example.org"));
    friends->AddContact(3);
    friends->AddContact(1);
    model_->GetGroupByIndex(1)->AddContact(2);
    const int32_t friendsPosition = model_->GetGroupCount() - 1;

    // Position 0 lists every contact without any having been added to it. By surname the order is
    // adler, Meier, Zander, hence 2, 3, 1. The search ignores case and outer blanks and looks in
    // names and addresses: "EXAMPLE" finds 2 and 3 by address, "zan" finds 1 by surname. A
    // position with no group, 42, gives no rows.
    const struct
    {
        int32_t group;
        const char* search;
        int32_t code;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, "", 2, {2, 3, 1}},
        {0, "", 3, {1, 3, 2}},
        {0, "", 4, {3, 1, 2}},
        {0, "", 6, {1, 3, 2}},
        {1, "", 2, {2}},
        {2, "", 2, {}},
        {friendsPosition, "", 2, {3, 1}},
        {friendsPosition, "", 5, {1, 3}},
        {0, "EXAMPLE", 2, {2, 3}},
        {0, " eva ", 2, {1}},
        {0, "zan", 2, {1}},
        {0, "nobody", 2, {}},
        {friendsPosition, "ida", 2, {}},
        {42, "", 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(ContactRowsOfGroup(*model_, c.group, c.search, c.code)), c.ids)
            << "group " << c.group << " search '" << c.search << "' code " << c.code;

    const std::vector<ContactRow> rows = ContactRowsOfGroup(*model_, 0, "meier", 2);
    // The size is asserted because rows[0] below would be out of range on an empty result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].surname, "Meier");
    EXPECT_EQ(rows[0].forename, "Bob");
    EXPECT_EQ(rows[0].address, "bob.example.org");
}

TEST_F(ContactListTest, ColumnClicksFlipTheDirectionAndAreStored)
{
    Config* config = Config::GetInstance();
    // One click on a column header with the state expected after it. The steps share one model and
    // build on each other, so their order matters.
    struct Step
    {
        int32_t column;
        size_t rows;
        bool descending;      // the direction returned
        int32_t modelColumn;  // the model's column after the sort
        int32_t storedColumn; // "ordered_column" after the sort
    };
    // From column 0 ascending: Forename twice sorts it descending; Address then ascending; a
    // click on a one-row list stores the column in the profile but not in the model.
    const Step steps[] = {
        {1, 3, false, 1, 1}, {1, 3, true, 1, 1},  {2, 3, false, 2, 2},
        {0, 1, false, 2, 0}, {0, 3, false, 0, 0},
    };
    for (const Step& step : steps)
    {
        // ClickColumn decides the direction from the model's current column, and StoreSortedColumn
        // then records the column, so the two run in this order. In the fourth step one row leaves
        // the model at column 2; the fifth click on column 0 therefore still counts as a new
        // column and sorts ascending instead of flipping.
        const bool descending = ClickColumn(*model_, step.column);
        EXPECT_EQ(descending, step.descending) << "column " << step.column;
        EXPECT_EQ(StoreSortedColumn(*model_, step.column, step.rows), step.rows >= 2);
        EXPECT_EQ(model_->GetOrderedColumn(), step.modelColumn) << "column " << step.column;
        EXPECT_EQ(model_->IsOrderedDesc(), step.descending);
        EXPECT_EQ(config->GetGeneralAddressbookOrderedColumn(), step.storedColumn);
        EXPECT_EQ(config->GetGeneralAddressbookOrderedDesc(), step.descending);
    }
}

TEST_F(ContactListTest, EditorRefusesNamelessContactsAndTrims)
{
    // One name of the three is enough, but blanks, tabs and line breaks alone count as empty.
    const struct
    {
        const char *forename, *surname, *nickname;
        ContactEditor::SaveResult result;
    } cases[] = {
        {"", "", "", ContactEditor::SaveResult::NoName},
        {" \t", " ", "\n", ContactEditor::SaveResult::NoName},
        {" Ann ", "", "", ContactEditor::SaveResult::Saved},
        {"", "", " nick", ContactEditor::SaveResult::Saved},
    };
    for (const auto& c : cases)
    {
        const int32_t before = model_->GetContactCount();
        // Each case gets a fresh editor, so names from the case before cannot make a nameless
        // contact pass.
        ContactEditor editor(*model_, false, {});
        editor.GetContact().SetForename(c.forename);
        editor.GetContact().SetSurname(c.surname);
        editor.GetContact().SetNickname(c.nickname);
        EXPECT_EQ(editor.Save(""), c.result) << "'" << c.forename << "'";
        EXPECT_EQ(model_->GetContactCount(), before + (c.result == ContactEditor::SaveResult::Saved ? 1 : 0));
    }
    // The two refused cases added nothing, so the first saved contact is at index 0. Its name has
    // lost the blanks on both sides.
    EXPECT_EQ(model_->GetContactByIndex(0)->GetForename(), "Ann");
    EXPECT_EQ(model_->GetContactByIndex(1)->GetNickname(), "nick");
}

TEST_F(ContactListTest, EditorAddsTheSipDomainOnlyWhereItBelongs)
{
    // The domain is appended only to a non-empty address that has no "@" and is not marked as a
    // host address. With an empty domain "ida" stays as it is and gets no trailing "@".
    const struct
    {
        const char* address;
        bool host;
        const char* domain;
        const char* stored;
    } cases[] = {
        {"ida", false, "example.org", "ida@example.org"},
        {"ida@other.net", false, "example.org", "ida@other.net"},
        {"127.0.0.1:5000", true, "example.org", "127.0.0.1:5000"},
        {"ida", false, "", "ida"},
        {"", false, "example.org", ""},
    };
    for (const auto& c : cases)
    {
        ContactEditor editor(*model_, false, {});
        editor.GetContact().SetForename("x");
        editor.GetContact().SetAddress(c.address);
        editor.GetContact().SetHostAddress(c.host);
        ASSERT_EQ(editor.Save(c.domain), ContactEditor::SaveResult::Saved);
        // Every case saves one more contact to the same model, so the one just stored is the last.
        Contact* stored = model_->GetContactByIndex(model_->GetContactCount() - 1);
        EXPECT_EQ(stored->GetAddress(), c.stored) << c.address;
        EXPECT_EQ(stored->IsHostAddress(), c.host);
    }
}

TEST_F(ContactListTest, GroupTicksStayWithTheirGroups)
{
    Group* first = AddGroup("First");   // position 3
    Group* second = AddGroup("Second"); // position 4
    // Pre-selected from the window's selection: Private (1) and Second (4).
    ContactEditor editor(*model_, true, {4, 1});
    // Group 0, All, gets no tick, so tick i stands for position i + 1: the selection {4, 1} checks
    // ticks 3 and 0.
    ASSERT_EQ(editor.GetTicks().size(), 4u);
    EXPECT_TRUE(editor.GetTicks()[0].checked);
    EXPECT_FALSE(editor.GetTicks()[2].checked);
    EXPECT_TRUE(editor.GetTicks()[3].checked);
    EXPECT_EQ(editor.GetTicks()[3].name, "Second");
    editor.GetContact().SetForename("Ann");

    // First is removed while the dialog is open: Second moves up to position 3.
    model_->SetSelectedGroups({3});
    model_->RemoveSelectedGroups();
    ASSERT_EQ(model_->GetGroupByIndex(3), second);
    (void)first;
    ASSERT_EQ(editor.Save(""), ContactEditor::SaveResult::Saved);
    const int32_t id = model_->GetContactByIndex(0)->GetId();
    // The contact belongs to group 0 although the editor offers no tick for it.
    EXPECT_TRUE(model_->GetGroupByIndex(0)->HasContact(id));
    EXPECT_TRUE(model_->GetGroupByIndex(1)->HasContact(id));
    EXPECT_FALSE(model_->GetGroupByIndex(2)->HasContact(id));
    EXPECT_TRUE(second->HasContact(id));

    // Editing: the ticks show the memberships; an unticked group loses the contact.
    ContactEditor edit(*model_, false, {});
    // SetContact turns the editor from adding to editing: the ticks now come from the contact's
    // memberships. With First gone they are Private, Business and Second.
    edit.SetContact(*model_->GetContactById(id));
    ASSERT_EQ(edit.GetTicks().size(), 3u);
    EXPECT_TRUE(edit.GetTicks()[0].checked);
    EXPECT_FALSE(edit.GetTicks()[1].checked);
    EXPECT_TRUE(edit.GetTicks()[2].checked);
    edit.GetTicks()[2].checked = false;
    edit.GetTicks()[1].checked = true;
    edit.GetContact().SetSurname("Berg");
    ASSERT_EQ(edit.Save(""), ContactEditor::SaveResult::Saved);
    EXPECT_FALSE(second->HasContact(id));
    EXPECT_TRUE(model_->GetGroupByIndex(2)->HasContact(id));
    // Still one contact: the save changed the stored one under its id and did not add another.
    EXPECT_EQ(model_->GetContactCount(), 1);
    EXPECT_EQ(model_->GetContactById(id)->GetSurname(), "Berg");
}

TEST_F(ContactListTest, AReloadedBookTakesNothingFromAnOpenEditor)
{
    model_->AddContact(MakeContact(1, "Ann", "Berg"));
    ContactEditor editor(*model_, false, {});
    editor.SetContact(*model_->GetContactById(1));
    editor.GetContact().SetSurname("Changed");
    // The book is emptied and filled again (another book, or the same one read again).
    model_->Clear();
    model_->CreatePredefinedGroups();
    // The new contact has the same id 1 as the one being edited. Finding the id in the book is
    // therefore not enough to detect the reload, and a save that relied on it would overwrite a
    // different person.
    model_->AddContact(MakeContact(1, "Other", "Person"));
    EXPECT_TRUE(editor.IsStale());
    EXPECT_EQ(editor.Save(""), ContactEditor::SaveResult::Stale);
    EXPECT_EQ(model_->GetContactById(1)->GetSurname(), "Person");
    EXPECT_EQ(model_->GetContactCount(), 1);
}

} // namespace
