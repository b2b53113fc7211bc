// SipUserInfo: the domain of the SIP address and the defaults of unset numbers.
#include "mods/sip/sip_user_info.h"

std::string SipUserInfo::GetDomain() const
{
    const size_t at = sipAddress_.find('@');
    if (at == std::string::npos)
        return std::string();
    return sipAddress_.substr(at + 1);
}

void SipUserInfo::ApplyDefaultTimes()
{
    if (port_ <= 0)
        port_ = kDefaultPort;
    if (registrationTimeS_ <= 0)
        registrationTimeS_ = kDefaultRegistrationTimeS;
    if (refreshTimeS_ <= 0)
    {
        refreshTimeS_ = registrationTimeS_ > 2 * kRefreshMarginS ? registrationTimeS_ - kRefreshMarginS
                                                                 : registrationTimeS_ / 2;
    }
}
