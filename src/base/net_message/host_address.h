// Host addresses and ports: resolving host names to IPv4 socket addresses, drawing a random port.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// Resolves hostName (UTF-8, at most 255 bytes) to its first IPv4 address and stores it
// with the port (host order in, network order stored). 0 on success, -1 when the name is
// too long or not valid UTF-8 or the look-up finds nothing; address is then unchanged.
// A dotted address such as "0.0.0.0" resolves to itself. May block on the resolver.
int ResolveHostAddress(sockaddr_in& address, const std::string& hostName, uint16_t port);

// ResolveHostAddress when hostName is not empty; otherwise address stays as it is.
void InitHostAddress(sockaddr_in& address, const std::string& hostName, uint16_t port);

// A random port in 5000..65535.
uint16_t GetRandomPort();
