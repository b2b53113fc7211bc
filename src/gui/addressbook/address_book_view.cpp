// AddressBookView: layout, list handling, commands and the model's notifications.
#include "gui/addressbook/address_book_view.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/iconbndl.h>
#include <wx/imaglist.h>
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
#include "gui/addressbook/contact_invite.h"
#include "gui/addressbook/contact_list.h"
#include "gui/addressbook/group_dialog.h"
#include "gui/addressbook/manage_address_book_dialog.h"
#include "gui/addressbook/virtual_rows_list.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/resources.h"
#include "gui/controls/tool_bars.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

constexpr int kGroupsListId = 230;
constexpr int kContactsListId = 231;
// Set by GetInstance and cleared by the destructor; null whenever no window exists.
AddressBookView* instance = nullptr;

// English keys of the headers, looked up again after each language change. The order is the column
// number used for sorting, and FillContacts fills its cells in the same order.
const char* const kColumnKeys[kContactColumnCount] = {"Surname", "Forename", "Address"};
// The header images: "sort_desc" and "sort_asc".
constexpr int kSortDescImage = 0;
constexpr int kSortAscImage = 1;
// The position here is the menu number used by the entries in CreateMenus and by OnLanguageChanged
// when it relabels the bar.
const char* const kMenuKeys[] = {"&Address Book", "&Groups", "&Contacts"};

} // namespace

AddressBookView* AddressBookView::GetInstance()
{
    // The pointer is assigned only after the constructor has returned. Code run during
    // construction must not call this method, or it would start building a second window.
    if (instance == nullptr)
        instance = new AddressBookView();
    return instance;
}

AddressBookView* AddressBookView::GetExisting()
{
    // Unlike GetInstance this never creates the window: it gives null when there is none, and a
    // window that is merely hidden is still returned.
    return instance;
}

void AddressBookView::ShowWindow()
{
    AddressBookView* view = GetInstance();
    // Closing the window normally only hides it, so an existing window may need showing again; one
    // that is shown but minimised needs restoring instead. Raise follows in either case.
    if (!view->IsShown())
    {
        view->Show();
    }
    else if (view->IsIconized())
    {
        view->Iconize(false);
    }
    view->Raise();
}

// Builds the controls first, then binds the events, then attaches to the model and fills the
// lists. The notification handlers use both lists without a null check, so the attachment must not
// come before the lists exist.
AddressBookView::AddressBookView()
    : wxFrame(nullptr, wxID_ANY, ToWx(Translate("Address Book")), wxDefaultPosition, wxSize(750, 500),
              wxDEFAULT_FRAME_STYLE, "frame"),
      model_(*AddressBookModel::GetInstance())
{
    CreateMenus();
    {
        wxIconBundle icons;
        icons.AddIcon(GetResourceIcon("addressbook_16_logo"));
        icons.AddIcon(GetResourceIcon("addressbook_logo"));
        SetIcons(icons);
    }

    auto* splitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    auto* groupsPanel = new wxPanel(splitter, wxID_ANY);
    groupsList_ = new wxListCtrl(groupsPanel, kGroupsListId, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxBORDER_THEME, wxDefaultValidator, "groupsList");
    groupsList_->AppendColumn(ToWx(Translate("Groups")), wxLIST_FORMAT_LEFT, 120);
    SetAccessibleName(groupsList_, Translate("Groups"));
    auto* groupsSizer = new wxBoxSizer(wxVERTICAL);
    groupsSizer->Add(groupsList_, 1, wxEXPAND | wxALL, 10);
    groupsPanel->SetSizer(groupsSizer);

    auto* contactsPanel = new wxPanel(splitter, wxID_ANY);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(
        AbstractControlFactory::GetInstance()->CreateLabel(contactsPanel, wxID_ANY, "Search: ", 0, -1), 0,
        wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    search_ = new wxTextCtrl(contactsPanel, wxID_ANY);
    SetAccessibleName(search_, "Search");
    searchRow->Add(search_, 1);
    // Virtual: a row is made only when it is drawn or read, so a large book opens at once.
    contactsList_ = new VirtualRowsList(contactsPanel, kContactsListId, wxSize(200, 200),
                                        wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME, "contactsList", false);
    SetAccessibleName(contactsList_, Translate("Contacts"));
    // The sort arrows of the headers: 0 descending, 1 ascending; the list owns them.
    auto* sortImages = new wxImageList(16, 16, true, 2);
    // The image list numbers bitmaps in the order they are added, so these two calls must stay in
    // step with kSortDescImage and kSortAscImage.
    sortImages->Add(GetResourceBitmap("sort_desc", 16));
    sortImages->Add(GetResourceBitmap("sort_asc", 16));
    contactsList_->AssignImageList(sortImages, wxIMAGE_LIST_SMALL);
    const int widths[kContactColumnCount] = {150, 100, 150};
    for (int column = 0; column < kContactColumnCount; ++column)
        contactsList_->AppendColumn(ToWx(Translate(kColumnKeys[column])), wxLIST_FORMAT_LEFT, widths[column]);
    // SortContacts leaves the headers alone when there are fewer than two rows, so an empty book
    // would otherwise open without an arrow. This starts with ascending on the first column.
    ShowSortArrow(0, false);
    auto* contactsSizer = new wxBoxSizer(wxVERTICAL);
    contactsSizer->Add(searchRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    contactsSizer->Add(contactsList_, 1, wxEXPAND | wxALL, 10);
    contactsPanel->SetSizer(contactsSizer);

    splitter->SetMinimumPaneSize(150);
    splitter->SplitVertically(groupsPanel, contactsPanel, 150);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(splitter, 1, wxEXPAND);
    SetSizer(sizer);

    // The shortcuts carry the same command ids as the menu items and so arrive in the same
    // wxEVT_MENU handler below.
    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_CTRL, 'W', CloseCommand),
                                 wxAcceleratorEntry(wxACCEL_CTRL, 'N', AddContactCommand)};
    SetAcceleratorTable(wxAcceleratorTable(2, keys));

    // Run once the caller (a menu, a tool, an accessibility action) has returned: several
    // commands ask modally.
    Bind(wxEVT_MENU,
         [this](wxCommandEvent& event) { CallAfter([this, id = event.GetId()] { OnCommand(id); }); });
    // A close that can be vetoed keeps the window, which stays attached to the model and goes on
    // following its changes while hidden. When a veto is not possible the window is destroyed, and
    // the destructor then lets GetInstance build a new one.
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
    groupsList_->Bind(wxEVT_LIST_ITEM_SELECTED, &AddressBookView::OnGroupSelected, this);
    groupsList_->Bind(wxEVT_LIST_ITEM_DESELECTED, &AddressBookView::OnGroupSelected, this);
    groupsList_->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                      [this](wxListEvent& event)
                      {
                          // Editing works on the whole selection and not on the activated row
                          // alone, so the selection is read first. With groups 3 and 4 selected,
                          // activation opens two dialogs.
                          currentGroup_ = static_cast<int32_t>(event.GetIndex());
                          CollectSelectedGroups();
                          EditSelectedGroups();
                      });
    BindDeleteKey(groupsList_, [this] { DeleteSelectedGroups(); });
    contactsList_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { CollectSelectedContacts(); });
    contactsList_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { CollectSelectedContacts(); });
    contactsList_->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                        [this](wxListEvent&)
                        {
                            CollectSelectedContacts();
                            EditSelectedContacts();
                        });
    BindDeleteKey(contactsList_,
                  [this]
                  {
                      // The selection is read at the key press, because the selection events alone
                      // may have missed rows, as explained in OnCommand.
                      CollectSelectedContacts();
                      DeleteSelectedContacts();
                  });
    contactsList_->Bind(wxEVT_LIST_COL_CLICK, &AddressBookView::OnColumnClick, this);
    contactsList_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK,
                        [this](wxListEvent& event)
                        {
                            CollectSelectedContacts();
                            ShowContextMenu(event.GetPoint());
                        });
    Bind(wxEVT_MENU_OPEN,
         [this](wxMenuEvent& event)
         {
             // Lets wxWidgets go on with its own handling of the opened menu.
             event.Skip();
             // Whether an invitation is possible can change while the window is open, so the item
             // is brought up to date each time a menu opens.
             if (wxMenuBar* bar = GetMenuBar())
                 bar->Enable(InviteCommand, IsInviteAvailable());
         });
    // Every change of the search text builds the rows anew and thereby drops the contact
    // selection.
    search_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FillContacts(); });

    MakeToolBar();
    attachment_.Attach(model_, *this);
    languageAttachment_.Attach(*Language::GetInstance(), languageWatch_);
    // Runs with the model already attached. If the groups have to be created here, the
    // notifications come back to this window and are held off by filling_.
    FillLists();
}

AddressBookView::~AddressBookView()
{
    // Both attachments end before anything else is torn down, so no notification can reach a
    // window that is partly destroyed.
    languageAttachment_.Reset();
    attachment_.Reset();
    if (instance == this)
        instance = nullptr;
}

// Rebuilds both lists from the model and goes back to the first group. Used at construction, after
// a load and after groups were removed.
void AddressBookView::FillLists()
{
    // While this is set, the selection handler and the notifications for added groups do nothing.
    // Without it, creating the predefined groups would insert their rows once by notification and
    // once more in the loop below.
    filling_ = true;
    groupsList_->DeleteAllItems();
    // A cleared model has no groups at all, and the window relies on row 0 being All.
    if (model_.GetGroupCount() == 0)
        model_.CreatePredefinedGroups();
    for (int32_t position = 0; position < model_.GetGroupCount(); ++position)
        groupsList_->InsertItem(position, ToWx(model_.GetGroupName(position)));
    // Set by hand, because the selection event raised below is ignored while filling_ is set.
    currentGroup_ = 0;
    if (groupsList_->GetItemCount() > 0)
    {
        groupsList_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    filling_ = false;
    // Makes up for the ignored selection events: the selection is read and the contacts are filled
    // once, after the flag is down.
    CollectSelectedGroups();
    FillContacts();
}

// Asks for the rows of the current group that match the search text, converts them for the list,
// sorts them by the model's stored order and forgets the old selection.
void AddressBookView::FillContacts()
{
    const std::vector<ContactRow> rows =
        ContactRowsOfGroup(model_, currentGroup_, FromWx(search_->GetValue()),
                           ContactSortCode(model_.GetOrderedColumn(), model_.IsOrderedDesc()));
    std::vector<VirtualRowsList::Row> shown;
    shown.reserve(rows.size());
    for (const ContactRow& row : rows)
        shown.push_back({row.id, {ToWx(row.surname), ToWx(row.forename), ToWx(row.address)}});
    contactsList_->SetRows(std::move(shown));
    SortContacts(model_.GetOrderedColumn(), model_.IsOrderedDesc());
    // The ids collected earlier belong to the rows just replaced, so this copy and the model's are
    // both emptied.
    selectedContacts_.clear();
    model_.SetSelectedContacts(selectedContacts_);
}

void AddressBookView::SortContacts(int32_t column, bool descending)
{
    const size_t rows = static_cast<size_t>(contactsList_->GetItemCount());
    // With no row or a single one there is nothing to order; the arrow and the stored sort order
    // then stay as they are.
    if (rows < 2)
        return;
    ShowSortArrow(column, descending);
    // The selected contacts stay selected in their new rows.
    std::vector<int32_t> ids;
    ids.reserve(rows);
    for (const VirtualRowsList::Row& row : contactsList_->Rows())
        ids.push_back(row.id);
    // The ids were gathered in the present row order, so the computed order refers to the rows as
    // the list holds them now. Nothing may change the rows between the two steps.
    contactsList_->ReorderRows(ContactOrder(model_, ids, ContactSortCode(column, descending)));
    StoreSortedColumn(model_, column, rows);
}

// Gives one header the arrow and takes it from the others. For column 1 descending, the headers
// get the images -1, 0 and -1, where -1 means no image.
void AddressBookView::ShowSortArrow(int32_t column, bool descending)
{
    for (int header = 0; header < kContactColumnCount; ++header)
    {
        wxListItem item;
        // Only the image is marked as valid, so the header's text and width are left untouched.
        item.SetMask(wxLIST_MASK_IMAGE);
        item.SetImage(header != column ? -1 : (descending ? kSortDescImage : kSortAscImage));
        contactsList_->SetColumn(header, item);
    }
}

void AddressBookView::OnColumnClick(wxListEvent& event)
{
    const int32_t column = event.GetColumn();
    // wxWidgets can report -1 for a click that belongs to no column; without the check it would go
    // on as a column number.
    if (column < 0 || column >= kContactColumnCount)
        return;
    // The new direction is settled first, then the rows are sorted by it.
    const bool descending = ClickColumn(model_, column);
    SortContacts(column, descending);
}

void AddressBookView::CollectSelectedGroups()
{
    selectedGroups_.clear();
    // Walks from the last row up, so the positions are stored in descending order: rows 1, 3 and 4
    // give {4, 3, 1}. Other methods rely on this: back() is the lowest selected position, and
    // removal by position can go through the list from the front.
    for (long row = groupsList_->GetItemCount() - 1; row >= 0; --row)
    {
        if (groupsList_->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
            selectedGroups_.push_back(static_cast<int32_t>(row));
    }
    model_.SetSelectedGroups(selectedGroups_);
}

void AddressBookView::CollectSelectedContacts()
{
    // Last row first, as the model expects.
    selectedContacts_ = contactsList_->SelectedIds();
    std::reverse(selectedContacts_.begin(), selectedContacts_.end());
    model_.SetSelectedContacts(selectedContacts_);
}

void AddressBookView::OnGroupSelected(wxListEvent& event)
{
    // Events raised by FillLists are skipped; it collects the selection and fills the contacts
    // itself when it is done.
    if (filling_)
        return;
    CollectSelectedGroups();
    // A newly selected row becomes the group shown, even when others are selected too. After a
    // deselection the lowest row still selected is shown, or All when none is left: with {4, 2}
    // remaining, group 2 is shown.
    if (event.GetEventType() == wxEVT_LIST_ITEM_SELECTED)
    {
        currentGroup_ = static_cast<int32_t>(event.GetIndex());
    }
    else
    {
        currentGroup_ = selectedGroups_.empty() ? 0 : selectedGroups_.back();
    }
    FillContacts();
}

void AddressBookView::OnCommand(int id)
{
    // A virtual list reports a range selected by Shift without an event per row: the contact
    // commands read the selection as it is.
    if (id == EditContactCommand || id == DeleteContactCommand || id == InviteCommand)
        CollectSelectedContacts();
    // Menu bar, shortcuts and context menu all end here by command id; ids not listed are ignored.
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
    case AddGroupCommand:
    {
        // Shown without a modal loop, so this returns at once and the new group arrives later
        // through the model's notification.
        auto* dialog = new GroupDialog(this, "Add new group");
        dialog->Show();
        break;
    }
    case EditGroupCommand:
        EditSelectedGroups();
        break;
    case DeleteGroupCommand:
        DeleteSelectedGroups();
        break;
    default:
        break;
    }
}

// Only opens the dialog. The list is refilled by ExplicitUpdate once a contact has been added to
// the model.
void AddressBookView::NewContact()
{
    auto* dialog = new ContactDialog(this, "Add New Contact", true);
    dialog->Show();
}

// Opens one modeless dialog for each selected contact, each 50 pixels to the right of the one
// before: 300, 350, 400 and so on.
void AddressBookView::EditSelectedContacts()
{
    wxPoint previous;
    bool first = true;
    for (int32_t id : selectedContacts_)
    {
        Contact* contact = model_.GetContactById(id);
        // An id may have left the book since it was collected; it is passed over without leaving a
        // gap in the row of dialogs.
        if (contact == nullptr)
            continue;
        auto* dialog = new ContactDialog(this, "Edit contact", false);
        dialog->SetContact(*contact);
        if (!first)
            dialog->Move(previous.x + 50, previous.y);
        // Read after the move, so that the next dialog is offset from where this one really
        // stands.
        previous = dialog->GetPosition();
        first = false;
        dialog->Show();
    }
}

void AddressBookView::DeleteSelectedContacts()
{
    if (selectedContacts_.empty())
        return;
    MessageBoxW box(this, wxID_ANY, Translate("Delete contact"),
                    Translate(selectedContacts_.size() == 1
                                  ? "Do you really want to\ndelete selected contact?"
                                  : "Do you really want to\ndelete selected contacts?"),
                    MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    box.CentreOnParent();
    if (box.ShowModal() != MessageBoxW::ResultYes)
        return;
    // The model removes what is in its own list of ids, so it is given this selection right before
    // the call.
    model_.SetSelectedContacts(selectedContacts_);
    // The rows are not touched here: the BookContactRemoved notification takes a contact out of
    // the list and saves the book.
    model_.RemoveSelectedContacts();
    // The removed ids must not remain selected, here or in the model.
    selectedContacts_.clear();
    model_.SetSelectedContacts(selectedContacts_);
}

void AddressBookView::InviteSelectedContacts()
{
    // The state of the menu item was taken when the menu opened and may have changed since, so
    // availability is checked once more.
    if (selectedContacts_.empty() || !IsInviteAvailable())
        return;
    InviteContacts(this, model_, selectedContacts_);
}

void AddressBookView::EditSelectedGroups()
{
    if (selectedGroups_.empty())
        return;
    // back() is the lowest selected position, so this finds All even among other groups: {4, 0} is
    // refused as a whole. Private and Business can be edited.
    if (selectedGroups_.back() == 0)
    {
        MessageBoxW box(this, wxID_ANY, Translate("Information"), Translate("You cannot edit the group All."),
                        MessageBoxW::IconInformation, MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        return;
    }
    wxPoint previous;
    bool first = true;
    // Loops over a copy, so a change of the selection while the dialogs are being made cannot
    // disturb the loop.
    for (int32_t position : std::vector<int32_t>(selectedGroups_))
    {
        if (model_.GetGroupByIndex(position) == nullptr)
            continue;
        auto* dialog = new GroupDialog(this, "Edit Group");
        dialog->SetGroup(position);
        if (!first)
            dialog->Move(previous.x + 50, previous.y);
        previous = dialog->GetPosition();
        first = false;
        dialog->Show();
    }
}

void AddressBookView::DeleteSelectedGroups()
{
    if (selectedGroups_.empty())
        return;
    // Testing the lowest position is enough because the list is descending. {5, 2} is refused
    // entirely, with group 5 kept too, while {5, 3} goes on to the question.
    if (selectedGroups_.back() < AddressBookModel::kPredefinedGroupCount)
    {
        MessageBoxW box(this, wxID_ANY, Translate("Information"),
                        Translate("You cannot remove predefined groups."), MessageBoxW::IconInformation,
                        MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        return;
    }
    MessageBoxW box(this, wxID_ANY, Translate("Delete Group"),
                    Translate(selectedGroups_.size() == 1
                                  ? "Do you really want to delete\nthe selected group?"
                                  : "Do you really want to delete\nthe selected groups?"),
                    MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    box.CentreOnParent();
    if (box.ShowModal() != MessageBoxW::ResultYes)
        return;
    // Highest position first, so that each removal leaves the positions still to come; the
    // model removes each by its position, never by its name.
    model_.SetSelectedGroups(selectedGroups_);
    // The refill of the lists and the saving follow in UpdateText when the model announces the
    // removal.
    model_.RemoveSelectedGroups();
}

// Builds the menu bar from one table. The first field of an entry picks the menu by its position
// in kMenuKeys, and an entry without a label stands for a separator.
void AddressBookView::CreateMenus()
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    struct Entry
    {
        int menu;
        int id;
        const char* label;
        const char* help;
        const char* bitmap;
    };
    static const Entry entries[] = {
        {0, CloseCommand, "&Close\tCtrl+W", "Close address book", "quit_16_icon"},
        {1, AddGroupCommand, "&Add Group", "Add new group", "add_group_16_icon"},
        {1, EditGroupCommand, "&Edit Group", "Edit selected group", "edit_group_16_icon"},
        {1, DeleteGroupCommand, "&Delete Group", "Delete selected group", "delete_group_16_icon"},
        {2, AddContactCommand, "&Add Contact\tCtrl+N", "Add new contact", "add_contact_16_icon"},
        {2, EditContactCommand, "&Edit Contact", "Edit selected contact", "edit_contact_16_icon"},
        {2, DeleteContactCommand, "&Delete Contact", "Delete selected contact", "delete_contact_16_icon"},
        {2, 0, nullptr, nullptr, nullptr},
        {2, InviteCommand, "Invite", "Invite", "invite_16_icon"},
    };
    auto* bar = new wxMenuBar;
    std::vector<wxMenu*> menus;
    for (const char* key : kMenuKeys)
        menus.push_back(factory->CreateMenu(key));
    for (const Entry& entry : entries)
    {
        wxMenu* menu = menus[static_cast<size_t>(entry.menu)];
        if (entry.label == nullptr)
        {
            menu->AppendSeparator();
            continue;
        }
        MenuItem* item = factory->CreateMenuItem(menu, entry.id, entry.label, entry.help, 0);
        // Set before the item is appended, as wxWidgets does not show a bitmap set later on every
        // platform.
        item->SetBitmap(GetResourceBitmap(entry.bitmap));
        menu->Append(item);
    }
    // The menus belong to the bar once appended, and the bar to the frame, so nothing is deleted
    // here.
    for (size_t index = 0; index < menus.size(); ++index)
        bar->Append(menus[index], ToWx(Translate(kMenuKeys[index])));
    SetMenuBar(bar);
}

// Used at construction and again after a language change, when the whole bar is replaced.
void AddressBookView::MakeToolBar()
{
    if (wxToolBar* old = GetToolBar())
    {
        // The frame must let go of the old bar before it is destroyed, or it would keep a pointer
        // to a dead window.
        SetToolBar(nullptr);
        old->Destroy();
    }
    ContactToolBar* bar =
        AbstractControlFactory::GetInstance()->CreateContactToolBar("Contacts", this, wxID_ANY);
    SetToolBar(bar);
    // wxWidgets lays out and shows the tools only after this call.
    bar->Realize();
}

void AddressBookView::ShowContextMenu(const wxPoint& position)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // Replaces, and so deletes, the menu of the previous right click. The new one is held by the
    // window because PopupMenu does not take ownership.
    contextMenu_.reset(factory->CreateMenu("Context Menu"));
    struct Entry
    {
        int id;
        const char* key;
        const char* bitmap;
    };
    static const Entry entries[] = {{EditContactCommand, "Edit contact", "edit_contact_16_icon"},
                                    {DeleteContactCommand, "Delete contact", "delete_contact_16_icon"},
                                    {0, nullptr, nullptr},
                                    {InviteCommand, "Invite", "invite_16_icon"}};
    for (const Entry& entry : entries)
    {
        if (entry.key == nullptr)
        {
            contextMenu_->AppendSeparator();
            continue;
        }
        MenuItem* item = factory->CreateMenuItem(contextMenu_.get(), entry.id, entry.key, entry.key, 0);
        item->SetBitmap(GetResourceBitmap(entry.bitmap));
        contextMenu_->Append(item);
    }
    // No invitation while the socket is closed or the conference is full.
    contextMenu_->Enable(InviteCommand, IsInviteAvailable());
    // The point comes from the list's own event and is relative to the list, so the menu must be
    // opened on the list too. The chosen command travels up to the frame's menu handler.
    contactsList_->PopupMenu(contextMenu_.get(), position);
}

// Puts the title, menu titles, predefined group names, headers and accessible names again in the
// new language. The contact rows hold no translated text and stay.
void AddressBookView::OnLanguageChanged()
{
    SetTitle(ToWx(Translate("Address Book")));
    if (wxMenuBar* bar = GetMenuBar())
    {
        for (size_t index = 0; index < std::size(kMenuKeys) && index < bar->GetMenuCount(); ++index)
            bar->SetMenuLabel(index, ToWx(Translate(kMenuKeys[index])));
    }
    // Only the first three groups have translated names. The row count is checked as well, since
    // the list is empty between a clear and the end of a load.
    for (int32_t row = 0; row < AddressBookModel::kPredefinedGroupCount && row < groupsList_->GetItemCount();
         ++row)
        groupsList_->SetItemText(row, ToWx(model_.GetGroupName(row)));
    wxListItem header;
    // Only the text is replaced, so the sort arrow and the column widths survive the change.
    header.SetMask(wxLIST_MASK_TEXT);
    header.SetText(ToWx(Translate("Groups")));
    groupsList_->SetColumn(0, header);
    for (int column = 0; column < kContactColumnCount; ++column)
    {
        header.SetText(ToWx(Translate(kColumnKeys[column])));
        contactsList_->SetColumn(column, header);
    }
    SetAccessibleName(groupsList_, Translate("Groups"));
    SetAccessibleName(contactsList_, Translate("Contacts"));
    MakeToolBar();
    Layout();
}

// Handles the notifications that carry a number; those that carry a group's name come through
// UpdateText.
void AddressBookView::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::BookContactRemoved:
    {
        contactsList_->RemoveRow(contactsList_->FindId(value));
        // Saved whether or not the contact was shown in the current group.
        model_.Save();
        break;
    }
    case Aspect::BookContactChanged:
        // A group dialog renamed a group or changed its members.
        for (int32_t row = 0; row < groupsList_->GetItemCount() && row < model_.GetGroupCount(); ++row)
            groupsList_->SetItemText(row, ToWx(model_.GetGroupName(row)));
        // FillLists ends with FillContacts, so a refill during it would be wasted work.
        if (!filling_)
            FillContacts();
        break;
    case Aspect::BookContactAdded:
    case Aspect::BookPredefinedCreated:
        if (!filling_)
            FillContacts();
        break;
    case Aspect::BookCleared:
        // Both lists hold copies of the model's data and would go on showing the old book. They
        // stay empty until BookLoadEnded fills them again.
        groupsList_->DeleteAllItems();
        contactsList_->SetRows({});
        break;
    case Aspect::BookLoadEnded:
        // Also brings back the predefined groups when the model holds none after the load.
        FillLists();
        break;
    default:
        break;
    }
}

void AddressBookView::UpdateText(int32_t aspect, std::string text)
{
    // FillLists inserts the rows itself, so the names announced while it creates the predefined
    // groups are dropped.
    if (filling_)
        return;
    if (aspect == Aspect::BookGroupAdded)
    {
        // The new group is appended and selected.
        groupsList_->InsertItem(groupsList_->GetItemCount(), ToWx(text));
        // The row just inserted is the last one: with three rows before, it is inserted at 3 and
        // row 3 is selected.
        SelectGroupRow(groupsList_->GetItemCount() - 1);
    }
    else if (aspect == Aspect::BookGroupsRemoved)
    {
        // The groups behind a removed one have moved up, so the rows no longer match the model's
        // positions and are all made again, with All selected.
        FillLists();
        model_.Save();
    }
}

// Leaves exactly the given row selected. A row out of range, such as -1, only clears the
// selection.
void AddressBookView::SelectGroupRow(long row)
{
    for (long index = 0; index < groupsList_->GetItemCount(); ++index)
        groupsList_->SetItemState(index, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (row < 0 || row >= groupsList_->GetItemCount())
        return;
    // Raises the selection event, which shows the group's contacts.
    groupsList_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The kiosk flag is read once, here, so it must have its final value before the commands are
// registered.
void RegisterAddressBookCommands(CommandRegistry& registry)
{
    // In kiosk mode no address book is shown.
    if (kioskMode)
        return;
    // The window is created the first time the command runs, not at registration.
    registry.Register(MainCommand::AddressBook, "addressbook",
                      [](wxWindow*) { AddressBookView::ShowWindow(); });
    registry.Register(MainCommand::ManageAddressBooks, "addressbook",
                      [](wxWindow*) { ManageAddressbookDialog::ShowDialog(); });
}
