// GroupEditor: the group dialog's working copy of a group, its candidates and its save rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/addressbook/group.h"

class AddressBookModel;

// Made for a new group, or given the group to edit with SetGroup. Whether it makes a new group
// is its own flag, never read from a name: a user group may well be called "Unknown Group".
// The edited group is found again by its serial at save time, so a group removed (or moved by
// a removal before it) meanwhile is never confused with the group now at its old position. When
// the book is emptied (reloaded for whatever reason) or deleted the editor is stale and stores
// nothing, so that no group is written into another book.
class GroupEditor : public Observer
{
public:
    enum class SaveResult
    {
        Saved,
        EmptyName,  // the trimmed name is empty
        DoubleName, // another group had that name when the editor was made
        Gone,       // the edited group is no longer in the book
        Stale,      // the book was emptied or deleted
    };

    explicit GroupEditor(AddressBookModel& model);
    ~GroupEditor() override = default;

    // Edits the model's group at the position (a copy of its name and members).
    void SetGroup(int32_t position);
    bool IsNew() const { return isNew_; }
    bool IsPredefined() const { return !isNew_ && predefined_; }
    bool IsStale() const { return stale_; }
    // The edited group's present position; -1 for a new group or one that is gone.
    int32_t EditedPosition();
    Group& GetWorking() { return working_; }

    // The group positions the group choice offers, in order: All, Private, Business and the
    // user groups, without the edited group.
    std::vector<int32_t> ChoicePositions();
    // The contacts of the group at a position that are not members of the working copy, in the
    // group's member order (ending at the first id without a contact).
    std::vector<int32_t> Candidates(int32_t groupPosition);
    // The working copy's members that are contacts of the book, in the book's order.
    std::vector<int32_t> Members();
    void AddMembers(const std::vector<int32_t>& ids);
    void RemoveMembers(const std::vector<int32_t>& ids);

    // Trims the name; refuses an empty one and one that another group had when the editor was
    // made (the edited group's own name is accepted); a predefined group keeps its name. A new
    // group is added to the model, an edited one replaced in place (notification 6); then the
    // book is saved.
    SaveResult Save(const std::string& name);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    AddressBookModel& model_;
    ScopedAttachment attachment_;
    Group working_;
    uint64_t targetSerial_ = 0;
    std::string targetName_;
    std::vector<std::string> namesAtStart_;
    bool isNew_ = true;
    bool predefined_ = false;
    bool stale_ = false;
};
