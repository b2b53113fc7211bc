// The first-run wizard's SIP pages: the choice of a contact address and the account page in its
// three modes (a new account, an imported one, another provider's).
#pragma once

#include <cstdint>

#include "gui/controls/choice_controls.h"
#include "gui/wizard/wizard_pages.h"

class RadioButton;
class SipCreatePanel;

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

class SipWizardPage : public WizardPageBase, public TextControlObserver
{
public:
    explicit SipWizardPage(ConfigWizard* wizard);

    void SetMode(int32_t mode);
    int32_t GetMode() const { return mode_; }
    void ReloadSettings();
    void FocusFirstField();
    bool IsComplete();
    bool Apply();

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override { (void)control; }

private:
    int32_t mode_ = SipChoice::Create;
    bool loginTested_ = false;
    wxWindow* createPanel_ = nullptr;
    wxWindow* importPanel_ = nullptr;
    wxWindow* providerPanel_ = nullptr;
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
