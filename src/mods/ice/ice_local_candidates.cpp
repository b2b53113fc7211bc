// Building the own host candidates from the machine's interface table.
#include "mods/ice/ice_local_candidates.h"

#include <arpa/inet.h>

#include <cstdio>

#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_my_candidate_list.h"

// Rebuilds the own host candidates from the interface table, pairing each address that is not
// special with localPort. Earlier candidates are cleared first, so an empty table leaves none and
// returns 0.
int CreateHostCandidates(const std::vector<IceInterfaceEntry>& table, uint16_t localPort,
                         IceMyCandidateList& own)
{
    own.Clear();
    int added = 0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const IceInterfaceEntry& entry = table[i];
        if (IsSpecialAddress(entry.address))
        {
            continue;
        }
        uint32_t priority;
        // The size includes skipped entries, so one usable address beside a special one still gets
        // a position-based priority.
        if (table.size() == 1)
        {
            priority = IcePriority::SingleHost;
        }
        else
        {
            uint32_t base =
                IsPrivateAddress(entry.address) ? IcePriority::PrivateHost : IcePriority::PublicHost;
            // Uses the table position, not the number added: entry 0 adds 2 to the base and entry
            // 2 adds 6, even if entry 1 was skipped.
            priority = base + 2 * static_cast<uint32_t>(i) + 2;
        }
        bool noHardwareAddress = true;
        for (uint8_t byte : entry.hardwareAddress)
        {
            if (byte != 0)
            {
                noHardwareAddress = false;
            }
        }
        const sockaddr_in address = Ipv4Endpoint(HostAddress(entry.address), localPort).ToSockaddr();
        char idText[16];
        snprintf(idText, sizeof(idText), "%i", static_cast<int>(i + 1));
        own.AddHostCandidate(MakeHostCandidate(address, idText, priority, entry.netmask, noHardwareAddress));
        ++added;
    }
    return added;
}
