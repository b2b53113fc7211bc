// The network module in vorlan-node: send-test, the test message receiver and the socket events.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modules/module_stack.h"
#include "base/crypto/sha256_hex.h"
#include "mods/network/network.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

constexpr uint16_t kTestModuleId = 0x10FE;
constexpr size_t kMaxTestLength = 1000000;

// The test message: module 0x10FE, number 1; payload bytes i % 251.
//   offset  size  field
//   0       4     type word 0x000110FE
//   4       4     payload length n
//   8       n     payload
class NodeTestMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(1, kTestModuleId);
    NodeTestMessage() : NetMessage(kType) {}

    void Serialize() override
    {
        NetMessage::Serialize();
        uint32_t length = static_cast<uint32_t>(payload.size());
        SerializeU32(length);
        if (IsReading())
        {
            if (!CheckCount(length, 1))
                return;
            payload.resize(length);
        }
        SerializeBytes(payload.data(), static_cast<int32_t>(payload.size()),
                       static_cast<int32_t>(kMaxTestLength));
    }

    std::vector<uint8_t> payload;
};

// Sits above the network module for module id 0x10FE and prints what arrives.
class TestMessageReceiver : public NetworkCommunicationNode
{
public:
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        if (!message || message->GetType() != NodeTestMessage::kType || !output)
            return;
        const auto* test = static_cast<const NodeTestMessage*>(message.Get());
        JsonLine line;
        line.Add("event", "TestMessageReceived");
        line.Add("from", message->GetAddressCount() > 0 ? AddressToString(message->GetAddress(0)) : "");
        line.Add("length", static_cast<uint64_t>(test->payload.size()));
        line.Add("sha256", Sha256Hex(test->payload.data(), test->payload.size()));
        output->Line(line.Text());
    }
    NodeOutput* output = nullptr;
};

TestMessageReceiver testReceiver;

const NodeSetupRegistration kTestReceiver{
    0, [](NodeContext& node)
    {
        Network* network = node.Module<Network>(ModuleNumber::Network);
        if (!network)
            return;
        NetMessageRegistry::Register<NodeTestMessage>();
        network->GetMessageFactory().AddModule(kTestModuleId);
        testReceiver.output = &node.output;
        node.stack.NetworkDemultiplexer().SetReceiver(&testReceiver, kTestModuleId);
        // A send the network module refuses is told as an error line. Other modules'
        // messages dropped while the socket is closed (a socket change) are only logged.
        NodeOutput* output = &node.output;
        network->SetRefusedSendHook(
            [output](const NetMessage& message, const std::string& why)
            {
                if (message.GetType() != NodeTestMessage::kType && !NetworkInfo::GetInstance()->GetPort())
                    return;
                char type[16];
                std::snprintf(type, sizeof type, "0x%X", message.GetType());
                output->Line(JsonLine().Add("error", "send refused: " + why + " (type " + type + ")").Text());
            });
    }};

const NodeCommandRegistration kSendTest{
    {"send-test", "HOST:PORT[,HOST:PORT...] LENGTH",
     "sends a test message of LENGTH payload bytes (i % 251) to each address", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         Network* network = node.Module<Network>(ModuleNumber::Network);
         if (!network)
             return node.Error("no network module");
         RefPtr<NetMessage> message(new NodeTestMessage());
         size_t start = 0;
         while (start <= args[0].size())
         {
             const size_t comma = args[0].find(',', start);
             const std::string item =
                 args[0].substr(start, comma == std::string::npos ? std::string::npos : comma - start);
             sockaddr_in to;
             if (!ParseAddress(item, to))
                 return node.Error("bad address: " + LogSafeText(item, 64));
             if (message->GetAddressCount() == NetMessage::kMaxDestinations)
                 return node.Error("at most 20 addresses");
             message->AddAddress(to);
             if (comma == std::string::npos)
                 break;
             start = comma + 1;
         }
         char* end = nullptr;
         const unsigned long long length = std::strtoull(args[1].c_str(), &end, 10);
         if (args[1].empty() || *end != '\0' || args[1][0] == '-' || length > kMaxTestLength)
             return node.Error("LENGTH must be a number 0.." + std::to_string(kMaxTestLength));
         if (NetworkInfo::GetInstance()->GetPort() == 0)
             return node.Error("the socket is not open");
         auto* test = static_cast<NodeTestMessage*>(message.Get());
         test->payload.resize(length);
         for (size_t i = 0; i < length; ++i)
             test->payload[i] = static_cast<uint8_t>(i % 251);
         network->SendNetMessage(message);
     }}};

// The network settings' "apply": reopen the socket on a port (0: any free port).
const NodeCommandRegistration kOpenSocket{
    {"open-socket", "PORT", "closes and reopens the UDP socket on PORT", 1, 1,
     [](NodeContext& node, const NodeArgs& args)
     {
         char* end = nullptr;
         const unsigned long port = std::strtoul(args[0].c_str(), &end, 10);
         if (args[0].empty() || *end != '\0' || args[0][0] == '-' || port > 65535)
             return node.Error("PORT must be a number 0..65535");
         EventSender().SendEvent(RefPtr<Event>(OpenNetworkSocketEvent::ForPort(static_cast<uint16_t>(port))));
     }}};

const NodeCommandRegistration kCloseSocket{
    {"close-socket", "", "closes the UDP socket", 0, 0, [](NodeContext&, const NodeArgs&) {
         EventSender().SendEvent(RefPtr<Event>(new CloseNetworkSocketEvent()));
     }}};

const NodeEventPrinterRegistration kSocketResult{
    EventId::NetworkSocketResult, "NetworkSocketResultEvent", [](const Event& event, JsonLine& line) {
        line.Add("result", static_cast<const NetworkSocketResultEvent&>(event).result);
    }};

const NodeEventPrinterRegistration kSocketChanged{
    EventId::NetworkSocketChanged, "NetworkSocketChangedEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& changed = static_cast<const NetworkSocketChangedEvent&>(event);
        line.Add("port", static_cast<int32_t>(changed.GetPort()));
    }};

const NodeStatusRegistration kSocketStatus{
    [](NodeContext&, JsonLine& line) { line.Add("socketOpen", NetworkInfo::GetInstance()->GetPort() != 0); }};

} // namespace
