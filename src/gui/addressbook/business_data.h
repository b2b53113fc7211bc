// BusinessData: the business details of a contact.
#pragma once

#include <string>

#include "gui/addressbook/address.h"

// Keeps three texts and an Address by value, so each contact carries its own set and copying one
// copies them along. The texts are stored as given, without trimming or checks.
class BusinessData
{
public:
    BusinessData() = default;
    BusinessData(const BusinessData&) = default;
    BusinessData& operator=(const BusinessData&) = default;
    virtual ~BusinessData() = default;

    std::string GetCompanyName() const { return companyName_; }
    void SetCompanyName(const std::string& text) { companyName_ = text; }
    std::string GetSection() const { return section_; }
    void SetSection(const std::string& text) { section_ = text; }
    std::string GetPosition() const { return position_; }
    void SetPosition(const std::string& text) { position_ = text; }
    // Gives the stored address itself, so it is edited in place; the text getters return copies.
    Address& GetAddress() { return address_; }
    const Address& GetAddress() const { return address_; }

private:
    std::string companyName_;
    std::string section_;
    std::string position_;
    Address address_;
};
