// The account service's records: the creation request's lower-cased user name, the SIP address of an answer.
#include "gui/sip/account_records.h"

#include <algorithm>
#include <cctype>

#include "base/debug/debug.h"

// Only the user name is lower-cased, in the stored copy, so "Bob" goes out as "bob"; the other
// values stay as typed. The unsigned char step matters because tolower is undefined for negative
// char values.
CreateUser::CreateUser(const std::string& firstName, const std::string& lastName, const std::string& nickName,
                       const std::string& userName, const std::string& password, const std::string& email,
                       const std::string& language)
    : firstName_(firstName), lastName_(lastName), nickName_(nickName), userName_(userName),
      password_(password), email_(email), language_(language)
{
    std::transform(userName_.begin(), userName_.end(), userName_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

std::string SipConfigData::GetSipAddress() const
{
    if (userName.empty() || domain.empty())
        DEBUG_ERROR("username or sip domain missing !!!");
    // A missing part is only logged: user "bob" without a domain still gives "bob@".
    return userName + "@" + domain;
}
