// ManageProfileDialog: layout, the profile operations and the configuration's notifications.
#include "gui/profiles/manage_profile_dialog.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "base/subject/aspects.h"
#include "config/global_config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/profiles/profile_actions.h"
#include "gui/profiles/profile_dialogs.h"
#include "gui/settings/config_dialog.h"
#include "gui/settings/settings.h"
#include "languages/service/language.h"

namespace
{

constexpr int kNewId = 1;
constexpr int kDuplicateId = 2;
constexpr int kActivateId = 3;
constexpr int kEditId = 4;
constexpr int kRemoveId = 5;
constexpr int kCloseId = 6;
ManageProfileDialog* instance = nullptr;

bool InConference()
{
    return ConferenceModel::GetInstance()->IsInConference();
}

// The text with "%s" replaced by the value (no format string is built from it).
std::string Fill(std::string text, const std::string& value)
{
    const size_t mark = text.find("%s");
    if (mark != std::string::npos)
        text.replace(mark, 2, value);
    return text;
}

int Ask(wxWindow* parent, const std::string& captionKey, const std::string& text, int icon, int buttons,
        const std::string& yes = "Yes", const std::string& no = "No")
{
    MessageBoxW box(parent, wxID_ANY, Translate(captionKey), text, icon, buttons, MessageBoxW::CheckBoxNone,
                    yes, no);
    box.CentreOnParent();
    return box.ShowModal();
}

} // namespace

ManageProfileDialog* ManageProfileDialog::GetInstance()
{
    if (instance == nullptr)
        instance = new ManageProfileDialog();
    return instance;
}

ManageProfileDialog* ManageProfileDialog::GetExisting()
{
    return instance;
}

void ManageProfileDialog::ShowDialog()
{
    ManageProfileDialog* dialog = GetInstance();
    dialog->ask_->SetValue(dialog->config_.GetAskForProfileOnStartup());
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

ManageProfileDialog::ManageProfileDialog()
    : Dialog(nullptr, wxID_ANY, "Manage profiles", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    list_ =
        new wxListCtrl(content, 0, wxDefaultPosition, wxDefaultSize,
                       wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN, wxDefaultValidator, "profileList");
    list_->AppendColumn(ToWx(Translate("Profiles")));
    SetAccessibleName(list_, Translate("Profiles"));
    ask_ = factory->CreateCheckBox(content, 7, "Ask which profile to load on startup", 0);
    ask_->SetValue(config_.GetAskForProfileOnStartup());
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(list_, 1, wxEXPAND);
    left->Add(ask_, 0, wxTOP, 15);

    auto* column = new wxBoxSizer(wxVERTICAL);
    create_ = factory->CreateButton(content, kNewId, "New", 0);
    duplicate_ = factory->CreateButton(content, kDuplicateId, "Duplicate", 0);
    remove_ = factory->CreateButton(content, kRemoveId, "Remove", 0);
    activate_ = factory->CreateButton(content, kActivateId, "Activate", 0);
    edit_ = factory->CreateButton(content, kEditId, "Edit...", 0);
    for (Button* button : {create_, duplicate_, remove_})
        column->Add(button, 0, wxEXPAND | wxALL, 5);
    column->AddSpacer(3);
    column->Add(new wxStaticLine(content), 0, wxEXPAND);
    column->AddSpacer(3);
    for (Button* button : {activate_, edit_})
        column->Add(button, 0, wxEXPAND | wxALL, 5);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND | wxALL, 15);
    sizer->Add(column, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    content->SetSizer(sizer);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(factory->CreateButton(this, kCloseId, "Close", 0), 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, "Manage profiles");
    // At least 500 by 300, and as large as the toolkit's controls need: its buttons may be
    // taller than that size allows for, and the last ones would be cut off.
    const wxSize fitted = GetBestSize();
    SetMinSize(wxSize(std::max(500, fitted.GetWidth()), std::max(300, fitted.GetHeight())));
    SetSize(GetMinSize());
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("options_16_logo"));
    icons.AddIcon(GetResourceIcon("options_logo"));
    SetIcons(icons);
    CentreOnScreen();
    editDialog_ = new EditProfileDialog(this);

    // Buttons that ask run once the caller (a click, an accessibility action) has returned.
    Bind(wxEVT_BUTTON,
         [this](wxCommandEvent& event) { CallAfter([this, id = event.GetId()] { OnButton(id); }); });
    ask_->Bind(wxEVT_CHECKBOX,
               [this](wxCommandEvent&) { config_.SetAskForProfileOnStartup(ask_->GetValue()); });
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             if (!event.CanVeto())
             {
                 Destroy();
                 return;
             }
             event.Veto();
             editDialog_->Hide();
             Hide();
         });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { EditAt(event.GetIndex()); });
    BindDeleteKey(list_, [this] { CallAfter([this] { OnButton(kRemoveId); }); });
    FillList();
    configAttachment_.Attach(config_, *this);
    conferenceAttachment_.Attach(*ConferenceModel::GetInstance(), *this);
}

ManageProfileDialog::~ManageProfileDialog()
{
    configAttachment_.Reset();
    conferenceAttachment_.Reset();
    if (instance == this)
        instance = nullptr;
}

int32_t ManageProfileDialog::IdAt(long row) const
{
    return row < 0 ? -1 : static_cast<int32_t>(list_->GetItemData(row));
}

long ManageProfileDialog::RowOf(int32_t id) const
{
    return list_->FindItem(-1, static_cast<wxUIntPtr>(id));
}

long ManageProfileDialog::SelectedRow() const
{
    return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void ManageProfileDialog::FillList()
{
    const int32_t selected = IdAt(SelectedRow());
    list_->DeleteAllItems();
    for (int32_t index = 0; index < config_.GetProfileCount(); ++index)
    {
        const Profile* profile = config_.GetProfile(index);
        if (profile == nullptr)
            continue;
        const long row =
            list_->InsertItem(list_->GetItemCount(), ToWx(config_.GetProfileDisplayName(profile->GetId())));
        list_->SetItemData(row, profile->GetId());
        if (profile->GetId() == config_.GetActiveProfileId())
        {
            wxFont bold = list_->GetFont();
            bold.SetWeight(wxFONTWEIGHT_BOLD);
            list_->SetItemFont(row, bold);
        }
        if (profile->GetId() == selected)
            list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    list_->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list_->SetColumnWidth(0, std::max(list_->GetColumnWidth(0) + 24, list_->GetClientSize().GetWidth() - 4));
    UpdateButtons();
}

void ManageProfileDialog::UpdateButtons()
{
    const long row = SelectedRow();
    const bool conference = InConference();
    const bool active = row >= 0 && IdAt(row) == config_.GetActiveProfileId();
    duplicate_->Enable(row >= 0);
    edit_->Enable(row >= 0);
    remove_->Enable(row >= 0 && list_->GetItemCount() >= 2 && !(conference && active));
    activate_->Enable(row >= 0 && !active && !conference);
    create_->Enable(!conference);
}

void ManageProfileDialog::OnButton(int id)
{
    switch (id)
    {
    case kNewId:
        NewProfile();
        break;
    case kDuplicateId:
        DuplicateSelected();
        break;
    case kActivateId:
        ActivateAt(SelectedRow());
        break;
    case kEditId:
        EditAt(SelectedRow());
        break;
    case kRemoveId:
        if (list_->GetItemCount() >= 2 && SelectedRow() >= 0)
            RemoveAt(SelectedRow());
        break;
    case kCloseId:
        editDialog_->Hide();
        Hide();
        break;
    default:
        break;
    }
}

bool ManageProfileDialog::SettleUnappliedOptions()
{
    Settings* settings = Settings::GetExisting();
    ConfigDialog* options = settings != nullptr ? settings->GetDialog() : nullptr;
    if (options == nullptr || !options->IsApplyEnabled())
        return true;
    const Profile* active = config_.GetActiveProfile();
    const std::string text =
        Fill(Translate("There are unsaved changes in profile \"%s\".\nDo you want to save this profile?"),
             active != nullptr ? active->GetName() : std::string());
    const int answer = Ask(this, "Unsaved changes in active profile", text, MessageBoxW::IconQuestion,
                           MessageBoxW::ButtonYes | MessageBoxW::ButtonNo | MessageBoxW::ButtonCancel);
    if (answer == MessageBoxW::ResultCancel)
        return false;
    if (answer != MessageBoxW::ResultYes)
        return true;
    // A page that refuses its values keeps the profile: the switch does not happen then either,
    // or the unapplied values would be lost with it.
    if (!options->Apply() || !config_.SaveProfile())
    {
        UpdateButtons();
        return false;
    }
    return true;
}

bool ManageProfileDialog::ActivateAt(long row)
{
    if (row < 0 || InConference())
        return false;
    const int32_t id = IdAt(row);
    if (!SettleUnappliedOptions())
        return false;
    const bool switched = ActivateProfileId(id);
    UpdateButtons();
    return switched;
}

bool ManageProfileDialog::ActivateProfileId(int32_t id)
{
    return ActivateProfile(config_, id);
}

void ManageProfileDialog::NewProfile()
{
    const int32_t previous = IdAt(SelectedRow());
    const int32_t id = ::NewProfile(config_);
    if (id < 0)
        return;
    CreateProfileDialog create(this);
    create.SetProfile(id);
    create.CentreOnParent();
    if (create.ShowModal() != 0)
    {
        const long row = RowOf(previous);
        if (row >= 0)
            list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return;
    }
    ActivateProfileId(id);
}

void ManageProfileDialog::DuplicateSelected()
{
    const long row = SelectedRow();
    if (row >= 0)
        DuplicateProfile(config_, IdAt(row));
}

void ManageProfileDialog::EditAt(long row)
{
    const int32_t id = IdAt(row);
    if (id < 0)
        return;
    if (editDialog_->IsIconized())
        editDialog_->Iconize(false);
    if (!editDialog_->IsShown())
        editDialog_->CentreOnParent();
    editDialog_->Show();
    editDialog_->Raise();
    editDialog_->SetProfile(id);
}

bool ManageProfileDialog::ActivateFallback(int32_t removedId)
{
    const int32_t fallback = FindFallbackProfile(config_, removedId);
    if (fallback >= 0)
        return ActivateProfileId(fallback);
    // No other profile can be loaded: a new one is made for the switch.
    const int32_t id = ::NewProfile(config_);
    if (id < 0)
        return false;
    CreateProfileDialog create(this);
    create.SetProfile(id);
    create.CentreOnParent();
    return create.ShowModal() == 0 && ActivateProfileId(id);
}

void ManageProfileDialog::RemoveAt(long row)
{
    const int32_t id = IdAt(row);
    const Profile* profile = config_.FindProfile(id);
    if (profile == nullptr)
        return;
    const bool active = id == config_.GetActiveProfileId();
    if (active && InConference())
    {
        Ask(this, "Profile could not be removed",
            Translate("During a running conference, active\nprofile could not be removed."),
            MessageBoxW::IconInformation, MessageBoxW::ButtonOk);
        return;
    }
    const std::string name = profile->GetName();
    const int32_t book = profile->GetAddressBookId();
    bool removeBook = false;
    if (OtherProfileUsesAddressBook(config_, id))
    {
        if (Ask(this, "Delete profile?",
                Fill(Translate("Do you really want to delete profile \"%s\"?"), name),
                MessageBoxW::IconQuestion,
                MessageBoxW::ButtonYes | MessageBoxW::ButtonNo) != MessageBoxW::ResultYes)
            return;
    }
    else
    {
        const int answer = Ask(
            this, "Delete profile and assigned address book?",
            Translate("The assigned address book of this profile is not\nused by another profile "
                      "anymore.\n\nDo you want to remove profile and address book\nor only remove profile ?"),
            MessageBoxW::IconQuestion,
            MessageBoxW::ButtonYes | MessageBoxW::ButtonNo | MessageBoxW::ButtonCancel, "Remove both",
            "Remove profile");
        if (answer == MessageBoxW::ResultCancel)
            return;
        removeBook = answer == MessageBoxW::ResultYes;
    }
    // The active profile goes only once another is active.
    if (active && !ActivateFallback(id))
        return;
    config_.RemoveProfile(id);
    if (removeBook)
        config_.RemoveAddressBook(book);
}

void ManageProfileDialog::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::ProfileAdded:
    {
        // A new profile comes selected.
        FillList();
        const long row = RowOf(value);
        if (row >= 0)
        {
            list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        break;
    }
    case Aspect::ProfileEdited:
    case Aspect::ProfileSwitched:
    case Aspect::AddressBookRenamed:
    case Aspect::AddressBookRemoved:
        FillList();
        break;
    case Aspect::ProfileRemoved:
    {
        const long row = RowOf(value);
        FillList();
        const long next = row < 0 ? -1 : std::min<long>(row, list_->GetItemCount() - 1);
        if (next >= 0)
            list_->SetItemState(next, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        break;
    }
    default:
        break;
    }
}

void ManageProfileDialog::UpdateText(int32_t aspect, std::string)
{
    if (aspect == Aspect::InConference)
        UpdateButtons();
}
