// The offer dialog and the recipient dialog of the file-transfer window.
#include "gui/filetransfer/ft_dialogs.h"

#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>

#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/peer_text.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/filetransfer/ft_model.h"
#include "gui/filetransfer/ft_text.h"
#include "gui/filetransfer/ft_view.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"

namespace
{
// Two dialogs stand between the user and the file-transfer model. The offer dialog leads one
// incoming offer through the choice of a path and the question about an existing file to
// AcceptOffer, then destroys itself; the recipient dialog lists the other conference members,
// refills the list on conference changes and hands the ticked ones to OfferFile. Both hold raw
// pointers to objects the model owns and may delete while a dialog is open, so they ask HasOffer
// or HasTransfer before acting on them.
constexpr int kReceiveId = 1;
constexpr int kRejectId = 2;
constexpr uint32_t kFileTransferCapability = 0x40;

// Puts value into the translated message and returns the result code of the button pressed. The
// last three parameters rename the buttons, which lets the same box ask Resume, Overwrite or
// Rename.
int Ask(wxWindow* parent, const std::string& captionKey, const std::string& messageKey,
        const std::string& value, int icon, int buttons, const std::string& yes = "Yes",
        const std::string& no = "No", const std::string& ok = "OK")
{
    MessageBoxW box(parent, wxID_ANY, Translate(captionKey),
                    TextKeys::FillPlaceholders(Translate(messageKey), {value}), icon, buttons,
                    MessageBoxW::CheckBoxNone, yes, no, ok);
    box.CentreOnParent();
    return box.ShowModal();
}

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return lstat(path.c_str(), &info) == 0;
}
} // namespace

// Copies the shown name at construction, because Withdrawn still has to name the file after the
// model has deleted the offer.
FtOfferDialog::FtOfferDialog(FtView& view, FtOfferEntry* offer)
    : Dialog(&view, wxID_ANY, "File offer", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      view_(view), offer_(offer), shownName_(offer->GetName())
{
    auto* body = new wxPanel(this);
    body->SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(body, wxID_ANY, ToWx(shownName_));
    name->SetName("file name");
    const std::string text = TextKeys::FillPlaceholders(
        Translate("%s offers you the file \n    %s. \n\nWould you like to receive this file?"),
        {offer->GetSenderName(), shownName_});
    auto* message = new wxStaticText(body, 5105, ToWx(text));
    sizer->Add(name, 0, wxALL, 15);
    sizer->Add(message, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 15);
    body->SetSizer(sizer);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* receive = new wxButton(this, kReceiveId, ToWx(Translate("Receive...")));
    auto* reject = new wxButton(this, kRejectId, ToWx(Translate("Reject")));
    receive->SetDefault();
    buttons->Add(receive, 0, wxALL, 5);
    buttons->Add(reject, 0, wxALL, 5);
    InitLayoutWithButtons(body, buttons, "File offer");
    Bind(wxEVT_BUTTON, &FtOfferDialog::OnReceive, this, kReceiveId);
    Bind(wxEVT_BUTTON, &FtOfferDialog::OnReject, this, kRejectId);
    // The close box takes the same way as Reject, so the offer does not stay in the model after
    // its dialog has gone.
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent&)
         {
             wxCommandEvent e;
             OnReject(e);
         });
    CentreOnParent();
}

std::string FtOfferDialog::ChooseSavePath(wxWindow* parent, const std::string& defaultName)
{
#ifdef VORLAN_TEST_HOOKS
    // A path from the environment takes the place of the modal dialog; an empty value counts as
    // unset.
    if (const char* path = std::getenv("VORLAN_TEST_SAVE_PATH"); path != nullptr && *path != '\0')
        return path;
#endif
    wxFileDialog dialog(parent, ToWx(Translate("Offered file save as")), wxEmptyString, ToWx(defaultName),
                        ToWx(Translate("All files (*.*)|*")), wxFD_SAVE | wxFD_CHANGE_DIR, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return FromWx(dialog.GetPath());
}

void FtOfferDialog::OnReceive(wxCommandEvent&)
{
    if (receiveAsked_)
        return;
    receiveAsked_ = true;
    // A dialog destroyed meanwhile (the offer withdrawn) drops the call with its pending events.
    CallAfter([this] { ChooseAndReceive(); });
}

void FtOfferDialog::ChooseAndReceive()
{
    // Cleared first, so that Receive... works again after the user cancels the save dialog.
    receiveAsked_ = false;
    FtModel& model = view_.GetModel();
    // Runs until a path is accepted, the offer is gone or the user cancels. A cancel returns
    // without Destroy, so the dialog stays open and the offer unanswered.
    for (;;)
    {
        // HasOffer only compares addresses, so it can be asked even when the offer has been
        // deleted meanwhile.
        if (!model.HasOffer(offer_))
            return Withdrawn();
        const std::string path = ChooseSavePath(this, FtSaveName(offer_->GetSpecs().name));
        if (path.empty())
            return;
        if (model.IsPathInUse(path))
        {
            Ask(this, "File already shared",
                "The chosen file \n    %s\nis already shared.\n\nPlease choose another file name.", path,
                MessageBoxW::IconError, MessageBoxW::ButtonOk);
            continue;
        }
        bool replace = false;
        if (Exists(path))
        {
            // The existing file is kept until the new one has arrived whole and verified; a
            // resume continues only this program's own partial download of the same content.
            const int answer =
                Ask(this, "Resume File",
                    "The chosen file \n    %s\nalready exists.\n\nDo you want to resume, overwrite "
                    "or choose another file name?",
                    path, MessageBoxW::IconQuestion,
                    MessageBoxW::ButtonYes | MessageBoxW::ButtonNo | MessageBoxW::ButtonOk |
                        MessageBoxW::ButtonCancel,
                    "Resume", "Overwrite", "Rename ...");
            if (answer == MessageBoxW::ResultOk)
                continue;
            if (answer != MessageBoxW::ResultYes && answer != MessageBoxW::ResultNo)
                return;
            // Resume and Overwrite go on together from here and differ only in this flag: Yes
            // (Resume) gives false, No (Overwrite) gives true.
            replace = answer == MessageBoxW::ResultNo;
        }
        // Tested again because the save dialog and the question ran their own event loops, in
        // which a withdrawal can have arrived.
        if (!model.HasOffer(offer_))
            return Withdrawn();
        // AcceptOffer repeats the path test itself; null sends the user back to the choice of a
        // name.
        if (model.AcceptOffer(path, offer_, replace) == nullptr)
        {
            Ask(this, "File already shared",
                "The chosen file \n    %s\nis already shared.\n\nPlease choose another file name.", path,
                MessageBoxW::IconError, MessageBoxW::ButtonOk);
            continue;
        }
        // The accepted offer has been deleted by the model. Destroy deletes a top-level window
        // later, not at once, so until then GetOffer has to return null and not a dead pointer.
        offer_ = nullptr;
        view_.UpdateGrids();
        Destroy();
        return;
    }
}

// Reached when the model no longer has the offer, so offer_ must not be dereferenced here; the
// text uses the saved name.
void FtOfferDialog::Withdrawn()
{
    Ask(this, "File transfer cancelled",
        "Sharing of %s was retreated.\n\nThe file cannot be received longer.", shownName_,
        MessageBoxW::IconError, MessageBoxW::ButtonOk);
    offer_ = nullptr;
    view_.UpdateGrids();
    Destroy();
}

void FtOfferDialog::OnReject(wxCommandEvent&)
{
    // The offer may have been withdrawn or already answered, in which case only the dialog is left
    // to remove.
    if (offer_ != nullptr && view_.GetModel().HasOffer(offer_))
        view_.GetModel().RemoveOffer(offer_);
    offer_ = nullptr;
    Destroy();
}

FtSelectUsersDialog::FtSelectUsersDialog(wxWindow* parent, FtModel& model)
    : Dialog(parent, wxID_ANY, "Select Recipients"), model_(model)
{
    auto* body = new wxPanel(this);
    body->SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    fileLabel_ = new wxStaticText(body, wxID_ANY, wxEmptyString);
    fileLabel_->SetName("file name");
    auto* box =
        new wxStaticBoxSizer(wxVERTICAL, body, ToWx(Translate("Select recipients from conference list")));
    list_ = new wxCheckListBox(box->GetStaticBox(), 1, wxDefaultPosition, wxSize(250, 100));
    list_->SetName(ToWx(Translate("Select recipients from conference list")));
    selectAll_ = new wxCheckBox(box->GetStaticBox(), 2, ToWx(Translate("Select all")));
    box->Add(list_, 1, wxEXPAND | wxALL, 5);
    box->Add(selectAll_, 0, wxALL, 5);
    sizer->Add(fileLabel_, 0, wxALL, 10);
    sizer->Add(box, 1, wxEXPAND | wxALL, 10);
    body->SetSizer(sizer);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    offerButton_ = new wxButton(this, 5100, ToWx(Translate("Offer")));
    cancelButton_ = new wxButton(this, 5101, ToWx(Translate("Cancel")));
    buttons->Add(offerButton_, 0, wxALL, 5);
    buttons->Add(cancelButton_, 0, wxALL, 5);
    InitLayoutWithButtons(body, buttons, "Select Recipients for");
    list_->Bind(wxEVT_CHECKLISTBOX, &FtSelectUsersDialog::OnToggled, this);
    selectAll_->Bind(wxEVT_CHECKBOX, &FtSelectUsersDialog::OnSelectAll, this);
    offerButton_->Bind(wxEVT_BUTTON, &FtSelectUsersDialog::OnOffer, this);
    cancelButton_->Bind(wxEVT_BUTTON, &FtSelectUsersDialog::OnCancelButton, this);
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent&)
         {
             wxCommandEvent e;
             OnCancelButton(e);
         });
    CentreOnParent();
    // Attached only after the controls exist, since a notification leads to FillMemberList, which
    // uses the list and the buttons.
    attachment_.Attach(*ConferenceModel::GetInstance(), *this);
    FillMemberList();
}

// Points the dialog at another entry, or at none with null. The refill drops the ticks made for
// the previous file, so they cannot carry over to this one.
void FtSelectUsersDialog::SetEntry(FtTransferEntry* chosen)
{
    entry_ = chosen;
    fileLabel_->SetLabel(ToWx(chosen != nullptr ? chosen->GetName() : std::string()));
    FillMemberList();
    Layout();
}

// Rebuilds members_ and the list box in step: row i of the box is members_[i], and the handlers
// below rely on that. Ticks are lost, also when a member joins or leaves while the user is
// choosing.
void FtSelectUsersDialog::FillMemberList()
{
    members_.clear();
    list_->Clear();
    const ConferenceModel* conference = ConferenceModel::GetInstance();
    const std::string suffix = Translate(" (no file transfer)");
    // The limit counts rows, not members visited: with 25 members and the own one at index 0,
    // indexes 1 to 20 are listed.
    for (int i = 0; i < conference->GetMemberCount() && members_.size() < 20; ++i)
    {
        const ConferenceMember* member = conference->GetMemberAt(i);
        if (member == nullptr || member->IsOwn())
            continue;
        // A member without this flag is still listed, with the suffix, but cannot stay ticked.
        // Flags 0x41 pass the test, 0x3F do not.
        const bool canReceive =
            (member->GetInfo().GetCapabilities().GetFlags() & kFileTransferCapability) != 0;
        list_->Append(ToWx(member->GetDisplayName() + (canReceive ? "" : suffix)));
        members_.push_back({member->GetUserId(), canReceive});
    }
    // The new rows start unticked, so the box must not go on showing Select all as set.
    selectAll_->SetValue(false);
    ApplyButtonRule();
}

void FtSelectUsersDialog::ExplicitUpdate(int32_t aspect, int32_t)
{
    if (aspect == ConferenceModel::AspectMemberAdded || aspect == ConferenceModel::AspectMemberRemoved)
        FillMemberList();
}

void FtSelectUsersDialog::UpdateText(int32_t aspect, std::string)
{
    if (aspect == ConferenceModel::AspectInConference)
        FillMemberList();
}

// Offer needs at least one tick. The default button moves along with that state, so that Enter
// does not fall on a disabled button.
void FtSelectUsersDialog::ApplyButtonRule()
{
    bool any = false;
    for (unsigned i = 0; i < list_->GetCount(); ++i)
        any = any || list_->IsChecked(i);
    offerButton_->Enable(any);
    (any ? offerButton_ : cancelButton_)->SetDefault();
}

void FtSelectUsersDialog::OnToggled(wxCommandEvent& event)
{
    const int index = event.GetInt();
    // The list box has already changed the tick when the event arrives, so a member who cannot
    // receive has it taken back here. Check sends no event of its own, hence no recursion.
    if (index >= 0 && static_cast<size_t>(index) < members_.size() &&
        !members_[static_cast<size_t>(index)].canReceive)
        list_->Check(static_cast<unsigned>(index), false);
    ApplyButtonRule();
}

void FtSelectUsersDialog::OnSelectAll(wxCommandEvent&)
{
    // Sets each row to the box's state, so clearing Select all also removes ticks made one by one.
    for (size_t i = 0; i < members_.size(); ++i)
        list_->Check(static_cast<unsigned>(i), selectAll_->GetValue() && members_[i].canReceive);
    ApplyButtonRule();
}

void FtSelectUsersDialog::OnOffer(wxCommandEvent&)
{
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < members_.size(); ++i)
    {
        // Tests the capability once more, so the ids sent do not depend on the toggle handler
        // alone.
        if (list_->IsChecked(static_cast<unsigned>(i)) && members_[i].canReceive)
            ids.push_back(members_[i].id);
    }
    // The entry may have been removed while the dialog was open; then, as with no recipients,
    // nothing is offered and the dialog just closes.
    if (entry_ != nullptr && model_.HasTransfer(entry_) && !ids.empty())
        model_.OfferFile(entry_, ids);
    // The dialog is hidden for reuse, not destroyed. Dropping entry_ keeps it from pointing at an
    // entry deleted later, and the refill clears the ticks.
    Hide();
    entry_ = nullptr;
    FillMemberList();
}

// Leaves the same state behind as OnOffer but offers nothing. The close box ends here too, so
// closing also only hides the dialog.
void FtSelectUsersDialog::OnCancelButton(wxCommandEvent&)
{
    Hide();
    entry_ = nullptr;
    FillMemberList();
}
