// HttpUserAgent: the own product name and version sent with every request.
#include "mods/http/http.h"

std::string HttpUserAgent()
{
    return HttpUserAgentFrom("VORLAN");
}
