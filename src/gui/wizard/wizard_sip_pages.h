// The first-run wizard's SIP pages: the choice of a contact address and the account page in its
// three modes (a new account, an imported one, another provider's).
#pragma once

#include <cstdint>

#include "gui/controls/choice_controls.h"
#include "gui/sip/sip_view.h"
#include "gui/wizard/wizard_pages.h"

class BitmapButton;
class Button;
class Label;
class RadioButton;
class SipCreatePanel;
class SipStatusImage;
class wxStaticText;

class SipChoiceWizardPage : public WizardPageBase
{
public:
    explicit SipChoiceWizardPage(ConfigWizard* wizard);
    int32_t GetSelection() const;
    void SetSelection(int32_t activated);

private:
    RadioButton* keep_ = nullptr;
    RadioButton* create_ = nullptr;
    RadioButton* import_ = nullptr;
    RadioButton* provider_ = nullptr;
    RadioButton* noSip_ = nullptr;
};

// The SIP account page in the chosen mode: the account service's creation form, the import of
// one of its accounts, or another provider's account with Test login and its status image, the
// advanced settings folded in at first. A notice area under the form explains the field that has
// the keyboard. As a view of the SIP account controller it shows the account and its
// registration state. GUI thread.
class SipWizardPage : public WizardPageBase, public TextControlObserver, public SipView
{
public:
    explicit SipWizardPage(ConfigWizard* wizard);
    ~SipWizardPage() override;

    void SetMode(int32_t mode);
    int32_t GetMode() const { return mode_; }
    void ReloadSettings();
    void FocusFirstField();
    bool IsComplete();
    bool Apply();
    void OnLanguageSwitched() override;
    // The wizard asks before it leaves the page. The modes' checks are those of Next (Apply); the
    // toolkit's own round over the child windows would also ask the hidden forms (the creation
    // form refuses while empty) and keep the import and provider modes from ever going on.
    bool Validate() override { return true; }

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override;
    // The create form's and the import fields' notices.
    void UpdateText(int32_t aspect, std::string text) override;

    // SipView.
    void SetEnabled(bool enabled) override { Enable(enabled); }
    void SetSipAddress(const std::string& address) override;
    void SetPassword(const std::string& password) override;
    void SetAuthId(const std::string& authId) override;
    void SetRegistrar(const std::string& registrar) override;
    void SetProxy(const std::string& proxy) override;
    void SetPort(int32_t port) override;
    void SetRegistrationTime(int32_t seconds) override;
    void SetRegistrationState(int32_t state) override;
    void SetRegistrationResult(int32_t state) override;
    void SetSocketOpen(bool open) override;
    bool ShowsPassword() const override { return true; }

private:
    void BuildCreatePanel(wxWindow* box);
    void BuildImportPanel(wxWindow* box);
    void BuildProviderPanel(wxWindow* box);
    void BuildNoticePanel(wxWindow* box);
    // The page's smallest size is that of its largest mode, so the wizard never cuts a form.
    void HoldLargestSize();
    void OnTestLogin();
    void OnToggleAdvanced();
    void ShowFolding();
    void RefreshTestLogin();
    void ShowFieldHelp();
    // The help for the focused field, or empty.
    std::string FieldHelp() const;
    void EnableForwardHere(bool enabled);
    void WatchFocus(wxWindow* field);

    int32_t mode_ = SipChoice::Create;
    bool loginTested_ = false;
    // Set by Test login until its result came: only that result opens the success box.
    bool testPending_ = false;
    bool socketOpen_ = false;
    bool collapsed_ = true;
    wxWindow* createPanel_ = nullptr;
    wxWindow* importPanel_ = nullptr;
    wxWindow* providerPanel_ = nullptr;
    wxWindow* advanced_ = nullptr;
    wxWindow* notice_ = nullptr;
    wxStaticText* noticeLabel_ = nullptr;
    Label* advancedLabel_ = nullptr;
    BitmapButton* fold_ = nullptr;
    Button* testLogin_ = nullptr;
    SipStatusImage* status_ = nullptr;
    SipCreatePanel* create_ = nullptr;
    TextControl* importName_ = nullptr;
    TextControl* importPassword_ = nullptr;
    TextControl* address_ = nullptr;
    TextControl* password_ = nullptr;
    TextControl* authId_ = nullptr;
    TextControl* registrar_ = nullptr;
    TextControl* proxy_ = nullptr;
    TextControl* port_ = nullptr;
    TextControl* period_ = nullptr;
};
