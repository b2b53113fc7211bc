// The ICE module in vorlan-node: nat-test, the own candidates, handing over a peer's candidates, and the ICE
// events.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/modules/module_stack.h"
#include "mods/gcp/gcp_events.h"
#include "mods/ice/ice.h"
#include "mods/network/network_address.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

EventSender& Sender()
{
    static EventSender sender;
    return sender;
}

std::string CandidatesJson(const std::vector<IceCandidate>& candidates)
{
    std::string json = "[";
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const IceCandidate& candidate = candidates[i];
        JsonLine entry;
        entry.Add("id", candidate.GetIdText());
        entry.Add("type", candidate.GetType());
        entry.Add("address", AddressToString(candidate.GetAddress()));
        entry.Add("priority", candidate.GetPriority());
        entry.Add("mask", candidate.GetMask());
        json += (i ? "," : "") + entry.Text();
    }
    return json + "]";
}

// A candidate written as ID,TYPE,PRIORITY,HOST:PORT[,MASK] (the fields of an ice-candidates
// line; MASK is the network mask as a number, all ones when it is left out).
bool ParseCandidate(const std::string& text, IceCandidate& candidate)
{
    std::stringstream stream(text);
    std::string id, type, priorityText, addressText, maskText;
    if (!std::getline(stream, id, ',') || !std::getline(stream, type, ',') ||
        !std::getline(stream, priorityText, ',') || !std::getline(stream, addressText, ','))
    {
        return false;
    }
    const bool hasMask = static_cast<bool>(std::getline(stream, maskText));
    uint64_t priority;
    uint64_t mask = 0xFFFFFFFFu;
    sockaddr_in address;
    if (id.empty() || (type != "host" && type != "srflx" && type != "prflx") ||
        !ParseNumber(priorityText, 0xFFFFFFFFu, priority) || !ParseAddress(addressText, address) ||
        (hasMask && !ParseNumber(maskText, 0xFFFFFFFFu, mask)))
    {
        return false;
    }
    candidate = IceCandidate(address, id, static_cast<uint32_t>(priority), type, MakeIPv4Address(0, 1000), 1);
    candidate.SetMask(static_cast<uint32_t>(mask));
    return true;
}

// The checks' news as events of their own: {"event":"IcePairSucceeded",...} and
// {"event":"IcePendingMemberFailed",...}.
const NodeSetupRegistration kCheckNews{
    20, [](NodeContext& node)
    {
        Ice* ice = node.Module<Ice>(ModuleNumber::Ice);
        if (!ice)
        {
            return;
        }
        NodeOutput* output = &node.output;
        ice->SetCheckObserver(
            [output](const Ice::CheckNews& news)
            {
                const bool succeeded = news.kind == Ice::CheckNews::PairSucceeded;
                JsonLine line;
                line.Add("event", succeeded ? "IcePairSucceeded" : "IcePendingMemberFailed");
                line.Add("listId", news.listId).Add("joinId", news.joinId).Add("memberId", news.memberId);
                if (succeeded)
                {
                    line.Add("remote", AddressToString(news.remote));
                }
                output->Line(line.Text());
            });
    }};

// Prints every publication of the LAN list, after handing it to the publisher the module
// table installed (the list manager's), when there is one.
class PrintingPublisher : public IceConnectionTypePublisher
{
public:
    PrintingPublisher(NodeOutput& output, std::shared_ptr<IceConnectionTypePublisher> inner)
        : output(output), inner(std::move(inner))
    {
    }
    bool Publish(uint32_t ownMemberId, const IceConnectionTypeList& types, bool first) override
    {
        const bool ok = inner ? inner->Publish(ownMemberId, types, first) : true;
        std::string members = "[";
        for (int i = 0; i < types.GetCount(); ++i)
        {
            members += (i ? "," : "") + std::to_string(types.GetEntry(i).memberId);
        }
        JsonLine line;
        line.Add("event", "IceConnectionTypesPublished").Add("owner", ownMemberId).Add("first", first);
        line.AddRaw("members", members + "]");
        line.Add("ok", ok);
        output.Line(line.Text());
        return ok;
    }
    void Release() override
    {
        if (inner)
        {
            inner->Release();
        }
        JsonLine line;
        line.Add("event", "IceConnectionTypesReleased");
        output.Line(line.Text());
    }
    NodeOutput& output;
    std::shared_ptr<IceConnectionTypePublisher> inner;
};

const NodeSetupRegistration kPublisher{
    20, [](NodeContext& node)
    {
        if (Ice* ice = node.Module<Ice>(ModuleNumber::Ice))
        {
            ice->SetConnectionTypePublisher(
                std::make_shared<PrintingPublisher>(node.output, ice->GetConnectionTypePublisher()));
        }
    }};

const NodeCommandRegistration kNatTest{
    {"nat-test", "", "determines the connection type (NAT-type test)", 0, 0,
     [](NodeContext&, const NodeArgs&) { Sender().SendEvent(RefPtr<Event>(new TriggerNatTestEvent())); }}};

const NodeCommandRegistration kStunServers{
    {"stun-servers", "[HOST...]", "replaces the STUN server list (as the network settings do)", 0, -1,
     [](NodeContext&, const NodeArgs& args)
     { Sender().SendEvent(RefPtr<Event>(new StunUserServerEvent(args))); }}};

const NodeCommandRegistration kCandidates{
    {"ice-candidates", "", "prints the own candidate list", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         IceCandidateList own = IceMyCandidateList::GetInstance().GetCopy();
         JsonLine fields;
         fields.Add("listId", own.GetListId());
         fields.AddRaw("candidates", CandidatesJson(own.GetCandidates()));
         node.PrintEvent("IceCandidates", fields);
     }}};

// Until the group protocol carries candidates, a test hands a node the other node's
// candidates as the invitation event would.
const NodeCommandRegistration kIndication{
    {"ice-indication", "JOINID HOST:PORT MEMBERID LISTID [ID,TYPE,PRIORITY,HOST:PORT[,MASK]...]",
     "hands over an inviter's candidates as a received invitation does", 4, -1,
     [](NodeContext& node, const NodeArgs& args)
     {
         uint64_t joinId, memberId, listId;
         sockaddr_in from;
         if (!ParseNumber(args[0], 0xFFFFFFFFu, joinId))
             return node.Error("bad join id: " + args[0]);
         if (!ParseAddress(args[1], from))
             return node.Error("bad address: " + args[1]);
         if (!ParseNumber(args[2], 0xFFFFFFFFu, memberId))
             return node.Error("bad member id: " + args[2]);
         if (!ParseNumber(args[3], 0xFFFFFFFFu, listId))
             return node.Error("bad list id: " + args[3]);
         IceCandidateList list;
         list.SetListId(static_cast<uint32_t>(listId));
         for (size_t i = 4; i < args.size(); ++i)
         {
             IceCandidate candidate;
             if (!ParseCandidate(args[i], candidate))
                 return node.Error("bad candidate: " + args[i]);
             list.AddCandidate(candidate);
         }
         GcpJoinIndicationEvent* indication = new GcpJoinIndicationEvent(static_cast<uint32_t>(joinId), from);
         indication->inviter.SetId(static_cast<uint32_t>(memberId));
         indication->inviter.SetCandidateList(list);
         Sender().SendEvent(RefPtr<Event>(indication));
     }}};

const NodeCommandRegistration kStatus{
    {"ice-status", "", "prints the ICE module's state: mode, STUN search, pending members and their pairs", 0,
     0,
     [](NodeContext& node, const NodeArgs&)
     {
         Ice* ice = node.Module<Ice>(ModuleNumber::Ice);
         if (!ice)
             return node.Error("no ICE module");
         IceStatus status = ice->GetStatus();
         JsonLine fields;
         fields.Add("mode", status.mode);
         fields.Add("localAddress", AddressToString(status.localAddress));
         fields.Add("stunState", status.stunState);
         fields.Add("publicAddress", AddressToString(status.publicAddress));
         fields.Add("lastNatType", status.lastNatType);
         std::string servers = "[";
         for (size_t i = 0; i < status.stunServers.size(); ++i)
         {
             servers += (i ? "," : "") + JsonLine::Quote(status.stunServers[i]);
         }
         fields.AddRaw("stunServers", servers + "]");
         std::string members = "[";
         for (size_t i = 0; i < status.members.size(); ++i)
         {
             const IceStatus::Member& member = status.members[i];
             JsonLine entry;
             entry.Add("listId", member.listId).Add("joinId", member.joinId).Add("memberId", member.memberId);
             entry.Add("sipRequestId", member.sipRequestId).Add("isMember", member.isMember);
             entry.AddRaw("candidates", CandidatesJson(member.candidates));
             std::string pairs = "[";
             for (size_t p = 0; p < member.pairs.size(); ++p)
             {
                 JsonLine pair;
                 pair.Add("remote", AddressToString(member.pairs[p].remote))
                     .Add("state", member.pairs[p].state);
                 pairs += (p ? "," : "") + pair.Text();
             }
             entry.AddRaw("pairs", pairs + "]");
             members += (i ? "," : "") + entry.Text();
         }
         fields.AddRaw("members", members + "]");
         std::string lan = "[";
         for (int i = 0; i < status.connectionTypes.GetCount(); ++i)
         {
             lan += (i ? "," : "") + std::to_string(status.connectionTypes.GetEntry(i).memberId);
         }
         fields.AddRaw("lanMembers", lan + "]");
         node.PrintEvent("IceStatus", fields);
     }}};

const NodeStatusRegistration kStatusFields{
    [](NodeContext& node, JsonLine& line)
    {
        Ice* ice = node.Module<Ice>(ModuleNumber::Ice);
        if (!ice)
            return;
        IceStatus status = ice->GetStatus();
        line.Add("icePublicAddress", AddressToString(status.publicAddress));
        line.Add("iceLocalAddress", AddressToString(status.localAddress));
    }};

const NodeEventPrinterRegistration kPublicIp{
    EventId::IcePublicIp, "IcePublicIpEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const IcePublicIpEvent&>(event);
        line.Add("publicAddress", AddressToString(e.publicAddress));
        line.Add("localAddress", AddressToString(e.localAddress));
        line.Add("publicFound", e.publicFound).Add("searchEnded", e.searchEnded).Add("noServer", e.noServer);
    }};

const NodeEventPrinterRegistration kNoLocalIp{EventId::IceNoLocalIp, "IceNoLocalIpEvent"};

const NodeEventPrinterRegistration kNatResult{
    EventId::StunTestResult, "StunTestResultEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const StunTestResultEvent&>(event);
        line.Add("natType", e.natType).Add("portPreserved", e.portPreserved).Add("hairpin", e.hairpin);
    }};

const NodeEventPrinterRegistration kSipResult{
    EventId::IceSipRequestIpResult, "IceSipRequestIpResultEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const IceSipRequestIpResultEvent&>(event);
        line.Add("requestId", e.requestId).Add("success", e.success);
        line.Add("address", AddressToString(e.endpoint));
    }};

} // namespace
