// IceMyCandidateList: the process-wide list of the own address candidates.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "member/ice_candidate_list.h"

// Changed only on the ICE module's thread; readers on other threads take a copy. Every
// change ends by handing the list to the store hook (the own member record of the
// configuration), so that it travels in join messages and call bodies.
//
// The list id is a random 30-bit number drawn once per run: peers use it as the USERNAME
// of the checks they send to this client.
class IceMyCandidateList
{
public:
    using StoreHook = std::function<void(const IceCandidateList&)>;

    static IceMyCandidateList& GetInstance();
    // A list of its own (tests); the process uses GetInstance.
    IceMyCandidateList();

    // Sets where every change is stored (the own record); none: changes are kept only here.
    void SetStoreHook(StoreHook hook);

    // InsertByPriority, then store.
    void AddHostCandidate(const IceCandidate& candidate);
    // Inserts at the front, then store.
    void AddFirst(const IceCandidate& candidate);
    // Replaces every "srflx" candidate by the reported public one (first) and, when its
    // port differs from localPort, one with the same address and localPort (second); store.
    void SetPublicCandidate(const IceCandidate& candidate, uint16_t localPort);
    // Empties the list without storing it (the own record keeps the previous candidates).
    void Clear();
    // Stores the list as it is (a client without host candidates, whose record would
    // otherwise never carry its list id).
    void StoreNow();

    sockaddr_in GetPrivateAddress();
    sockaddr_in GetPublicAddress();
    // The next free id text of the own list.
    std::string NextCandidateId();

    IceCandidateList GetCopy();
    uint32_t GetListId();
    int GetCount();

private:
    void Store(); // with lock_ held

    std::recursive_mutex lock_;
    IceCandidateList list_;
    StoreHook storeHook_;
};
