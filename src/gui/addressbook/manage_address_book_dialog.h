// ManageAddressbookDialog: lists the address books of config.ini and creates, duplicates,
// renames and removes them.
#pragma once

#include <cstdint>

#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/list_manager_dialog.h"

class wxListCtrl;
class wxListEvent;
class Button;
class GlobalConfig;

// Ends the in-place rename of a row of a list whose rows carry address book ids: a name left
// after trailing blanks are cut renames the book and saves config.ini (the configuration's
// notification refills the list with the stored name); a blank one gives the row the book's
// name back and returns true. The edit itself is always vetoed.
bool EndBookRename(GlobalConfig& config, wxListCtrl& list, wxListEvent& event);

// Made once for the run and kept: closing hides it. The active profile's book is shown in bold;
// the list follows the configuration's notifications. The last book cannot be removed.
class ManageAddressbookDialog : public ListManagerDialog
{
public:
    static ManageAddressbookDialog* GetInstance();
    static ManageAddressbookDialog* GetExisting();
    // Shows it when hidden, else restores and raises it.
    static void ShowDialog();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    ManageAddressbookDialog();
    ~ManageAddressbookDialog() override;

    void OnButton(int id) override;
    void UpdateButtons() override;
    void OnRowActivated(long row) override;

    void FillList();
    void SelectOnly(long row);
    void CreateBook();
    void DuplicateBook();
    void RemoveBook(long row);
    void OnEndLabelEdit(wxListEvent& event);

    GlobalConfig& config_;
    Button* duplicate_ = nullptr;
    Button* remove_ = nullptr;
    Button* rename_ = nullptr;
    ScopedAttachment configAttachment_;
};
