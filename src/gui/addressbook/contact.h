// Contact: a person of the address book, with the one address used to invite them.
#pragma once

#include <cstdint>
#include <string>

#include "gui/addressbook/business_data.h"
#include "gui/addressbook/communication_profile.h"
#include "gui/addressbook/private_data.h"

class Contact : public CommunicationProfile
{
public:
    // The id of a contact that was never stored in a book.
    static constexpr int32_t kNoId = 9999999;

    Contact() = default;
    Contact(const Contact&) = default;
    Contact& operator=(const Contact&) = default;
    ~Contact() override = default;

    void SetNickname(const std::string& text) { nickname_ = text; }
    void SetForename(const std::string& text) { forename_ = text; }
    void SetSurname(const std::string& text) { surname_ = text; }

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }

    PrivateData& GetPrivateData() { return private_; }
    const PrivateData& GetPrivateData() const { return private_; }
    BusinessData& GetBusinessData() { return business_; }
    const BusinessData& GetBusinessData() const { return business_; }

    // A SIP address, or a host name or IPv4 address optionally followed by ":" and a port.
    std::string GetAddress() const { return address_; }
    void SetAddress(const std::string& text) { address_ = text; }
    // True: the address is a host address; false: a SIP address.
    bool IsHostAddress() const { return hostAddress_; }
    void SetHostAddress(bool host) { hostAddress_ = host; }

    // Transient tick of the invitation dialog; never stored.
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected) { selected_ = selected; }

    // "Forename Surname" from the trimmed names (the forename followed by one blank when it
    // is there), or the trimmed nickname when both are empty.
    std::string GetFullName() const;

private:
    int32_t id_ = kNoId;
    PrivateData private_;
    BusinessData business_;
    std::string address_;
    bool hostAddress_ = false;
    bool selected_ = false;
};
