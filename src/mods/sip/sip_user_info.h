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

    const std::string& GetSipAddress() const { return sipAddress; }
    const std::string& GetUserName() const { return userName; }
    const std::string& GetAuthId() const { return authId; }
    const std::string& GetPassword() const { return password; }
    const std::string& GetRegistrar() const { return registrar; }
    const std::string& GetProxy() const { return proxy; }
    int32_t GetRegistrationTimeS() const { return registrationTimeS; }
    int32_t GetRefreshTimeS() const { return refreshTimeS; }
    int32_t GetPort() const { return port; }

    void SetSipAddress(const std::string& text) { sipAddress = text; }
    void SetUserName(const std::string& text) { userName = text; }
    void SetAuthId(const std::string& text) { authId = text; }
    void SetPassword(const std::string& text) { password = text; }
    void SetRegistrar(const std::string& text) { registrar = text; }
    void SetProxy(const std::string& text) { proxy = text; }
    void SetRegistrationTimeS(int32_t seconds) { registrationTimeS = seconds; }
    void SetRefreshTimeS(int32_t seconds) { refreshTimeS = seconds; }
    void SetPort(int32_t value) { port = value; }

    // The part of the SIP address after its first "@" (empty when there is none).
    std::string GetDomain() const;

    // Replaces the numbers that the settings left unset (0 or less) by the defaults:
    // port 5060, registration time 540 s, refresh time 60 s before the registration
    // ends (half the registration time when that is shorter than the margin). A
    // registration is therefore never sent with Expires 0 and never refreshed in a loop.
    void ApplyDefaultTimes();

private:
    std::string sipAddress;
    std::string userName;
    std::string authId;
    std::string password;
    std::string registrar;
    std::string proxy;
    int32_t registrationTimeS = 0;
    int32_t refreshTimeS = 0;
    int32_t port = 0;
};
