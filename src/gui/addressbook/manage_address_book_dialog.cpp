// ManageAddressbookDialog: layout, the book operations and the configuration's notifications.
#include "gui/addressbook/manage_address_book_dialog.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "base/subject/aspects.h"
#include "config/global_config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/book_manager.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

// Shows the configuration's address books in a list and lets the user create, copy, rename and
// remove them. Creating, renaming and removing change the configuration, not the list:
// ExplicitUpdate rebuilds the list when the configuration reports a change. Rows carry book ids,
// and copying, renaming and removing turn a row into its id before they act. GetInstance makes the
// one shared dialog on first use, and the destructor clears the pointer, so a later call makes a
// new one.
constexpr int kListId = 10;
constexpr int kNewId = 1;
constexpr int kDuplicateId = 2;
constexpr int kRenameId = 3;
constexpr int kRemoveId = 4;
constexpr int kCloseId = 5;
ManageAddressbookDialog* instance = nullptr;

std::string TrimEnd(const std::string& text)
{
    // Only the end is trimmed: "Work  " has its last kept index at 3 and gives four characters,
    // while leading blanks stay. Text of blanks alone becomes empty.
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

} // namespace

// True tells the caller that the row's text was put back here and the column needs fitting; after
// a rename that is left to the handling of AddressBookRenamed, where FillList fits the column.
bool EndBookRename(GlobalConfig& config, wxListCtrl& list, wxListEvent& event)
{
    // A cancelled edit leaves the row as it was (a veto of it is not looked at).
    event.Veto();
    if (event.IsEditCancelled())
        return false;
    // Read before the rename, since a notification during it can rebuild the rows and make the
    // event's index stale.
    const int32_t id = static_cast<int32_t>(list.GetItemData(event.GetIndex()));
    const std::string name = TrimEnd(FromWx(event.GetLabel()));
    if (!name.empty())
    {
        // The row shows the stored name (without trailing blanks), not the edited text.
        config.RenameAddressBook(id, name);
        config.Save();
        return false;
    }
    if (const AddressBook* book = config.FindAddressBook(id))
        list.SetItemText(event.GetIndex(), ToWx(book->GetName()));
    return true;
}

ManageAddressbookDialog* ManageAddressbookDialog::GetInstance()
{
    if (instance == nullptr)
        instance = new ManageAddressbookDialog();
    return instance;
}

ManageAddressbookDialog* ManageAddressbookDialog::GetExisting()
{
    return instance;
}

void ManageAddressbookDialog::ShowDialog()
{
    GetInstance()->Present();
}

ManageAddressbookDialog::ManageAddressbookDialog()
    : ListManagerDialog(Setup{"Manage address books", kListId, wxLC_NO_HEADER | wxLC_EDIT_LABELS, "bookList",
                              "Address books", kRemoveId, kCloseId}),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);
    Button* create = factory->CreateButton(content(), kNewId, "New", 0);
    duplicate_ = factory->CreateButton(content(), kDuplicateId, "Duplicate", 0);
    remove_ = factory->CreateButton(content(), kRemoveId, "Remove", 0);
    rename_ = factory->CreateButton(content(), kRenameId, "Rename", 0);
    column->Add(create, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(duplicate_, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(remove_, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(rename_, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(&list(), 1, wxEXPAND | wxALL, 15);
    sizer->Add(column, 0, wxTOP | wxRIGHT | wxBOTTOM, 15);
    FinishLayout(sizer, false);
    list().Bind(wxEVT_LIST_END_LABEL_EDIT, &ManageAddressbookDialog::OnEndLabelEdit, this);

    // Needs the buttons made above, because FillList ends in UpdateButtons, which enables or
    // disables three of them.
    FillList();
    UpdateButtons();
    configAttachment_.Attach(config_, *this);
}

ManageAddressbookDialog::~ManageAddressbookDialog()
{
    configAttachment_.Reset();
    if (instance == this)
        instance = nullptr;
}

void ManageAddressbookDialog::FillList()
{
    list().DeleteAllItems();
    const int32_t active = config_.GetActiveAddressBookId();
    for (int32_t index = 0; index < config_.GetAddressBookCount(); ++index)
    {
        const AddressBook* book = config_.GetAddressBook(index);
        if (book == nullptr)
            continue;
        const long row = AppendIdRow(list(), book->GetName(), book->GetId(), book->GetId() == active);
        // The active book is selected at first, so that its buttons are at hand.
        if (book->GetId() == active)
            SelectRow(row, true);
    }
    FitColumn(0);
    UpdateButtons();
}

void ManageAddressbookDialog::SelectOnly(long row)
{
    // Takes -1 and rows past the end without changing anything, so callers can pass on a row that
    // was not found.
    if (row < 0 || row >= list().GetItemCount())
        return;
    SelectRow(row, true);
    UpdateButtons();
}

void ManageAddressbookDialog::UpdateButtons()
{
    const bool selected = SelectedRow() >= 0;
    duplicate_->Enable(selected);
    rename_->Enable(selected);
    // The last book cannot be removed: the button needs a selection and at least two rows.
    remove_->Enable(selected && list().GetItemCount() > 1);
}

void ManageAddressbookDialog::OnRowActivated(long)
{
    OnButton(kRenameId);
}

void ManageAddressbookDialog::OnButton(int id)
{
    switch (id)
    {
    case kNewId:
        CreateBook();
        break;
    case kDuplicateId:
        DuplicateBook();
        break;
    case kRenameId:
        // Starts editing in the row itself; the result arrives later in OnEndLabelEdit. An
        // activated row comes here too, through OnRowActivated.
        if (SelectedRow() >= 0)
            list().EditLabel(SelectedRow());
        break;
    case kRemoveId:
        if (list().GetItemCount() >= 2 && SelectedRow() >= 0)
            RemoveBook(SelectedRow());
        break;
    default:
        break;
    }
}

void ManageAddressbookDialog::CreateBook()
{
    // The list is not touched here; the handling of AddressBookAdded refills it and selects the
    // new book.
    config_.AddAddressBook(config_.CreateAddressBook());
    config_.Save();
}

void ManageAddressbookDialog::DuplicateBook()
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    const DuplicateResult result = DuplicateAddressBook(config_, *AddressBookModel::GetInstance(), IdAt(row));
    if (result.ok)
        return;
    MessageBoxW box(this, wxID_ANY, Translate("Error"),
                    Translate("The address book could not be copied:") + "\n" + result.error,
                    MessageBoxW::IconError, MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
}

void ManageAddressbookDialog::RemoveBook(long row)
{
    const int32_t id = IdAt(row);
    const AddressBook* book = config_.FindAddressBook(id);
    if (book == nullptr)
        return;
    // The names of the profiles that use this book, handed to the text of the question.
    std::vector<std::string> users;
    for (int32_t index = 0; index < config_.GetProfileCount(); ++index)
    {
        const Profile* profile = config_.GetProfile(index);
        if (profile != nullptr && profile->GetAddressBookId() == id)
            users.push_back(profile->GetName());
    }
    MessageBoxW box(this, wxID_ANY, Translate("Delete address book?"),
                    RemoveBookQuestion(book->GetName(), users), MessageBoxW::IconQuestion,
                    MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    // After the modal question only the id is used, since the book pointer may no longer be valid
    // by then.
    if (box.ShowModal() == MessageBoxW::ResultYes)
        config_.RemoveAddressBook(id);
}

void ManageAddressbookDialog::OnEndLabelEdit(wxListEvent& event)
{
    if (EndBookRename(config_, list(), event))
        FitColumn(0);
}

void ManageAddressbookDialog::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::AddressBookAdded:
    case Aspect::AddressBookRenamed:
    case Aspect::ProfileSwitched:
    case Aspect::AddressBookActive:
    {
        // Read before FillList, which deletes all rows. The selection is kept by row number, not
        // by book.
        const long selected = SelectedRow();
        FillList();
        if (aspect == Aspect::AddressBookAdded)
        {
            // The value is the id of the new book, whose row can be looked up only after the
            // refill.
            SelectOnly(RowOf(value));
        }
        else if (selected >= 0 && selected < list().GetItemCount())
        {
            SelectOnly(selected);
        }
        break;
    }
    case Aspect::AddressBookRemoved:
    {
        // The opposite order: the removed book's row can be found only until the refill.
        const long removed = RowOf(value);
        FillList();
        // Selects the row that moved up into the gap, or the new last row: after removing row 3 of
        // rows 0 to 3, three rows remain and min(3, 2) gives 2. A book without a row gives -1,
        // which SelectOnly ignores.
        const long row = removed < 0 ? -1 : std::min<long>(removed, list().GetItemCount() - 1);
        SelectOnly(row);
        break;
    }
    default:
        break;
    }
}
