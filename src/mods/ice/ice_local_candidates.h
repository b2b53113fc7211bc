// Building the own host candidates from the machine's interface table.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

class IceMyCandidateList;

// One row of the interface table, in the platform's order.
struct IceInterfaceEntry
{
    sockaddr_in address;
    sockaddr_in netmask;
    uint8_t hardwareAddress[6];
};

// Empties the own list (without storing it) and adds one host candidate per entry whose
// address is not special, at localPort, with the priorities of the candidate table.
// Returns the number of candidates added; the table's emptiness is the caller's to report.
int CreateHostCandidates(const std::vector<IceInterfaceEntry>& table, uint16_t localPort,
                         IceMyCandidateList& own);
