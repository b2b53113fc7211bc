// PrivateData: the private details of a contact.
#pragma once

#include <string>

#include "gui/addressbook/address.h"

class PrivateData
{
public:
    PrivateData() = default;
    PrivateData(const PrivateData&) = default;
    PrivateData& operator=(const PrivateData&) = default;
    virtual ~PrivateData() = default;

    Address& GetAddress() { return address_; }
    const Address& GetAddress() const { return address_; }
    std::string GetTitle() const { return title_; }
    void SetTitle(const std::string& text) { title_ = text; }
    // The birthday as typed; no date format is imposed.
    std::string GetBirthday() const { return birthday_; }
    void SetBirthday(const std::string& text) { birthday_ = text; }

private:
    Address address_;
    std::string title_;
    std::string birthday_;
};
