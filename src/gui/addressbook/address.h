// Address: a postal and contact address as the user typed it.
#pragma once

#include <string>

// Nine texts, stored as typed; nothing is validated or normalised.
class Address
{
public:
    // A new address holds nine empty texts, so a field that no setter has touched reads as empty.
    Address() = default;
    // With the copy operations and the destructor declared, the class gets no implicit move
    // operations: moving an Address copies its texts.
    Address(const Address&) = default;
    Address& operator=(const Address&) = default;
    // Virtual, so that deleting a derived object through an Address pointer runs the derived
    // destructor.
    virtual ~Address() = default;

    // The getters return copies, so changing a returned text leaves the address as it is; only the
    // setters change it, each replacing the whole field.
    std::string GetStreet() const { return street_; }
    void SetStreet(const std::string& text) { street_ = text; }
    std::string GetHouseNumber() const { return houseNumber_; }
    void SetHouseNumber(const std::string& text) { houseNumber_ = text; }
    std::string GetSupplement() const { return supplement_; }
    void SetSupplement(const std::string& text) { supplement_ = text; }
    std::string GetTown() const { return town_; }
    void SetTown(const std::string& text) { town_ = text; }
    // Kept as text, so leading zeros survive: "01067" is not shortened to 1067.
    std::string GetPostalCode() const { return postalCode_; }
    void SetPostalCode(const std::string& text) { postalCode_ = text; }
    std::string GetCountry() const { return country_; }
    void SetCountry(const std::string& text) { country_ = text; }
    std::string GetTelephoneNumber() const { return telephoneNumber_; }
    void SetTelephoneNumber(const std::string& text) { telephoneNumber_ = text; }
    std::string GetFaxNumber() const { return faxNumber_; }
    void SetFaxNumber(const std::string& text) { faxNumber_ = text; }
    std::string GetEmail() const { return email_; }
    void SetEmail(const std::string& text) { email_ = text; }

private:
    std::string street_;
    std::string houseNumber_;
    std::string supplement_;
    std::string town_;
    std::string postalCode_;
    std::string country_;
    std::string telephoneNumber_;
    std::string faxNumber_;
    std::string email_;
};
