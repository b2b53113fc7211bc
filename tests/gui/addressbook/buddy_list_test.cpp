// The main window's contact lists without a display: the Contacts tab's rows by the display-name
// rule with their state, and the Quick Dial tab's typed address (checked as outside input, a
// known address reusing its contact, a new one becoming a contact); the places an invitation
// needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/buddy_list.h"
#include "gui/addressbook/contact_invite.h"
#include "languages/service/language.h"

namespace
{

// The display-name rules are read from the global Config, not from the model, so the tests set
// them there before asking for rows.
class BuddyListTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        StartedGlobal(); // a save asks for the active profile
        // If loading fails, SetUp ends here and the test body is skipped. TearDown still runs, and
        // resetting the then empty model_ does nothing.
        ASSERT_TRUE(Config::GetInstance()->Load(root_ + "/profile.ini"));
        model_ = std::make_unique<AddressBookModel>();
        model_->CreatePredefinedGroups();
    }
    void TearDown() override
    {
        model_.reset();
        DataDirectoryTest::TearDown();
    }
    // Takes the id from the model's own counter, so contacts added here never share one, and
    // returns it for the test to compare with. The host flag tells a network address from a SIP
    // address.
    int32_t Add(const std::string& forename, const std::string& surname, const std::string& address,
                bool host)
    {
        Contact contact;
        contact.SetId(model_->NextContactId());
        contact.SetForename(forename);
        contact.SetSurname(surname);
        contact.SetAddress(address);
        contact.SetHostAddress(host);
        model_->AddContact(contact);
        return contact.GetId();
    }
    std::vector<std::string> Names(int32_t group, bool descending)
    {
        std::vector<std::string> names;
        // The empty last argument gives no source for the conference state; only the names and
        // their order matter here.
        for (const BuddyRow& row : BuddyListRows(*model_, group, descending, {}))
            names.push_back(row.name);
        return names;
    }

    std::unique_ptr<AddressBookModel> model_;
};

// Sorting ignores case: "bert" comes between "Anna" and "Carl", where a plain byte comparison
// would put it last. The sort key is the displayed name, so switching from forename to surname
// changes the order as well as the text.
TEST_F(BuddyListTest, RowsFollowTheNameRuleTheGroupAndTheDirection)
{
    Add("bert", "Zorn", "10.0.0.2", true);
    const int32_t anna = Add("Anna", "Berg", "10.0.0.1", true);
    Add("Carl", "Adam", "carl@example.org", false);
    // Membership in All comes with adding a contact; any other group has to be filled by hand.
    // Group 1 therefore lists "Berg" alone.
    model_->GetGroupByIndex(1)->AddContact(anna);

    Config::GetInstance()->SetGeneralMainwindowBuddyListFormat(0); // forename only
    EXPECT_EQ(Names(0, false), (std::vector<std::string>{"Anna", "bert", "Carl"}));
    EXPECT_EQ(Names(0, true), (std::vector<std::string>{"Carl", "bert", "Anna"}));
    Config::GetInstance()->SetGeneralMainwindowBuddyListFormat(1); // surname only
    EXPECT_EQ(Names(0, false), (std::vector<std::string>{"Adam", "Berg", "Zorn"}));
    EXPECT_EQ(Names(1, false), (std::vector<std::string>{"Berg"}));
    // A stored group past the book's groups (another book was loaded) shows All.
    EXPECT_EQ(Names(9, false).size(), 3u);
    // -1 follows the profile's general rule.
    Config::GetInstance()->SetGeneralMainwindowBuddyListFormat(-1);
    // Set to a value other than the -1 above, so the result 3 can only have come from this
    // setting.
    Config::GetInstance()->SetGeneralDisplayedNameIndex(3);
    EXPECT_EQ(BuddyListNameRule(), 3);
}

// BuddyListRows asks the callback for each contact's state and stores the answer in that contact's
// row. Ascending order puts Anna first, which is why the rows can be checked by index.
TEST_F(BuddyListTest, RowsCarryTheStateTheConferenceGives)
{
    const int32_t anna = Add("Anna", "", "10.0.0.1", true);
    const int32_t bert = Add("Bert", "", "10.0.0.2", true);
    const std::vector<BuddyRow> rows =
        BuddyListRows(*model_, 0, false,
                      [anna](const Contact& contact)
                      { return contact.GetId() == anna ? BuddyState::Waiting : BuddyState::InConference; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, anna);
    EXPECT_EQ(rows[0].state, BuddyState::Waiting);
    EXPECT_EQ(rows[1].id, bert);
    EXPECT_EQ(rows[1].state, BuddyState::InConference);
    EXPECT_STREQ(BuddyStateKey(BuddyState::Waiting), "Waiting");
    // The state None has an empty key, not a null one; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(BuddyStateKey(BuddyState::None), "");
}

// Blanks around the address are dropped, but one inside it is refused. A port must be a number
// from 1 to 65535, so 0, 65536, an empty port and "55x" all fail. A SIP address needs exactly one
// "@" with text on both sides.
TEST_F(BuddyListTest, TypedAddressesAreCheckedAsOutsideInput)
{
    struct Case
    {
        const char* typed;
        QuickDialTarget::Result result;
    };
    // The literal with the control character is split in two because a hex escape takes in every
    // hex digit that follows, and "b" is one; joined, it would be read as a single escape.
    const Case cases[] = {
        {"", QuickDialTarget::Empty},
        {"   ", QuickDialTarget::Empty},
        {"127.0.0.1", QuickDialTarget::Ok},
        {" host.example:5531 ", QuickDialTarget::Ok},
        {"sip:ann@example.org", QuickDialTarget::Ok},
        {"ann@example.org", QuickDialTarget::Ok},
        {"127.0.0.1:0", QuickDialTarget::Invalid},
        {"127.0.0.1:65536", QuickDialTarget::Invalid},
        {"127.0.0.1:", QuickDialTarget::Invalid},
        {"127.0.0.1:55x", QuickDialTarget::Invalid},
        {"host name", QuickDialTarget::Invalid},
        {"a\x01"
         "b",
         QuickDialTarget::Invalid},
        {"@example.org", QuickDialTarget::Invalid},
        {"ann@", QuickDialTarget::Invalid},
        {"a@b@c", QuickDialTarget::Invalid},
        {"%s%n", QuickDialTarget::Invalid},
    };
    for (const Case& c : cases)
    {
        // Counted anew for each case, because contacts created by earlier cases stay in the model.
        const int32_t before = model_->GetContactCount();
        const QuickDialTarget target = PrepareQuickDial(*model_, c.typed);
        EXPECT_EQ(target.result, c.result) << c.typed;
        EXPECT_EQ(model_->GetContactCount(), before + (target.created ? 1 : 0)) << c.typed;
        if (c.result != QuickDialTarget::Ok)
        {
            EXPECT_FALSE(target.created) << c.typed;
        }
    }
    // None of the characters is at fault here; the length of 300 alone makes the address invalid.
    EXPECT_EQ(PrepareQuickDial(*model_, std::string(300, 'a')).result, QuickDialTarget::Invalid);
}

// The typed text is compared with the stored addresses, including the port, before a contact is
// made, so dialling the same address repeatedly does not fill the book with duplicates.
TEST_F(BuddyListTest, ATypedAddressReusesItsContactOrBecomesOne)
{
    const int32_t anna = Add("Anna", "", "10.0.0.1:5531", true);
    const int32_t sip = Add("Sip", "", "ann@example.org", false);

    QuickDialTarget known = PrepareQuickDial(*model_, "10.0.0.1:5531");
    EXPECT_EQ(known.contactId, anna);
    EXPECT_FALSE(known.created);
    // "sip:" in front names the same SIP contact.
    EXPECT_EQ(PrepareQuickDial(*model_, "sip:ann@example.org").contactId, sip);

    QuickDialTarget fresh = PrepareQuickDial(*model_, "10.0.0.9");
    // The lines below look the contact up by its new id, so the test stops here if none was
    // created.
    ASSERT_TRUE(fresh.created);
    const Contact* contact = model_->GetContactById(fresh.contactId);
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(contact->IsHostAddress());
    EXPECT_EQ(contact->GetAddress(), "10.0.0.9");
    // A contact made from a typed address has no name of its own to offer, so the address serves
    // as its name too.
    EXPECT_EQ(contact->GetFullName(), "10.0.0.9");
    EXPECT_TRUE(model_->GetGroupByIndex(0)->HasContact(fresh.contactId));
    // Typed again, it is the same contact.
    EXPECT_EQ(PrepareQuickDial(*model_, "10.0.0.9").contactId, fresh.contactId);

    QuickDialTarget sipFresh = PrepareQuickDial(*model_, "sip:bob@example.org");
    ASSERT_TRUE(sipFresh.created);
    EXPECT_FALSE(model_->GetContactById(sipFresh.contactId)->IsHostAddress());
    // The "sip:" prefix is dropped before storing, which lets a later entry match with or without
    // it.
    EXPECT_EQ(model_->GetContactById(sipFresh.contactId)->GetAddress(), "bob@example.org");
}

// Outside a conference the own client needs a place as well: 0 present, 3 invited and itself make
// 4. Inside one it is already part of the first number, so 2 present and 2 invited also make 4.
TEST(ContactInviteTest, NeededPlacesCountTheOwnClientOutsideAConference)
{
    EXPECT_EQ(NeededPlaces(0, false, 3), 4);
    EXPECT_EQ(NeededPlaces(0, false, 4), 5);
    EXPECT_EQ(NeededPlaces(2, true, 2), 4);
    EXPECT_EQ(NeededPlaces(3, true, 2), 5);
}

} // namespace
