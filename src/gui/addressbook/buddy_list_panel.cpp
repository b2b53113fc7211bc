// BuddyListPanel: layout, the model's and the conference's notifications, invite and menu.
#include "gui/addressbook/buddy_list_panel.h"

#include <arpa/inet.h>

#include <memory>
#include <vector>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/buddy_list.h"
#include "gui/addressbook/contact_dialog.h"
#include "gui/addressbook/contact_invite.h"
#include "gui/addressbook/virtual_rows_list.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/invite_address.h"
#include "gui/conference_control/waiting_response_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

constexpr int kGroupChoiceId = 240;
constexpr int kListId = 241;
constexpr int kInviteId = 242;
constexpr int kEditId = 243;
// Name display choices: kFirstFormat + 1 + rule (rule -1: the general setting).
constexpr int kFirstFormat = 250;
// The position is the stored rule plus one: index 0 is rule -1, index 4 is rule 3. Reordering the
// texts would change what a stored number selects.
const char* const kFormatKeys[] = {"Global settings", "Forename only", "Surname only", "Forename and Surname",
                                   "Surname, forename"};

// A member's or invitee's address matches a host contact's host[:port].
bool SameHost(const Contact& contact, const sockaddr_in& address)
{
    const InviteAddress target = ParseInviteAddress(contact.GetAddress());
    in_addr parsed{};
    // inet_pton takes dotted IPv4 text only and looks nothing up, so a contact kept by host name
    // does not match here.
    if (inet_pton(AF_INET, target.host.c_str(), &parsed) != 1)
        return false;
    // Both sides are in network byte order; the parsed port is in host order, hence htons.
    return parsed.s_addr == address.sin_addr.s_addr && htons(target.port) == address.sin_port;
}

// Membership is tested before the waiting list, so a host contact found in both shows as in the
// conference. SIP contacts skip the member loop and can only come out as Waiting or None.
BuddyState StateOf(const Contact& contact)
{
    ConferenceModel* conference = ConferenceModel::GetInstance();
    if (contact.IsHostAddress())
    {
        for (int position = 0; position < conference->GetMemberCount(); ++position)
        {
            const ConferenceMember* member = conference->GetMemberAt(position);
            if (member != nullptr && !member->IsOwn() && SameHost(contact, member->GetAddress()))
                return BuddyState::InConference;
        }
    }
    ConferenceControl* control = ConferenceControl::GetExisting();
    if (control == nullptr)
        return BuddyState::None;
    const InviteAddress target = ParseInviteAddress(contact.GetAddress());
    for (const Participant& participant : control->GetWaiting().GetParticipants())
    {
        // The list also holds participants in other states; those do not mark a contact.
        if (participant.state != Participant::Waiting)
            continue;
        const bool same = participant.sip
                              ? participant.contactId == contact.GetId()
                              : contact.IsHostAddress() && participant.hostAddress == target.host &&
                                    participant.port == target.port;
        if (same)
            return BuddyState::Waiting;
    }
    return BuddyState::None;
}

} // namespace

BuddyListPanel::BuddyListPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "buddyListPanel"),
      model_(*AddressBookModel::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    groups_ = factory->CreateGroupChoice(this, kGroupChoiceId, "Group: ");
    SetAccessibleName(groups_, Translate("Groups"));
    // Virtual: a row is made only when it is drawn or read, so a large book opens at once.
    list_ = new VirtualRowsList(this, kListId, wxDefaultSize, wxLC_NO_HEADER | wxLC_SINGLE_SEL, "buddyList",
                                true);
    list_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 180);
    list_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 120);
    SetAccessibleName(list_, Translate("Contacts"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the choice at its own height; the list, with 1, takes the rest.
    sizer->Add(groups_, 0, wxEXPAND | wxALL, 4);
    sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(sizer);

    groups_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnGroupChosen(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { InviteSelected(); });
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { ShowContextMenu(); });
    list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowContextMenu(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnMenu(event.GetId()); });

    // From here on notifications can arrive; the controls they refresh exist already.
    model_.SetBuddyListPanel(this);
    bookAttachment_.Attach(model_, *this);
    conferenceAttachment_.Attach(*ConferenceModel::GetInstance(), *this);
    configAttachment_.Attach(*Config::GetInstance(), *this);
    if (ConferenceControl* control = ConferenceControl::GetExisting())
        waitingAttachment_.Attach(control->GetWaiting(), *this);
    languageAttachment_.Attach(*Language::GetInstance(), languageWatch_);
    // The order matters: the groups must be in the choice before the stored position is selected,
    // or a position of 3 or more could fall back to 0. The contacts come last because they are
    // read for the selected group.
    UpdateGroups();
    SelectGroup(Config::GetInstance()->GetGeneralAddressbookBuddyListGroup());
    UpdateContacts();
}

BuddyListPanel::~BuddyListPanel()
{
    // Only the panel's own registration is cleared; if another panel has registered since, its
    // entry stays.
    if (model_.GetBuddyListPanel() == this)
        model_.SetBuddyListPanel(nullptr);
}

// Keeps the first three entries and rebuilds the rest from the model, so that a position in the
// choice is also the group's position in the model. The selection is kept by position, not by
// name: with 5 selected and only entries 0 to 4 left, it goes to 0.
void BuddyListPanel::UpdateGroups()
{
    const int selection = groups_->GetSelection();
    while (groups_->GetCount() > 3)
        groups_->Delete(groups_->GetCount() - 1);
    for (int32_t position = 3; position < model_.GetGroupCount(); ++position)
        groups_->Append(ToWx(model_.GetGroupName(position)));
    groups_->SetSelection(selection >= 0 && selection < static_cast<int>(groups_->GetCount()) ? selection
                                                                                              : 0);
}

// Moves only the choice: it neither stores the position nor refills the list, so the caller
// follows it with UpdateContacts.
void BuddyListPanel::SelectGroup(int32_t position)
{
    groups_->SetSelection(position >= 0 && position < static_cast<int32_t>(groups_->GetCount()) ? position
                                                                                                : 0);
}

void BuddyListPanel::UpdateContacts()
{
    // Remembered by id, since rows may change places or vanish in the rebuild.
    const int32_t selected = SelectedId();
    const bool descending = Config::GetInstance()->GetGeneralMainwindowBuddyListDesc();
    std::vector<VirtualRowsList::Row> rows;
    for (const BuddyRow& row : BuddyListRows(model_, groups_->GetSelection(), descending, &StateOf))
    {
        const std::string state = BuddyStateKey(row.state);
        // A contact without a display name is listed by its address. An empty state key is not
        // passed to Translate.
        rows.push_back({row.id,
                        {ToWx(row.name.empty() ? row.address : row.name),
                         ToWx(state.empty() ? std::string() : Translate(state))}});
    }
    list_->SetRows(std::move(rows));
    list_->SelectIds({selected});
}

// GetNextItem gives -1 when no row is selected; callers take a negative id as no selection.
int32_t BuddyListPanel::SelectedId() const
{
    return list_->IdAt(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void BuddyListPanel::OnGroupChosen()
{
    // Stored before the refill, so a later load of the book, which selects from this setting,
    // returns to the same group.
    Config::GetInstance()->SetGeneralAddressbookBuddyListGroup(groups_->GetSelection());
    UpdateContacts();
}

void BuddyListPanel::InviteSelected()
{
    const int32_t id = SelectedId();
    // The same conditions as for the menu entry, tested again because a double click or Enter
    // arrives here without the menu.
    if (id < 0 || !IsInviteAvailable())
        return;
    InviteContacts(wxGetTopLevelParent(this), model_, {id});
}

void BuddyListPanel::ShowContextMenu()
{
    const int32_t id = SelectedId();
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // PopupMenu returns only once the menu is closed, so the menu can be owned here and freed at
    // the end of the method.
    std::unique_ptr<wxMenu> menu(factory->CreateMenu("Context Menu"));
    menu->Append(factory->CreateMenuItem(menu.get(), kInviteId, "Invite", "Invite", 0));
    menu->Append(factory->CreateMenuItem(menu.get(), kEditId, "Edit contact", "Edit contact", 0));
    menu->Enable(kInviteId, id >= 0 && IsInviteAvailable());
    menu->Enable(kEditId, id >= 0);
    menu->AppendSeparator();
    const int32_t format = Config::GetInstance()->GetGeneralMainwindowBuddyListFormat();
    // Runs from -1 to 3 for the five texts, giving the ids 250 to 254.
    for (int rule = -1; rule < static_cast<int>(std::size(kFormatKeys)) - 1; ++rule)
    {
        const int item = kFirstFormat + 1 + rule;
        menu->Append(factory->CreateMenuItem(menu.get(), item, kFormatKeys[rule + 1], "", 2));
        // Marks the stored rule itself, so -1 shows as the global setting and not as the rule that
        // it leads to.
        menu->Check(item, rule == format);
    }
    PopupMenu(menu.get());
}

void BuddyListPanel::OnMenu(int id)
{
    if (id == kInviteId)
    {
        InviteSelected();
        return;
    }
    if (id == kEditId)
    {
        // Looked up at the time of the command; a contact that is gone, or no selection, ends it
        // without a dialog.
        const Contact* contact = model_.GetContactById(SelectedId());
        if (contact == nullptr)
            return;
        auto* dialog = new ContactDialog(wxGetTopLevelParent(this), "Edit contact", false);
        dialog->SetContact(*contact);
        // Show does not wait: the dialog stays open after this method has returned, so it must not
        // be a local object.
        dialog->Show();
        return;
    }
    if (id >= kFirstFormat && id < kFirstFormat + static_cast<int>(std::size(kFormatKeys)))
    {
        // Reverses the numbering of the menu: id 252 gives 252 - 250 - 1 = 1, "Surname only".
        Config::GetInstance()->SetGeneralMainwindowBuddyListFormat(id - kFirstFormat - 1);
        UpdateContacts();
    }
}

// Sorts notifications by what they can alter: the contact rows alone, or the group choice as well.
// Nothing is redrawn here; each case only asks for a refresh.
void BuddyListPanel::ExplicitUpdate(int32_t aspect, int32_t)
{
    switch (aspect)
    {
    case Aspect::BookContactRemoved:
    case Aspect::BookContactAdded:
    case Aspect::BookContactChangedId:
    case Aspect::BookCleared:
    case Aspect::ConferenceMemberAdded:
    case Aspect::ConferenceMemberRemoved:
    case Aspect::WaitingListChanged:
    case Aspect::DisplayNameRule:
        ScheduleRefresh(false);
        break;
    case Aspect::BookContactChanged:
    case Aspect::BookPredefinedCreated:
        ScheduleRefresh(true);
        break;
    case Aspect::BookLoadEnded:
        // After a load the position comes from the settings again, instead of the one UpdateGroups
        // would carry over.
        groupFromProfile_ = true;
        ScheduleRefresh(true);
        break;
    default:
        break;
    }
}

void BuddyListPanel::UpdateText(int32_t aspect, std::string)
{
    if (aspect == Aspect::BookGroupAdded || aspect == Aspect::BookGroupsRemoved)
    {
        ScheduleRefresh(true);
    }
    else if (aspect == Aspect::InConference)
    {
        ScheduleRefresh(false);
    }
}

void BuddyListPanel::ScheduleRefresh(bool groups)
{
    // A load or a burst of changes notifies once per contact: the list is rebuilt once, after.
    refreshGroups_ = refreshGroups_ || groups;
    // The wish for groups is merged before this return, so calls with false, true and false end in
    // one refresh that includes the groups.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // The call is queued on this panel's own event handler, and wxWidgets drops pending events
    // with their handler, so the lambda does not run on a destroyed panel.
    CallAfter(
        [this]
        {
            refreshPending_ = false;
            if (refreshGroups_)
                UpdateGroups();
            // After UpdateGroups, because the stored position may belong to a group that was only
            // just appended.
            if (groupFromProfile_)
                SelectGroup(Config::GetInstance()->GetGeneralAddressbookBuddyListGroup());
            refreshGroups_ = false;
            groupFromProfile_ = false;
            // Last, since it lists the group that the steps above left selected.
            UpdateContacts();
        });
}
