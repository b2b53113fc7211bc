// SipHarness: the network and SIP modules of one client with the 20 ms timer, wired as the
// client wires them, on a loopback socket; the test plays the GUI and the ICE module.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/timer/global_timer.h"
#include "mods/ice/ice_my_candidate_list.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
#include "support/event_recorder.h"

// Records the events a client's GUI and ICE module would receive from the SIP module.
using EventLog = EventRecorder;

// The events EventLog returns, as their own types.
inline const SipRegisterResponseEvent* AsRegister(const RefPtr<Event>& event)
{
    return static_cast<const SipRegisterResponseEvent*>(event.Get());
}
inline const SipReturnedIpEvent* AsCall(const RefPtr<Event>& event)
{
    return static_cast<const SipReturnedIpEvent*>(event.Get());
}

// An IPv4 endpoint; 127.0.0.1 unless another (host order) address is given.
sockaddr_in Loopback(uint16_t port, uint32_t address = 0x7F000001);

// The account user@127.0.0.1 (user name and authentication id user) that registers at
// registrar:registrarPort, through proxy when one is given; the times are left unset.
SipUserInfo TestAccount(const std::string& user, const std::string& password, uint16_t registrarPort,
                        const std::string& registrar = "127.0.0.1", const std::string& proxy = "");

class SipHarness
{
public:
    SipHarness();
    ~SipHarness();

    // Creates and starts the modules, opens the socket on a free port and announces the
    // own addresses (127.0.0.1 and that port) as ICE would. False when the socket did not open.
    bool Start(const Sip::Timing& timing = Sip::Timing());
    // Ends the SIP module the way the client does at shut-down, then the network module.
    void Stop();

    uint16_t Port() const { return port_; }
    void Send(Event* event);
    // Registers this account at registrar 127.0.0.1:registrarPort.
    void SetAccount(const std::string& user, const std::string& password, uint16_t registrarPort,
                    int32_t registrationTimeS = 0, int32_t refreshTimeS = 0, const std::string& proxy = "",
                    const std::string& registrar = "127.0.0.1");
    void Call(const std::string& address, int32_t contactId);

    EventLog events;

private:
    // The own candidates as the ICE module keeps them (the process-wide list).
    class OwnList : public OwnCandidateSource
    {
    public:
        IceCandidateList GetOwnCandidates() override { return IceMyCandidateList::GetInstance().GetCopy(); }
    };

    std::unique_ptr<GlobalTimer> timer_;
    OwnList ownList_;
    Network* network_ = nullptr;
    Sip* sip_ = nullptr;
    MessageDemultiplexer<9> demultiplexer_;
    EventSender sender_;
    uint16_t port_ = 0;
};
