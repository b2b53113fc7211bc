// SipController: the keeper of the profile's SIP account: its settings, its registration and the account
// service flows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "gui/sip/account_records.h"
#include "gui/sip/sip_flow_ui.h"
#include "gui/sip/sip_view.h"
#include "gui/sip/vesk_controller.h"

class Config;
class SipUserInfo;
class wxWindow;

// Holds a working copy of the account (activation, address, password, auth id, registrar,
// proxy, port, registration and refresh time) with a change mark per setting, tells its
// views, writes the marked settings to the profile (the password as the profile stores it,
// never logged), registers the account with the SIP module (SetSipUserInfoEvent) or
// unregisters it (UnregisterSipEvent) and turns the module's registration results into an
// account state, one error box per failure, and the outcome of the flows that wait for them.
//
// The flows for the SIP pages and the first-run wizard (each returns true on success and
// leaves why not in GetLastAnswer: 0 success, 1 "Adapt input" or cancelled, 2 the cancel
// choice, -1 otherwise):
// - ApplySettingsAndLogin: saves the settings and logs in behind a waiting dialog;
// - CreateAccount / ImportAccount: a request to the account service behind a waiting
//   dialog; the account it returns is stored (save true: written at once, as the wizard
//   wants; false: taken and marked changed, for the options window to write) and registered.
// A view learns that a login worked from SetRegistrationResult with 4 (SipAccountState::
// kRegistered) and only from that.
//
// Every call comes in the GUI thread: the event bridge forwards SipRegisterResponseEvent,
// the socket state and the profile's shut-down; the account service's answers come through
// the bridge too. The event sender part sends to the SIP module.
class SipController : public EventSender, public VeskObserver
{
public:
    // The client context's controller (a fault when none exists), or null (GetExisting).
    static SipController* GetInstance();
    static SipController* GetExisting();

    // Where the account service is and how its answers reach the GUI thread (the event
    // bridge); replaces the client (pending requests are dropped). poster: tests only.
    void SetAccountService(EventReceiver* receiver, const AccountServiceSettings& settings,
                           VeskController::Poster poster = VeskController::Poster());
    VeskController* GetAccountService() const { return vesk_.get(); }
    // Whether the system settings name an account service: without one no contact address can
    // be created or imported.
    bool HasAccountService() const { return vesk_ != nullptr && !vesk_->GetSettings().baseUrl.empty(); }
    // The waiting dialog and boxes of the flows; without one, flows end at once with -1.
    void SetFlowUi(std::unique_ptr<SipFlowUi> ui) { ui_ = std::move(ui); }
    SipFlowUi* GetFlowUi() const { return ui_.get(); }
    // The parent of boxes shown without a message parent (the options window).
    void SetDefaultParent(std::function<wxWindow*()> parent) { defaultParent_ = std::move(parent); }

    void AddView(SipView* view);
    void RemoveView(SipView* view);

    // The account settings. Each setter marks its setting changed and tells every view
    // state 5; calls made while the controller tells its views are ignored.
    void SetActivated(SipView* view, int32_t value);
    void SetSipAddress(SipView* view, const std::string& address);
    void SetPassword(SipView* view, const std::string& password);
    void SetAuthId(SipView* view, const std::string& authId);
    void SetRegistrar(SipView* view, const std::string& registrar);
    void SetProxy(SipView* view, const std::string& proxy);
    void SetPort(SipView* view, int32_t port);
    void SetRegistrationTime(SipView* view, int32_t seconds);
    void SetModified(bool modified);

    int32_t GetActivated() const { return activated_; }
    const std::string& GetSipAddress() const { return sipAddress_; }
    const std::string& GetAuthId() const { return authId_; }
    const std::string& GetRegistrar() const { return registrar_; }
    const std::string& GetProxy() const { return proxy_; }
    int32_t GetPort() const { return port_; }
    int32_t GetRegistrationTime() const { return registrationTimeS_; }
    int32_t GetAccountState() const { return accountState_; }
    bool IsSocketOpen() const { return socketOpen_; }
    int32_t GetLastAnswer() const { return lastAnswer_; }
    int32_t GetErrorNumber() const { return errorNumber_; }
    const std::string& GetErrorText() const { return errorText_; }
    // The domain of the last successful suggestion, else the service's default domain.
    std::string GetDomain() const;
    // The address the status bar shows: the SIP address without "sip:".
    std::string GetContactAddress() const;

    // Reads every SIP setting from the profile and tells the views; registers unless
    // noRegistration (then the views get state 5).
    void LoadConfig(bool noRegistration);
    void RevertChanges();
    // Writes the marked (all: every) setting, tells the views and, unless noRegistration
    // and when something changed, registers.
    bool SaveConfig(bool all, bool noRegistration);

    // Registers the held account; false when nothing was sent.
    bool Register(SipView* excluded);
    // Registers the given record, completed from the settings where it is empty.
    bool TestLogin(SipView* view, SipUserInfo& info, wxWindow* parent);
    void Unregister();

    bool ApplySettingsAndLogin(wxWindow* parent);
    bool CreateAccount(const CreateUser& request, wxWindow* parent, bool save);
    bool ImportAccount(const std::string& userName, const std::string& password, wxWindow* parent, bool save);
    int32_t SuggestUserName(const SuggestUser& request, wxWindow* parent, bool silent);
    void SetMessageParent(wxWindow* parent) { messageParent_ = parent; }

    // From the event bridge.
    void SipRegisterResponseEvent(int32_t result);
    void SetSocketOpen(bool open);
    void ProfileShutdownEvent(bool flag);

    // VeskObserver.
    void SuggestUserNameResult(int32_t cookie, const SuggestResponse& response) override;
    void CreateAccountResult(int32_t cookie, const ImportResponse& response) override;
    void ImportAccountResult(int32_t cookie, const ImportResponse& response) override;
    void RequestFailed(int32_t cookie, AccountRequestKind kind, const std::string& message,
                       int32_t code) override;

    // Registration-time limits of the SIP page (0 is the provider's default).
    static constexpr int32_t kMinRegistrationTimeS = 300;
    static constexpr int32_t kMaxRegistrationTimeS = 3600;
    // The number of the login error while the UDP socket is closed.
    static constexpr int32_t kSocketClosedNumber = 6999;

private:
    enum Changed
    {
        ChangedActivated,
        ChangedAddress,
        ChangedAuthId,
        ChangedPassword,
        ChangedRegistrar,
        ChangedProxy,
        ChangedPort,
        ChangedTime,
        ChangedCount
    };

    template <class T> friend class ContextMember;
    SipController();
    ~SipController() override;

    // Kind 1: activation, address and password; 2: the advanced settings; other: all.
    void NotifyViews(int kind);
    void TellViews(const std::function<void(SipView&)>& tell, const SipView* except = nullptr);
    void TellState(int32_t state, const SipView* except = nullptr);
    bool Change(Changed which);
    bool SendRegistration(const SipUserInfo& info);
    wxWindow* BoxParent() const;
    int ShowBox(wxWindow* parent, const SipFlowUi::Box& box);
    void EndWaiting(int result);
    bool IsWaiting() const { return ui_ && ui_->IsWaiting(); }
    // The answer to a flow's account request (creation or import).
    void AccountAnswer(int32_t cookie, AccountRequestKind kind, const ImportResponse& response);
    void StoreAccountData(const SipConfigData& data);
    void SetLoginFailure(int32_t result);
    // Registers and waits for the result in the waiting dialog; how the dialog ended.
    int WaitForLogin(wxWindow* parent);
    // Runs an account flow's waiting dialog and shows its outcome box; the flow's result.
    bool RunAccountFlow(AccountRequestKind kind, wxWindow* parent);
    // RunAccountFlow's parts: the wait's result once a time-out or cancel is settled (0 done,
    // 2 failed with errorText_, else cancelled), and the box that tells it (no caption: none).
    int SettleAccountWait(int waited);
    SipFlowUi::Box AccountFlowBox(bool creation, int waited);
    VeskController& Service();

    Config* config_;
    std::unique_ptr<SipFlowUi> ui_;
    std::unique_ptr<VeskController> vesk_;
    std::function<wxWindow*()> defaultParent_;
    wxWindow* messageParent_ = nullptr;
    std::vector<SipView*> views_;

    std::vector<std::string> suggestedNames_;
    std::string domain_;
    CreateUser keptCreation_;
    std::string accountAddress_;
    int32_t accountState_ = SipAccountState::kNotRegistered;
    int32_t activated_ = -1;
    int32_t errorNumber_ = 0;
    int32_t lastAnswer_ = 0;
    std::string errorText_;

    std::string sipAddress_;
    std::string password_;
    std::string authId_;
    std::string registrar_;
    std::string proxy_;
    int32_t port_ = 0;
    int32_t registrationTimeS_ = 0;
    int32_t refreshTimeS_ = 0;
    bool changed_[ChangedCount] = {};

    bool loginInProgress_ = false;
    bool failureReported_ = false;
    bool showErrors_ = true;
    bool saveAccount_ = false;
    bool notifying_ = false;
    bool socketOpen_ = false;
    bool registrationPending_ = false;

    // The account flow in progress: the cookie its answer must carry, whether its creation
    // was sent again after a 452, and whether an account of it was stored.
    int32_t flowCookie_ = 0;
    bool flowResent_ = false;
    bool flowStored_ = false;
    // The suggestion requests waiting for their answer: cookie -> silent and message parent.
    struct SuggestRequest
    {
        bool silent = false;
        wxWindow* parent = nullptr;
    };
    std::map<int32_t, SuggestRequest> suggestions_;
};
