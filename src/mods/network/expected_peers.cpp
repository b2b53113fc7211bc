// ExpectedPeers: a locked list of peer addresses, and the member-table look-up beside it.
#include "mods/network/expected_peers.h"

#include "base/net_message/member_directory.h"
#include "mods/network/network_address.h"

namespace
{

// Members of a group besides the own one.
constexpr int kMaxOtherMembers = 8;

} // namespace

ExpectedPeers& ExpectedPeers::Get()
{
    static ExpectedPeers* peers = new ExpectedPeers(); // never destroyed: threads may ask at exit
    return *peers;
}

void ExpectedPeers::Set(std::vector<sockaddr_in> list)
{
    MutexLock guard(lock_);
    addresses_ = std::move(list);
}

bool ExpectedPeers::Contains(const sockaddr_in& address) const
{
    MutexLock guard(lock_);
    for (const sockaddr_in& a : addresses_)
    {
        if (IsSameAddress(a, address))
            return true;
    }
    return false;
}

size_t ExpectedPeers::Size() const
{
    MutexLock guard(lock_);
    return addresses_.size();
}

bool ExpectedPeers::IsExpected(const sockaddr_in& address)
{
    if (Get().Contains(address))
        return true;
    MemberDirectory* members = MemberDirectory::Get();
    if (!members)
        return false;
    uint32_t ids[kMaxOtherMembers];
    sockaddr_in addresses[kMaxOtherMembers];
    const int count = members->GetOtherMembers(ids, addresses, kMaxOtherMembers);
    for (int i = 0; i < count; ++i)
    {
        if (IsSameAddress(addresses[i], address))
            return true;
    }
    return false;
}
