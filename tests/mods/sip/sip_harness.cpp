// SipHarness: the two modules and the timer of one client, for tests against real SIP peers.
#include "sip_harness.h"

#include <chrono>

#include "base/event/core_events.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_address.h"

sockaddr_in Loopback(uint16_t port, uint32_t address)
{
    return MakeIPv4Address(address, port);
}

SipUserInfo TestAccount(const std::string& user, const std::string& password, uint16_t registrarPort,
                        const std::string& registrar, const std::string& proxy)
{
    SipUserInfo info;
    info.SetSipAddress("sip:" + user + "@127.0.0.1");
    info.SetUserName(user);
    info.SetAuthId(user);
    info.SetPassword(password);
    info.SetRegistrar(registrar);
    info.SetProxy(proxy);
    info.SetPort(registrarPort);
    return info;
}

SipHarness::SipHarness()
    : events({EventId::SipRegisterResponse, EventId::SipReturnedIp, EventId::SipRequestIceIp,
              EventId::SipReturnedCandidates, EventId::NetworkSocketChanged, EventId::ModuleInitialized})
{
}

SipHarness::~SipHarness()
{
    Stop();
}

bool SipHarness::Start(const Sip::Timing& timing)
{
    network_ = new Network();
    sip_ = new Sip();
    sip_->SetTiming(timing);
    sip_->SetSender(network_);
    sip_->SetOwnCandidateSource(&ownList_);
    network_->SetReceiver(&demultiplexer_, 0);
    demultiplexer_.SetReceiver(sip_, ModuleId::Sip);
    if (!network_->Run("network", 80) || !sip_->Run("sip", 50))
        return false;
    timer_ = std::make_unique<GlobalTimer>();
    Send(OpenNetworkSocketEvent::ForPort(0));
    for (;;)
    {
        RefPtr<Event> changed = events.Next(EventId::NetworkSocketChanged, 5000);
        if (!changed)
            return false;
        port_ = static_cast<const NetworkSocketChangedEvent*>(changed.Get())->GetPort();
        if (port_ != 0)
            break;
    }
    const sockaddr_in own = Loopback(port_);
    Send(new IcePublicIpEvent(own, own, false, true, true));
    return true;
}

void SipHarness::Stop()
{
    if (sip_ != nullptr)
    {
        Send(new AppTerminateEvent(ModuleNumber::Sip));
        sip_->Wait(5000);
    }
    if (network_ != nullptr)
    {
        Send(new AppTerminateEvent(ModuleNumber::Network));
        network_->Wait(5000);
    }
    timer_.reset();
    delete sip_;
    sip_ = nullptr;
    delete network_;
    network_ = nullptr;
}

void SipHarness::Send(Event* event)
{
    sender_.SendEvent(RefPtr<Event>(event));
}

void SipHarness::SetAccount(const std::string& user, const std::string& password, uint16_t registrarPort,
                            int32_t registrationTimeS, int32_t refreshTimeS, const std::string& proxy,
                            const std::string& registrar)
{
    SipUserInfo info = TestAccount(user, password, registrarPort, registrar, proxy);
    info.SetRegistrationTimeS(registrationTimeS);
    info.SetRefreshTimeS(refreshTimeS);
    Send(new SetSipUserInfoEvent(info));
}

void SipHarness::Call(const std::string& address, int32_t contactId)
{
    Send(new SipInitiateCallEvent(SipAddress(address), contactId));
}
