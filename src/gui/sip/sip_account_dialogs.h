// SipCreatePanel, SipCreateDialog, SipImportDialog: creating and importing an account at the account service.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"
#include "gui/sip/account_records.h"
#include "gui/sip/sip_view.h"

class Button;
class ValidatingTextPanel;
class wxMenu;
class wxStaticBitmap;

// The account creation form: the wanted user name with Suggest (the service's proposals in
// a menu, the first 20), the password twice and the e-mail address. Its four fields notify the
// field observer given by its host (aspects 177 and 178); Validate is true when all four match
// and the passwords are equal. Also hosted by the first-run wizard's SIP page. GUI thread.
class SipCreatePanel : public wxPanel, public Observer, public SipView
{
public:
    static constexpr size_t kMaxSuggestions = 20;
    static constexpr int kFirstSuggestionId = 2;

    SipCreatePanel(wxWindow* parent, wxWindowID id, Observer* fieldObserver);
    ~SipCreatePanel() override;

    bool Validate() override;
    std::string GetUserName() const;
    std::string GetPassword() const;
    std::string GetEmail() const;
    // Puts a name into the user-name field as if typed.
    void SetUserName(const std::string& name);
    void StopAnimation();

    ValidatingTextPanel* GetUserNameField() const { return userName_; }
    ValidatingTextPanel* GetPasswordField() const { return password_; }
    ValidatingTextPanel* GetConfirmationField() const { return confirmation_; }
    ValidatingTextPanel* GetEmailField() const { return email_; }

    // The menu the last suggestion answer made (null before one), for tests.
    wxMenu* GetSuggestionMenu() const { return menu_.get(); }
    bool IsSuggestionPending() const { return pending_; }

    void SetEnabled(bool enabled) override { Enable(enabled); }
    void UserNamesSuggested(const std::vector<std::string>& names, int32_t returnCode) override;
    void SuggestFailed() override;

    void UpdateText(int32_t aspect, std::string text) override;
    void Update() override;

private:
    void OnSuggest();
    void OnTimer(wxTimerEvent& event);
    void OnSuggestionChosen(wxCommandEvent& event);
    ValidatingTextPanel* AddField(wxSizer* grid, const std::string& labelKey, long style, const char* pattern,
                                  int limit);
    void SetToolTips();

    ValidatingTextPanel* userName_ = nullptr;
    ValidatingTextPanel* password_ = nullptr;
    ValidatingTextPanel* confirmation_ = nullptr;
    ValidatingTextPanel* email_ = nullptr;
    Button* suggest_ = nullptr;
    wxStaticBitmap* gear_ = nullptr;
    std::unique_ptr<wxMenu> menu_;
    wxTimer timer_;
    int frame_ = 0;
    bool pending_ = false;
    std::vector<std::unique_ptr<ScopedAttachment>> attachments_;
    ScopedAttachment language_;
};

// The modal dialog around the creation form: Create sends the request through the SIP account
// controller, which shows the waiting dialog and every outcome; the dialog closes on success or
// "Cancel creation" and stays with its input on "Adapt input".
class SipCreateDialog : public Dialog
{
public:
    explicit SipCreateDialog(wxWindow* parent);
    ~SipCreateDialog() override;

    SipCreatePanel* GetForm() const { return form_; }
    void UpdateText(int32_t aspect, std::string text) override;
    // Creates the account; true when the dialog ends.
    bool OnCreate();

private:
    void OnCancel();

    SipCreatePanel* form_ = nullptr;
    Button* create_ = nullptr;
};

// The modal import dialog: the user name (optionally with "@domain") and the password.
class SipImportDialog : public Dialog
{
public:
    explicit SipImportDialog(wxWindow* parent);
    ~SipImportDialog() override;

    void UpdateText(int32_t aspect, std::string text) override;
    bool OnImport();
    ValidatingTextPanel* GetUserNameField() const { return userName_; }
    ValidatingTextPanel* GetPasswordField() const { return password_; }
    Button* GetImportButton() const { return import_; }
    void UpdateTexts() override;

private:
    bool ReadFields();

    ValidatingTextPanel* userName_ = nullptr;
    ValidatingTextPanel* password_ = nullptr;
    Button* import_ = nullptr;
    std::string keptUserName_;
    std::string keptPassword_;
    ScopedAttachment userWatch_;
    ScopedAttachment passwordWatch_;
};

// The SIP page's buttons: each runs its dialog modally, centred on the parent.
void RunImportDialog(wxWindow* parent);
void RunCreateDialog(wxWindow* parent);
// The box after a Test login that registered.
void ShowRegistrationSuccess(wxWindow* parent);
