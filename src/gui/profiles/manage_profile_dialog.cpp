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

// Lists the profiles as rows that carry profile ids and turns the buttons into operations on the
// GlobalConfig. A button reaches OnButton, which passes the selected row to a method that looks up
// its id, asks what has to be asked and calls the configuration or the profile actions. Those
// methods do not edit the rows themselves: the configuration's notifications arrive in
// ExplicitUpdate, which rebuilds the list. Changes of the conference state arrive in UpdateText
// and refresh only the buttons.
constexpr int kNewId = 1;
constexpr int kDuplicateId = 2;
constexpr int kActivateId = 3;
constexpr int kEditId = 4;
constexpr int kRemoveId = 5;
constexpr int kCloseId = 6;
// Set by GetInstance and cleared by the destructor; null until the dialog is first needed.
ManageProfileDialog* instance = nullptr;

bool InConference()
{
    return ConferenceModel::GetInstance()->IsInConference();
}

// The text with "%s" replaced by the value (no format string is built from it).
std::string Fill(std::string text, const std::string& value)
{
    // Only the first mark is replaced, and a "%s" inside the value stays as it is: "delete %s?"
    // with "Work" gives "delete Work?". A text without the mark comes back unchanged.
    const size_t mark = text.find("%s");
    if (mark != std::string::npos)
        text.replace(mark, 2, value);
    return text;
}

// The caption is a language key and is translated here, but the text must arrive already
// translated, since callers may have filled in a name. The result is one of the MessageBoxW
// results.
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
    // The dialog outlives each showing, so the box is read again from the configuration every
    // time.
    dialog->ask_->SetValue(dialog->config_.GetAskForProfileOnStartup());
    dialog->Present();
}

ManageProfileDialog::ManageProfileDialog()
    : ListManagerDialog(Setup{"Manage profiles", 0, 0, "profileList", "Profiles", kRemoveId, kCloseId}),
      config_(*GlobalConfig::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ask_ = factory->CreateCheckBox(content(), 7, "Ask which profile to load on startup", 0);
    ask_->SetValue(config_.GetAskForProfileOnStartup());
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(&list(), 1, wxEXPAND);
    left->Add(ask_, 0, wxTOP, 15);

    auto* column = new wxBoxSizer(wxVERTICAL);
    create_ = factory->CreateButton(content(), kNewId, "New", 0);
    duplicate_ = factory->CreateButton(content(), kDuplicateId, "Duplicate", 0);
    remove_ = factory->CreateButton(content(), kRemoveId, "Remove", 0);
    activate_ = factory->CreateButton(content(), kActivateId, "Activate", 0);
    edit_ = factory->CreateButton(content(), kEditId, "Edit...", 0);
    for (Button* button : {create_, duplicate_, remove_})
        column->Add(button, 0, wxEXPAND | wxALL, 5);
    column->AddSpacer(3);
    column->Add(new wxStaticLine(content()), 0, wxEXPAND);
    column->AddSpacer(3);
    for (Button* button : {activate_, edit_})
        column->Add(button, 0, wxEXPAND | wxALL, 5);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(left, 1, wxEXPAND | wxALL, 15);
    sizer->Add(column, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    FinishLayout(sizer, true);
    editDialog_ = new EditProfileDialog(this);

    ask_->Bind(wxEVT_CHECKBOX,
               [this](wxCommandEvent&) { config_.SetAskForProfileOnStartup(ask_->GetValue()); });
    // Needs all five buttons to exist, because FillList ends in UpdateButtons, which uses each of
    // them.
    FillList();
    // Attached last: a notification rebuilds the list or refreshes the buttons, so the controls
    // must be in place before one can arrive.
    configAttachment_.Attach(config_, *this);
    conferenceAttachment_.Attach(*ConferenceModel::GetInstance(), *this);
}

ManageProfileDialog::~ManageProfileDialog()
{
    // Detached first, so that no notification reaches the dialog while the rest of it is torn
    // down.
    configAttachment_.Reset();
    conferenceAttachment_.Reset();
    if (instance == this)
        instance = nullptr;
}

void ManageProfileDialog::FillList()
{
    // The selection is remembered by profile id, because a row number may mean another profile
    // after the rebuild.
    const int32_t selected = IdAt(SelectedRow());
    list().DeleteAllItems();
    for (int32_t index = 0; index < config_.GetProfileCount(); ++index)
    {
        const Profile* profile = config_.GetProfile(index);
        // A skipped entry makes rows and configuration indexes differ: with a null at index 1, the
        // profile at index 2 lands in row 1. Code that has a row must therefore go through IdAt,
        // and code that has an id through RowOf.
        if (profile == nullptr)
            continue;
        const long row = AppendIdRow(list(), config_.GetProfileDisplayName(profile->GetId()),
                                     profile->GetId(), profile->GetId() == config_.GetActiveProfileId());
        if (profile->GetId() == selected)
            SelectRow(row, false);
    }
    FitColumn(4);
    UpdateButtons();
}

// Example with two profiles and a conference running: with the active one selected, Remove and
// Activate are off; with the other selected, Remove is on and Activate still off. Duplicate and
// Edit need only a selection, and New depends only on the conference.
void ManageProfileDialog::UpdateButtons()
{
    const long row = SelectedRow();
    const bool conference = InConference();
    const bool active = row >= 0 && IdAt(row) == config_.GetActiveProfileId();
    duplicate_->Enable(row >= 0);
    edit_->Enable(row >= 0);
    remove_->Enable(row >= 0 && list().GetItemCount() >= 2 && !(conference && active));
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
        // RemoveAt does not check the number of profiles itself, so this test is what keeps the
        // last one from being removed.
        if (list().GetItemCount() >= 2 && SelectedRow() >= 0)
            RemoveAt(SelectedRow());
        break;
    default:
        break;
    }
}

void ManageProfileDialog::OnRowActivated(long row)
{
    EditAt(row);
}

void ManageProfileDialog::HideWindows()
{
    editDialog_->Hide();
    Hide();
}

bool ManageProfileDialog::SettleUnappliedOptions()
{
    Settings* settings = Settings::GetExisting();
    ConfigDialog* options = settings != nullptr ? settings->GetDialog() : nullptr;
    // With no options window, or nothing in it waiting to be applied, there is nothing to ask and
    // the switch may go on.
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
    // Any answer other than Yes or Cancel counts as No: the switch goes on without applying the
    // values.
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
    // The conference is tested here as well as in UpdateButtons, since this public method can be
    // called without the button.
    if (row < 0 || InConference())
        return false;
    // The id is taken before the question: a modal dialog handles events, and a notification
    // meanwhile may rebuild the list and shift the rows.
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
    // Adding the profile moves the selection to it through ExplicitUpdate, so the earlier
    // selection is noted first, to be put back if the dialog is not confirmed.
    const int32_t previous = IdAt(SelectedRow());
    // The leading "::" selects the free function of profile_actions.h; without it the name would
    // mean this method.
    const int32_t id = ::NewProfile(config_);
    if (id < 0)
        return;
    CreateProfileDialog create(this);
    create.SetProfile(id);
    create.CentreOnParent();
    // Zero is the confirming result; with any other the new profile is not activated.
    if (create.ShowModal() != 0)
    {
        SelectRow(RowOf(previous), false);
        return;
    }
    ActivateProfileId(id);
}

void ManageProfileDialog::DuplicateSelected()
{
    const long row = SelectedRow();
    // The new row is not added here; it comes, selected, with the ProfileAdded notification.
    if (row >= 0)
        DuplicateProfile(config_, IdAt(row));
}

void ManageProfileDialog::EditAt(long row)
{
    const int32_t id = IdAt(row);
    // A row that stands for no profile gives a negative id and opens nothing.
    if (id < 0)
        return;
    if (editDialog_->IsIconized())
        editDialog_->Iconize(false);
    // Centred only when it was hidden, so an edit window that is already open stays where the user
    // put it.
    if (!editDialog_->IsShown())
        editDialog_->CentreOnParent();
    editDialog_->Show();
    editDialog_->Raise();
    editDialog_->SetProfile(id);
}

bool ManageProfileDialog::ActivateFallback(int32_t removedId)
{
    // The profile about to be removed is still in the configuration at this point, so it has to be
    // excluded by id.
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
    // True only if the dialog was confirmed and the switch succeeded; on false RemoveAt stops and
    // the old profile stays.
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
    // Name and address book id are copied out now; the book id is needed after RemoveProfile, when
    // the profile pointer may no longer be used.
    const std::string name = profile->GetName();
    const int32_t book = profile->GetAddressBookId();
    bool removeBook = false;
    // If another profile shares the address book, only the profile is in question. Otherwise there
    // are three answers: Yes removes both, No removes just the profile, and Cancel removes
    // nothing.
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
    // The profile goes before the book, so that the book is not taken away while this profile
    // still refers to it.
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
        // For added and removed profiles the value is the profile's id, not its row. The new row
        // exists only after FillList, so RowOf must follow it.
        SelectRow(RowOf(value), true);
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
        // Looked up before FillList, because the rebuilt list no longer holds the removed profile.
        const long row = RowOf(value);
        FillList();
        // The selection stays at the same position or moves to the new last row: removing row 2 of
        // three gives min(2, 1) = 1, removing row 0 gives 0. A profile that had no row, or a list
        // left empty, gives -1.
        SelectRow(row < 0 ? -1 : std::min<long>(row, list().GetItemCount() - 1), false);
        break;
    }
    default:
        break;
    }
}

void ManageProfileDialog::UpdateText(int32_t aspect, std::string)
{
    // The text is not needed, since UpdateButtons asks the conference model for its present state.
    if (aspect == Aspect::InConference)
        UpdateButtons();
}
