// The invitation dialogs: the incoming invitation with its countdown, the invite dialog, the waiting list.
#include "gui/conference_control/invitation_dialogs.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ctime>

#include "config/config.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/event_log.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/conference_control/peer_text.h"
#include "gui/conference_control/waiting_response_model.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
// The waiting list's answer column at least this wide.
constexpr int kStateColumnWidth = 200;
} // namespace

// ---- IncomingInvitationDialog ----

IncomingInvitationDialog::IncomingInvitationDialog(wxWindow* parent, IncomingInvitations& invitations,
                                                   uint32_t joinId)
    : Dialog(parent, wxID_ANY, "Incoming invitation"), invitations_(invitations), joinId_(joinId)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    who_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    timeLeft_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    column->Add(who_, 0, wxALL, 10);
    column->Add(timeLeft_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    struct Choice
    {
        int id;
        const char* key;
    };
    for (const Choice& choice :
         {Choice{kAccept, "Accept"}, Choice{kDecline, "Decline"}, Choice{kIgnore, "Ignore"}})
    {
        wxButton* button = factory->CreateButton(this, choice.id, choice.key, 0);
        // The handler runs long after the loop, when the list that choice refers to is gone, so it
        // captures a copy of the id.
        const int which = choice.id;
        button->Bind(wxEVT_BUTTON, [this, which](wxCommandEvent&) { OnButton(which); });
        buttons->Add(button, 0, wxALL, 5);
    }
    UpdateTexts();
    InitLayoutWithButtons(content, buttons, "Incoming invitation");
    Bind(wxEVT_CLOSE_WINDOW, &IncomingInvitationDialog::OnCloseWindow, this);
    // The watch calls back into this dialog, so it is attached last, when the labels exist, and
    // the destructor must detach it again.
    watch_.onValue = [this](int32_t aspect, int32_t value) { OnModel(aspect, value); };
    invitations.Attach(&watch_);
}

IncomingInvitationDialog::~IncomingInvitationDialog()
{
    // Without this the model would keep a pointer to a watch that dies with the dialog.
    invitations_.Detach(&watch_);
}

// Builds the inviter line and the optional title from the model's current entry. With a name the
// address follows in brackets; without one the bracketed address takes the place of the name.
// ShowTimeLeft is called from here too, since its label holds translated words.
void IncomingInvitationDialog::UpdateTexts()
{
    const IncomingInvitations::Invitation* invitation = invitations_.Find(joinId_);
    if (invitation == nullptr)
        return;
    // A name the inviter left empty: its address stands for it.
    std::string text =
        invitation->inviterName.empty()
            ? FillPlaceholder(Translate("Incoming invitation from %s"),
                              "(" + invitation->inviterAddress + ")")
            : FillPlaceholder(Translate("Incoming invitation from %s"), invitation->inviterName) + " (" +
                  invitation->inviterAddress + ")";
    if (!invitation->title.empty())
        text += "\n" + FillPlaceholder(Translate("Conference title: %s\n"), invitation->title);
    who_->SetLabelText(ToWx(text)); // shown as it is: no mnemonics
    ShowTimeLeft();
}

void IncomingInvitationDialog::ShowTimeLeft()
{
    // The seconds are worked out afresh from the model and the clock, so a late or skipped tick
    // does not make the display drift.
    const int seconds = invitations_.SecondsLeft(joinId_, IncomingInvitations::Clock::now());
    timeLeft_->SetLabelText(ToWx(Translate("Remaining time:") + " " + std::to_string(seconds) + " s"));
}

// Passes the answer to the model and does not close the window itself. The window goes when the
// model reports AspectEnded for this join id and OnModel destroys it. Once ended_ is set, further
// clicks are dropped, because Destroy lets a top-level window live on until pending events are
// handled.
void IncomingInvitationDialog::OnButton(int which)
{
    if (ended_)
        return;
    switch (which)
    {
    case kAccept:
        invitations_.Accept(joinId_);
        break;
    case kDecline:
        invitations_.Decline(joinId_);
        break;
    default:
        invitations_.Ignore(joinId_, invitations_.SecondsLeft(joinId_, IncomingInvitations::Clock::now()),
                            IncomingInvitations::Clock::now());
        break;
    }
}

// Closing by the title bar counts as Ignore. The model may report the end while OnButton is still
// running, in which case OnModel has already set ended_ and destroyed the window, so the flag is
// tested a second time before destroying it here.
void IncomingInvitationDialog::OnCloseWindow(wxCloseEvent& event)
{
    (void)event;
    if (!ended_)
        OnButton(kIgnore);
    if (!ended_)
    {
        ended_ = true;
        Destroy();
    }
}

void IncomingInvitationDialog::OnModel(int32_t aspect, int32_t value)
{
    // The value carries the join id as a signed number; the cast back to unsigned keeps ids above
    // 2147483647 comparable. Ends of other invitations pass by, as one model can serve several
    // dialogs.
    if (aspect != IncomingInvitations::AspectEnded || static_cast<uint32_t>(value) != joinId_ || ended_)
        return;
    ended_ = true;
    Destroy();
}

// ---- InviteDialog ----

InviteDialog::InviteDialog(wxWindow* parent, const std::vector<InviteContact>& contacts)
    : Dialog(parent, wxID_ANY, "Create invitation")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(factory->CreateLabel(content, wxID_ANY, "Address", 0, -1), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    address_ = new wxTextCtrl(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                              wxTE_PROCESS_ENTER, wxDefaultValidator, "inviteAddress");
    address_->SetMaxLength(300);
    // Enter ends the dialog like the Invite button. The text is not checked here, so the result
    // can be OK with an empty address.
    address_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    column->Add(address_, 0, wxEXPAND | wxALL, 10);

    wxArrayString names;
    for (const InviteContact& contact : contacts)
    {
        // Skipped before both lists are filled, so that a row of the choice and an index into
        // offered_ stay the same number.
        if (contact.address.empty())
            continue;
        InviteContact offered = contact;
        offered.fullName = SanitizePeerText(contact.fullName, kMaxPeerNameChars);
        offered.displayName = SanitizePeerText(contact.displayName, kMaxPeerNameChars);
        names.Add(ToWx(offered.fullName));
        offered_.push_back(std::move(offered));
    }
    if (!names.IsEmpty())
    {
        column->Add(factory->CreateLabel(content, wxID_ANY, "Contacts", 0, -1), 0, wxLEFT | wxRIGHT, 10);
        contacts_ = new wxChoice(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
        contacts_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnContactChosen(); });
        column->Add(contacts_, 0, wxEXPAND | wxALL, 10);
    }
    content->SetSizer(column);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(factory->CreateButton(this, wxID_OK, "Invite", 0), 0, wxALL, 5);
    buttons->Add(factory->CreateButton(this, wxID_CANCEL, "Cancel", 0), 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Create invitation");
    address_->SetFocus();
}

void InviteDialog::OnContactChosen()
{
    const int chosen = contacts_->GetSelection();
    if (chosen >= 0 && static_cast<size_t>(chosen) < offered_.size())
        address_->ChangeValue(ToWx(offered_[static_cast<size_t>(chosen)].address));
}

std::string InviteDialog::GetAddress() const
{
    return FromWx(address_->GetValue());
}

// Compares the field with the chosen contact's address, character by character. Editing the
// address, even by one added blank, cuts the link to the contact, so its name, SIP flag and id are
// no longer passed on for a different target. The pointer leads into offered_, which is filled in
// the constructor alone, and lives as long as the dialog.
const InviteContact* InviteDialog::ChosenContact() const
{
    const int chosen = contacts_ != nullptr ? contacts_->GetSelection() : -1;
    if (chosen < 0 || static_cast<size_t>(chosen) >= offered_.size() ||
        offered_[static_cast<size_t>(chosen)].address != GetAddress())
        return nullptr;
    return &offered_[static_cast<size_t>(chosen)];
}

std::string InviteDialog::GetContactName() const
{
    const InviteContact* chosen = ChosenContact();
    return chosen == nullptr ? std::string() : chosen->displayName;
}

bool InviteDialog::IsSipContact() const
{
    const InviteContact* chosen = ChosenContact();
    return chosen != nullptr && chosen->sip;
}

int32_t InviteDialog::GetContactId() const
{
    const InviteContact* chosen = ChosenContact();
    return chosen == nullptr ? -1 : chosen->id;
}

// ---- WaitingDialog ----

WaitingDialog::WaitingDialog(wxWindow* parent, WaitingResponseModel& model)
    : Dialog(parent, wxID_ANY, "Waiting for invitation responses", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    list_ = new wxListCtrl(content, wxID_ANY, wxDefaultPosition, wxSize(460, 140),
                           wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "waitingList");
    list_->AppendColumn(ToWx(Translate("Name")), wxLIST_FORMAT_LEFT, 120);
    list_->AppendColumn(ToWx(Translate("Address")), wxLIST_FORMAT_LEFT, 130);
    list_->AppendColumn(ToWx(Translate("State")), wxLIST_FORMAT_LEFT, kStateColumnWidth);
    column->Add(list_, 1, wxEXPAND | wxALL, 10);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* withdraw = factory->CreateButton(this, wxID_ANY, "Abort invitation", 0);
    withdraw->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWithdraw(); });
    buttons->Add(withdraw, 0, wxALL, 5);
    wxButton* close = factory->CreateButton(this, wxID_CANCEL, "Close", 0);
    // The handler does not skip the event, so the usual cancel handling is not reached: the window
    // is hidden, and it keeps following the model.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(close, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Waiting for invitation responses");
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    watch_.onValue = [this](int32_t aspect, int32_t)
    {
        if (aspect == WaitingResponseModel::AspectChanged)
            Fill();
    };
    model.Attach(&watch_);
    Fill();
}

WaitingDialog::~WaitingDialog()
{
    model_.Detach(&watch_);
}

void WaitingDialog::UpdateTexts()
{
    // Guards a call made before the constructor has created the list.
    if (list_ == nullptr)
        return;
    const char* keys[] = {"Name", "Address", "State"};
    for (int i = 0; i < 3; ++i)
    {
        wxListItem column;
        column.SetText(ToWx(Translate(keys[i])));
        list_->SetColumn(i, column);
    }
    // The state texts are translated while the rows are built, so a language change needs a
    // refill.
    Fill();
}

// Rebuilds the whole list from the model, so nothing has to be matched between old and new rows.
// Deleting the rows also drops the user's selection.
void WaitingDialog::Fill()
{
    list_->DeleteAllItems();
    long row = 0;
    for (const Participant& p : model_.GetParticipants())
    {
        const std::string name = WaitingResponseModel::NameOf(p);
        std::string state;
        switch (p.state)
        {
        case Participant::Waiting:
            state = Translate("Waiting");
            break;
        case Participant::Joined:
            state = Translate("In conference");
            break;
        case Participant::Withdrawn:
            state = Translate("Aborted invitation");
            break;
        case Participant::Failed:
            state = p.reasonText;
            break;
        default:
            // For SIP the wording also depends on whether a proxy is configured. Other answers
            // show their reason, or a text looked up by code when there is none, then the code in
            // brackets: reason "Busy" with code 17 gives "Busy (17)".
            if (p.sip)
            {
                state = WaitingResponseModel::SipFailureText(
                    p.responseCode, p.reasonText, !Config::GetInstance()->GetSipProxy().empty(), Translate);
                break;
            }
            state = (p.reasonText.empty() ? Translate(WaitingResponseModel::ReasonKey(p.responseCode))
                                          : p.reasonText) +
                    " (" + std::to_string(p.responseCode) + ")";
            break;
        }
        const long at = list_->InsertItem(row, ToWx(SanitizePeerText(name, kMaxPeerNameChars)));
        // Port 0 means that no port is shown: "host" stays as it is, while port 5530 gives
        // "host:5530".
        list_->SetItem(at, 1, ToWx(p.hostAddress + (p.port != 0 ? ":" + std::to_string(p.port) : "")));
        list_->SetItem(at, 2, ToWx(state));
        // OnWithdraw reads the participant back from here, since a refill can give a row number to
        // another participant.
        list_->SetItemData(at, static_cast<long>(p.gcpUserIndex));
        ++row;
    }
    // A reason is read whole (long SIP reasons scroll sideways), never cut short.
    list_->SetColumnWidth(2, wxLIST_AUTOSIZE);
    // Autosize may end up narrower than the minimum, for example with short states, so the width
    // is raised to 200 again.
    if (list_->GetColumnWidth(2) < kStateColumnWidth)
        list_->SetColumnWidth(2, kStateColumnWidth);
}

// Takes the selected row's participant, or without a selection the single waiting one, and asks
// the model to withdraw it. A join id of 0 means that none was found.
void WaitingDialog::OnWithdraw()
{
    const long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    uint32_t joinId = 0;
    if (selected >= 0)
        joinId = static_cast<uint32_t>(list_->GetItemData(selected));
    // With one waiting invitation there is nothing to choose.
    for (const Participant& p : model_.GetParticipants())
    {
        // SIP entries are passed over here. With two or more waiting, joinId stays 0 and nothing
        // happens until the user selects a row.
        if (selected < 0 && !p.sip && p.state == Participant::Waiting && model_.CountWaiting() == 1)
            joinId = p.gcpUserIndex;
    }
    const Participant* invitee = joinId != 0 ? model_.Find(joinId) : nullptr;
    // The name is copied before Withdraw, which may change the entry that invitee points to.
    const std::string name = invitee != nullptr ? WaitingResponseModel::NameOf(*invitee) : std::string();
    if (joinId == 0 || !model_.Withdraw(joinId))
        return;
    // The withdrawal is done by now; without a conference control just the log entry is left out.
    if (ConferenceControl* control = ConferenceControl::GetExisting())
    {
        control->GetEventLog().AddEntry(FillPlaceholder(Translate("Abort invitation to %s"), name),
                                        std::time(nullptr));
    }
}
