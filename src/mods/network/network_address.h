// IPv4 socket address helpers: comparison as the network module does it, and text forms.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "base/net_message/ipv4_address.h" // MakeIPv4Address, ZeroIPv4Address

// True when both addresses have the same port and the same IPv4 address; the family is
// not compared.
bool IsSameAddress(const sockaddr_in& a, const sockaddr_in& b);

// "a.b.c.d:port".
std::string AddressToString(const sockaddr_in& address);

// Parses "a.b.c.d:port" (dotted IPv4 only, port 0..65535); false on anything else.
bool ParseAddress(const std::string& text, sockaddr_in& address);
