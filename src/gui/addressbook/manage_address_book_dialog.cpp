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

constexpr int kListId = 10;
constexpr int kNewId = 1;
constexpr int kDuplicateId = 2;
constexpr int kRenameId = 3;
constexpr int kRemoveId = 4;
constexpr int kCloseId = 5;
ManageAddressbookDialog* instance = nullptr;

std::string TrimEnd(const std::string& text)
{
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

} // namespace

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
    ManageAddressbookDialog* dialog = GetInstance();
    if (!dialog->IsShown())
    {
        dialog->Show();
    }
    else if (dialog->IsIconized())
    {
        dialog->Iconize(false);
    }
    dialog->Raise();
}

ManageAddressbookDialog::ManageAddressbookDialog()
    : Dialog(nullptr, wxID_ANY, "Manage address books", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    list_ =
        new wxListCtrl(content, kListId, wxDefaultPosition, wxDefaultSize,
                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS | wxBORDER_SUNKEN,
                       wxDefaultValidator, "bookList");
    list_->AppendColumn(ToWx(Translate("Address books")));
    SetAccessibleName(list_, Translate("Address books"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    Button* create = factory->CreateButton(content, kNewId, "New", 0);
    duplicate_ = factory->CreateButton(content, kDuplicateId, "Duplicate", 0);
    remove_ = factory->CreateButton(content, kRemoveId, "Remove", 0);
    rename_ = factory->CreateButton(content, kRenameId, "Rename", 0);
    column->Add(create, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(duplicate_, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(remove_, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(rename_, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(list_, 1, wxEXPAND | wxALL, 15);
    sizer->Add(column, 0, wxTOP | wxRIGHT | wxBOTTOM, 15);
    content->SetSizer(sizer);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(factory->CreateButton(this, kCloseId, "Close", 0), 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Manage address books");
    SetMinSize(wxSize(500, 300));
    SetSize(wxSize(500, 300));
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("options_16_logo"));
    icons.AddIcon(GetResourceIcon("options_logo"));
    SetIcons(icons);
    CentreOnScreen();

    // The buttons that ask run once the caller (a click, an accessibility action) has returned.
    Bind(wxEVT_BUTTON,
         [this](wxCommandEvent& event) { CallAfter([this, id = event.GetId()] { OnButton(id); }); });
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             if (!event.CanVeto())
             {
                 Destroy();
                 return;
             }
             event.Veto();
             Hide();
         });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnButton(kRenameId); });
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &ManageAddressbookDialog::OnEndLabelEdit, this);
    BindDeleteKey(list_, [this] { CallAfter([this] { OnButton(kRemoveId); }); });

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
    list_->DeleteAllItems();
    const int32_t active = config_.GetActiveAddressBookId();
    for (int32_t index = 0; index < config_.GetAddressBookCount(); ++index)
    {
        const AddressBook* book = config_.GetAddressBook(index);
        if (book == nullptr)
            continue;
        const long row = list_->InsertItem(list_->GetItemCount(), ToWx(book->GetName()));
        list_->SetItemData(row, book->GetId());
        if (book->GetId() == active)
        {
            wxFont bold = list_->GetFont();
            bold.SetWeight(wxFONTWEIGHT_BOLD);
            list_->SetItemFont(row, bold);
            // The active book is selected at first, so that its buttons are at hand.
            list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
    }
    FitColumn();
    UpdateButtons();
}

void ManageAddressbookDialog::SelectOnly(long row)
{
    if (row < 0 || row >= list_->GetItemCount())
        return;
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    UpdateButtons();
}

void ManageAddressbookDialog::FitColumn()
{
    // Wide enough for the longest name in bold, and for the whole list.
    list_->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list_->SetColumnWidth(0, std::max(list_->GetColumnWidth(0) + 24, list_->GetClientSize().GetWidth()));
}

long ManageAddressbookDialog::SelectedRow() const
{
    return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void ManageAddressbookDialog::UpdateButtons()
{
    const bool selected = SelectedRow() >= 0;
    duplicate_->Enable(selected);
    rename_->Enable(selected);
    remove_->Enable(selected && list_->GetItemCount() > 1);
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
        if (SelectedRow() >= 0)
            list_->EditLabel(SelectedRow());
        break;
    case kRemoveId:
        if (list_->GetItemCount() >= 2 && SelectedRow() >= 0)
            RemoveBook(SelectedRow());
        break;
    case kCloseId:
        Hide();
        break;
    default:
        break;
    }
}

void ManageAddressbookDialog::CreateBook()
{
    config_.AddAddressBook(config_.CreateAddressBook());
    config_.Save();
}

void ManageAddressbookDialog::DuplicateBook()
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    const DuplicateResult result = DuplicateAddressBook(config_, *AddressBookModel::GetInstance(),
                                                        static_cast<int32_t>(list_->GetItemData(row)));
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
    const int32_t id = static_cast<int32_t>(list_->GetItemData(row));
    const AddressBook* book = config_.FindAddressBook(id);
    if (book == nullptr)
        return;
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
    if (box.ShowModal() == MessageBoxW::ResultYes)
        config_.RemoveAddressBook(id);
}

void ManageAddressbookDialog::OnEndLabelEdit(wxListEvent& event)
{
    if (event.IsEditCancelled())
        return;
    const int32_t id = static_cast<int32_t>(list_->GetItemData(event.GetIndex()));
    const std::string name = TrimEnd(FromWx(event.GetLabel()));
    if (!name.empty())
    {
        config_.RenameAddressBook(id, name);
        config_.Save();
        // The row shows the stored name (without trailing blanks), not the edited text.
        event.Veto();
        return;
    }
    event.Veto();
    if (const AddressBook* book = config_.FindAddressBook(id))
        list_->SetItemText(event.GetIndex(), ToWx(book->GetName()));
    FitColumn();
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
        const long selected = SelectedRow();
        FillList();
        if (aspect == Aspect::AddressBookAdded)
        {
            SelectOnly(list_->FindItem(-1, static_cast<wxUIntPtr>(value)));
        }
        else if (selected >= 0 && selected < list_->GetItemCount())
        {
            SelectOnly(selected);
        }
        break;
    }
    case Aspect::AddressBookRemoved:
    {
        const long removed = list_->FindItem(-1, static_cast<wxUIntPtr>(value));
        FillList();
        const long row = removed < 0 ? -1 : std::min<long>(removed, list_->GetItemCount() - 1);
        SelectOnly(row);
        break;
    }
    default:
        break;
    }
}
