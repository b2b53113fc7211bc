// UserProfile: a member's forename, surname and nickname.
#pragma once

#include <string>

#include "base/net_message/serializable.h"

//   field     kind
//   forename  text
//   surname   text
//   nickname  text
class UserProfile : public Serializable
{
public:
    // Builds the display name from the three names by the configured rule.
    using DisplayNameFormatter = std::string (*)(const std::string& forename, const std::string& surname,
                                                 const std::string& nickname);

    UserProfile() = default;
    UserProfile(const std::string& forename, const std::string& surname, const std::string& nickname);

    void Serialize() override;

    // The display name by the configured display-name rule (the formatter that the
    // configuration installs). Until one is installed: the nickname when set, else the
    // forename and surname joined by a blank.
    std::string GetDisplayName() const;
    static void SetDisplayNameFormatter(DisplayNameFormatter formatter);

    const std::string& GetForename() const { return forename_; }
    const std::string& GetSurname() const { return surname_; }
    const std::string& GetNickname() const { return nickname_; }
    void SetForename(const std::string& text);
    void SetSurname(const std::string& text);
    void SetNickname(const std::string& text);

private:
    std::string forename_;
    std::string surname_;
    std::string nickname_;
};
