// HttpUserAgent: the own product name and version sent with every request.
#include "mods/http/http.h"

#include "config/config.h"

std::string HttpUserAgent()
{
    return HttpUserAgentFrom(Config::GetInstance()->GetUserInfo().GetVersion().GetNameAndVersion());
}
