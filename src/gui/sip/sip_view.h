// SipView: what the SIP account controller tells its views (account fields, registration and socket state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SipController;

// A view attaches as the last step of its constructor and is told the whole account at
// once; it detaches first thing in its destructor. Views are told in their order of
// attachment; only attached views are told anything. The password goes only to views that
// show it (ShowsPassword), never to the status bar or the other views that only follow the
// registration. GUI thread.
class SipView
{
public:
    virtual ~SipView();

    virtual void SetEnabled(bool enabled) { (void)enabled; }
    // 0 no SIP, 1 another provider's account, 2 an account of the account service, -1 never chosen.
    virtual void SetActivated(int32_t value) { (void)value; }
    virtual void SetSipAddress(const std::string& address) { (void)address; }
    virtual void SetPassword(const std::string& password) { (void)password; }
    virtual void SetAuthId(const std::string& authId) { (void)authId; }
    virtual void SetRegistrar(const std::string& registrar) { (void)registrar; }
    virtual void SetProxy(const std::string& proxy) { (void)proxy; }
    virtual void SetPort(int32_t port) { (void)port; }
    virtual void SetRegistrationTime(int32_t seconds) { (void)seconds; }
    // Account states: 0 registration sent, 4 registered, 5 not registered or settings changed,
    // 6 registration failed, 7 unregistered (SetRegistrationResult only).
    virtual void SetRegistrationState(int32_t state) { (void)state; }
    virtual void SetRegistrationResult(int32_t state) { (void)state; }
    // The names of the last successful suggestion; they count only when returnCode is 200.
    virtual void UserNamesSuggested(const std::vector<std::string>& names, int32_t returnCode)
    {
        (void)names, (void)returnCode;
    }
    virtual void SetSocketOpen(bool open) { (void)open; }
    virtual void SuggestFailed() {}

    // Whether this view shows the password (the SIP pages do); others are never given it.
    virtual bool ShowsPassword() const { return false; }

    void AttachToController();
    void DetachFromController();

private:
    friend class SipController;
    SipController* controller_ = nullptr;
};

// The account states.
namespace SipAccountState
{
constexpr int32_t kSent = 0;
constexpr int32_t kRegistered = 4;
constexpr int32_t kNotRegistered = 5;
constexpr int32_t kFailed = 6;
constexpr int32_t kUnregistered = 7;
} // namespace SipAccountState
