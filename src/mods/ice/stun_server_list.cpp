// StunServerList: asking the first STUN server, dropping silent ones and announcing the result.
#include "mods/ice/stun_server_list.h"

#include <arpa/inet.h>

#include "base/debug/debug.h"
#include "mods/ice/ice_address.h"
#include "mods/ice/ice_candidate_list_ops.h"
#include "mods/ice/ice_events.h"
#include "mods/ice/ice_my_candidate_list.h"

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;
}

// Both addresses start as zero because sockaddr_in sets nothing itself, and a zero publicAddress_
// means that no address is known. Each public method takes the recursive lock itself, so methods
// can call one another while holding it, as Reset, LoadFromConfig and SetServers do in a chain.
StunServerList::StunServerList(StunServerListOwner& owner, uint16_t port)
    : owner_(owner), port_(port), pendingServer_(ZeroIPv4Address()), publicAddress_(ZeroIPv4Address())
{
    // Without a bound port no resolver is started here; the list then stays empty until a later
    // Reset, LoadFromConfig, Restart or SetServers.
    if (owner_.GetLocalPort() != 0)
    {
        Reset();
    }
}

// Leaves state_ and the pending request alone. SendBindingRequest relies on this: after the reload
// it still has to see which state the search was in before.
void StunServerList::Reset()
{
    Guard guard(lock_);
    misses_ = 0;
    servers_.clear();
    LoadFromConfig();
}

// A direct call with an empty configuration forgets the public address but keeps the current
// servers; only Reset clears them first.
void StunServerList::LoadFromConfig()
{
    Guard guard(lock_);
    publicAddress_ = ZeroIPv4Address();
    std::vector<std::string> hosts = owner_.GetConfiguredServers();
    if (!hosts.empty())
    {
        SetServers(hosts);
    }
}

void StunServerList::Restart()
{
    Guard guard(lock_);
    publicAddress_ = ZeroIPv4Address();
    // Going back to Searching, together with the zeroed address, makes the next answer count as
    // new, so it is announced even when it names the same endpoint as before.
    state_ = StunSearchState::Searching;
    Reset();
}

void StunServerList::SetServers(const std::vector<std::string>& hosts)
{
    Guard guard(lock_);
    servers_.clear();
    if (hosts.empty())
    {
        owner_.StopKeepAliveTimer();
        return;
    }
    for (const std::string& host : hosts)
    {
        ServerListElement element;
        element.SetHost(host);
        element.address = ZeroIPv4Address();
        servers_.push_back(element);
        // The lock is held during the loop, so a result that another thread brings to SetResolved
        // waits until the whole list is built.
        owner_.StartResolver(host, port_);
    }
}

bool StunServerList::SetResolved(const std::string& host, const sockaddr_in& address)
{
    Guard guard(lock_);
    // The stored address is later used as the send target unchanged, so a result for another port
    // is refused.
    if (HostPort(address) != port_)
    {
        return false;
    }
    for (ServerListElement& server : servers_)
    {
        if (server.host == host)
        {
            server.address = address;
            server.resolved = true;
            return true;
        }
    }
    return false;
}

void StunServerList::RemoveHost(const std::string& host)
{
    Guard guard(lock_);
    // Walks from the back so that an erase shifts only entries already visited.
    for (size_t i = servers_.size(); i-- > 0;)
    {
        if (servers_[i].host == host)
        {
            servers_.erase(servers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (servers_.empty())
    {
        owner_.StopKeepAliveTimer();
        // No name of the list resolved: the search ends as a search whose servers never
        // answer ends, so that whoever waits for its result hears of it.
        if (state_ == StunSearchState::Searching)
            SetPublicAddress(StunSearchState::NoPublicAddress, ZeroIPv4Address());
    }
}

// Returns whether a server is left to ask. False also covers a list that was empty before the
// call.
bool StunServerList::DropFirstServer()
{
    Guard guard(lock_);
    if (!servers_.empty())
    {
        servers_.erase(servers_.begin());
    }
    return !servers_.empty();
}

// The server request: a Binding Request with one CHANGE-REQUEST attribute (no flags) and
// no USERNAME, 28 bytes on the wire.
StunResponseId StunServerList::SendBindingRequest()
{
    Guard guard(lock_);
    // A request still pending at the next cycle is a miss. With MaxMisses 3, the first call sends
    // with 0 misses, the next three count 1, 2 and 3 and ask again, and the fifth reaches 4 and
    // drops the server.
    if (!NoRequestPending())
    {
        ++misses_;
    }
    if (misses_ > MaxMisses)
    {
        misses_ = 0;
        if (!DropFirstServer())
        {
            // The last server is gone, so the configured list is loaded again and the search goes
            // on from its start. The failure is announced only on the first such round, since
            // state_ is NoPublicAddress afterwards.
            Reset();
            if (state_ != StunSearchState::NoPublicAddress)
            {
                if (state_ == StunSearchState::PublicKnown)
                {
                    owner_.RebuildHostCandidates();
                }
                SetPublicAddress(StunSearchState::NoPublicAddress, ZeroIPv4Address());
            }
        }
    }
    // An unresolved first server is skipped and the old pending id is returned. If that id is not
    // empty, the following cycles still count misses, so a name that never resolves is dropped as
    // well.
    if (!servers_.empty() && servers_.front().resolved)
    {
        StunMessage request;
        StunBuildBindingRequest(request, nullptr, 0, false, false);
        uint8_t buffer[kStunEncodeBufferSize];
        size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
        // Only the newest id is kept, so a late answer to an earlier transmission no longer
        // matches. The address is remembered apart from servers_, because the first entry may be
        // dropped or replaced before the answer arrives.
        pendingId_ = request.GetResponseId();
        pendingServer_ = servers_.front().address;
        owner_.SendStunDatagram(buffer, length, pendingServer_);
    }
    return pendingId_;
}

bool StunServerList::OnBindingResponse(const StunResponseId& responseId, const StunEndpoint* mapped,
                                       const sockaddr_in& source)
{
    Guard guard(lock_);
    if (NoRequestPending() || responseId != pendingId_)
    {
        return false;
    }
    // A refusal here or below leaves the request pending, so the right answer can still be taken;
    // if none comes, the next cycle counts a miss.
    if (!IsSameEndpoint(source, pendingServer_))
    {
        DEBUG_INFO("STUN answer for the pending request from %s, not from the server asked",
                   ToStunEndpoint(source).ToString().c_str());
        return false;
    }
    if (mapped == nullptr)
    {
        DEBUG_INFO("STUN answer from %s names no mapped address", ToStunEndpoint(source).ToString().c_str());
        return false;
    }
    sockaddr_in endpoint = FromStunEndpoint(*mapped);
    // A keep-alive answer that names the known endpoint changes nothing and sends no event; it
    // only ends the pending request and clears the misses.
    if (!IsSameEndpoint(endpoint, publicAddress_))
    {
        SetPublicAddress(StunSearchState::PublicKnown, endpoint);
    }
    pendingId_ = StunResponseId{};
    misses_ = 0;
    return true;
}

void StunServerList::SetPublicAddress(int32_t kind, const sockaddr_in& endpoint)
{
    Guard guard(lock_);
    IceMyCandidateList& own = owner_.GetOwnCandidateHolder();
    // Sent only on the change into this state. The event takes its addresses from the candidate
    // holder because publicAddress_ may already have been zeroed by Reset.
    if (kind == StunSearchState::NoPublicAddress && state_ != StunSearchState::NoPublicAddress)
    {
        owner_.SendEvent(RefPtr<Event>(
            new IcePublicIpEvent(own.GetPublicAddress(), own.GetPrivateAddress(), false, true, false)));
    }
    if (kind == StunSearchState::PublicKnown &&
        (state_ != StunSearchState::PublicKnown || !IsSameEndpoint(endpoint, publicAddress_)))
    {
        publicAddress_ = endpoint;
        IceCandidate candidate(endpoint, own.NextCandidateId(), IcePriority::ServerReflexive,
                               IceCandidateType::ServerReflexive, own.GetPrivateAddress(), 1);
        own.SetPublicCandidate(candidate, owner_.GetLocalPort());
        owner_.SendEvent(
            RefPtr<Event>(new IcePublicIpEvent(endpoint, own.GetPrivateAddress(), true, true, false)));
    }
    // Stored last, since both conditions above compare with the previous state.
    state_ = kind;
}

// While an address is known, a lost refresh shows only at the next cycle: that request goes out
// with 0 misses and the interval stays 20000 ms. The following call counts 1 miss, and the
// interval falls to 3000 ms until an answer clears it.
int32_t StunServerList::GetKeepAliveInterval()
{
    Guard guard(lock_);
    switch (state_)
    {
    case StunSearchState::Searching:
        return SearchIntervalMs;
    case StunSearchState::NoPublicAddress:
        return RetryIntervalMs;
    default:
        return misses_ != 0 ? RetryIntervalMs : RefreshIntervalMs;
    }
}

bool StunServerList::NoRequestPending()
{
    Guard guard(lock_);
    // The default id stands for "nothing outstanding"; OnBindingResponse puts it back after
    // accepting an answer.
    return pendingId_ == StunResponseId{};
}

// True means only that the list has an entry; the address is still zero while that entry is
// unresolved.
bool StunServerList::GetFirstServerAddress(sockaddr_in& address)
{
    Guard guard(lock_);
    if (servers_.empty())
    {
        address = ZeroIPv4Address();
        return false;
    }
    address = servers_.front().address;
    return true;
}

bool StunServerList::GetFirstServer(ServerListElement& server)
{
    Guard guard(lock_);
    if (servers_.empty())
    {
        return false;
    }
    server = servers_.front();
    return true;
}

bool StunServerList::IsServerAddress(const sockaddr_in& endpoint)
{
    Guard guard(lock_);
    for (const ServerListElement& server : servers_)
    {
        if (IsSameEndpoint(server.address, endpoint))
        {
            return true;
        }
    }
    return false;
}

int32_t StunServerList::GetState()
{
    Guard guard(lock_);
    return state_;
}

uint32_t StunServerList::GetMisses()
{
    Guard guard(lock_);
    return misses_;
}

sockaddr_in StunServerList::GetPublicAddress()
{
    Guard guard(lock_);
    return publicAddress_;
}

std::vector<ServerListElement> StunServerList::GetServers()
{
    Guard guard(lock_);
    return servers_;
}

bool StunServerList::IsEmpty()
{
    Guard guard(lock_);
    return servers_.empty();
}
