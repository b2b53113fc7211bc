// The profile dialogs beside the manager: the creation dialog of a new profile, the edit dialog
// (name and address book) and the start-up selection.
#pragma once

#include <cstdint>
#include <functional>

#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"

class wxCheckBox;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class Button;
class GlobalConfig;

// Modal: names the profile just made and gives it an address book (a new one, or one of the
// list). Ends with 0 when stored, -1 when cancelled, having removed the profile again.
class CreateProfileDialog : public Dialog
{
public:
    explicit CreateProfileDialog(wxWindow* parent);
    // Ends with -1 at once when there is no such profile.
    void SetProfile(int32_t id);

private:
    void OnOk();
    void OnCancel();

    GlobalConfig& config_;
    int32_t profileId_ = -1;
    wxTextCtrl* name_ = nullptr;
    wxCheckBox* newBook_ = nullptr;
    wxListBox* books_ = nullptr;
    Button* ok_ = nullptr;
};

// Not modal; a child of the manager, kept and hidden when closed. Edits one profile's name and
// its address book (chosen with Activate, renamed in place); OK and Apply store both.
class EditProfileDialog : public Dialog
{
public:
    explicit EditProfileDialog(wxWindow* parent);
    ~EditProfileDialog() override;
    void SetProfile(int32_t id);
    void Clear();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    void FillBooks();
    void AssignSelectedBook();
    void Apply();
    void OnEndLabelEdit(wxListEvent& event);

    GlobalConfig& config_;
    int32_t profileId_ = -1;
    int32_t bookId_ = -1;
    wxTextCtrl* name_ = nullptr;
    wxListCtrl* books_ = nullptr;
    Button* apply_ = nullptr;
    ScopedAttachment configAttachment_;
};

// Modal, at start-up: the profile to load. Run shows it until it has an outcome: 0 when a
// profile was made active, 1 when a new profile was made, -1 when cancelled or closed.
class SelectProfileDialog : public Dialog
{
public:
    SelectProfileDialog();
    ~SelectProfileDialog() override;

    // The outcomes of Run.
    static constexpr int kCancelled = -1;
    static constexpr int kLoaded = 0;
    static constexpr int kNewProfile = 1;

    // OK ends the modal loop before the chosen profile is loaded, so that the dialog is truly
    // hidden while the switch runs (hiding a dialog ends its modal loop in this toolkit) and
    // the switch may ask its own questions; a switch that fails shows the dialog again.
    // stopped() is asked before each showing: true (the program quits) ends with -1.
    int Run(const std::function<bool()>& stopped);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

protected:
    void UpdateTexts() override;

private:
    // The end code of the modal loop when OK asks for the selected profile.
    static constexpr int kLoadRequested = 2;

    void Fill();
    void OnOk();
    void OnNewProfile();
    // Makes the selected profile active; false when nothing is selected or the switch failed.
    bool LoadSelectedProfile();

    GlobalConfig& config_;
    wxListBox* profiles_ = nullptr;
    Button* ok_ = nullptr;
    ScopedAttachment configAttachment_;
};
