// The creation, edit and start-up selection dialogs of profiles.
#include "gui/profiles/profile_dialogs.h"

#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cerrno>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/safe_file.h"
#include "config/start_flags.h"
#include "gui/addressbook/manage_address_book_dialog.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/list_manager_dialog.h"
#include "gui/profiles/profile_actions.h"
#include "languages/service/language.h"

namespace
{

// The three dialogs work on the one GlobalConfig instance and refer to profiles and address books
// by id, looking the object up again when they need it. The creation dialog gets a profile that is
// already in the list, so its OK edits that profile and its Cancel removes it. The edit dialog
// holds a pending name and book id until Apply stores them, and follows config notifications while
// it exists. The start-up dialog ends its modal loop first and loads the chosen profile
// afterwards, in Run, which shows it again when loading fails.
constexpr int kMaxNameLength = 256;

// Cuts white space at the end only; leading blanks stay part of the name. For "Work  " the last
// other character is at 3, so substr(0, 4) gives "Work"; text of blanks alone finds npos and gives
// an empty string, which the callers treat as no name.
std::string TrimEnd(const std::string& text)
{
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

void SetOptionsIcons(wxTopLevelWindow* window)
{
    // Both sizes go into one bundle, so that the window manager can pick the one that fits the
    // title bar or the task list.
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("options_16_logo"));
    icons.AddIcon(GetResourceIcon("options_logo"));
    window->SetIcons(icons);
}

// The "Profile name: " label and the name field beside it, which field is set to.
wxBoxSizer* NameRow(wxWindow* parent, wxTextCtrl*& field)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(AbstractControlFactory::GetInstance()->CreateLabel(parent, wxID_ANY, "Profile name: ", 0, -1), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    field = new wxTextCtrl(parent, wxID_ANY);
    field->SetMaxLength(kMaxNameLength);
    SetAccessibleName(field, "Profile name");
    row->Add(field, 1);
    return row;
}

// The content of the creation and edit dialogs: the name row above the address book group.
void LayOutNameAndBooks(wxWindow* content, wxSizer* nameRow, wxSizer* group)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(nameRow, 0, wxEXPAND | wxALL, 15);
    sizer->Add(group, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    content->SetSizer(sizer);
}

} // namespace

// CreateProfileDialog ---------------------------------------------------------------------------

CreateProfileDialog::CreateProfileDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Create new profile", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
             "dialog"),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    wxBoxSizer* nameRow = NameRow(content, name_);
    name_->SetMinSize(wxSize(150, -1));
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, content, "Select address book of profile");
    newBook_ =
        factory->CreateCheckBox(group->GetStaticBox(), wxID_ANY, "Create and apply new address book", 0);
    books_ = new wxListBox(group->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(50, 70), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, "bookChoice");
    SetAccessibleName(books_, Translate("Address books"));
    // The rows carry the book's id as client data, packed into the pointer itself; nothing is
    // allocated, so nothing has to be freed. OnOk reads the id back with the reverse casts.
    for (int32_t index = 0; index < config_.GetAddressBookCount(); ++index)
    {
        if (const AddressBook* book = config_.GetAddressBook(index))
        {
            books_->Append(ToWx(book->GetName()),
                           reinterpret_cast<void*>(static_cast<intptr_t>(book->GetId())));
        }
    }
    group->Add(newBook_, 0, wxALL, 5);
    group->Add(books_, 1, wxEXPAND | wxALL, 5);
    LayOutNameAndBooks(content, nameRow, group);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    ok_ = factory->CreateButton(this, wxID_OK, "OK", 0);
    Button* cancel = factory->CreateButton(this, wxID_CANCEL, "Cancel", 0);
    ok_->SetDefault();
    buttons->Add(ok_, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Specify profile settings");
    SetMinSize(wxSize(470, 150));
    SetOptionsIcons(this);

    // A name of blanks alone counts as empty here, as it does in OnOk, so OK is greyed for it.
    name_->Bind(wxEVT_TEXT,
                [this](wxCommandEvent&) { ok_->Enable(!TrimEnd(FromWx(name_->GetValue())).empty()); });
    // The list keeps its selection while greyed, so clearing the box again brings back the earlier
    // choice.
    newBook_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { books_->Enable(!newBook_->GetValue()); });
    // These handlers do not skip the event, so the toolkit's own handling of OK, Cancel and the
    // close box, which would end the loop with wxID_OK or wxID_CANCEL, does not run. Callers can
    // thus rely on the end codes 0 and -1.
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

// Call it before ShowModal: OnOk and OnCancel act on the id stored here. When the profile is
// missing and the loop is not yet running, there is nothing to end, and only the id is reset.
void CreateProfileDialog::SetProfile(int32_t id)
{
    const Profile* profile = config_.FindProfile(id);
    if (profile == nullptr)
    {
        // OK then ends the dialog with -1.
        profileId_ = -1;
        if (IsModal())
            EndModal(-1);
        return;
    }
    profileId_ = id;
    // SetValue sends a text event, so the handler bound in the constructor runs as well. The text
    // is selected so that typing replaces the generated name.
    name_->SetValue(ToWx(profile->GetName()));
    name_->SelectAll();
    const int32_t index = config_.GetAddressBookIndex(profile->GetAddressBookId());
    // A book index without a row in the list falls back to the first row: with three rows, 2 is
    // kept, while 3 or -1 becomes 0.
    books_->SetSelection(index >= 0 && index < static_cast<int32_t>(books_->GetCount()) ? index : 0);
    ok_->Enable(true);
}

// The profile is looked up again, since it may have been removed while the dialog was open.
// Nothing is changed in the config until a usable name and a book choice are both certain, so the
// early returns leave the dialog open with no half-stored profile.
void CreateProfileDialog::OnOk()
{
    const Profile* profile = config_.FindProfile(profileId_);
    if (profile == nullptr)
    {
        EndModal(-1);
        return;
    }
    const std::string name = TrimEnd(FromWx(name_->GetValue()));
    if (name.empty())
    {
        // An empty name is not stored: the profile's present name is put back and the dialog stays
        // open for another try.
        name_->SetValue(ToWx(profile->GetName()));
        return;
    }
    int32_t book = -1;
    if (newBook_->GetValue())
    {
        AddressBook* created = config_.CreateAddressBook();
        // The id is taken before the book is handed over to the config; after that only the id is
        // used.
        book = created->GetId();
        config_.AddAddressBook(created);
    }
    else
    {
        const int selection = books_->GetSelection();
        // Without a selected row, as with an empty list, there is no book to assign; the dialog
        // stays open, and ticking the new book box is then the way on.
        if (selection == wxNOT_FOUND)
            return;
        book = static_cast<int32_t>(reinterpret_cast<intptr_t>(books_->GetClientData(selection)));
    }
    config_.EditProfile(profileId_, name, book);
    EndModal(0);
}

// Shared by the Cancel button and the close box. It undoes the creation, because the profile was
// in the list before the dialog opened.
void CreateProfileDialog::OnCancel()
{
    if (profileId_ >= 0)
        config_.RemoveProfile(profileId_);
    // Forgetting the id makes a second call harmless: a close that follows a cancel finds -1 and
    // removes nothing.
    profileId_ = -1;
    if (IsModal())
        EndModal(-1);
}

// EditProfileDialog -----------------------------------------------------------------------------

EditProfileDialog::EditProfileDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Edit profile", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    wxBoxSizer* nameRow = NameRow(content, name_);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxHORIZONTAL, content, "Address books");
    books_ = new wxListCtrl(group->GetStaticBox(), 4, wxDefaultPosition, wxSize(200, 100),
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS,
                            wxDefaultValidator, "profileBooks");
    books_->AppendColumn(ToWx(Translate("Address books")));
    SetAccessibleName(books_, Translate("Address books"));
    auto* bookButtons = new wxBoxSizer(wxVERTICAL);
    Button* activate = factory->CreateButton(group->GetStaticBox(), 5, "Activate", 0);
    Button* manage = factory->CreateButton(group->GetStaticBox(), 6, "Manage...", 0);
    bookButtons->Add(activate, 0, wxEXPAND | wxBOTTOM, 5);
    bookButtons->Add(manage, 0, wxEXPAND);
    group->Add(books_, 1, wxEXPAND | wxALL, 5);
    group->Add(bookButtons, 0, wxALL, 5);
    LayOutNameAndBooks(content, nameRow, group);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    Button* ok = factory->CreateButton(this, wxID_OK, "OK", 0);
    apply_ = factory->CreateButton(this, 7, "Apply", 0);
    Button* cancel = factory->CreateButton(this, wxID_CANCEL, "Cancel", 0);
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->AddSpacer(10);
    buttons->Add(apply_, 0, wxALL, 5);
    buttons->AddSpacer(10);
    buttons->Add(cancel, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Edit profile");
    SetMinSize(wxSize(470, 300));
    SetSize(wxSize(470, 300));
    SetOptionsIcons(this);

    // Only typing gets here. SetProfile, Clear and Apply set the text with ChangeValue, which
    // sends no text event, so filling the field does not enable Apply.
    name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { apply_->Enable(true); });
    activate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AssignSelectedBook(); });
    manage->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ManageAddressbookDialog::ShowDialog(); });
    // A double click or Enter on a row starts the rename in place; its end arrives at
    // OnEndLabelEdit. Choosing the profile's book is a separate step, the Activate button.
    books_->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                 [this](wxListEvent& event) { books_->EditLabel(event.GetIndex()); });
    books_->Bind(wxEVT_LIST_END_LABEL_EDIT, &EditProfileDialog::OnEndLabelEdit, this);
    // OK applies whether or not the Apply button is enabled; with nothing changed it stores the
    // same name and book again. The dialog is only hidden, so it can be filled anew by SetProfile.
    ok->Bind(wxEVT_BUTTON,
             [this](wxCommandEvent&)
             {
                 Apply();
                 Hide();
             });
    apply_->Bind(wxEVT_BUTTON,
                 [this](wxCommandEvent&)
                 {
                     Apply();
                     apply_->Enable(false);
                 });
    cancel->Bind(wxEVT_BUTTON,
                 [this](wxCommandEvent&)
                 {
                     // Clearing drops the pending name and book. With the id at -1, later address
                     // book notifications no longer refill the hidden list.
                     Clear();
                     Hide();
                 });
    HideOnClose(*this, [this] { Hide(); });
    // Attached last, when the controls that ExplicitUpdate uses exist.
    configAttachment_.Attach(config_, *this);
}

EditProfileDialog::~EditProfileDialog()
{
    // Detached while the dialog is still whole, so that no config notification reaches it during
    // destruction.
    configAttachment_.Reset();
}

// Loads the stored values over any pending edit. bookId_ must be set before FillBooks, which marks
// the row whose id equals it. Apply is disabled at the end, as the fields now match the config.
// The dialog is not shown from here; a missing profile clears and hides it.
void EditProfileDialog::SetProfile(int32_t id)
{
    const Profile* profile = config_.FindProfile(id);
    if (profile == nullptr)
    {
        Clear();
        Hide();
        return;
    }
    profileId_ = id;
    bookId_ = profile->GetAddressBookId();
    FillBooks();
    name_->ChangeValue(ToWx(profile->GetName()));
    name_->SelectAll();
    apply_->Enable(false);
}

void EditProfileDialog::Clear()
{
    profileId_ = -1;
    bookId_ = -1;
    name_->ChangeValue(wxString());
}

// Rebuilds all rows from the config and marks the pending book, which need not be the stored one.
// Null entries are skipped, so a row number may differ from the config's index; the id kept with
// the row is what identifies the book.
void EditProfileDialog::FillBooks()
{
    books_->DeleteAllItems();
    for (int32_t index = 0; index < config_.GetAddressBookCount(); ++index)
    {
        const AddressBook* book = config_.GetAddressBook(index);
        if (book == nullptr)
            continue;
        AppendIdRow(*books_, book->GetName(), book->GetId(), book->GetId() == bookId_);
    }
    books_->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

// Only the pending choice changes here; the profile keeps its old book until Apply. Refilling the
// list moves the mark to the new row. With no row selected GetNextItem returns -1 and nothing
// happens.
void EditProfileDialog::AssignSelectedBook()
{
    const long row = books_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    bookId_ = static_cast<int32_t>(books_->GetItemData(row));
    FillBooks();
    apply_->Enable(true);
}

void EditProfileDialog::Apply()
{
    const Profile* profile = config_.FindProfile(profileId_);
    if (profile == nullptr)
        return;
    std::string name = TrimEnd(FromWx(name_->GetValue()));
    // Unlike the creation dialog, an empty name does not stop the storing: the present name is
    // used and shown again, so that a changed book is still saved.
    if (name.empty())
    {
        name = profile->GetName();
        name_->ChangeValue(ToWx(name));
    }
    // A negative bookId_ means that no book was chosen, and the profile's own is passed back. With
    // bookId_ at -1 and a stored book of 4, 4 is stored again.
    config_.EditProfile(profileId_, name, bookId_ >= 0 ? bookId_ : profile->GetAddressBookId());
}

void EditProfileDialog::OnEndLabelEdit(wxListEvent& event)
{
    EndBookRename(config_, *books_, event);
}

// Only the removal of the profile being edited closes the dialog; other removals are ignored. Any
// change to the address books rebuilds the list, which also keeps the pending choice marked, but
// only while a profile is loaded.
void EditProfileDialog::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::ProfileRemoved:
        if (value == profileId_)
        {
            Clear();
            Hide();
        }
        break;
    case Aspect::AddressBookAdded:
    case Aspect::AddressBookRenamed:
    case Aspect::AddressBookRemoved:
        if (profileId_ >= 0)
            FillBooks();
        break;
    default:
        break;
    }
}

// SelectProfileDialog ---------------------------------------------------------------------------

SelectProfileDialog::SelectProfileDialog()
    // Without a parent, also while modal: the main window, hidden at start-up, neither owns nor
    // destroys it (it lives on its caller's stack).
    : Dialog(nullptr, wxID_ANY, "Select a profile", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDIALOG_NO_PARENT, "dialog"),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    profiles_ = new wxListBox(content, 2, wxDefaultPosition, wxSize(150, 80), 0, nullptr, wxLB_SINGLE,
                              wxDefaultValidator, "profileChoice");
    SetAccessibleName(profiles_, Translate("Profiles"));
    Button* create = factory->CreateButton(content, 1, "New profile...", 0);
    CheckBox* ask = factory->CreateCheckBox(content, 3, "Ask again on next startup", 0);
    // The box starts from the stored setting and its handler writes each change at once, so the
    // choice holds even when the dialog is then cancelled.
    ask->SetValue(config_.GetAskForProfileOnStartup());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(profiles_, 1, wxEXPAND | wxRIGHT, 10);
    row->Add(create, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 1, wxEXPAND | wxALL, 15);
    sizer->Add(ask, 0, wxLEFT | wxRIGHT | wxBOTTOM, 15);
    content->SetSizer(sizer);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    ok_ = factory->CreateButton(this, wxID_OK, "OK", 0);
    Button* cancel = factory->CreateButton(this, 4, "Cancel", 0);
    ok_->SetDefault();
    buttons->Add(ok_, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    InitLayoutWithButtons(content, buttons, "Select a profile");
    SetMinSize(wxSize(540, 300));
    SetOptionsIcons(this);
    Fill();

    // Selecting a row in code sends no such event, so Fill and OnNewProfile set the state of OK
    // themselves.
    profiles_->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { ok_->Enable(profiles_->GetSelection() != wxNOT_FOUND); });
    profiles_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOk(); });
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(-1); });
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewProfile(); });
    ask->Bind(wxEVT_CHECKBOX,
              [this, ask](wxCommandEvent&) { config_.SetAskForProfileOnStartup(ask->GetValue()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(-1); });
    configAttachment_.Attach(config_, *this);
}

SelectProfileDialog::~SelectProfileDialog()
{
    configAttachment_.Reset();
}

// Rebuilds the list and selects the active profile, or the first row when the active one is not
// listed. The selection is counted in rows, not config indexes: with a null entry at index 0 and
// the active profile at index 2, one row exists when it is reached, so row 1 is selected. An empty
// list leaves no selection and disables OK.
void SelectProfileDialog::Fill()
{
    profiles_->Clear();
    int selection = 0;
    for (int32_t index = 0; index < config_.GetProfileCount(); ++index)
    {
        const Profile* profile = config_.GetProfile(index);
        if (profile == nullptr)
            continue;
        if (profile->GetId() == config_.GetActiveProfileId())
            selection = static_cast<int>(profiles_->GetCount());
        profiles_->Append(ToWx(config_.GetProfileDisplayName(profile->GetId())),
                          reinterpret_cast<void*>(static_cast<intptr_t>(profile->GetId())));
    }
    if (profiles_->GetCount() > 0)
        profiles_->SetSelection(selection);
    ok_->Enable(profiles_->GetSelection() != wxNOT_FOUND);
}

// Turns the end code of each showing into an outcome. OK ends the loop with 2; if
// LoadSelectedProfile then succeeds the result is 0, otherwise the loop asks stopped() and shows
// the dialog again with its list and selection kept. A code of 1 is passed on, and every other
// code becomes -1.
int SelectProfileDialog::Run(const std::function<bool()>& stopped)
{
    while (!stopped())
    {
        const int result = ShowModal();
        if (result == kNewProfile)
            return kNewProfile;
        // Cancel, the close box, Escape, or a quit that ended the loop (wxID_CANCEL).
        if (result != kLoadRequested)
            return kCancelled;
        if (LoadSelectedProfile())
            return kLoaded;
        DEBUG_INFO("profile selection: the chosen profile was not loaded; asking again");
    }
    return kCancelled;
}

// Reached from the OK button and from a double click. It only ends the modal loop; Run does the
// loading once ShowModal has returned.
void SelectProfileDialog::OnOk()
{
    if (profiles_->GetSelection() == wxNOT_FOUND)
    {
        ok_->Enable(false);
        return;
    }
    EndModal(kLoadRequested);
}

bool SelectProfileDialog::LoadSelectedProfile()
{
    const int selection = profiles_->GetSelection();
    if (selection == wxNOT_FOUND)
    {
        ok_->Enable(false);
        return false;
    }
    const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(profiles_->GetClientData(selection)));
    // Looked up by the id kept in the row, so a profile that has left the config gives a plain
    // failure and another showing.
    const Profile* profile = config_.FindProfile(id);
    if (profile == nullptr)
        return false;
    // The first profile's fixed settings file is made again, empty, when it has gone; anything
    // else at that name (a link, a pipe) is left to the switch, which refuses it.
    const std::string& file = profile->GetFile();
    if (!kioskMode && (file == "/vorlan_config.ini" || file == "/vorlan_config"))
    {
        const std::string path = Config::GetDataDirectory() + file;
        struct stat info;
        // lstat does not follow links, so a link whose target is missing still counts as present.
        // Only ENOENT leads to a new file; another error, such as a denied directory, writes
        // nothing. The result of the write is not needed here, since the switch below decides the
        // outcome.
        if (lstat(path.c_str(), &info) != 0 && errno == ENOENT)
            WriteFileAtomically(path, std::string());
    }
    return config_.SwitchProfile(id);
}

// The profile is created first and then named in a nested modal dialog. When that ends with 0,
// this dialog ends too and Run reports the new profile without switching to it.
void SelectProfileDialog::OnNewProfile()
{
    const int32_t id = NewProfile(config_);
    if (id < 0)
        return;
    CreateProfileDialog create(this);
    create.SetProfile(id);
    create.CentreOnParent();
    if (create.ShowModal() == 0)
    {
        EndModal(kNewProfile);
        return;
    }
    // The creation was cancelled and the profile removed again. The list is rebuilt, and then the
    // last row is selected in place of the active profile that Fill had chosen.
    Fill();
    if (profiles_->GetCount() > 0)
        profiles_->SetSelection(static_cast<int>(profiles_->GetCount()) - 1);
    ok_->Enable(profiles_->GetSelection() != wxNOT_FOUND);
}

void SelectProfileDialog::UpdateTexts()
{
    // The buttons, the check box and the caption follow the language by themselves.
    SetAccessibleName(profiles_, Translate("Profiles"));
}

// Rebuilding moves the selection back to the active profile, so a row chosen before the
// notification is not kept.
void SelectProfileDialog::ExplicitUpdate(int32_t aspect, int32_t)
{
    if (aspect == Aspect::ProfileAdded || aspect == Aspect::ProfileEdited || aspect == Aspect::ProfileRemoved)
        Fill();
}
