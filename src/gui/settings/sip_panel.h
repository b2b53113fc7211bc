// SipPanel: the options window's "User account" page: the user's names and the SIP account with its login
// state.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>

#include "gui/controls/choice_controls.h"
#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"
#include "gui/sip/sip_view.h"

class Button;
class CheckBox;
class RadioButton;
class SipStatusImage;
class SipUserInfo;
class wxNotebook;
enum class SipField;

// Three tabs: the names sent to conference partners with the display rule, the contact
// address (import or create an account at the account service, the login check box, the
// address and password, Test login with its state image) and the advanced SIP settings.
// The SIP fields keep nothing of their own: each change goes to the SIP account controller
// (while "Login contact address" is checked), which tells the page back as one of its
// views. Apply checks the names it changed, the port (0-65535) and the registration
// period (0 or 300-3600) before anything is written, then stores the names and has the
// controller save and register the account. GUI thread.
class SipPanel : public wxPanel, public AbstractControl, public SipView, public TextControlObserver
{
public:
    static constexpr int kNameLimit = 40;

    SipPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~SipPanel() override;

    // The page's part in the options window's apply protocol.
    SettingsPage* GetSettingsPage() { return &page_; }
    // Why the marked changes cannot be written (a language key), or empty.
    std::string CheckInput() const;
    void Write();
    void Cancel();
    void LoadConfig();
    void OnLanguageChanged() override;

    // SipView.
    void SetEnabled(bool enabled) override { Enable(enabled); }
    void SetActivated(int32_t value) override;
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

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override { (void)control; }

    // What Test login sends: the fields completed as the page completes them.
    SipUserInfo BuildLoginInfo() const;
    // Whether the address field holds more than "sip:" and blanks.
    bool HasSipAddress() const;
    TextControl* GetAddressField() const { return address_; }
    TextControl* GetPasswordField() const { return password_; }
    TextControl* GetAuthIdField() const { return authId_; }
    TextControl* GetRegistrarField() const { return registrar_; }
    TextControl* GetPortField() const { return port_; }
    TextControl* GetPeriodField() const { return period_; }
    TextControl* GetForenameField() const { return forename_; }

private:
    // The settings page of the options window, handing its calls to the panel (a window has a
    // Validate of its own, so the page is a part of the panel rather than one of its bases).
    class Page : public SettingsPage
    {
    public:
        explicit Page(SipPanel& panel) : panel_(panel) {}
        std::string ValidateChanges() override { return panel_.CheckInput(); }
        void Write() override { panel_.Write(); }
        void Cancel() override { panel_.Cancel(); }
        void LoadConfig() override { panel_.LoadConfig(); }
        void Changed() { NotifyChanged(); }

    private:
        SipPanel& panel_;
    };

    enum Mark
    {
        ForenameMark,
        SurnameMark,
        NicknameMark,
        DisplayRuleMark,
        MarkCount
    };

    wxWindow* BuildUserTab(wxWindow* parent);
    wxWindow* BuildContactTab(wxWindow* parent);
    wxWindow* BuildAdvancedTab(wxWindow* parent);
    TextControl* AddField(wxWindow* parent, wxSizer* grid, const std::string& labelKey, long style, int limit,
                          const SipField* help = nullptr);
    // The help button beside a field: its tip window with the translated help text.
    static wxWindow* AddHelp(wxWindow* parent, const std::string& labelKey, SipField field);
    wxSizer* AddTestLogin(wxWindow* parent, int index);
    void Changed(Mark mark);
    void OnLoginToggled();
    void RefreshTestButtons();
    void ShowStateImage(int32_t state);
    void StartAnimation();
    void TestLogin();
    void LoadNames();
    void ShowDisplayRule();
    int CheckedDisplayIndex() const;
    static void Fill(TextControl* field, const std::string& text);
    static int32_t NumberOf(const TextControl* field);

    wxNotebook* notebook_ = nullptr;
    TextControl* forename_ = nullptr;
    TextControl* surname_ = nullptr;
    TextControl* nickname_ = nullptr;
    std::array<RadioButton*, 4> displayRule_{};
    CheckBox* useNickname_ = nullptr;
    CheckBox* login_ = nullptr;
    wxPanel* loginPanel_ = nullptr;
    wxWindow* advanced_ = nullptr;
    TextControl* address_ = nullptr;
    TextControl* password_ = nullptr;
    TextControl* authId_ = nullptr;
    TextControl* registrar_ = nullptr;
    TextControl* proxy_ = nullptr;
    TextControl* port_ = nullptr;
    TextControl* period_ = nullptr;
    std::array<Button*, 2> testLogin_{};
    std::array<SipStatusImage*, 2> stateImage_{};
    std::array<bool, MarkCount> marks_{};
    Page page_{*this};
    bool socketOpen_ = false;
    bool testRequestedHere_ = false;
    bool filling_ = false;
};
