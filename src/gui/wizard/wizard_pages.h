// The first-run wizard's pages: each loads and applies its own part of the settings; the
// wizard (config_wizard.h) decides their order.
#pragma once

#include <wx/wizard.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/choice_controls.h"
#include "gui/update/update_controller.h"
#include "gui/wizard/wizard_navigation.h"

class Button;
class CheckBox;
class ComboBox;
class ListBox;
class NetworkAdvancedDialog;
class ProxyDialog;
class UpdateCheckPanel;
class ConfigWizard;
class wxBoxSizer;
class wxStaticBoxSizer;

class AbstractControlFactory;
class TextControl;

// What the wizard's page files share: the program's control factory, a field's text trimmed at
// both ends, and the width at which the pages' texts wrap.
namespace wizard_page
{
constexpr int kWrap = 500;
AbstractControlFactory* Factory();
std::string Trimmed(const TextControl* field);
} // namespace wizard_page

// A page of the wizard: its place in the order (asked of the wizard's navigation) and the
// common frame, a group box with the page title.
class WizardPageBase : public wxWizardPage, public Observer
{
public:
    // The support and manual buttons take the page's own ids (any when not given).
    WizardPageBase(ConfigWizard* wizard, WizardPage page, const std::string& titleKey,
                   int supportId = wxID_ANY, int manualId = wxID_ANY);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    WizardPage GetPage() const { return page_; }
    ConfigWizard* GetWizard() const { return wizard_; }
    // After a language switch (the labels re-translate themselves).
    virtual void OnLanguageSwitched() {}

protected:
    // The group box's sizer, below the support and manual row; the page adds its controls.
    wxStaticBoxSizer* GetBox() const { return box_; }
    // Wraps up the layout once the page's controls are in.
    void FinishLayout();
    // Descriptive text of the page (wrapped at 500 pixels).
    void AddText(const std::string& key);

private:
    ConfigWizard* wizard_;
    WizardPage page_;
    wxStaticBoxSizer* box_ = nullptr;
};

class IntroductionWizardPage : public WizardPageBase
{
public:
    explicit IntroductionWizardPage(ConfigWizard* wizard);
    void StoreLanguage();
    // The list refilled, the selection kept.
    void OnLanguageSwitched() override;
    ComboBox* GetLanguageChoice() const { return languages_; }

private:
    void FillLanguages();
    void OnLanguageSelected();
    ComboBox* languages_ = nullptr;
};

// The bandwidth of the line, from the preset list or typed, and the buttons "Advanced" and
// "Proxy" that open the page's own advanced network and proxy dialogs (made with the page,
// kept while it lives, only shown and hidden). Their OK stores what they hold without telling
// the modules; the page's Apply (Next, and the wizard's cancel) applies them again, and the
// socket is opened by the connection check that follows Next.
class NetworkWizardPage : public WizardPageBase, public TextControlObserver
{
public:
    static constexpr int kPresetCount = 8;
    static constexpr int kUserDefined = 7;
    static constexpr int kMinimumKbps = 64;
    static constexpr int kAdvancedId = 5;
    static constexpr int kProxyId = 6;

    explicit NetworkWizardPage(ConfigWizard* wizard);
    // The bandwidth fields and both dialogs from the stored settings.
    void LoadConfig();
    // Both dialogs, then the bandwidth, then QoS is told.
    void Apply();
    NetworkAdvancedDialog* GetAdvancedDialog() const { return advanced_; }
    ProxyDialog* GetProxyDialog() const { return proxy_; }
    // "User defined" in the new language.
    void OnLanguageSwitched() override;

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override { (void)control; }

private:
    void FillPresets();
    void SelectPreset(int row);
    void ShowValues();
    void BuildDialogButtons();
    // Shows a dialog modally over the wizard (the buttons' handlers).
    void OnAdvanced();
    void OnProxy();

    std::array<int, kPresetCount> upload_{};
    std::array<int, kPresetCount> download_{};
    int selected_ = 2;
    bool suppressText_ = false;
    bool suppressList_ = false;
    ListBox* list_ = nullptr;
    TextControl* downloadField_ = nullptr;
    TextControl* uploadField_ = nullptr;
    NetworkAdvancedDialog* advanced_ = nullptr;
    ProxyDialog* proxy_ = nullptr;
};

// Offers the build the connection check found; watches the update controller, so that
// "Install update now" is shown, and can be ticked, only while the offer can be installed
// from here (a licence text and a program file to download).
class UpdateWizardPage : public WizardPageBase, public UpdateView
{
public:
    explicit UpdateWizardPage(ConfigWizard* wizard);
    ~UpdateWizardPage() override;
    void SetInstallChecked(bool checked);
    bool IsInstallChecked() const;
    bool IsInstallable() const { return installable_; }

    void UpdateInfoReceived(const UpdateCheckParams& info) override;

private:
    UpdateCheckPanel* details_ = nullptr;
    CheckBox* install_ = nullptr;
    bool installable_ = false;
};

class UserProfileWizardPage : public WizardPageBase, public TextControlObserver
{
public:
    explicit UserProfileWizardPage(ConfigWizard* wizard);
    bool IsComplete() const;
    bool Apply(bool silent);
    void FocusFirst();

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override { (void)control; }

private:
    TextControl* forename_ = nullptr;
    TextControl* surname_ = nullptr;
    TextControl* nickname_ = nullptr;
    bool loading_ = false;
};

class LastWizardPage : public WizardPageBase
{
public:
    explicit LastWizardPage(ConfigWizard* wizard);
};
