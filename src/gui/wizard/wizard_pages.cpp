// The first-run wizard's pages.
#include "gui/wizard/wizard_pages.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include <algorithm>

#include "config/config.h"
#include "config/config_events.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/support_site.h"
#include "gui/settings/network_dialogs.h"
#include "gui/update/update_dialogs.h"
#include "gui/update/updates.h"
#include "gui/wizard/config_wizard.h"
#include "gui/wizard/wizard_rules.h"
#include "languages/service/language.h"

namespace wizard_page
{

// Builds the pages of the first-run wizard and moves settings between their controls and Config. A
// page's constructor first lets WizardPageBase make the group box, then adds its controls, loads
// stored values where it has them, and calls FinishLayout once. The network and user profile pages
// observe their own text fields, and flags silence these notifications while the code itself fills
// a field. What is typed into those fields reaches Config only through the page's Apply, whereas a
// language picked from the list is stored and takes effect at once.
AbstractControlFactory* Factory()
{
    return AbstractControlFactory::GetInstance();
}

std::string Trimmed(const TextControl* field)
{
    return TrimBoth(FromWx(field->GetValue()));
}

} // namespace wizard_page

using wizard_page::Factory;
using wizard_page::kWrap;
using wizard_page::Trimmed;

// --- the common frame ----------------------------------------------------------------------

WizardPageBase::WizardPageBase(ConfigWizard* wizard, WizardPage page, const std::string& titleKey,
                               int supportId, int manualId)
    : wxWizardPage(wizard), wizard_(wizard), page_(page)
{
    // The box has to exist before anything else: AddText and the derived constructors put their
    // controls into it and use its static box as the parent window.
    box_ = Factory()->CreateGroupBox(wxVERTICAL, this, titleKey);
    // First the support and manual buttons, at the right.
    box_->Add(new SupportButtonRow(box_->GetStaticBox(), supportId, manualId), 0,
              wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
}

// wxWizard finds the neighbouring pages through GetPrev and GetNext. The navigation is asked again
// at each call, so no page keeps a pointer to another.
wxWizardPage* WizardPageBase::GetPrev() const
{
    if (!HasPreviousPage(page_))
        return nullptr;
    return wizard_->PageOf(wizard_->GetNavigation().Previous(page_));
}

wxWizardPage* WizardPageBase::GetNext() const
{
    // A null next page marks the end of the wizard, and wxWizard then offers "Finish" in place of
    // "Next".
    if (page_ == WizardPage::Last)
        return nullptr;
    return wizard_->PageOf(wizard_->GetNavigation().Next(page_));
}

void WizardPageBase::AddText(const std::string& key)
{
    box_->Add(Factory()->CreateLabel(box_->GetStaticBox(), wxID_ANY, key, 0, kWrap), 0, wxALL, 10);
}

// Called once, after the page's controls have been added to the box. SetSizer hands the sizer tree
// to the window, which deletes it with itself.
void WizardPageBase::FinishLayout()
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box_, 1, wxEXPAND);
    SetSizer(outer);
    // The page area sizer makes the wizard large enough for its biggest page, so a page left out
    // here would not count towards that size.
    wizard_->GetPageAreaSizer()->Add(this);
}

// --- introduction --------------------------------------------------------------------------

IntroductionWizardPage::IntroductionWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::Introduction, "Introduction")
{
    wxWindow* box = GetBox()->GetStaticBox();
    AddText(
        "This wizard will help you to configure VORLAN. You\nneed to fill it out completely to accomplish a "
        "full\nfunctioning system.");
    AddText("You can change all information in configuration dialog after finishing this wizard.");
    GetBox()->AddSpacer(20);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Factory()->CreateLabel(box, wxID_ANY, "Select your preferred language: ", 0, -1), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    languages_ = Factory()->CreateComboBox(box, 0, "Select your preferred language: ", wxCB_READONLY);
    languages_->SetMinSize(wxSize(200, -1));
    SetAccessibleName(languages_, Translate("Select your preferred language: "));
    row->Add(languages_, 0);
    GetBox()->Add(row, 0, wxALL, 10);

    // A fresh start takes the system's language at once; otherwise the stored one.
    Config* config = Config::GetInstance();
    int index = -1;
    if (config->GetWizardStarted() && config->GetWizardPageIndex() == 0)
    {
        // The default language is switched to but not written to Config here. That happens in
        // StoreLanguage or when the user picks a row.
        index = Language::GetDefaultLanguageIndex();
        Language::GetInstance()->SetLanguage(index);
    }
    else
    {
        index = config->GetLanguageIndex();
    }
    // A stored index outside 0 to kLanguageCount - 1 has no row in the list, so the default is
    // selected instead.
    if (index < 0 || index >= Language::kLanguageCount)
        index = Language::GetDefaultLanguageIndex();
    FillLanguages();
    languages_->SetSelection(index);
    languages_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnLanguageSelected(); });
    FinishLayout();
}

// Rows are appended in index order, so a row's position is the language index itself. Sorting or
// filtering the list would break the other methods, which pass the selection straight to Config
// and Language.
void IntroductionWizardPage::FillLanguages()
{
    languages_->Clear();
    for (int i = 0; i < Language::kLanguageCount; ++i)
        languages_->Append(ToWx(Language::GetLanguageName(i)));
}

void IntroductionWizardPage::OnLanguageSelected()
{
    const int selection = languages_->GetSelection();
    // A negative selection means that no row is chosen, and it must not be stored as a language
    // index.
    if (selection < 0)
        return;
    Config::GetInstance()->SetLanguageIndex(selection);
    // The whole program, the wizard included, switches at once.
    Language::GetInstance()->SetLanguage(selection);
}

// Stores the shown choice without switching the language, which also covers a default that was
// preselected and never touched by the user.
void IntroductionWizardPage::StoreLanguage()
{
    if (languages_->GetSelection() >= 0)
        Config::GetInstance()->SetLanguageIndex(languages_->GetSelection());
}

void IntroductionWizardPage::OnLanguageSwitched()
{
    // Read before the refill, because clearing the list also drops the selection. The number stays
    // valid since the languages keep their order.
    const int selection = languages_->GetSelection();
    FillLanguages();
    languages_->SetSelection(selection);
}

// --- network -------------------------------------------------------------------------------

NetworkWizardPage::NetworkWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::Network, "Network")
{
    // The preset rows are copied because the last row changes with what the user types, while the
    // shared table is constant. That row stays at 0 until LoadConfig fills it.
    for (int row = 0; row < kUserDefined; ++row)
    {
        upload_[row] = WizardPresets()[row].upload;
        download_[row] = WizardPresets()[row].download;
    }
    wxWindow* box = GetBox()->GetStaticBox();
    AddText("network wizard text1");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(Factory()->CreateLabel(box, wxID_ANY, "DSL Types: ", 0, -1), 0, wxBOTTOM, 5);
    // The toolkit's own list, whose rows a screen reader reads and the arrow keys move through.
    list_ = Factory()->CreateListBox(box, 0, wxLB_SINGLE | wxBORDER_SUNKEN);
    list_->SetName("dslTypes");
    SetAccessibleName(list_, Translate("DSL Types: "));
    left->Add(list_, 1, wxEXPAND);
    row->Add(left, 0, wxEXPAND);
    auto* grid = new wxFlexGridSizer(2, 3, 5, 5);
    // SetValidator clones the validator it is given, so this one local object can serve both
    // fields.
    const wxTextValidator digits(wxFILTER_DIGITS);
    grid->Add(Factory()->CreateLabel(box, wxID_ANY, "Download: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    // The page is passed as the observer, so edits in this field and the upload field arrive in
    // OnTextChanged.
    downloadField_ = Factory()->CreateTextControl(box, 1, "", 0, this);
    downloadField_->SetValidator(digits);
    downloadField_->SetName("download");
    SetAccessibleName(downloadField_, Translate("Download: "));
    grid->Add(downloadField_, 0);
    grid->Add(Factory()->CreateLabel(box, wxID_ANY, " kbit/s", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(Factory()->CreateLabel(box, wxID_ANY, "Upload: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    uploadField_ = Factory()->CreateTextControl(box, 2, "", 0, this);
    uploadField_->SetValidator(digits);
    uploadField_->SetName("upload");
    SetAccessibleName(uploadField_, Translate("Upload: "));
    grid->Add(uploadField_, 0);
    grid->Add(Factory()->CreateLabel(box, wxID_ANY, " kbit/s", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(grid, 0, wxLEFT, 20);
    GetBox()->Add(row, 1, wxEXPAND | wxALL, 10);
    BuildDialogButtons();
    FillPresets();
    // Tall enough for every preset (rows are about a line and a half high).
    list_->SetMinSize(wxSize(200, std::max(145, kPresetCount * (list_->GetCharHeight() * 3 / 2 + 3) + 8)));
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { SelectPreset(event.GetSelection()); });
    // Children of the page, so they go with it; between the runs they are only hidden.
    advanced_ = new NetworkAdvancedDialog(this);
    proxy_ = new ProxyDialog(this);
    // Comes after the list is filled and the fields and both dialogs exist, because LoadConfig
    // writes to all of them.
    LoadConfig();
    list_->SetFocus();
    FinishLayout();
}

void NetworkWizardPage::BuildDialogButtons()
{
    wxWindow* box = GetBox()->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    Button* advanced = Factory()->CreateButton(box, kAdvancedId, "Advanced", 0);
    advanced->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdvanced(); });
    row->Add(advanced, 0, wxRIGHT, 10);
    Button* proxy = Factory()->CreateButton(box, kProxyId, "Proxy", 0);
    proxy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProxy(); });
    row->Add(proxy, 0);
    GetBox()->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
}

// The same dialog object is shown each time, so it is centred anew in case the wizard has moved.
// The result of ShowModal is not needed, as the dialog stores its own values on OK.
void NetworkWizardPage::OnAdvanced()
{
    advanced_->CentreOnParent();
    advanced_->ShowModal();
}

void NetworkWizardPage::OnProxy()
{
    proxy_->CentreOnParent();
    proxy_->ShowModal();
}

void NetworkWizardPage::FillPresets()
{
    list_->Clear();
    for (int row = 0; row < kPresetCount; ++row)
    {
        const char* name = WizardPresets()[row].name;
        // Only "User defined" is a phrase to translate; the other names are shown as they stand in
        // the table.
        list_->Append(ToWx(row == kUserDefined ? Translate(name) : std::string(name)));
    }
}

void NetworkWizardPage::OnLanguageSwitched()
{
    // Replacing this single row keeps the selection, which clearing and refilling the list would
    // lose.
    list_->SetString(kUserDefined, ToWx(Translate(WizardPresets()[kUserDefined].name)));
}

// Brings the page back to the stored state. The stored row number is not read: the row is found
// again from the bandwidth pair, so list and fields cannot disagree.
void NetworkWizardPage::LoadConfig()
{
    Config* config = Config::GetInstance();
    // Upload comes first in this call. A stored upload of 192 with a download of 2048 selects row
    // 2, while 100 with 5000 matches nothing and selects row 7, "User defined", holding that pair.
    const WizardBandwidthRow found =
        FindWizardPreset(config->GetNetworkUserUpload(), config->GetNetworkUserDownload());
    // When a preset matched, both values are 0, so an earlier user-defined pair is cleared as
    // well. They are set before ShowValues, which may read this row.
    upload_[kUserDefined] = found.userUpload;
    download_[kUserDefined] = found.userDownload;
    selected_ = found.row;
    // Keeps SelectPreset from acting on a selection made by the code and not by the user.
    suppressList_ = true;
    list_->SetSelection(selected_);
    suppressList_ = false;
    ShowValues();
    advanced_->LoadConfig();
    proxy_->LoadConfig();
}

void NetworkWizardPage::ShowValues()
{
    // Without this flag a notification from the first field would run OnTextChanged, which would
    // turn the choice into "User defined" and read the upload field while it still holds the old
    // number.
    suppressText_ = true;
    downloadField_->ChangeValue(ToWx(std::to_string(download_[selected_])));
    uploadField_->ChangeValue(ToWx(std::to_string(upload_[selected_])));
    suppressText_ = false;
}

void NetworkWizardPage::SelectPreset(int row)
{
    // A negative row, reported when nothing is selected, leaves the current choice and the fields
    // unchanged.
    if (suppressList_ || row < 0 || row >= kPresetCount)
        return;
    // The values in the "User defined" row are not touched here, so looking at a preset and coming
    // back shows the typed pair again.
    selected_ = row;
    ShowValues();
}

void NetworkWizardPage::OnTextChanged(TextControl& control)
{
    (void)control;
    if (suppressText_)
        return;
    // Editing either field turns the whole pair into a user-defined one. From "DSL 6000" (6144
    // down, 512 up), changing the download to 5000 selects row 7 with 5000 and 512.
    selected_ = kUserDefined;
    suppressList_ = true;
    list_->SetSelection(kUserDefined);
    suppressList_ = false;
    // Both fields are read, whichever was edited, so the untouched one carries its preset value
    // over. The adjusted number goes into the array only and the visible text is left alone, which
    // lets the user go on typing.
    download_[kUserDefined] = TypedWizardBandwidth(FromWx(downloadField_->GetValue()));
    upload_[kUserDefined] = TypedWizardBandwidth(FromWx(uploadField_->GetValue()));
}

void NetworkWizardPage::Apply()
{
    // What the dialogs' OK stored is kept; a port the proxy dialog refuses is told by it.
    advanced_->Apply();
    proxy_->Apply();
    Config* config = Config::GetInstance();
    config->SetNetworkDslSelection(selected_);
    // The values come from the arrays and not from the fields, so the minimum already applies: a
    // field that reads 50 is stored as 64.
    config->SetNetworkUserDownload(download_[selected_]);
    config->SetNetworkUserUpload(upload_[selected_]);
    // Sent last, so that a receiver reading Config finds the new bandwidth there.
    SendUpdateQosBandWidthEvent();
}

// --- update --------------------------------------------------------------------------------

UpdateWizardPage::UpdateWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::Update, "Update")
{
    wxWindow* box = GetBox()->GetStaticBox();
    GetBox()->Add(
        Factory()->CreateLabel(box, wxID_ANY, "A new program version of VORLAN is available!", 0, -1), 0,
        wxALL, 10);
    AddText("UpdateAvailableDescription");
    details_ = new UpdateCheckPanel(box, this, false, Updates::GetController());
    details_->SetMinSize(wxSize(500, -1));
    GetBox()->Add(details_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    GetBox()->AddSpacer(30);
    install_ = Factory()->CreateCheckBox(box, 2, "Install update now", 0);
    install_->SetValue(true);
    GetBox()->Add(install_, 0, wxALL, 10);
    // The layout is completed before attaching, because the answer delivered during the attachment
    // shows or hides the check box and calls Layout.
    FinishLayout();
    // The controller tells the page its last answer at once.
    AttachToController(Updates::GetController());
    // With no controller there is no answer that could hide the check box, so it is hidden here.
    if (GetController() == nullptr)
        install_->Hide();
}

UpdateWizardPage::~UpdateWizardPage()
{
    // Detaching in this destructor ends the notifications while the page's own members still
    // exist.
    DetachFromController();
}

// Runs for each answer of the controller. An offer that cannot be installed clears the tick, and a
// later valid one shows the box again without restoring it.
void UpdateWizardPage::UpdateInfoReceived(const UpdateCheckParams& info)
{
    installable_ = info.IsValid();
    if (!installable_)
        install_->SetValue(false);
    install_->Show(installable_);
    // Showing or hiding a control does not move its neighbours until the sizers are laid out
    // again.
    Layout();
}

void UpdateWizardPage::SetInstallChecked(bool checked)
{
    // A request to tick the box is dropped while nothing can be installed, which is also the state
    // before the first answer.
    install_->SetValue(checked && installable_);
}

bool UpdateWizardPage::IsInstallChecked() const
{
    return install_->GetValue();
}

// --- user profile --------------------------------------------------------------------------

UserProfileWizardPage::UserProfileWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::UserProfile, "User profile")
{
    wxWindow* box = GetBox()->GetStaticBox();
    AddText(
        "The user profile stores your name. These data will\nbe send to all persons you are in conference "
        "with.");
    GetBox()->AddSpacer(20);
    auto* grid = new wxFlexGridSizer(3, 2, 10, 5);
    grid->AddGrowableCol(1);
    // One row of the name form. The field is a pointer to the member pointer, so the loop can
    // create the control and store it in the right member. Bold labels mark the two names that
    // IsComplete requires.
    struct Row
    {
        const char* key;
        TextControl** field;
        bool bold;
        int id;
    };
    for (const Row& row : {Row{"Forename: ", &forename_, true, 0}, Row{"Surname: ", &surname_, true, 1},
                           Row{"Nickname: ", &nickname_, false, 2}})
    {
        Label* label = Factory()->CreateLabel(box, wxID_ANY, row.key, 0, -1);
        if (row.bold)
            label->SetFont(label->GetFont().Bold());
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        *row.field = Factory()->CreateTextControl(box, row.id, "", 0, this);
        (*row.field)->SetMaxLength(kWizardNameLimit);
        (*row.field)->SetMinSize(wxSize(200, -1));
        (*row.field)->SetName(row.key);
        SetAccessibleName(*row.field, Translate(row.key));
        grid->Add(*row.field, 1, wxEXPAND);
    }
    GetBox()->Add(grid, 0, wxEXPAND | wxALL, 10);
    Config* config = Config::GetInstance();
    // SetValue reports a change like typing does. Without the flag, filling the forename would set
    // the wizard's forward button while the surname is still empty.
    loading_ = true;
    forename_->SetValue(ToWx(config->GetUserInfoForename()));
    surname_->SetValue(ToWx(config->GetUserInfoSurname()));
    nickname_->SetValue(ToWx(config->GetUserInfoNickname()));
    loading_ = false;
    FinishLayout();
}

void UserProfileWizardPage::FocusFirst()
{
    // Selecting the text lets the user replace the name by typing at once.
    forename_->SetFocus();
    forename_->SelectAll();
}

bool UserProfileWizardPage::IsComplete() const
{
    // A name made only of blanks counts as missing. The nickname is optional and is not looked at.
    return AreWizardNamesComplete(Trimmed(forename_), Trimmed(surname_));
}

void UserProfileWizardPage::OnTextChanged(TextControl& control)
{
    // The nickname cannot change whether the page is complete, so its edits leave the forward
    // button as it is.
    if (loading_ || &control == nickname_)
        return;
    GetWizard()->EnableForward(IsComplete());
}

// Stores all three names or none. The silent flag only suppresses the message; an incomplete page
// returns false either way.
bool UserProfileWizardPage::Apply(bool silent)
{
    if (IsComplete())
    {
        Config* config = Config::GetInstance();
        config->SetUserInfoForename(Trimmed(forename_));
        config->SetUserInfoSurname(Trimmed(surname_));
        config->SetUserInfoNickname(Trimmed(nickname_));
        return true;
    }
    if (!silent)
    {
        MessageBoxW box(this, wxID_ANY, Translate("Information"),
                        Translate("Please enter your forename and surname in your user profile."),
                        MessageBoxW::IconInformation, MessageBoxW::ButtonOk);
        box.ShowModal();
    }
    return false;
}

// --- last ----------------------------------------------------------------------------------

LastWizardPage::LastWizardPage(ConfigWizard* wizard) : WizardPageBase(wizard, WizardPage::Last, " Finish ")
{
    GetBox()->AddSpacer(10);
    AddText("last wizard page text");
    // There is nothing to load or apply on this page, but it still needs its sizer and its place
    // in the page area.
    FinishLayout();
}
