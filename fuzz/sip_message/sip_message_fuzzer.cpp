// Fuzzes the SIP module's handling of a received datagram as a whole: parsing, the header
// checks, matching against transactions, requests for the own user (INVITE with a call
// body) and responses; nothing may crash or leak, whatever arrives.
#include <cstddef>
#include <cstdint>

#include "base/event/event.h"
#include "base/net_message/network_communication_node.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
#include "mods/sip/sip_events.h"

namespace
{

// Stands in for the network module: what the SIP module sends is dropped.
class Sink : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}
};

} // namespace

struct SipDatagramFuzzProbe
{
    static Sip& Module()
    {
        static Sip* sip = []
        {
            static Sink sink;
            Sip* made = new Sip();
            made->SetSender(&sink);
            made->InitTransactionLayer();
            SipUserInfo account;
            account.SetSipAddress("alice@127.0.0.1");
            account.SetUserName("alice");
            account.SetAuthId("alice");
            account.SetRegistrar("127.0.0.1");
            account.SetPort(5060);
            made->OnSetSipUserInfo(RefPtr<Event>(new SetSipUserInfoEvent(account)));
            return made;
        }();
        return *sip;
    }

    static void Feed(const uint8_t* data, size_t size)
    {
        SipIncomingMessage datagram(data, size);
        datagram.AddAddress(MakeIPv4Address(0x7F000001, 5060));
        Module().HandleDatagram(datagram);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > SipIncomingMessage::kMaxBytes)
        return 0;
    SipDatagramFuzzProbe::Feed(data, size);
    return 0;
}
