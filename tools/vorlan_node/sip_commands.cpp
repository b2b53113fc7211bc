// The SIP module in vorlan-node: the account from the profile, sip-call and the other SIP actions, and the
// SIP events.
#include <cctype>
#include <cstdlib>
#include <string>

#include "app/modules/module_stack.h"
#include "config/config.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_address.h"
#include "mods/sip/sip.h"
#include "node_registry.h"

namespace
{

EventSender& Sender()
{
    static EventSender sender;
    return sender;
}

// The account as the SIP account controller builds it from the profile's "gui/sip/..."
// rows: the address with "sip:" in front, the user name in lower case from the address,
// the authentication id and the registrar falling back to the user name and the domain.
// False when SIP is not switched on (a value below 1) or there is no address.
bool AccountFromProfile(SipUserInfo& info)
{
    Config* config = Config::GetInstance();
    if (config->GetSipActivated() < 1)
        return false;
    std::string address = config->GetSipAddress();
    if (address.empty())
        return false;
    address = SipAddress::FromUserText(address).GetText();
    if (address.size() <= 4)
        return false;

    const size_t at = address.find('@');
    std::string user = address.substr(4, at == std::string::npos ? std::string::npos : at - 4);
    for (char& c : user)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    info.SetSipAddress(address);
    info.SetUserName(user);
    const std::string authId = config->GetSipUserid();
    info.SetAuthId(authId.empty() ? user : authId);
    info.SetPassword(config->GetSipPwd());
    const std::string registrar = config->GetSipRegistrar();
    info.SetRegistrar(registrar.empty() ? info.GetDomain() : registrar);
    info.SetProxy(config->GetSipProxy());
    info.SetRegistrationTimeS(config->GetSipTime());
    info.SetRefreshTimeS(config->GetSipRefreshTime());
    info.SetPort(config->GetSipPort());
    info.ApplyDefaultTimes();
    return true;
}

void RegisterFromProfile(NodeContext& node, bool quiet)
{
    SipUserInfo info;
    if (!AccountFromProfile(info))
    {
        if (!quiet)
            node.Error("the profile has no active SIP account (gui/sip/activated, gui/sip/address)");
        return;
    }
    Sender().SendEvent(RefPtr<Event>(new SetSipUserInfoEvent(info)));
}

std::string CandidatesJson(const IceCandidateList& list)
{
    std::string json = "[";
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const IceCandidate& candidate = list.GetCandidate(i);
        JsonLine entry;
        entry.Add("id", candidate.GetIdText());
        entry.Add("type", candidate.GetType());
        entry.Add("address", AddressToString(candidate.GetAddress()));
        entry.Add("priority", candidate.GetPriority());
        json += (i ? "," : "") + entry.Text();
    }
    return json + "]";
}

// Registers the profile's account once the modules exist; the module registers it as soon
// as ICE has reported the own addresses.
const NodeSetupRegistration kAccount{30, [](NodeContext& node)
                                     {
                                         if (node.Module<Sip>(ModuleNumber::Sip))
                                             RegisterFromProfile(node, true);
                                     }};

const NodeCommandRegistration kCall{
    {"sip-call", "SIP-ADDRESS [CONTACT-ID]", "calls a SIP address (\"sip:\" is put in front when missing)", 1,
     2,
     [](NodeContext& node, const NodeArgs& args)
     {
         int32_t contactId = -1;
         if (args.size() > 1)
         {
             char* end = nullptr;
             const long value = std::strtol(args[1].c_str(), &end, 10);
             if (args[1].empty() || *end != '\0' || value < -1 || value > 0x7FFFFFFF)
             {
                 node.Error("bad contact id: " + args[1]);
                 return;
             }
             contactId = static_cast<int32_t>(value);
         }
         Sender().SendEvent(
             RefPtr<Event>(new SipInitiateCallEvent(SipAddress::FromUserText(args[0]), contactId)));
     }}};

const NodeCommandRegistration kRegister{
    {"sip-register", "", "registers the profile's SIP account again", 0, 0,
     [](NodeContext& node, const NodeArgs&) { RegisterFromProfile(node, false); }}};

const NodeCommandRegistration kUnregister{{"sip-unregister", "", "removes the SIP registration", 0, 0,
                                           [](NodeContext&, const NodeArgs&)
                                           { Sender().SendEvent(RefPtr<Event>(new UnregisterSipEvent())); }}};

const NodeEventPrinterRegistration kRegisterResponse{
    EventId::SipRegisterResponse, "SipRegisterResponseEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const SipRegisterResponseEvent&>(event);
        line.Add("result", e.result).Add("flag", e.flag).Add("text", e.text);
    }};

const NodeEventPrinterRegistration kReturnedIp{
    EventId::SipReturnedIp, "SipReturnedIpEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const SipReturnedIpEvent&>(event);
        line.Add("contactId", e.contactId).Add("result", e.result).Add("text", e.text);
        line.Add("address", AddressToString(e.address));
    }};

// What the SIP module hands to the ICE module, for tests that follow a call through.
const NodeEventPrinterRegistration kRequestIceIp{
    EventId::SipRequestIceIp, "SipRequestIceIpEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const SipRequestIceIpEvent&>(event);
        line.Add("requestId", e.requestId).Add("listId", e.candidates.GetListId());
        line.AddRaw("candidates", CandidatesJson(e.candidates));
    }};

const NodeEventPrinterRegistration kReturnedCandidates{
    EventId::SipReturnedCandidates, "SipReturnedCandidatesEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const SipReturnedCandidatesEvent&>(event);
        line.Add("listId", e.candidates.GetListId());
        line.AddRaw("candidates", CandidatesJson(e.candidates));
    }};

} // namespace
