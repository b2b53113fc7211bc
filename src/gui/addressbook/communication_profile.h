// CommunicationProfile: the names and addresses a person can be invited by.
#pragma once

#include <cstdint>
#include <string>

// The base of a contact. The address book uses the three names; the SIP and host address
// texts, the port (5530 by default) and the second 16-bit value are carried along and copied.
class CommunicationProfile
{
public:
    static constexpr uint16_t kDefaultPort = 5530;

    CommunicationProfile() = default;
    CommunicationProfile(const CommunicationProfile&) = default;
    CommunicationProfile& operator=(const CommunicationProfile&) = default;
    virtual ~CommunicationProfile() = default;

    std::string GetNickname() const { return nickname_; }
    std::string GetForename() const { return forename_; }
    std::string GetSurname() const { return surname_; }
    std::string GetSipAddressText() const { return sipAddress_; }
    std::string GetHostAddressText() const { return hostAddress_; }
    uint16_t GetPort() const { return port_; }
    uint16_t GetSecondValue() const { return secondValue_; }

protected:
    std::string nickname_;
    std::string forename_;
    std::string surname_;
    std::string sipAddress_;
    std::string hostAddress_;
    uint16_t port_ = kDefaultPort;
    uint16_t secondValue_ = 0;
};
