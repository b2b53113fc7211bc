// The offer dialog (Receive..., Reject) of one incoming offer and the recipient dialog of an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"

class FtModel;
class FtOfferEntry;
class FtTransferEntry;
class FtView;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxStaticText;

// Answers one offer; shown without blocking, destroys itself once answered or withdrawn.
class FtOfferDialog : public Dialog
{
public:
    FtOfferDialog(FtView& view, FtOfferEntry* offer);
    FtOfferEntry* GetOffer() const { return offer_; }
    // The save path of a test build (VORLAN_TEST_SAVE_PATH), else the save dialog's choice;
    // empty when cancelled.
    static std::string ChooseSavePath(wxWindow* parent, const std::string& defaultName);

private:
    // Receive... asks for the save path after its press has returned (the press may come
    // from a screen reader, whose call must not wait for the save dialog); a second press
    // meanwhile does nothing.
    void OnReceive(wxCommandEvent& event);
    void ChooseAndReceive();
    void OnReject(wxCommandEvent& event);
    void Withdrawn();

    FtView& view_;
    FtOfferEntry* offer_;
    std::string shownName_;
    bool receiveAsked_ = false;
};

// Chooses the members of the conference an entry is offered to.
class FtSelectUsersDialog : public Dialog
{
public:
    FtSelectUsersDialog(wxWindow* parent, FtModel& model);
    void SetEntry(FtTransferEntry* entry);
    FtTransferEntry* GetEntry() const { return entry_; }
    void FillMemberList();
    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    void ApplyButtonRule();
    void OnToggled(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnOffer(wxCommandEvent& event);
    void OnCancelButton(wxCommandEvent& event);

    FtModel& model_;
    FtTransferEntry* entry_ = nullptr;
    struct Member
    {
        uint32_t id;
        bool canReceive;
    };
    std::vector<Member> members_;
    wxStaticText* fileLabel_ = nullptr;
    wxCheckListBox* list_ = nullptr;
    wxCheckBox* selectAll_ = nullptr;
    wxButton* offerButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    ScopedAttachment attachment_;
};
