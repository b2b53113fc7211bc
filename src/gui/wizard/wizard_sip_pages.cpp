// The first-run wizard's SIP choice and SIP account pages.
#include "gui/wizard/wizard_sip_pages.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include <algorithm>

#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/wx_text.h"
#include "gui/sip/account_records.h"
#include "gui/sip/sip_account_dialogs.h"
#include "gui/sip/sip_controller.h"
#include "gui/wizard/config_wizard.h"
#include "gui/wizard/wizard_rules.h"
#include "languages/service/language.h"

namespace
{

constexpr int kWrap = 500;

AbstractControlFactory* Factory()
{
    return AbstractControlFactory::GetInstance();
}

// A text field's text trimmed at both ends.
std::string Trimmed(const TextControl* field)
{
    return TrimBoth(FromWx(field->GetValue()));
}

} // namespace

// --- SIP choice ----------------------------------------------------------------------------

SipChoiceWizardPage::SipChoiceWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::SipChoice, "Setup user account")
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
    // Without a choice ever made there is nothing to keep.
    keep_->Show(activated >= 0);
    (activated < 0 ? create_ : keep_)->SetValue(true);
    Layout();
}

// --- SIP account ---------------------------------------------------------------------------

SipWizardPage::SipWizardPage(ConfigWizard* wizard)
    : WizardPageBase(wizard, WizardPage::SipAccount, "Create VORLAN contact address")
{
    wxWindow* box = GetBox()->GetStaticBox();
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
    importGrid->Add(Factory()->CreateLabel(importPanel_, wxID_ANY, "Username: ", 0, -1), 0,
                    wxALIGN_CENTER_VERTICAL);
    importName_ = Factory()->CreateTextControl(importPanel_, wxID_ANY, "", 0, this);
    importName_->SetMaxLength(kImportUserNameLimit);
    importName_->SetName("Username: ");
    SetAccessibleName(importName_, Translate("Username: "));
    importGrid->Add(importName_, 1, wxEXPAND);
    importGrid->Add(Factory()->CreateLabel(importPanel_, wxID_ANY, "Password: ", 0, -1), 0,
                    wxALIGN_CENTER_VERTICAL);
    importPassword_ = Factory()->CreateTextControl(importPanel_, wxID_ANY, "", wxTE_PASSWORD, this);
    importPassword_->SetMaxLength(kImportPasswordLimit);
    importPassword_->SetName("Password: ");
    SetAccessibleName(importPassword_, Translate("Password: "));
    importGrid->Add(importPassword_, 1, wxEXPAND);
    importSizer->Add(importGrid, 0, wxEXPAND);
    importPanel_->SetSizer(importSizer);
    GetBox()->Add(importPanel_, 0, wxEXPAND | wxALL, 10);

    // Another provider's account: address, password and the advanced settings.
    providerPanel_ = new wxPanel(box, wxID_ANY);
    auto* providerSizer = new wxBoxSizer(wxVERTICAL);
    providerSizer->Add(
        Factory()->CreateLabel(providerPanel_, wxID_ANY,
                               "To configure a SIP account of an alternatively provider please enter "
                               "your SIP address and\nalternatively your password. Further data you "
                               "can configure in advanced settings.",
                               0, kWrap),
        0, wxBOTTOM, 10);
    auto* grid = new wxFlexGridSizer(7, 2, 7, 7);
    grid->AddGrowableCol(1);
    const wxTextValidator digits(wxFILTER_DIGITS);
    struct Field
    {
        const char* key;
        TextControl** field;
        int id;
        long style;
        bool numeric;
    };
    for (const Field& f :
         {Field{"SIP address: ", &address_, 5, 0, false},
          Field{"Password: ", &password_, 6, wxTE_PASSWORD, false},
          Field{"Auth.-ID: ", &authId_, 7, 0, false}, Field{"SIP Registrar: ", &registrar_, 8, 0, false},
          Field{"SIP Proxy: ", &proxy_, 9, 0, false}, Field{"SIP Port: ", &port_, 10, 0, true},
          Field{"Registration period: ", &period_, 11, 0, true}})
    {
        grid->Add(Factory()->CreateLabel(providerPanel_, wxID_ANY, f.key, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
        *f.field = Factory()->CreateTextControl(providerPanel_, f.id, "", f.style, this);
        (*f.field)->SetName(f.key);
        SetAccessibleName(*f.field, Translate(f.key));
        if (f.numeric)
            (*f.field)->SetValidator(digits);
        grid->Add(*f.field, 1, wxEXPAND);
    }
    providerSizer->Add(grid, 0, wxEXPAND);
    providerPanel_->SetSizer(providerSizer);
    GetBox()->Add(providerPanel_, 0, wxEXPAND | wxALL, 10);
    importPanel_->Hide();
    providerPanel_->Hide();
    FinishLayout();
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
    Layout();
}

void SipWizardPage::ReloadSettings()
{
    SipController* controller = SipController::GetInstance();
    controller->LoadConfig(true);
    std::string address = controller->GetSipAddress();
    if (address.rfind("sip:", 0) == 0)
        address.erase(0, 4);
    address_->ChangeValue(ToWx(address));
    authId_->ChangeValue(ToWx(controller->GetAuthId()));
    registrar_->ChangeValue(ToWx(controller->GetRegistrar()));
    proxy_->ChangeValue(ToWx(controller->GetProxy()));
    port_->ChangeValue(controller->GetPort() > 0 ? ToWx(std::to_string(controller->GetPort())) : wxString());
    period_->ChangeValue(controller->GetRegistrationTime() > 0
                             ? ToWx(std::to_string(controller->GetRegistrationTime()))
                             : wxString());
    loginTested_ = false;
}

void SipWizardPage::FocusFirstField()
{
    if (mode_ == SipChoice::Import)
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
        return !Trimmed(address_).empty() && IsSipPortText(FromWx(port_->GetValue())) &&
               IsRegistrationPeriodText(FromWx(period_->GetValue()));
    default:
        return true;
    }
}

void SipWizardPage::OnTextChanged(TextControl& control)
{
    loginTested_ = false;
    if (&control == importName_ || &control == importPassword_)
    {
        if (GetWizard()->GetCurrentPage() == this)
            GetWizard()->EnableForward(IsComplete());
        return;
    }
    SipController* controller = SipController::GetInstance();
    const std::string text = FromWx(control.GetValue());
    if (&control == address_)
    {
        controller->SetSipAddress(nullptr, TrimBoth(text));
    }
    else if (&control == password_)
    {
        controller->SetPassword(nullptr, text);
    }
    else if (&control == authId_)
    {
        controller->SetAuthId(nullptr, TrimBoth(text));
    }
    else if (&control == registrar_)
    {
        controller->SetRegistrar(nullptr, TrimBoth(text));
    }
    else if (&control == proxy_)
    {
        controller->SetProxy(nullptr, TrimBoth(text));
    }
    else if (&control == port_)
    {
        controller->SetPort(nullptr, LeadingDecimal(text));
    }
    else if (&control == period_)
    {
        controller->SetRegistrationTime(nullptr, LeadingDecimal(text));
    }
    if (GetWizard()->GetCurrentPage() == this)
        GetWizard()->EnableForward(IsComplete());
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
