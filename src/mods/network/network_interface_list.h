// NetworkInterfaceList: the host's IPv4 interface addresses with their netmasks and hardware addresses.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

struct NetworkInterface
{
    std::string name;           // the interface name, at most 256 characters
    std::string description;    // at most 128 characters; the name on this platform
    sockaddr_in address;        // family AF_INET, port 0
    sockaddr_in netmask;        // family AF_INET, port 0
    uint8_t hardwareAddress[6]; // zero when the interface has none
    bool loopback;
};

// One entry per IPv4 address, in the order the system lists them. Built at construction;
// ICE builds a new list for every candidate gathering.
class NetworkInterfaceList
{
public:
    NetworkInterfaceList() { Refresh(); }

    // Rebuilds the table; false (and an empty table) when the system call fails.
    bool Refresh();

    std::vector<NetworkInterface> interfaces;
};
