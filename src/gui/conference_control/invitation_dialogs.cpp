// The invitation dialogs: the incoming invitation with its countdown, the invite dialog, the waiting list.
#include "gui/conference_control/invitation_dialogs.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact.h"
#include "gui/conference_control/incoming_invitations.h"
#include "gui/conference_control/peer_text.h"
#include "gui/conference_control/waiting_response_model.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
std::string Tr(const std::string& key)
{
    return Language::GetInstance()->Translate(key);
}

// The waiting list's answer column at least this wide.
constexpr int kStateColumnWidth = 200;
} // namespace

// ---- IncomingInvitationDialog ----

IncomingInvitationDialog::IncomingInvitationDialog(wxWindow* parent, IncomingInvitations& invitations,
                                                   uint32_t joinId)
    : Dialog(parent, wxID_ANY, "Incoming invitation"), invitations(invitations), joinId(joinId)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    who = new wxStaticText(content, wxID_ANY, wxEmptyString);
    timeLeft = new wxStaticText(content, wxID_ANY, wxEmptyString);
    column->Add(who, 0, wxALL, 10);
    column->Add(timeLeft, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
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
        const int which = choice.id;
        button->Bind(wxEVT_BUTTON, [this, which](wxCommandEvent&) { OnButton(which); });
        buttons->Add(button, 0, wxALL, 5);
    }
    UpdateTexts();
    InitLayoutWithButtons(content, buttons, "Incoming invitation");
    Bind(wxEVT_CLOSE_WINDOW, &IncomingInvitationDialog::OnCloseWindow, this);
    watch.onValue = [this](int32_t aspect, int32_t value) { OnModel(aspect, value); };
    invitations.Attach(&watch);
}

IncomingInvitationDialog::~IncomingInvitationDialog()
{
    invitations.Detach(&watch);
}

void IncomingInvitationDialog::UpdateTexts()
{
    const IncomingInvitations::Invitation* invitation = invitations.Find(joinId);
    if (invitation == nullptr)
        return;
    // A name the inviter left empty: its address stands for it.
    std::string text =
        invitation->inviterName.empty()
            ? FillPlaceholder(Tr("Incoming invitation from %s"), "(" + invitation->inviterAddress + ")")
            : FillPlaceholder(Tr("Incoming invitation from %s"), invitation->inviterName) + " (" +
                  invitation->inviterAddress + ")";
    if (!invitation->title.empty())
        text += "\n" + FillPlaceholder(Tr("Conference title: %s\n"), invitation->title);
    who->SetLabelText(ToWx(text)); // shown as it is: no mnemonics
    ShowTimeLeft();
}

void IncomingInvitationDialog::ShowTimeLeft()
{
    const int seconds = invitations.SecondsLeft(joinId, IncomingInvitations::Clock::now());
    timeLeft->SetLabelText(ToWx(Tr("Remaining time:") + " " + std::to_string(seconds) + " s"));
}

void IncomingInvitationDialog::OnButton(int which)
{
    if (ended)
        return;
    switch (which)
    {
    case kAccept:
        invitations.Accept(joinId);
        break;
    case kDecline:
        invitations.Decline(joinId);
        break;
    default:
        invitations.Ignore(joinId, invitations.SecondsLeft(joinId, IncomingInvitations::Clock::now()),
                           IncomingInvitations::Clock::now());
        break;
    }
}

void IncomingInvitationDialog::OnCloseWindow(wxCloseEvent& event)
{
    (void)event;
    if (!ended)
        OnButton(kIgnore);
    if (!ended)
    {
        ended = true;
        Destroy();
    }
}

void IncomingInvitationDialog::OnModel(int32_t aspect, int32_t value)
{
    if (aspect != IncomingInvitations::AspectEnded || static_cast<uint32_t>(value) != joinId || ended)
        return;
    ended = true;
    Destroy();
}

// ---- InviteDialog ----

InviteDialog::InviteDialog(wxWindow* parent) : Dialog(parent, wxID_ANY, "Create invitation")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(factory->CreateLabel(content, wxID_ANY, "Address", 0, -1), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    address = new wxTextCtrl(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                             wxTE_PROCESS_ENTER, wxDefaultValidator, "inviteAddress");
    address->SetMaxLength(300);
    address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    column->Add(address, 0, wxEXPAND | wxALL, 10);

    wxArrayString names;
    if (AddressBookModel* book = AddressBookModel::GetInstance())
    {
        for (int32_t i = 0; i < book->GetContactCount(); ++i)
        {
            Contact* contact = book->GetContactByIndex(i);
            if (contact == nullptr || contact->GetAddress().empty())
                continue;
            contactIsSip.push_back(!contact->IsHostAddress());
            contactIds.push_back(contact->GetId());
            contactNames.push_back(SanitizePeerText(contact->GetFullName(), kMaxPeerNameChars));
            names.Add(ToWx(contactNames.back()));
            contactAddresses.push_back(contact->GetAddress());
        }
    }
    if (!names.IsEmpty())
    {
        column->Add(factory->CreateLabel(content, wxID_ANY, "Contacts", 0, -1), 0, wxLEFT | wxRIGHT, 10);
        contacts = new wxChoice(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
        contacts->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnContactChosen(); });
        column->Add(contacts, 0, wxEXPAND | wxALL, 10);
    }
    content->SetSizer(column);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(factory->CreateButton(this, wxID_OK, "Invite", 0), 0, wxALL, 5);
    buttons->Add(factory->CreateButton(this, wxID_CANCEL, "Cancel", 0), 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Create invitation");
    address->SetFocus();
}

void InviteDialog::OnContactChosen()
{
    const int chosen = contacts->GetSelection();
    if (chosen >= 0 && static_cast<size_t>(chosen) < contactAddresses.size())
        address->ChangeValue(ToWx(contactAddresses[static_cast<size_t>(chosen)]));
}

std::string InviteDialog::GetAddress() const
{
    return FromWx(address->GetValue());
}

int InviteDialog::ChosenContact() const
{
    const int chosen = contacts != nullptr ? contacts->GetSelection() : -1;
    if (chosen < 0 || static_cast<size_t>(chosen) >= contactAddresses.size() ||
        contactAddresses[static_cast<size_t>(chosen)] != GetAddress())
        return -1;
    return chosen;
}

std::string InviteDialog::GetContactName() const
{
    const int chosen = ChosenContact();
    return chosen < 0 ? std::string() : contactNames[static_cast<size_t>(chosen)];
}

bool InviteDialog::IsSipContact() const
{
    const int chosen = ChosenContact();
    return chosen >= 0 && contactIsSip[static_cast<size_t>(chosen)];
}

int32_t InviteDialog::GetContactId() const
{
    const int chosen = ChosenContact();
    return chosen < 0 ? -1 : contactIds[static_cast<size_t>(chosen)];
}

// ---- WaitingDialog ----

WaitingDialog::WaitingDialog(wxWindow* parent, WaitingResponseModel& model)
    : Dialog(parent, wxID_ANY, "Waiting for invitation responses", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model(model)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    list = new wxListCtrl(content, wxID_ANY, wxDefaultPosition, wxSize(460, 140),
                          wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "waitingList");
    list->AppendColumn(ToWx(Tr("Name")), wxLIST_FORMAT_LEFT, 120);
    list->AppendColumn(ToWx(Tr("Address")), wxLIST_FORMAT_LEFT, 130);
    list->AppendColumn(ToWx(Tr("State")), wxLIST_FORMAT_LEFT, kStateColumnWidth);
    column->Add(list, 1, wxEXPAND | wxALL, 10);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* withdraw = factory->CreateButton(this, wxID_ANY, "Abort invitation", 0);
    withdraw->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWithdraw(); });
    buttons->Add(withdraw, 0, wxALL, 5);
    wxButton* close = factory->CreateButton(this, wxID_CANCEL, "Close", 0);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(close, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Waiting for invitation responses");
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    watch.onValue = [this](int32_t aspect, int32_t)
    {
        if (aspect == WaitingResponseModel::AspectChanged)
            Fill();
    };
    model.Attach(&watch);
    Fill();
}

WaitingDialog::~WaitingDialog()
{
    model.Detach(&watch);
}

void WaitingDialog::UpdateTexts()
{
    if (list == nullptr)
        return;
    const char* keys[] = {"Name", "Address", "State"};
    for (int i = 0; i < 3; ++i)
    {
        wxListItem column;
        column.SetText(ToWx(Tr(keys[i])));
        list->SetColumn(i, column);
    }
    Fill();
}

void WaitingDialog::Fill()
{
    list->DeleteAllItems();
    long row = 0;
    for (const Participant& p : model.GetParticipants())
    {
        std::string name =
            p.nickname.empty() ? (p.forename + (p.surname.empty() ? "" : " " + p.surname)) : p.nickname;
        if (name.empty())
            name = p.hostAddress;
        std::string state;
        switch (p.state)
        {
        case Participant::Waiting:
            state = Tr("Waiting");
            break;
        case Participant::Joined:
            state = Tr("In conference");
            break;
        case Participant::Withdrawn:
            state = Tr("Aborted invitation");
            break;
        default:
            if (p.sip)
            {
                state = WaitingResponseModel::SipFailureText(
                    p.responseCode, p.reasonText, !Config::GetInstance()->GetSipProxy().empty(), Tr);
                break;
            }
            state =
                (p.reasonText.empty() ? Tr(WaitingResponseModel::ReasonKey(p.responseCode)) : p.reasonText) +
                " (" + std::to_string(p.responseCode) + ")";
            break;
        }
        const long at = list->InsertItem(row, ToWx(SanitizePeerText(name, kMaxPeerNameChars)));
        list->SetItem(at, 1, ToWx(p.hostAddress + (p.port != 0 ? ":" + std::to_string(p.port) : "")));
        list->SetItem(at, 2, ToWx(state));
        list->SetItemData(at, static_cast<long>(p.gcpUserIndex));
        ++row;
    }
    // A reason is read whole (long SIP reasons scroll sideways), never cut short.
    list->SetColumnWidth(2, wxLIST_AUTOSIZE);
    if (list->GetColumnWidth(2) < kStateColumnWidth)
        list->SetColumnWidth(2, kStateColumnWidth);
}

void WaitingDialog::OnWithdraw()
{
    const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected < 0)
    {
        // With one waiting invitation there is nothing to choose.
        for (const Participant& p : model.GetParticipants())
        {
            if (!p.sip && p.state == Participant::Waiting && model.CountWaiting() == 1)
                model.Withdraw(p.gcpUserIndex);
        }
        return;
    }
    model.Withdraw(static_cast<uint32_t>(list->GetItemData(selected)));
}
