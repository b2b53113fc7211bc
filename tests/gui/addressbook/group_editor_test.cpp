// The group dialog's editor: a new group is known by the editor's own flag (a user group named
// "Unknown Group" is edited in place, not added again), an edited group is found by its serial
// after a removal moved it, empty and double names are refused, the predefined groups keep their
// names, candidates leave out the members, and a reloaded book takes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/subject/aspects.h"
#include "config/config_test_support.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/group_editor.h"

namespace
{

class GroupEditorTest : public config_test::DataDirectoryTest
{
protected:
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        StartedGlobal(); // a save asks for the active profile
        ASSERT_TRUE(Config::GetInstance()->Load(root_ + "/profile.ini"));
        model_ = std::make_unique<AddressBookModel>();
        model_->CreatePredefinedGroups();
        for (const char* name : {"Anna", "Bert", "Carl"})
        {
            Contact contact;
            contact.SetId(model_->NextContactId());
            contact.SetForename(name);
            model_->AddContact(contact);
        }
    }
    void TearDown() override
    {
        model_.reset();
        DataDirectoryTest::TearDown();
    }
    void AddGroup(const std::string& name, std::vector<int32_t> members = {})
    {
        auto* group = new Group;
        group->SetName(name);
        for (int32_t id : members)
            group->AddContact(id);
        model_->AddGroup(group);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        model_->GetGroupNames(names);
        return names;
    }

    std::unique_ptr<AddressBookModel> model_;
};

TEST_F(GroupEditorTest, ANewGroupIsAddedWithItsMembers)
{
    GroupEditor editor(*model_);
    EXPECT_TRUE(editor.IsNew());
    EXPECT_EQ(editor.Candidates(0), (std::vector<int32_t>{1, 2, 3}));
    editor.AddMembers({3, 1});
    EXPECT_EQ(editor.Candidates(0), (std::vector<int32_t>{2}));
    EXPECT_EQ(editor.Members(), (std::vector<int32_t>{1, 3}));
    ASSERT_EQ(editor.Save("  Friends "), GroupEditor::SaveResult::Saved);
    ASSERT_EQ(model_->GetGroupCount(), 4);
    const Group* friends = model_->GetGroupByIndex(3);
    EXPECT_EQ(friends->GetName(), "Friends");
    EXPECT_TRUE(friends->HasContact(1));
    EXPECT_TRUE(friends->HasContact(3));
    EXPECT_FALSE(friends->HasContact(2));
}

TEST_F(GroupEditorTest, AUserGroupCalledUnknownGroupIsEditedInPlace)
{
    AddGroup(Group::kUnknownName, {1});
    GroupEditor editor(*model_);
    editor.SetGroup(3);
    EXPECT_FALSE(editor.IsNew());
    editor.AddMembers({2});
    ASSERT_EQ(editor.Save(Group::kUnknownName), GroupEditor::SaveResult::Saved);
    // Still one user group, now with both members: not a second group beside it.
    ASSERT_EQ(model_->GetGroupCount(), 4);
    EXPECT_TRUE(model_->GetGroupByIndex(3)->HasContact(2));

    // A new group may be named so too.
    GroupEditor fresh(*model_);
    EXPECT_EQ(fresh.Save("Other"), GroupEditor::SaveResult::Saved);
    EXPECT_EQ(model_->GetGroupCount(), 5);
}

TEST_F(GroupEditorTest, NamesAreCheckedAgainstTheGroupsOfTheStart)
{
    AddGroup("Home");
    AddGroup("Work");
    struct Case
    {
        int32_t edited; // -1: a new group
        const char* name;
        GroupEditor::SaveResult result;
    };
    const Case cases[] = {
        {-1, "   ", GroupEditor::SaveResult::EmptyName},  {-1, "Home", GroupEditor::SaveResult::DoubleName},
        {-1, "All", GroupEditor::SaveResult::DoubleName}, {-1, "home", GroupEditor::SaveResult::Saved},
        {3, "Home", GroupEditor::SaveResult::Saved},      {3, "Work", GroupEditor::SaveResult::DoubleName},
    };
    for (const Case& c : cases)
    {
        GroupEditor editor(*model_);
        if (c.edited >= 0)
            editor.SetGroup(c.edited);
        EXPECT_EQ(editor.Save(c.name), c.result) << c.edited << " " << c.name;
    }
    // A group added while an editor is open is not among its names.
    GroupEditor editor(*model_);
    AddGroup("Later");
    EXPECT_EQ(editor.Save("Later"), GroupEditor::SaveResult::Saved);
}

TEST_F(GroupEditorTest, TheEditedGroupIsFoundAgainAfterARemovalMovedIt)
{
    AddGroup("First");
    AddGroup("Second", {1});
    GroupEditor editor(*model_);
    editor.SetGroup(4);
    EXPECT_EQ(editor.EditedPosition(), 4);
    ASSERT_TRUE(model_->RemoveGroup(3, true));
    EXPECT_EQ(editor.EditedPosition(), 3);
    editor.AddMembers({2});
    ASSERT_EQ(editor.Save("Second"), GroupEditor::SaveResult::Saved);
    ASSERT_EQ(model_->GetGroupCount(), 4);
    EXPECT_EQ(model_->GetGroupByIndex(3)->GetName(), "Second");
    EXPECT_TRUE(model_->GetGroupByIndex(3)->HasContact(2));

    // Removed outright, it is gone: nothing else is changed in its stead.
    GroupEditor gone(*model_);
    gone.SetGroup(3);
    ASSERT_TRUE(model_->RemoveGroup(3, true));
    EXPECT_EQ(gone.Save("Second"), GroupEditor::SaveResult::Gone);
    EXPECT_EQ(Names(), (std::vector<std::string>{"All", "Private", "Business"}));
}

TEST_F(GroupEditorTest, GroupsOfTheSameNameAreRemovedByPosition)
{
    AddGroup("Twin", {1});
    AddGroup("Twin", {2});
    ASSERT_TRUE(model_->RemoveGroup(4, true));
    ASSERT_EQ(model_->GetGroupCount(), 4);
    EXPECT_TRUE(model_->GetGroupByIndex(3)->HasContact(1));
}

TEST_F(GroupEditorTest, APredefinedGroupKeepsItsNameAndTakesItsMembers)
{
    GroupEditor editor(*model_);
    editor.SetGroup(1);
    EXPECT_TRUE(editor.IsPredefined());
    // Its own fixed item stays in the choice; so do the other predefined groups.
    EXPECT_EQ(editor.ChoicePositions(), (std::vector<int32_t>{0, 1, 2}));
    editor.AddMembers({2});
    ASSERT_EQ(editor.Save("Private"), GroupEditor::SaveResult::Saved);
    EXPECT_EQ(model_->GetGroupByIndex(1)->GetName(), "Private");
    EXPECT_TRUE(model_->GetGroupByIndex(1)->HasContact(2));
}

TEST_F(GroupEditorTest, AUserGroupLeavesItselfOutOfTheChoice)
{
    AddGroup("Home");
    AddGroup("Work");
    GroupEditor editor(*model_);
    editor.SetGroup(3);
    EXPECT_EQ(editor.ChoicePositions(), (std::vector<int32_t>{0, 1, 2, 4}));
}

TEST_F(GroupEditorTest, AReloadedBookTakesNothing)
{
    GroupEditor editor(*model_);
    editor.AddMembers({1});
    model_->Clear();
    model_->CreatePredefinedGroups();
    EXPECT_TRUE(editor.IsStale());
    EXPECT_EQ(editor.Save("Friends"), GroupEditor::SaveResult::Stale);
    EXPECT_EQ(model_->GetGroupCount(), 3);
}

} // namespace
