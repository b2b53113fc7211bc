// IceMyCandidateList: the own candidates, their random list id and their storing.
#include "mods/ice/ice_my_candidate_list.h"

#include "base/random/random.h"
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"

// Keeps this client's own candidates in one shared list that is created, with its list id, on the
// first call here. Public methods take the lock, and the changing ones except Clear then pass the
// list to the store hook while still holding it. The mutex is recursive because SetPublicCandidate
// calls AddFirst under the lock. Readers get copies, so they can walk the candidates without the
// lock.
IceMyCandidateList& IceMyCandidateList::GetInstance()
{
    static IceMyCandidateList instance;
    return instance;
}

IceMyCandidateList::IceMyCandidateList()
{
    uint32_t a = static_cast<uint32_t>(RandomRand15());
    uint32_t b = static_cast<uint32_t>(RandomRand15());
    // The first draw is shifted past the 15 bits of the second, so the two do not overlap: draws
    // of 1 and 2 give 32768 + 2 = 32770.
    list_.SetListId(((a & 0xFFFF) << 15) | (b & 0xFFFF));
}

// Setting a hook does not store the present list; the next storing change or StoreNow does.
void IceMyCandidateList::SetStoreHook(StoreHook hook)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    storeHook_ = std::move(hook);
}

void IceMyCandidateList::Store()
{
    if (storeHook_)
        storeHook_(list_);
}

void IceMyCandidateList::AddHostCandidate(const IceCandidate& candidate)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    InsertByPriority(list_, candidate);
    Store();
}

void IceMyCandidateList::AddFirst(const IceCandidate& candidate)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<IceCandidate>& candidates = list_.GetCandidates();
    candidates.insert(candidates.begin(), candidate);
    Store();
}

void IceMyCandidateList::SetPublicCandidate(const IceCandidate& candidate, uint16_t localPort)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The old entries go first, so the new ones inserted below are not removed with them.
    RemoveServerReflexive(list_);
    if (HostPort(candidate.GetAddress()) != localPort)
    {
        sockaddr_in ownPort = candidate.GetAddress();
        ownPort.sin_port = htons(localPort);
        // The :: picks the free function; the member of the same name would hide it and takes no
        // argument.
        IceCandidate samePort(ownPort, ::NextCandidateId(list_), candidate.GetPriority() - 2,
                              IceCandidateType::ServerReflexive, GetFirstPrivateAddress(list_), 1);
        AddFirst(samePort);
    }
    // Inserted last to end up first. With localPort 5000 and a reported port 6000, the list starts
    // with port 6000, then port 5000 at a priority lower by 2. With equal ports only the reported
    // candidate is added.
    std::vector<IceCandidate>& candidates = list_.GetCandidates();
    candidates.insert(candidates.begin(), candidate);
    Store();
}

void IceMyCandidateList::StoreNow()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Store();
}

void IceMyCandidateList::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    list_.Clear();
}

sockaddr_in IceMyCandidateList::GetPrivateAddress()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return GetFirstPrivateAddress(list_);
}

sockaddr_in IceMyCandidateList::GetPublicAddress()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return GetFirstPublicAddress(list_);
}

std::string IceMyCandidateList::NextCandidateId()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return ::NextCandidateId(list_);
}

IceCandidateList IceMyCandidateList::GetCopy()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return list_;
}

uint32_t IceMyCandidateList::GetListId()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return list_.GetListId();
}

int IceMyCandidateList::GetCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return list_.GetCount();
}
