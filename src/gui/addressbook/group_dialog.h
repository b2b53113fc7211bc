// GroupDialog: creates a user group or edits a group's name and members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/addressbook/group_editor.h"
#include "gui/dialogs/dialog.h"

class wxListCtrl;
class wxTextCtrl;
class GroupChoice;

// Not modal. The candidates ("Contacts", the members of the group chosen above them that are
// not members yet) and the members ("Selected") are moved with the arrow buttons, a double click
// or Enter. Save stores the working copy (a new group is added, an edited one replaced) and saves
// the book; it ends itself on Save, Cancel or a close request, and when the book is emptied (a
// reload, a profile switch), storing nothing then.
class GroupDialog : public Dialog
{
public:
    GroupDialog(wxWindow* parent, const std::string& titleKey);
    ~GroupDialog() override;

    // Edits the model's group at the position.
    void SetGroup(int32_t position);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

protected:
    void UpdateTexts() override;

private:
    void FillChoice();
    void FillLists();
    void ShowGroupContacts();
    void MoveSelected(wxListCtrl* from, bool toMembers);
    void OnSave();
    void Refuse(const std::string& captionKey, const std::string& textKey, int icon);
    void End();
    static void AppendRow(wxListCtrl* list, const std::string& text, int32_t id);

    AddressBookModel& model_;
    GroupEditor editor_;
    ScopedAttachment bookAttachment_;
    wxTextCtrl* name_ = nullptr;
    GroupChoice* choice_ = nullptr;
    wxListCtrl* candidates_ = nullptr;
    wxListCtrl* members_ = nullptr;
    std::vector<int32_t> choicePositions_;
    bool ending_ = false;
};
