// ManageAddressbookDialog: lists the address books of config.ini and creates, duplicates,
// renames and removes them.
#pragma once

#include <cstdint>

#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"

class wxListCtrl;
class wxListEvent;
class Button;
class GlobalConfig;

// Made once for the run and kept: closing hides it. The active profile's book is shown in bold;
// the list follows the configuration's notifications. The last book cannot be removed.
class ManageAddressbookDialog : public Dialog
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

    void FillList();
    void UpdateButtons();
    void FitColumn();
    void SelectOnly(long row);
    long SelectedRow() const;
    void CreateBook();
    void DuplicateBook();
    void RemoveBook(long row);
    void OnEndLabelEdit(wxListEvent& event);
    void OnButton(int id);

    GlobalConfig& config_;
    wxListCtrl* list_ = nullptr;
    Button* duplicate_ = nullptr;
    Button* remove_ = nullptr;
    Button* rename_ = nullptr;
    ScopedAttachment configAttachment_;
};
