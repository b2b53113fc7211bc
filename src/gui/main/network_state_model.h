// NetworkStateModel: the socket's state, the own addresses and the NAT test's result, for the views that show
// them.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"
#include "gui/main/event_subscription.h"

class InternalEventController;

// Kept from the network and ICE modules' reports (Subscribe). Its observers (the status bar, the
// connection check) are told of each change, never of a value that stayed (aspects in
// base/subject/aspects.h): NetworkSocketState with the state, PublicAddress with the public port
// once any address fact changed, NoLocalAddress once the search finds no local address, NatType
// and then NatDescription (text) once the NAT test's result changed, NatDescription again after
// a language switch. GUI thread.
class NetworkStateModel : public Subject, public Observer
{
public:
    static constexpr int kSocketNotOpen = 1;
    static constexpr int kSocketOpen = 2;

    // The client context's network state (ContextMember<NetworkStateModel>); a fault when none
    // exists.
    static NetworkStateModel* GetInstance();
    // The model if it exists, else null.
    static NetworkStateModel* GetExisting();

    // From now on the bridge's socket, address and NAT reports reach the model; a search that
    // finds no local address also raises the "Network Error" notice (one at a time). Subscribing
    // again to the same bridge changes nothing.
    void Subscribe(InternalEventController& bridge);

    // The socket's opening: 0 opened, anything else not.
    void SocketResult(int32_t result);
    // Network socket state: 1 not open or no local address, 2 open (0 before the first result).
    void SetNetworkState(int state);
    // The last address search's result.
    void AddressSearchResult(const sockaddr_in& publicAddress, const sockaddr_in& localAddress,
                             bool publicFound, bool searchEnded, bool noStunServer);
    // The search found no local address at all: no addresses, the socket counts as not open.
    void NoLocalAddress();
    // The NAT test's result: its type number and whether the port is kept.
    void NatTestResult(int32_t natType, bool portPreserved);

    int GetNetworkState() const { return networkState_; }
    bool IsSocketOpen() const { return networkState_ == kSocketOpen; }
    // Whether the last address search found no local address at all.
    bool IsLocalAddressMissing() const { return localAddressMissing_; }

    // The own public and local address from the last search (zero before one).
    const sockaddr_in& GetPublicAddress() const { return publicAddress_; }
    const sockaddr_in& GetLocalAddress() const { return localAddress_; }
    // Whether the last search found a public address (a STUN server answered).
    bool HasPublicAddress() const { return publicFound_; }
    // Whether the last search has ended, and whether it had no server to ask.
    bool IsAddressSearchEnded() const { return addressSearchEnded_; }
    bool HasNoStunServer() const { return noStunServer_; }

    // The last NAT test's result: whether one arrived, its type number and port flag.
    bool HasNatResult() const { return !natKey_.empty(); }
    int32_t GetNatType() const { return natType_; }
    bool GetNatPortPreserved() const { return natPortPreserved_; }
    // The text keys of the last NAT test's result: the type's key and the port key (may be empty).
    const std::string& GetNatKey() const { return natKey_; }
    const std::string& GetNatPortKey() const { return natPortKey_; }
    // The translated description of the last NAT test's result, in the current language.
    std::string GetNatDescription() const;

    // The key of a NAT type (0..8, any other "NAT_Unknown") and whether a port key follows.
    static const char* NatTypeKey(int32_t natType, bool* withPortKey);

    // A language switch: the NAT description is announced again in the new language.
    void Update() override;

private:
    template <class T> friend class ContextMember;
    NetworkStateModel() = default;
    ~NetworkStateModel() override;

    void AttachToLanguage();

    int networkState_ = 0;
    bool localAddressMissing_ = false;
    sockaddr_in publicAddress_{};
    sockaddr_in localAddress_{};
    bool publicFound_ = false;
    bool addressSearchEnded_ = false;
    bool noStunServer_ = false;
    int32_t natType_ = 0;
    bool natPortPreserved_ = false;
    std::string natKey_;
    std::string natPortKey_;
    bool noLocalAddressShown_ = false; // the notice is open now
    ScopedAttachment languageAttachment_;
    std::vector<EventSubscription> subscriptions_;
};
