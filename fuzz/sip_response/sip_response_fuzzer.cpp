// Fuzzes what the registrar or proxy answers to the SIP module's own requests: the responses
// to a REGISTER and to an INVITE, the digest challenges in them (WWW-Authenticate and
// Proxy-Authenticate, answered with the account's credentials) and the call body of a 200 OK.
// The bytes enter where a received datagram enters the module.
//
// Input: the first byte picks the request that waits for an answer (even: a REGISTER, odd: an
// INVITE); the rest is one or more responses separated by NUL bytes. Each response answers
// the request the module sent last: behind its first line (the status line) the target puts
// that request's Via, From, To, Call-ID and CSeq lines, so the response matches its
// transaction, and the input's own header lines and body follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/network_communication_node.h"
#include "base/timer/timer_clock.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
#include "mods/sip/sip_events.h"
#include "mods/sip/sip_outgoing_message.h"

namespace
{

constexpr int32_t kContactId = 7;
constexpr size_t kMaxResponses = 4;

// Stands in for the network module: keeps the last REGISTER or INVITE the module sent.
class LastRequest : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        const auto* datagram = dynamic_cast<const SipOutgoingMessage*>(message.Get());
        if (datagram == nullptr)
            return;
        const std::string text(datagram->GetData().begin(), datagram->GetData().end());
        if (text.compare(0, 9, "REGISTER ") == 0 || text.compare(0, 7, "INVITE ") == 0)
            request = text;
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>&) override {}

    // The request's lines that tie a response to its transaction, each with its CR LF.
    std::string MatchingHeaders() const
    {
        static const char* const kNames[] = {"Via:", "From:", "To:", "Call-ID:", "CSeq:"};
        std::string lines;
        size_t at = 0;
        while (at < request.size())
        {
            size_t end = request.find("\r\n", at);
            if (end == std::string::npos || end == at)
                break;
            const std::string line = request.substr(at, end - at);
            for (const char* name : kNames)
            {
                if (line.compare(0, std::char_traits<char>::length(name), name) == 0)
                    lines += line + "\r\n";
            }
            at = end + 2;
        }
        return lines;
    }

    std::string request;
};

} // namespace

struct SipResponseFuzzProbe
{
    static Sip& Module()
    {
        static Sip* sip = []
        {
            Sip* made = new Sip();
            made->SetSender(&Network());
            made->InitTransactionLayer();
            Sip::Timing timing;
            timing.transactionLifetimeMs = -1; // every transaction is released before the next input
            made->SetTiming(timing);
            SipUserInfo account;
            account.SetSipAddress("sip:alice@127.0.0.1");
            account.SetUserName("alice");
            account.SetAuthId("alice");
            account.SetPassword("secret");
            account.SetRegistrar("127.0.0.1");
            account.SetPort(5060);
            made->OnSetSipUserInfo(RefPtr<Event>(new SetSipUserInfoEvent(account)));
            const sockaddr_in own = MakeIPv4Address(0x7F000001, 5531);
            made->OnIcePublicIp(RefPtr<Event>(new IcePublicIpEvent(own, own, false, true, true)));
            return made;
        }();
        return *sip;
    }

    static LastRequest& Network()
    {
        static LastRequest network;
        return network;
    }

    // A fresh REGISTER or INVITE waits for its answer.
    static void SendRequest(bool invite)
    {
        Sip& sip = Module();
        sip.ReleaseOldTransactions(GetTimeMs());
        sip.callees_.Remove(kContactId);
        Network().request.clear();
        if (!invite)
        {
            sip.Register();
            return;
        }
        sip.registered_ = true;
        sip.OnSipInitiateCall(
            RefPtr<Event>(new SipInitiateCallEvent(SipAddress("sip:bob@127.0.0.1"), kContactId)));
    }

    static void Answer(const uint8_t* data, size_t size)
    {
        const std::string input(reinterpret_cast<const char*>(data), size);
        size_t lineEnd = input.find('\n');
        lineEnd = lineEnd == std::string::npos ? input.size() : lineEnd + 1;
        std::string response = input.substr(0, lineEnd);
        if (response.empty() || response.back() != '\n')
            response += "\r\n";
        response += Network().MatchingHeaders() + input.substr(lineEnd);
        SipIncomingMessage datagram(reinterpret_cast<const uint8_t*>(response.data()), response.size());
        datagram.AddAddress(MakeIPv4Address(0x7F000001, 5060));
        Module().HandleDatagram(datagram);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > SipIncomingMessage::kMaxBytes)
        return 0;
    SipResponseFuzzProbe::SendRequest((data[0] & 1) != 0);
    size_t at = 1;
    for (size_t answered = 0; at < size && answered < kMaxResponses; ++answered)
    {
        const uint8_t* end = static_cast<const uint8_t*>(memchr(data + at, 0, size - at));
        const size_t length = end != nullptr ? static_cast<size_t>(end - (data + at)) : size - at;
        SipResponseFuzzProbe::Answer(data + at, length);
        at += length + 1;
    }
    return 0;
}
