// SipUserInfo: the domain of the SIP address and the defaults of unset numbers.
#include "mods/sip/sip_user_info.h"

std::string SipUserInfo::GetDomain() const
{
    const size_t at = sipAddress.find('@');
    if (at == std::string::npos)
        return std::string();
    return sipAddress.substr(at + 1);
}

void SipUserInfo::ApplyDefaultTimes()
{
    if (port <= 0)
        port = kDefaultPort;
    if (registrationTimeS <= 0)
        registrationTimeS = kDefaultRegistrationTimeS;
    if (refreshTimeS <= 0)
    {
        refreshTimeS = registrationTimeS > 2 * kRefreshMarginS ? registrationTimeS - kRefreshMarginS
                                                               : registrationTimeS / 2;
    }
}
