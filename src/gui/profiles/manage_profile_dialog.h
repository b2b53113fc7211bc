// ManageProfileDialog: the "Manage profiles" window: new, duplicate, remove, activate and edit
// profiles, and whether to ask for the profile at start-up.
#pragma once

#include <cstdint>

#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/list_manager_dialog.h"

class Button;
class CheckBox;
class GlobalConfig;
class EditProfileDialog;

// Made once for the run and kept: closing hides it and its edit dialog. The active profile is
// shown in bold. While a conference runs no profile is activated or made, and the active one is
// not removed.
class ManageProfileDialog : public ListManagerDialog
{
public:
    static ManageProfileDialog* GetInstance();
    static ManageProfileDialog* GetExisting();
    static void ShowDialog();

    // Activates the profile at the list position as the "Activate" button does (asking about
    // unapplied options first). False when nothing was switched.
    bool ActivateAt(long row);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    ManageProfileDialog();
    ~ManageProfileDialog() override;

    void OnButton(int id) override;
    void UpdateButtons() override;
    void OnRowActivated(long row) override;
    void HideWindows() override;

    void FillList();
    void NewProfile();
    void DuplicateSelected();
    void EditAt(long row);
    void RemoveAt(long row);
    // Switches to the profile with its wizard (ActivateProfile); false when it did not switch.
    bool ActivateProfileId(int32_t id);
    bool ActivateFallback(int32_t removedId);
    // The question about unapplied options: false when the switch is not to happen.
    bool SettleUnappliedOptions();

    GlobalConfig& config_;
    Button* create_ = nullptr;
    Button* duplicate_ = nullptr;
    Button* remove_ = nullptr;
    Button* activate_ = nullptr;
    Button* edit_ = nullptr;
    CheckBox* ask_ = nullptr;
    EditProfileDialog* editDialog_ = nullptr;
    ScopedAttachment configAttachment_;
    ScopedAttachment conferenceAttachment_;
};
