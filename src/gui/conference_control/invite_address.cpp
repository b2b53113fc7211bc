// InviteAddress: parsing host and port, the self-invitation tests.
#include "gui/conference_control/invite_address.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The zero address stands for one not known, so two unset endpoints do not count as the same.
// Ports are compared in the form the structures hold them.
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr != 0 && a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
} // namespace

// Splits at the first colon and trims both halves: " host : 5540 " gives host "host" and port
// 5540. A bad port is not reported, the default takes its place, while a bad host shows in
// lookable.
InviteAddress ParseInviteAddress(const std::string& text)
{
    InviteAddress parsed;
    const std::string trimmed = Trimmed(text);
    const size_t colon = trimmed.find(':');
    parsed.host = Trimmed(colon == std::string::npos ? trimmed : trimmed.substr(0, colon));
    parsed.port = kDefaultInvitePort;
    if (colon != std::string::npos)
    {
        const std::string portText = Trimmed(trimmed.substr(colon + 1));
        unsigned long value = 0;
        // At most five digits keep stoul within range, so it cannot throw; "70000" passes here and
        // fails the 65535 limit below.
        bool digits = !portText.empty() && portText.size() <= 5;
        for (char c : portText)
        {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                digits = false;
        }
        if (digits)
            value = std::stoul(portText);
        if (digits && value > 0 && value <= 65535)
            parsed.port = static_cast<uint16_t>(value);
    }
    // Blanks, control characters and bytes from 0x7F up rule the host out, and so does a length
    // over 255.
    parsed.lookable = !parsed.host.empty() && parsed.host.size() <= 255 &&
                      std::all_of(parsed.host.begin(), parsed.host.end(),
                                  [](char c)
                                  {
                                      const auto byte = static_cast<unsigned char>(c);
                                      return byte > 0x20 && byte < 0x7F;
                                  });
    return parsed;
}

bool IsSelfInvitation(const InviteAddress& target, const sockaddr_in& resolved, const OwnAddresses& own)
{
    // The endpoints bring their own port; the names below have none, so there ownPort has to match
    // first.
    if (SameEndpoint(own.publicAddress, resolved) || SameEndpoint(own.localAddress, resolved))
        return true;
    const std::string host = Trimmed(target.host);
    if (target.port != own.ownPort)
        return false;
    return Lowered(host) == "localhost" || host.rfind("127.", 0) == 0;
}

// contactAddress is compared as it comes, so it matches when it is already trimmed and in lower
// case.
bool IsOwnSipAddress(const std::string& contactAddress, const std::string& ownSipAddress, bool sipActive)
{
    return sipActive && !contactAddress.empty() && Lowered(Trimmed(ownSipAddress)) == contactAddress;
}
