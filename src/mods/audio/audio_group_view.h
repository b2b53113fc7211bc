// AudioGroupView: what the audio module reads of the member table and the LAN clusters.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

class Event;
class EventReceiver;

// The application installs a view over the group's member table and QoS's clusters; the
// module cannot include them, being beside them in the stack.
class AudioGroupView
{
public:
    virtual ~AudioGroupView() = default;
    virtual uint32_t GetMyUserID() = 0;
    // Whether address is one of the member's known addresses.
    virtual bool IsKnownAddress(uint32_t id, const sockaddr_in& address) = 0;
    // The member (not the own one) whose addresses hold address, or 0.
    virtual uint32_t FindMemberByAddress(const sockaddr_in& address) = 0;
    // Moves the receivers in the own LAN cluster from list to cluster and keeps one head per
    // other cluster in list; a member in no cluster leaves list as it is.
    virtual void ExtractClusterHeads(uint32_t* list, int32_t& count, uint32_t* cluster, int32_t capacity,
                                     int32_t& clusterCount, uint32_t own) = 0;
    virtual int32_t GetClusterSize(uint32_t member) = 0;
    // The members of the own cluster that receive the sender's audio through this member.
    virtual void GetRelayTargets(uint32_t sender, uint32_t own, uint32_t* ids, int32_t& count) = 0;
    // The leading 32-bit value of every item of the first conference list of the kind (a
    // member id, or the conference mode); false when there is no such list.
    virtual bool ReadMemberList(int32_t kind, std::vector<uint32_t>& values)
    {
        (void)kind, (void)values;
        return false;
    }
    // A list was created (DLMDListCreatedEvent): when it is of one of the kinds the audio
    // rules read, every later change of it is posted to owner as DLMSetDListEvent until
    // StopObserving(owner).
    virtual void ObserveList(const Event& created, EventReceiver* owner) { (void)created, (void)owner; }
    virtual void StopObserving(EventReceiver* owner) { (void)owner; }
};
