// NetworkStateModel: the socket's state, the own addresses and the NAT test's result, kept from the modules'
// reports.
#include "gui/main/network_state_model.h"

#include <iterator>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/internal_event_controller.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"

namespace
{
// Turns the modules' reports into kept values and tells observers only when a report differs from
// them. Subscribe routes four bridge events into the report methods, which compare first, then
// store, and notify last, so an observer that reads the getters when told finds the new values.
// The NAT result is kept as text keys rather than as text, which lets Update translate it again
// after a language switch.
const char kNoLocalAddressCaption[] = "Network Error";
const char kNoLocalAddressMessage[] =
    "Local IP could not be acquired.\nPlease check your network configuration.";

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    // Compared field by field, so a difference in the structure's padding alone is no change.
    return a.sin_family == b.sin_family && a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
} // namespace

NetworkStateModel* NetworkStateModel::GetInstance()
{
    return ContextMember<NetworkStateModel>::Require();
}

NetworkStateModel* NetworkStateModel::GetExisting()
{
    return ContextMember<NetworkStateModel>::Find();
}

NetworkStateModel::~NetworkStateModel()
{
    // Released here, while the members that Update reads still exist.
    languageAttachment_.Reset();
}

void NetworkStateModel::Subscribe(InternalEventController& bridge)
{
    // The first subscription speaks for all four, since they are made and cleared together. With a
    // different bridge the old ones are dropped and made anew.
    if (!subscriptions_.empty() && bridge.Holds(subscriptions_.front()))
        return;
    subscriptions_.clear();
    subscriptions_.push_back(bridge.Subscribe<NetworkSocketResultEvent>(
        EventId::NetworkSocketResult,
        [this](const NetworkSocketResultEvent& result) { SocketResult(result.result); }));
    subscriptions_.push_back(bridge.Subscribe<IcePublicIpEvent>(
        EventId::IcePublicIp,
        [this](const IcePublicIpEvent& found)
        {
            AddressSearchResult(found.publicAddress, found.localAddress, found.publicFound, found.searchEnded,
                                found.noServer);
        }));
    subscriptions_.push_back(bridge.Subscribe<IceNoLocalIpEvent>(
        EventId::IceNoLocalIp,
        [this, &bridge](const IceNoLocalIpEvent&)
        {
            DEBUG_INFO("no usable network interface");
            // Runs before the check for an open box, so the state follows a repeated failure even
            // when no new box is raised.
            NoLocalAddress();
            // One box at a time: a search that fails again while it is open adds none.
            if (noLocalAddressShown_)
                return;
            // Set before the notice is queued: a second failure that arrives before the box
            // appears must not queue another.
            noLocalAddressShown_ = true;
            bridge.ShowNoticeLater({kNoLocalAddressCaption, kNoLocalAddressMessage, MessageBoxW::IconError},
                                   []
                                   {
                                       // The model is looked up again instead of captured, because
                                       // it may be gone by the time this runs.
                                       if (NetworkStateModel* model = GetExisting())
                                           model->noLocalAddressShown_ = false;
                                   });
        }));
    subscriptions_.push_back(bridge.Subscribe<StunTestResultEvent>(
        EventId::StunTestResult,
        [this](const StunTestResultEvent& result) { NatTestResult(result.natType, result.portPreserved); }));
}

void NetworkStateModel::SocketResult(int32_t result)
{
    SetNetworkState(result == 0 ? kSocketOpen : kSocketNotOpen);
}

void NetworkStateModel::SetNetworkState(int state)
{
    if (state == networkState_)
        return;
    networkState_ = state;
    NotifyValue(Aspect::NetworkSocketState, networkState_);
}

void NetworkStateModel::AddressSearchResult(const sockaddr_in& publicAddress, const sockaddr_in& localAddress,
                                            bool publicFound, bool searchEnded, bool noStunServer)
{
    // Has to be worked out before the assignments below overwrite the old values. A missing local
    // address counts as a change by itself, so the first result after it is announced even if its
    // addresses equal the zeroed ones.
    const bool changed = localAddressMissing_ || !SameEndpoint(publicAddress, publicAddress_) ||
                         !SameEndpoint(localAddress, localAddress_) || publicFound != publicFound_ ||
                         searchEnded != addressSearchEnded_ || noStunServer != noStunServer_;
    publicAddress_ = publicAddress;
    localAddress_ = localAddress;
    publicFound_ = publicFound;
    addressSearchEnded_ = searchEnded;
    noStunServer_ = noStunServer;
    localAddressMissing_ = false;
    // The port is kept in network byte order and converted for the observers: the bytes 0x13 0xC4
    // arrive as 5060. When only a flag changed, the same port is sent again.
    if (changed)
        NotifyValue(Aspect::PublicAddress, ntohs(publicAddress_.sin_port));
}

void NetworkStateModel::NoLocalAddress()
{
    const bool changed = !localAddressMissing_;
    localAddressMissing_ = true;
    publicAddress_ = sockaddr_in{};
    localAddress_ = sockaddr_in{};
    publicFound_ = false;
    // Done for a repeated report too, since a SocketResult(0) in between may have set the state to
    // open. SetNetworkState itself stays silent if nothing changes.
    SetNetworkState(kSocketNotOpen);
    if (changed)
        NotifyValue(Aspect::NoLocalAddress, 0);
}

const char* NetworkStateModel::NatTypeKey(int32_t natType, bool* withPortKey)
{
    static const char* const kTypeKeys[] = {"NAT_Error",
                                            "NAT_STUNFailure",
                                            "NAT_Open",
                                            "NAT_Blocked",
                                            "NAT_FullConeNAT",
                                            "NAT_RestrictedConeNAT",
                                            "NAT_PortRestrictedConeNAT",
                                            "NAT_SymmetricNAT",
                                            "NAT_Firewall"};
    // The range is tested before the table is indexed. Type 7 gives "NAT_SymmetricNAT" with a port
    // key and type 2 gives "NAT_Open" without one, while -1 or 9 gives "NAT_Unknown" with a port
    // key.
    const bool known = natType >= 0 && natType < static_cast<int32_t>(std::size(kTypeKeys));
    *withPortKey = !known || (natType >= 4 && natType <= 7);
    return known ? kTypeKeys[natType] : "NAT_Unknown";
}

std::string NetworkStateModel::GetNatDescription() const
{
    if (natKey_.empty())
        return std::string();
    Language* language = Language::GetInstance();
    return language->Translate(natKey_) +
           (natPortKey_.empty() ? std::string() : language->Translate(natPortKey_));
}

void NetworkStateModel::NatTestResult(int32_t natType, bool portPreserved)
{
    // HasNatResult is needed here: the initial members are type 0 and false, so a first result
    // with just these values would otherwise be taken for a repeat and lost.
    if (HasNatResult() && natType == natType_ && portPreserved == natPortPreserved_)
        return;
    bool withPortKey = false;
    natType_ = natType;
    natPortPreserved_ = portPreserved;
    natKey_ = NatTypeKey(natType, &withPortKey);
    // For type 5 with the port kept this is "NAT_PortPreserve"; for type 2 it is empty, and
    // GetNatDescription then adds nothing after the type's text.
    natPortKey_ = withPortKey ? (portPreserved ? "NAT_PortPreserve" : "NAT_NoPortPreserve") : "";
    AttachToLanguage();
    // The number first, so that an observer of both has it when the text arrives.
    NotifyValue(Aspect::NatType, natType_);
    NotifyText(Aspect::NatDescription, GetNatDescription());
}

void NetworkStateModel::AttachToLanguage()
{
    // A service made again after the old one went is attached anew.
    languageAttachment_.Attach(*Language::GetInstance(), *this);
}

void NetworkStateModel::Update()
{
    // The kept keys in the new language.
    if (HasNatResult())
        NotifyText(Aspect::NatDescription, GetNatDescription());
}
