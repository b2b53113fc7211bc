// SipUserInfo: the SIP account a registration uses (address, credentials, servers, times, port).
#pragma once

#include <cstdint>
#include <string>

// Filled by whoever holds the account settings (the SIP account controller, the headless
// node) and handed to the SIP module in SetSipUserInfoEvent, which copies it.
class SipUserInfo
{
public:
    // The values a registration uses when the settings leave a number at 0.
    static constexpr int32_t kDefaultPort = 5060;
    static constexpr int32_t kDefaultRegistrationTimeS = 540;
    static constexpr int32_t kRefreshMarginS = 60;

    SipUserInfo() = default;
    virtual ~SipUserInfo() = default;
    SipUserInfo(const SipUserInfo&) = default;
    SipUserInfo& operator=(const SipUserInfo&) = default;

    const std::string& GetSipAddress() const { return sipAddress_; }
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetAuthId() const { return authId_; }
    const std::string& GetPassword() const { return password_; }
    const std::string& GetRegistrar() const { return registrar_; }
    const std::string& GetProxy() const { return proxy_; }
    int32_t GetRegistrationTimeS() const { return registrationTimeS_; }
    int32_t GetRefreshTimeS() const { return refreshTimeS_; }
    int32_t GetPort() const { return port_; }

    void SetSipAddress(const std::string& text) { sipAddress_ = text; }
    void SetUserName(const std::string& text) { userName_ = text; }
    void SetAuthId(const std::string& text) { authId_ = text; }
    void SetPassword(const std::string& text) { password_ = text; }
    void SetRegistrar(const std::string& text) { registrar_ = text; }
    void SetProxy(const std::string& text) { proxy_ = text; }
    void SetRegistrationTimeS(int32_t seconds) { registrationTimeS_ = seconds; }
    void SetRefreshTimeS(int32_t seconds) { refreshTimeS_ = seconds; }
    void SetPort(int32_t value) { port_ = value; }

    // The part of the SIP address after its first "@" (empty when there is none).
    std::string GetDomain() const;

    // Replaces the numbers that the settings left unset (0 or less) by the defaults:
    // port 5060, registration time 540 s, refresh time 60 s before the registration
    // ends (half the registration time when that is shorter than the margin). A
    // registration is therefore never sent with Expires 0 and never refreshed in a loop.
    void ApplyDefaultTimes();

private:
    std::string sipAddress_;
    std::string userName_;
    std::string authId_;
    std::string password_;
    std::string registrar_;
    std::string proxy_;
    int32_t registrationTimeS_ = 0;
    int32_t refreshTimeS_ = 0;
    int32_t port_ = 0;
};
