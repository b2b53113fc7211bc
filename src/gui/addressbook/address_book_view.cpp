// AddressBookView: layout, list handling, commands and the model's notifications.
#include "gui/addressbook/address_book_view.h"

#include <wx/accel.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/start_flags.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact_dialog.h"
#include "gui/addressbook/contact_list.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

constexpr int kGroupsListId = 230;
constexpr int kContactsListId = 231;
AddressBookView* instance = nullptr;

const char* const kColumnKeys[kContactColumnCount] = {"Surname", "Forename", "Address"};

} // namespace

AddressBookView* AddressBookView::GetInstance()
{
    if (instance == nullptr)
        instance = new AddressBookView();
    return instance;
}

AddressBookView* AddressBookView::GetExisting()
{
    return instance;
}

void AddressBookView::ShowWindow()
{
    AddressBookView* view = GetInstance();
    if (!view->IsShown())
        view->Show();
    else if (view->IsIconized())
        view->Iconize(false);
    view->Raise();
}

AddressBookView::AddressBookView()
    : wxFrame(nullptr, wxID_ANY, ToWx(Translate("Address Book")), wxDefaultPosition, wxSize(750, 500),
              wxDEFAULT_FRAME_STYLE, "frame"),
      model(*AddressBookModel::GetInstance())
{
    auto* bar = new wxMenuBar;
    auto* bookMenu = new wxMenu;
    bookMenu->Append(CloseCommand, ToWx(Translate("&Close\tCtrl+W")), ToWx(Translate("Close address book")));
    auto* contactMenu = new wxMenu;
    contactMenu->Append(AddContactCommand, ToWx(Translate("&Add Contact\tCtrl+N")),
                        ToWx(Translate("Add new contact")));
    contactMenu->Append(EditContactCommand, ToWx(Translate("&Edit Contact")),
                        ToWx(Translate("Edit selected contact")));
    contactMenu->Append(DeleteContactCommand, ToWx(Translate("&Delete Contact")),
                        ToWx(Translate("Delete selected contact")));
    contactMenu->AppendSeparator();
    contactMenu->Append(InviteCommand, ToWx(Translate("Invite")), ToWx(Translate("Invite")));
    bar->Append(bookMenu, ToWx(Translate("&Address Book")));
    bar->Append(contactMenu, ToWx(Translate("&Contacts")));
    SetMenuBar(bar);

    auto* splitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    auto* groupsPanel = new wxPanel(splitter, wxID_ANY);
    groupsList = new wxListCtrl(groupsPanel, kGroupsListId, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxBORDER_THEME, wxDefaultValidator, "groupsList");
    groupsList->AppendColumn(ToWx(Translate("Groups")), wxLIST_FORMAT_LEFT, 120);
    SetAccessibleName(groupsList, Translate("Groups"));
    auto* groupsSizer = new wxBoxSizer(wxVERTICAL);
    groupsSizer->Add(groupsList, 1, wxEXPAND | wxALL, 10);
    groupsPanel->SetSizer(groupsSizer);

    auto* contactsPanel = new wxPanel(splitter, wxID_ANY);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(new wxStaticText(contactsPanel, wxID_ANY, ToWx(Translate("Search: "))), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    search = new wxTextCtrl(contactsPanel, wxID_ANY);
    SetAccessibleName(search, "Search");
    searchRow->Add(search, 1);
    contactsList = new wxListCtrl(contactsPanel, kContactsListId, wxDefaultPosition, wxSize(200, 200),
                                  wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME,
                                  wxDefaultValidator, "contactsList");
    SetAccessibleName(contactsList, Translate("Contacts"));
    const int widths[kContactColumnCount] = {150, 100, 150};
    for (int column = 0; column < kContactColumnCount; ++column)
        contactsList->AppendColumn(ToWx(Translate(kColumnKeys[column])), wxLIST_FORMAT_LEFT, widths[column]);
    auto* contactsSizer = new wxBoxSizer(wxVERTICAL);
    contactsSizer->Add(searchRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    contactsSizer->Add(contactsList, 1, wxEXPAND | wxALL, 10);
    contactsPanel->SetSizer(contactsSizer);

    splitter->SetMinimumPaneSize(150);
    splitter->SplitVertically(groupsPanel, contactsPanel, 150);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(splitter, 1, wxEXPAND);
    SetSizer(sizer);

    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_CTRL, 'W', CloseCommand),
                                 wxAcceleratorEntry(wxACCEL_CTRL, 'N', AddContactCommand)};
    SetAcceleratorTable(wxAcceleratorTable(2, keys));

    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             if (event.CanVeto())
             {
                 event.Veto();
                 Hide();
             }
             else
                 Destroy();
         });
    groupsList->Bind(wxEVT_LIST_ITEM_SELECTED, &AddressBookView::OnGroupSelected, this);
    groupsList->Bind(wxEVT_LIST_ITEM_DESELECTED, &AddressBookView::OnGroupSelected, this);
    contactsList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { CollectSelectedContacts(); });
    contactsList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { CollectSelectedContacts(); });
    contactsList->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                       [this](wxListEvent&)
                       {
                           CollectSelectedContacts();
                           EditSelectedContacts();
                       });
    contactsList->Bind(wxEVT_LIST_KEY_DOWN,
                       [this](wxListEvent& event)
                       {
                           if (event.GetKeyCode() == WXK_DELETE)
                               DeleteSelectedContacts();
                       });
    contactsList->Bind(wxEVT_LIST_COL_CLICK, &AddressBookView::OnColumnClick, this);
    search->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FillContacts(); });

    attachment.Attach(model, *this);
    FillLists();
}

AddressBookView::~AddressBookView()
{
    attachment.Reset();
    if (instance == this)
        instance = nullptr;
}

void AddressBookView::FillLists()
{
    filling = true;
    groupsList->DeleteAllItems();
    if (model.GetGroupCount() == 0)
        model.CreatePredefinedGroups();
    for (int32_t position = 0; position < model.GetGroupCount(); ++position)
        groupsList->InsertItem(position, ToWx(model.GetGroupName(position)));
    currentGroup = 0;
    if (groupsList->GetItemCount() > 0)
        groupsList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    filling = false;
    CollectSelectedGroups();
    FillContacts();
}

void AddressBookView::FillContacts()
{
    contactsList->DeleteAllItems();
    const std::vector<ContactRow> rows =
        ContactRowsOfGroup(model, currentGroup, FromWx(search->GetValue()),
                           ContactSortCode(model.GetOrderedColumn(), model.IsOrderedDesc()));
    for (size_t index = 0; index < rows.size(); ++index)
    {
        const long row = contactsList->InsertItem(static_cast<long>(index), ToWx(rows[index].surname));
        contactsList->SetItem(row, 1, ToWx(rows[index].forename));
        contactsList->SetItem(row, 2, ToWx(rows[index].address));
        contactsList->SetItemData(row, rows[index].id);
    }
    SortContacts(model.GetOrderedColumn(), model.IsOrderedDesc());
    selectedContacts.clear();
    model.SetSelectedContacts(selectedContacts);
}

void AddressBookView::SortContacts(int32_t column, bool descending)
{
    const size_t rows = static_cast<size_t>(contactsList->GetItemCount());
    if (rows < 2)
        return;
    contactsList->SortItems(
        [](wxIntPtr first, wxIntPtr second, wxIntPtr code)
        {
            return CompareContacts(*AddressBookModel::GetInstance(), static_cast<int32_t>(first),
                                   static_cast<int32_t>(second), static_cast<int32_t>(code));
        },
        ContactSortCode(column, descending));
    StoreSortedColumn(model, column, rows);
}

void AddressBookView::OnColumnClick(wxListEvent& event)
{
    const int32_t column = event.GetColumn();
    if (column < 0 || column >= kContactColumnCount)
        return;
    const bool descending = ClickColumn(model, column);
    SortContacts(column, descending);
}

void AddressBookView::CollectSelectedGroups()
{
    selectedGroups.clear();
    for (long row = groupsList->GetItemCount() - 1; row >= 0; --row)
    {
        if (groupsList->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
            selectedGroups.push_back(static_cast<int32_t>(row));
    }
    model.SetSelectedGroups(selectedGroups);
}

void AddressBookView::CollectSelectedContacts()
{
    selectedContacts.clear();
    for (long row = contactsList->GetItemCount() - 1; row >= 0; --row)
    {
        if (contactsList->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
            selectedContacts.push_back(static_cast<int32_t>(contactsList->GetItemData(row)));
    }
    model.SetSelectedContacts(selectedContacts);
}

void AddressBookView::OnGroupSelected(wxListEvent& event)
{
    if (filling)
        return;
    CollectSelectedGroups();
    if (event.GetEventType() == wxEVT_LIST_ITEM_SELECTED)
        currentGroup = static_cast<int32_t>(event.GetIndex());
    else
        currentGroup = selectedGroups.empty() ? 0 : selectedGroups.back();
    FillContacts();
}

void AddressBookView::OnCommand(int id)
{
    switch (id)
    {
    case CloseCommand:
        Hide();
        break;
    case AddContactCommand:
        NewContact();
        break;
    case EditContactCommand:
        EditSelectedContacts();
        break;
    case DeleteContactCommand:
        DeleteSelectedContacts();
        break;
    case InviteCommand:
        InviteSelectedContacts();
        break;
    default:
        break;
    }
}

void AddressBookView::NewContact()
{
    auto* dialog = new ContactDialog(this, "Add New Contact", true);
    dialog->Show();
}

void AddressBookView::EditSelectedContacts()
{
    wxPoint previous;
    bool first = true;
    for (int32_t id : selectedContacts)
    {
        Contact* contact = model.GetContactById(id);
        if (contact == nullptr)
            continue;
        auto* dialog = new ContactDialog(this, "Edit contact", false);
        dialog->SetContact(*contact);
        if (!first)
            dialog->Move(previous.x + 50, previous.y);
        previous = dialog->GetPosition();
        first = false;
        dialog->Show();
    }
}

void AddressBookView::DeleteSelectedContacts()
{
    if (selectedContacts.empty())
        return;
    MessageBoxW box(this, wxID_ANY, Translate("Delete contact"),
                    Translate(selectedContacts.size() == 1
                                  ? "Do you really want to\ndelete selected contact?"
                                  : "Do you really want to\ndelete selected contacts?"),
                    MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    box.CentreOnParent();
    if (box.ShowModal() != MessageBoxW::ResultYes)
        return;
    model.SetSelectedContacts(selectedContacts);
    model.RemoveSelectedContacts();
    selectedContacts.clear();
    model.SetSelectedContacts(selectedContacts);
}

void AddressBookView::InviteSelectedContacts()
{
    if (selectedContacts.empty())
        return;
    ConferenceModel* conference = ConferenceModel::GetInstance();
    const int needed = conference->GetMemberCount() + static_cast<int>(selectedContacts.size()) +
                       (conference->IsInConference() ? 0 : 1);
    const int limit = std::min(conference->GetGroupLimit(), static_cast<int>(ConferenceModel::kMaxMembers));
    if (limit < needed)
    {
        std::string text = Translate("You cannot be in a conference with more than %d paricipants.");
        const size_t mark = text.find("%d");
        if (mark != std::string::npos)
            text.replace(mark, 2, std::to_string(limit));
        MessageBoxW box(this, wxID_ANY, Translate("Warning"), text, MessageBoxW::IconInformation,
                        MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        return;
    }
    const std::vector<int32_t> ids = selectedContacts;
    for (int32_t id : ids)
    {
        Contact* contact = model.GetContactById(id);
        if (contact == nullptr)
            break;
        const std::string name = contact->GetFullName();
        if (contact->IsHostAddress())
            ConferenceControl::GetInstance()->InviteAddress(contact->GetAddress(), name);
        else
            ConferenceControl::GetInstance()->InviteSipContact(contact->GetAddress(), id, name);
    }
}

void AddressBookView::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::BookContactRemoved:
    {
        for (long row = 0; row < contactsList->GetItemCount(); ++row)
        {
            if (static_cast<int32_t>(contactsList->GetItemData(row)) == value)
            {
                contactsList->DeleteItem(row);
                break;
            }
        }
        // Saved whether or not the contact was shown in the current group.
        model.Save();
        break;
    }
    case Aspect::BookContactAdded:
    case Aspect::BookContactChanged:
    case Aspect::BookPredefinedCreated:
        if (!filling)
            FillContacts();
        break;
    case Aspect::BookCleared:
        groupsList->DeleteAllItems();
        contactsList->DeleteAllItems();
        break;
    case Aspect::BookLoadEnded:
        FillLists();
        break;
    default:
        break;
    }
}

void AddressBookView::UpdateText(int32_t aspect, std::string)
{
    if (aspect == Aspect::BookGroupAdded || aspect == Aspect::BookGroupsRemoved)
    {
        if (!filling)
            FillLists();
    }
}

void RegisterAddressBookCommands(CommandRegistry& registry)
{
    // In kiosk mode no address book is shown.
    if (kioskMode)
        return;
    registry.Register(MainCommand::AddressBook, "addressbook",
                      [](wxWindow*) { AddressBookView::ShowWindow(); });
}
