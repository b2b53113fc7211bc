// FakeMediaView: a member table, LAN clusters and conference lists held in memory, in the shape
// the audio and video modules read them (AudioGroupView, VideoGroupView, MediaGroupView).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

// Use: FakeMediaView<VideoGroupView> view; view.members = {7, 9};
// Member id is known at 10.0.0.<id>:5000 (At(id)); the clusters put nobody among the heads'
// receivers (ExtractClusterHeads leaves the list as it is). GetRelayTargets hands out
// relayTargets (at most the count asked for) and counts the calls; reportedCount, when not 0,
// is the count it claims instead, as a faulty source would. ReadMemberList reads lists by kind.
template <class View> class FakeMediaView : public View
{
public:
    static sockaddr_in At(uint32_t id)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x0A000000u | id);
        address.sin_port = htons(5000);
        return address;
    }

    uint32_t GetMyUserID() override { return ownId; }
    bool IsKnownAddress(uint32_t id, const sockaddr_in& a) override
    {
        return std::find(members.begin(), members.end(), id) != members.end() &&
               a.sin_addr.s_addr == At(id).sin_addr.s_addr && a.sin_port == At(id).sin_port;
    }
    uint32_t FindMemberByAddress(const sockaddr_in& a) override
    {
        for (uint32_t id : members)
        {
            if (IsKnownAddress(id, a))
                return id;
        }
        return 0;
    }
    void ExtractClusterHeads(uint32_t*, int32_t&, uint32_t*, int32_t, int32_t& clusterCount,
                             uint32_t) override
    {
        clusterCount = 0;
    }
    int32_t GetClusterSize(uint32_t) override { return clusterSize; }
    void GetRelayTargets(uint32_t, uint32_t, uint32_t* ids, int32_t& count) override
    {
        ++relayQueries;
        const int32_t written = std::min(count, static_cast<int32_t>(relayTargets.size()));
        for (int32_t i = 0; i < written; ++i)
            ids[i] = relayTargets[static_cast<size_t>(i)];
        count = reportedCount != 0 ? reportedCount : written;
    }
    bool ReadMemberList(int32_t kind, std::vector<uint32_t>& values) override
    {
        const auto found = lists.find(kind);
        if (found == lists.end())
            return false;
        values = found->second;
        return true;
    }

    uint32_t ownId = 1;
    std::vector<uint32_t> members;
    int32_t clusterSize = 0;
    std::vector<uint32_t> relayTargets;
    int32_t reportedCount = 0;
    int relayQueries = 0;
    std::map<int32_t, std::vector<uint32_t>> lists;
};
