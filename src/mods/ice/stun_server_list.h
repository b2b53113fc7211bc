// StunServerList: the STUN servers of the profile, the public-address search and its keep-alive.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/event/ref_ptr.h"
#include "mods/ice/stun_message.h"

class Event;
class IceMyCandidateList;

// What the server list needs from the ICE module.
class StunServerListOwner
{
public:
    virtual ~StunServerListOwner() = default;
    virtual void SendStunDatagram(const uint8_t* data, size_t length, const sockaddr_in& to) = 0;
    virtual void StopKeepAliveTimer() = 0;
    virtual void SendEvent(const RefPtr<Event>& event) = 0;
    // Rebuilds the host candidates (which also drops the "srflx" ones).
    virtual void RebuildHostCandidates() = 0;
    // The profile's server host names.
    virtual std::vector<std::string> GetConfiguredServers() = 0;
    // The bound local port in host byte order, 0 while no socket is open.
    virtual uint16_t GetLocalPort() = 0;
    // Starts resolving host at port; false when no resolver could be started.
    virtual bool StartResolver(const std::string& host, uint16_t port) = 0;
    virtual IceMyCandidateList& GetOwnCandidateHolder() = 0;
};

// One configured server: its host text, and its address once resolved.
class ServerListElement
{
public:
    virtual ~ServerListElement() = default;
    void SetHost(const std::string& host) { this->host = host; }

    std::string host;
    sockaddr_in address;
    bool resolved = false;
};

namespace StunSearchState
{
constexpr int32_t Searching = 0;       // no answer since the last restart
constexpr int32_t NoPublicAddress = 1; // every server of the list failed
constexpr int32_t PublicKnown = 2;
} // namespace StunSearchState

// Only the first server is asked; the others wait as replacements. All operations run on
// the ICE module's thread and hold the list's (recursive) lock.
class StunServerList
{
public:
    static constexpr int32_t SearchIntervalMs = 500;
    static constexpr int32_t RetryIntervalMs = 3000;
    static constexpr int32_t RefreshIntervalMs = 20000;
    static constexpr uint32_t MaxMisses = 3; // a server is dropped after 4 unanswered requests

    // port: where every server is asked (3478; tests use others). Calls Reset when the
    // socket already has a local port.
    explicit StunServerList(StunServerListOwner& owner, uint16_t port = kStunDefaultPort);
    virtual ~StunServerList() = default;

    void Reset();
    void LoadFromConfig();
    void Restart();
    void SetServers(const std::vector<std::string>& hosts);
    bool SetResolved(const std::string& host, const sockaddr_in& address);
    void RemoveHost(const std::string& host);
    bool DropFirstServer();
    // One keep-alive cycle; returns the pending id.
    StunResponseId SendBindingRequest();
    // An answer from source: accepted only for the outstanding request and only from the
    // server it was sent to, and only when it names a mapped endpoint.
    bool OnBindingResponse(const StunResponseId& responseId, const StunEndpoint* mapped,
                           const sockaddr_in& source);
    void SetPublicAddress(int32_t kind, const sockaddr_in& endpoint);
    int32_t GetKeepAliveInterval();
    bool NoRequestPending();
    bool GetFirstServerAddress(sockaddr_in& address);
    bool GetFirstServer(ServerListElement& server);
    bool IsServerAddress(const sockaddr_in& endpoint);

    int32_t GetState();
    uint32_t GetMisses();
    sockaddr_in GetPublicAddress();
    std::vector<ServerListElement> GetServers();
    bool IsEmpty();
    uint16_t GetPort() const { return port_; }

private:
    StunServerListOwner& owner_;
    const uint16_t port_;
    std::recursive_mutex lock_;
    StunResponseId pendingId_{};
    sockaddr_in pendingServer_;
    uint32_t misses_ = 0;
    int32_t state_ = StunSearchState::Searching;
    sockaddr_in publicAddress_;
    std::vector<ServerListElement> servers_;
};
