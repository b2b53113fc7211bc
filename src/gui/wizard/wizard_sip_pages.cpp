// The first-run wizard's SIP choice and SIP account pages.
#include "gui/wizard/wizard_sip_pages.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cctype>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "gui/sip/account_records.h"
#include "gui/sip/sip_account_dialogs.h"
#include "gui/sip/sip_controller.h"
#include "gui/sip/sip_login_form.h"
#include "gui/wizard/config_wizard.h"
#include "gui/wizard/wizard_rules.h"
#include "languages/service/language.h"

using wizard_page::Factory;
using wizard_page::kWrap;
using wizard_page::Trimmed;

// --- SIP choice ----------------------------------------------------------------------------

SipChoiceWizardPage::SipChoiceWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::SipChoice, "Setup user account", 0, 1)
{
    wxWindow* box = GetBox()->GetStaticBox();
    AddText(
        "To be available with one address in a simple way and all over the world, you should\nconfigure your "
        "user account. You can setup a contact address at our VORLAN own service or another SIP "
        "provider.\n\nNotice: VORLAN can not ensure the efficiency if you use another provider.");
    struct Choice
    {
        RadioButton** button;
        int id;
        const char* key;
        long style;
    };
    for (const Choice& choice : {Choice{&keep_, 6, "I don't want to change my settings.", wxRB_GROUP},
                                 Choice{&create_, 3, "I want to create a VORLAN contact address.", 0},
                                 Choice{&import_, 4, "I already own a VORLAN contact address.", 0},
                                 Choice{&provider_, 5, "I already own a SIP account of another provider.", 0},
                                 Choice{&noSip_, 2, "I don't want to use SIP.", 0}})
    {
        *choice.button = Factory()->CreateRadioButton(box, choice.id, choice.key, choice.style);
        GetBox()->Add(*choice.button, 0, wxALL, 10);
    }
    const struct
    {
        RadioButton* button;
        bool link;
        int32_t mode;
    } links[] = {{create_, true, SipChoice::Create},
                 {import_, true, SipChoice::Import},
                 {provider_, true, SipChoice::OtherProvider},
                 {keep_, false, 0},
                 {noSip_, false, 0}};
    for (const auto& link : links)
    {
        link.button->Bind(wxEVT_RADIOBUTTON,
                          [this, link](wxCommandEvent&)
                          {
                              GetWizard()->GetNavigation().LinkSipPage(link.link);
                              if (link.link)
                                  GetWizard()->SetSipMode(link.mode);
                          });
    }
    SetSelection(Config::GetInstance()->GetSipActivated());
    FinishLayout();
}

int32_t SipChoiceWizardPage::GetSelection() const
{
    if (noSip_->GetValue())
        return SipChoice::NoSip;
    if (import_->GetValue())
        return SipChoice::Import;
    if (provider_->GetValue())
        return SipChoice::OtherProvider;
    if (keep_->GetValue() && keep_->IsShown())
        return SipChoice::Keep;
    return SipChoice::Create;
}

void SipChoiceWizardPage::SetSelection(int32_t activated)
{
    // Without a choice ever made there is nothing to keep. Creating and importing a contact
    // address ask the account service: where the system settings name none, both are offered
    // disabled, and a first choice is one that can succeed.
    const bool service = SipController::GetInstance()->HasAccountService();
    create_->Enable(service);
    import_->Enable(service);
    keep_->Show(activated >= 0);
    RadioButton* first = service ? create_ : noSip_;
    (activated >= 0 ? keep_ : first)->SetValue(true);
    Layout();
}

// --- SIP account ---------------------------------------------------------------------------

namespace
{

constexpr int kTestLoginId = 1;
constexpr int kSupportId = 3;
constexpr int kManualId = 4;
constexpr int kFoldId = 12;
// The notice wraps at the wizard's width less this.
constexpr int kNoticeMargin = 150;

// The texts of the provider form, as typed.
SipLoginTexts ProviderTexts(const TextControl* address, const TextControl* password,
                            const TextControl* authId, const TextControl* registrar, const TextControl* proxy,
                            const TextControl* port, const TextControl* period)
{
    return {FromWx(address->GetValue()),   FromWx(password->GetValue()), FromWx(authId->GetValue()),
            FromWx(registrar->GetValue()), FromWx(proxy->GetValue()),    FromWx(port->GetValue()),
            FromWx(period->GetValue())};
}

std::string WithoutSipScheme(const std::string& address)
{
    return address.compare(0, 4, "sip:") == 0 ? address.substr(4) : address;
}

} // namespace

SipWizardPage::SipWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::SipAccount, "Create VORLAN contact address", kSupportId, kManualId)
{
    wxWindow* box = GetBox()->GetStaticBox();
    BuildCreatePanel(box);
    BuildImportPanel(box);
    BuildProviderPanel(box);
    GetBox()->AddStretchSpacer();
    BuildNoticePanel(box);
    HoldLargestSize();
    FinishLayout();
    AttachToController();
}

SipWizardPage::~SipWizardPage()
{
    DetachFromController();
}

void SipWizardPage::BuildCreatePanel(wxWindow* box)
{
    // Creating an account: the account dialogs' own panel.
    createPanel_ = new wxPanel(box, wxID_ANY);
    auto* createSizer = new wxBoxSizer(wxVERTICAL);
    createSizer->Add(
        Factory()->CreateLabel(createPanel_, wxID_ANY,
                               "To get your contact address you have to create a VORLAN user account. "
                               "Please fill out the following text fields. You can also\nlet suggest "
                               "you an username.",
                               0, kWrap),
        0, wxBOTTOM, 10);
    create_ = new SipCreatePanel(createPanel_, wxID_ANY, this);
    createSizer->Add(create_, 0, wxEXPAND);
    createPanel_->SetSizer(createSizer);
    GetBox()->Add(createPanel_, 0, wxEXPAND | wxALL, 10);
    for (ValidatingTextPanel* field : {create_->GetUserNameField(), create_->GetPasswordField(),
                                       create_->GetConfirmationField(), create_->GetEmailField()})
        WatchFocus(field->GetTextControl());
}

void SipWizardPage::BuildImportPanel(wxWindow* box)
{
    // Importing one: user name (or contact address) and password.
    importPanel_ = new wxPanel(box, wxID_ANY);
    auto* importSizer = new wxBoxSizer(wxVERTICAL);
    importSizer->Add(
        Factory()->CreateLabel(importPanel_, wxID_ANY,
                               "To import your VORLAN SIP account please enter your username and "
                               "password.",
                               0, kWrap),
        0, wxBOTTOM, 10);
    auto* importGrid = new wxFlexGridSizer(2, 2, 10, 5);
    importGrid->AddGrowableCol(1);
    struct Field
    {
        const char* key;
        TextControl** field;
        long style;
        size_t limit;
    };
    for (const Field& f : {Field{"Username: ", &importName_, 0, kImportUserNameLimit},
                           Field{"Password: ", &importPassword_, wxTE_PASSWORD, kImportPasswordLimit}})
    {
        Label* label = Factory()->CreateLabel(importPanel_, wxID_ANY, f.key, 0, -1);
        label->SetFont(label->GetFont().Bold());
        importGrid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        *f.field = Factory()->CreateTextControl(importPanel_, wxID_ANY, "", f.style, this);
        (*f.field)->SetMaxLength(f.limit);
        (*f.field)->SetName(f.key);
        SetAccessibleName(*f.field, Translate(f.key));
        importGrid->Add(*f.field, 1, wxEXPAND);
        WatchFocus(*f.field);
    }
    importSizer->Add(importGrid, 0, wxEXPAND);
    importPanel_->SetSizer(importSizer);
    GetBox()->Add(importPanel_, 0, wxEXPAND | wxALL, 10);
}

void SipWizardPage::BuildProviderPanel(wxWindow* box)
{
    // Another provider's account: address, password, the advanced settings and Test login.
    providerPanel_ = new wxPanel(box, wxID_ANY);
    auto* providerSizer = new wxBoxSizer(wxVERTICAL);
    providerSizer->Add(
        Factory()->CreateLabel(providerPanel_, wxID_ANY,
                               "To configure a SIP account of an alternatively provider please enter "
                               "your SIP address and\nalternatively your password. Further data you "
                               "can configure in advanced settings.",
                               0, kWrap),
        0, wxBOTTOM, 10);
    const wxTextValidator digits(wxFILTER_DIGITS);
    struct Field
    {
        const char* key;
        TextControl** field;
        int id;
        long style;
        bool numeric;
    };
    const auto addFields =
        [this, &digits](wxWindow* parent, wxFlexGridSizer* grid, std::initializer_list<Field> fields)
    {
        for (const Field& f : fields)
        {
            grid->Add(Factory()->CreateLabel(parent, wxID_ANY, f.key, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
            *f.field = Factory()->CreateTextControl(parent, f.id, "", f.style, this);
            (*f.field)->SetName(f.key);
            SetAccessibleName(*f.field, Translate(f.key));
            if (f.numeric)
                (*f.field)->SetValidator(digits);
            grid->Add(*f.field, 1, wxEXPAND);
            WatchFocus(*f.field);
        }
    };
    auto* grid = new wxFlexGridSizer(2, 2, 7, 7);
    grid->AddGrowableCol(1);
    addFields(providerPanel_, grid,
              {Field{"SIP address: ", &address_, 5, 0, false},
               Field{"Password: ", &password_, 6, wxTE_PASSWORD, false}});
    providerSizer->Add(grid, 0, wxEXPAND);

    // The fold-out row: the button and the caption between two lines.
    auto* foldRow = new wxBoxSizer(wxHORIZONTAL);
    fold_ = new BitmapButton(providerPanel_, kFoldId, GetResourceBitmap("collapse_down_16_icon"));
    fold_->SetName("advancedFold");
    fold_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnToggleAdvanced(); });
    foldRow->Add(fold_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    foldRow->Add(new wxStaticLine(providerPanel_, wxID_ANY, wxDefaultPosition, wxSize(20, -1)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    advancedLabel_ = Factory()->CreateLabel(providerPanel_, wxID_ANY, "Advanced SIP Settings", 0, -1);
    foldRow->Add(advancedLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    foldRow->Add(new wxStaticLine(providerPanel_, wxID_ANY), 1, wxALIGN_CENTER_VERTICAL);
    providerSizer->Add(foldRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 7);

    advanced_ = new wxPanel(providerPanel_, wxID_ANY);
    auto* advancedGrid = new wxFlexGridSizer(5, 2, 7, 7);
    advancedGrid->AddGrowableCol(1);
    addFields(advanced_, advancedGrid,
              {Field{"Auth.-ID: ", &authId_, 7, 0, false}, Field{"SIP Registrar: ", &registrar_, 8, 0, false},
               Field{"SIP Proxy: ", &proxy_, 9, 0, false}, Field{"SIP Port: ", &port_, 10, 0, true},
               Field{"Registration period: ", &period_, 11, 0, true}});
    advanced_->SetSizer(advancedGrid);
    providerSizer->Add(advanced_, 0, wxEXPAND | wxBOTTOM, 7);

    auto* testRow = new wxBoxSizer(wxHORIZONTAL);
    testLogin_ = Factory()->CreateButton(providerPanel_, kTestLoginId, "Test login", 0);
    testLogin_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestLogin(); });
    testLogin_->Enable(false);
    testRow->Add(testLogin_, 0, wxALIGN_CENTER_VERTICAL);
    status_ = new SipStatusImage(providerPanel_, "loginState");
    testRow->Add(status_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    providerSizer->Add(testRow, 0, wxTOP, 5);
    providerPanel_->SetSizer(providerSizer);
    GetBox()->Add(providerPanel_, 0, wxEXPAND | wxALL, 10);
}

void SipWizardPage::BuildNoticePanel(wxWindow* box)
{
    notice_ = new wxPanel(box, wxID_ANY);
    notice_->SetName("notice");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(notice_, wxID_ANY, GetResourceBitmap("help_icon")), 0, wxALIGN_TOP | wxRIGHT,
             8);
    noticeLabel_ = new wxStaticText(notice_, wxID_ANY, ToWx(Translate("Notice: ")));
    noticeLabel_->SetName("noticeText");
    row->Add(noticeLabel_, 1, wxALIGN_TOP);
    notice_->SetSizer(row);
    GetBox()->Add(notice_, 0, wxEXPAND | wxALL, 10);
}

void SipWizardPage::HoldLargestSize()
{
    // Each mode with everything it may show (the advanced settings unfolded, a notice of a few
    // lines); the page keeps the largest of these as its smallest size.
    noticeLabel_->SetLabel(ToWx(SipFieldHelpText(SipField::AuthId)));
    noticeLabel_->Wrap(kWrap);
    wxSize largest;
    for (wxWindow* panel : {createPanel_, importPanel_, providerPanel_})
    {
        for (wxWindow* other : {createPanel_, importPanel_, providerPanel_})
            other->Show(other == panel);
        largest.IncTo(GetBox()->CalcMin());
    }
    SetMinSize(largest);
    collapsed_ = true;
    ShowFolding();
    notice_->Hide();
    importPanel_->Hide();
    providerPanel_->Hide();
    createPanel_->Show();
}

void SipWizardPage::WatchFocus(wxWindow* field)
{
    field->Bind(wxEVT_SET_FOCUS,
                [this](wxFocusEvent& event)
                {
                    event.Skip();
                    CallAfter([this] { ShowFieldHelp(); });
                });
}

void SipWizardPage::SetMode(int32_t mode)
{
    mode_ = mode;
    const char* title = nullptr;
    if (mode == SipChoice::Create)
    {
        title = "Create VORLAN contact address";
    }
    else if (mode == SipChoice::Import)
    {
        title = "Import VORLAN contact address";
    }
    else if (mode == SipChoice::OtherProvider)
    {
        title = "Configure a SIP account";
    }
    if (title == nullptr)
        return;
    GetBox()->GetStaticBox()->SetLabel(ToWx(Translate(title)));
    createPanel_->Show(mode == SipChoice::Create);
    importPanel_->Show(mode == SipChoice::Import);
    providerPanel_->Show(mode == SipChoice::OtherProvider);
    notice_->Hide();
    Layout();
}

void SipWizardPage::ReloadSettings()
{
    SipController* controller = SipController::GetInstance();
    // The controller tells the page the stored account (and state 5) as one of its views.
    controller->LoadConfig(true);
    loginTested_ = false;
    testPending_ = false;
    RefreshTestLogin();
}

void SipWizardPage::FocusFirstField()
{
    if (mode_ == SipChoice::Create)
    {
        create_->GetUserNameField()->GetTextControl()->SetFocus();
    }
    else if (mode_ == SipChoice::Import)
    {
        importName_->SetFocus();
    }
    else if (mode_ == SipChoice::OtherProvider)
    {
        address_->SetFocus();
        address_->SelectAll();
    }
}

bool SipWizardPage::IsComplete()
{
    switch (mode_)
    {
    case SipChoice::Create:
        return create_->Validate();
    case SipChoice::Import:
        return IsImportUserName(Trimmed(importName_)) && IsImportPassword(Trimmed(importPassword_));
    case SipChoice::OtherProvider:
        return IsProviderFormComplete(FromWx(address_->GetValue()), FromWx(port_->GetValue()),
                                      FromWx(period_->GetValue()));
    default:
        return true;
    }
}

void SipWizardPage::EnableForwardHere(bool enabled)
{
    if (GetWizard()->GetCurrentPage() == this)
        GetWizard()->EnableForward(enabled);
}

void SipWizardPage::OnTextChanged(TextControl& control)
{
    if (&control == importName_ || &control == importPassword_)
    {
        EnableForwardHere(IsComplete());
        ShowFieldHelp();
        return;
    }
    // Any change of the account makes Next log in again.
    loginTested_ = false;
    status_->ShowState(SipAccountState::kNotRegistered);
    SipController* controller = SipController::GetInstance();
    const std::string text = FromWx(control.GetValue());
    if (&control == address_)
    {
        controller->SetSipAddress(this, TrimBoth(text));
    }
    else if (&control == password_)
    {
        controller->SetPassword(this, text);
    }
    else if (&control == authId_)
    {
        controller->SetAuthId(this, TrimBoth(text));
    }
    else if (&control == registrar_)
    {
        controller->SetRegistrar(this, TrimBoth(text));
    }
    else if (&control == proxy_)
    {
        controller->SetProxy(this, TrimBoth(text));
    }
    else if (&control == port_)
    {
        controller->SetPort(this, LeadingDecimal(text));
    }
    else if (&control == period_)
    {
        controller->SetRegistrationTime(this, LeadingDecimal(text));
    }
    RefreshTestLogin();
    EnableForwardHere(IsComplete());
    ShowFieldHelp();
}

void SipWizardPage::OnTextEnter(TextControl& control)
{
    (void)control;
    ShowFieldHelp();
}

void SipWizardPage::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect == Aspect::TextValidity && (mode_ == SipChoice::Create || mode_ == SipChoice::Import))
        EnableForwardHere(IsComplete());
    if (aspect == Aspect::TextValidity || aspect == Aspect::TextChanged || aspect == Aspect::TextEnter)
        ShowFieldHelp();
}

void SipWizardPage::RefreshTestLogin()
{
    testLogin_->Enable(socketOpen_ && !Trimmed(address_).empty());
}

void SipWizardPage::OnToggleAdvanced()
{
    collapsed_ = !collapsed_;
    ShowFolding();
}

void SipWizardPage::ShowFolding()
{
    fold_->SetBitmap(GetResourceBitmap(collapsed_ ? "collapse_down_16_icon" : "collapse_up_16_icon"));
    const std::string tip =
        Translate(collapsed_ ? "Show advanced SIP settings" : "Hide advanced SIP settings");
    fold_->SetToolTip(ToWx(tip));
    SetAccessibleName(fold_, tip);
    advancedLabel_->SetLabel(ToWx(Translate("Advanced SIP Settings")));
    advanced_->Show(!collapsed_);
    Layout();
}

void SipWizardPage::OnLanguageSwitched()
{
    ShowFolding();
    if (notice_->IsShown())
        ShowFieldHelp();
    Layout();
}

std::string SipWizardPage::FieldHelp() const
{
    const wxWindow* focused = wxWindow::FindFocus();
    if (focused == nullptr)
        return std::string();
    const struct
    {
        const wxWindow* field;
        SipField help;
    } provider[] = {{address_, SipField::Address}, {password_, SipField::Password},
                    {authId_, SipField::AuthId},   {registrar_, SipField::Registrar},
                    {proxy_, SipField::Proxy},     {port_, SipField::Port},
                    {period_, SipField::Period}};
    for (const auto& row : provider)
    {
        if (row.field == focused)
            return SipFieldHelpText(row.help);
    }
    const struct
    {
        const wxWindow* field;
        const char* key;
    } fixed[] = {
        {importName_,
         "Please enter your username here, that you have chosen at VORLAN user account creation. "
         "Alternatively you can enter your contact address."},
        {importPassword_,
         "Please enter the password here, which you entered at creation of your VORLAN user account."},
        {create_->GetPasswordField()->GetTextControl(),
         "Please enter a password for your vorlan user account here. It has to have at least 6 and at most "
         "25 "
         "characters. Following characters are allowed: A-Z a-z 0-9 . ! # $ % && ' * + - / = ? ^ _ ` { | } "
         "~"},
        {create_->GetConfirmationField()->GetTextControl(), "To avoid typing errors repeat your password."},
        {create_->GetEmailField()->GetTextControl(),
         "Please enter your e-mail address here. To this address an activation link is sent."},
    };
    for (const auto& row : fixed)
    {
        if (row.field == focused)
            return Translate(row.key);
    }
    ValidatingTextPanel* userName = create_->GetUserNameField();
    if (focused != userName->GetTextControl())
        return std::string();
    const std::string help = Translate(
        "Please enter a desired user name here. The user name is a part of your later contact address. "
        "It has to have at least 3 and at most 64 characters. Following characters are allowed: A-Z a-z "
        "0-9 . - _");
    std::string name;
    if (!userName->GetValue(name))
        return help;
    return UserNameHelpWithExample(help, Translate("So your address could be for example:"), name,
                                   SipController::GetInstance()->GetDomain());
}

void SipWizardPage::ShowFieldHelp()
{
    const std::string help = FieldHelp();
    if (help.empty())
    {
        if (notice_->IsShown())
        {
            notice_->Hide();
            Layout();
        }
        return;
    }
    const int width = std::max(200, std::min(GetWizard()->GetClientSize().x - kNoticeMargin,
                                             GetBox()->GetStaticBox()->GetClientSize().x - 60));
    noticeLabel_->SetLabel(ToWx(help));
    noticeLabel_->Wrap(width);
    noticeLabel_->SetMinSize(wxSize(width, -1));
    noticeLabel_->SetMaxSize(wxSize(width, -1));
    notice_->Show();
    Layout();
}

void SipWizardPage::OnTestLogin()
{
    loginTested_ = true;
    testPending_ = true;
    testLogin_->Enable(false);
    status_->StartAnimation();
    SipUserInfo info =
        BuildTestLoginInfo(ProviderTexts(address_, password_, authId_, registrar_, proxy_, port_, period_));
    if (!SipController::GetInstance()->TestLogin(this, info, GetWizard()))
        SetRegistrationResult(SipAccountState::kNotRegistered);
}

void SipWizardPage::SetSipAddress(const std::string& address)
{
    if (mode_ == SipChoice::OtherProvider)
        address_->ChangeValue(ToWx(WithoutSipScheme(address)));
    RefreshTestLogin();
}

void SipWizardPage::SetPassword(const std::string& password)
{
    if (mode_ == SipChoice::OtherProvider)
        password_->ChangeValue(ToWx(password));
}

void SipWizardPage::SetAuthId(const std::string& authId)
{
    authId_->ChangeValue(ToWx(authId));
}

void SipWizardPage::SetRegistrar(const std::string& registrar)
{
    registrar_->ChangeValue(ToWx(registrar));
}

void SipWizardPage::SetProxy(const std::string& proxy)
{
    proxy_->ChangeValue(ToWx(proxy));
}

void SipWizardPage::SetPort(int32_t port)
{
    port_->ChangeValue(port > 0 ? ToWx(std::to_string(port)) : wxString());
}

void SipWizardPage::SetRegistrationTime(int32_t seconds)
{
    period_->ChangeValue(seconds > 0 ? ToWx(std::to_string(seconds)) : wxString());
}

void SipWizardPage::SetRegistrationState(int32_t state)
{
    if (state == SipAccountState::kSent)
    {
        status_->StartAnimation();
        testLogin_->Enable(false);
        return;
    }
    RefreshTestLogin();
    status_->ShowState(state);
}

void SipWizardPage::SetRegistrationResult(int32_t state)
{
    status_->StopAnimation();
    if (state != SipAccountState::kUnregistered)
    {
        RefreshTestLogin();
        status_->ShowState(state);
    }
    if (!testPending_ || state == SipAccountState::kUnregistered)
        return;
    // The answer to Test login: only a registration counts as tested, so that Next after a
    // failed test logs in again and reports the failure rather than going on.
    testPending_ = false;
    loginTested_ = state == SipAccountState::kRegistered;
    if (loginTested_)
        ShowRegistrationSuccess(GetWizard());
}

void SipWizardPage::SetSocketOpen(bool open)
{
    socketOpen_ = open;
    RefreshTestLogin();
}

bool SipWizardPage::Apply()
{
    SipController* controller = SipController::GetInstance();
    switch (mode_)
    {
    case SipChoice::OtherProvider:
        controller->SetActivated(nullptr, 1);
        if (loginTested_)
            return controller->SaveConfig(false, true);
        loginTested_ = controller->ApplySettingsAndLogin(GetWizard());
        return loginTested_;
    case SipChoice::Import:
        controller->SetActivated(nullptr, 2);
        return controller->ImportAccount(Trimmed(importName_), Trimmed(importPassword_), GetWizard(), true);
    case SipChoice::Create:
    {
        controller->SetActivated(nullptr, 2);
        Config* config = Config::GetInstance();
        std::string lowered = create_->GetUserName();
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const CreateUser request(config->GetUserInfoForename(), config->GetUserInfoSurname(),
                                 config->GetUserInfoNickname(), lowered, create_->GetPassword(),
                                 create_->GetEmail(), Language::GetInstance()->GetLanguageCode());
        return controller->CreateAccount(request, GetWizard(), true);
    }
    default:
        return false;
    }
}
