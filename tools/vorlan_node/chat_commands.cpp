// vorlan-node: the chat: chat and chat-to, and every new history entry printed (text lines as ChatLine).
#include <cstdlib>
#include <string>

#include "base/event/core_events.h"
#include "mods/chat/chat.h"
#include "mods/gcp/group_info.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

// A text line: {"event":"ChatLine","from":ID,"to":ID or -1,"text":"..."}; a notice:
// {"event":"ChatMessageEvent","id":82,"kind":K,"number":N,"forename":..,"surname":..,"nickname":..}.
class ChatPrinter : public EventReceiver
{
public:
    // Compares the type id before the cast, because static_cast checks nothing at run time. Until
    // the setup below has set output there is nowhere to print, and the event is dropped.
    void Receive(const RefPtr<Event>& event) override
    {
        if (!event || event->GetTypeId() != EventId::ChatMessage || output == nullptr)
            return;
        const auto& added = static_cast<const ChatMessageEvent&>(*event);
        const ChatMessage& entry = added.message;
        JsonLine line;
        if (entry.kind == ChatMessage::kTextLine)
        {
            // The value -1 stays for a line to everyone. A private line names its receiver: the
            // peer when this node wrote it, otherwise this node itself. If member 5 gets a private
            // line from member 7, it prints from 7, to 5.
            int64_t to = -1;
            if (entry.isPrivate)
                to = entry.own ? entry.peerId : GroupInfo::GetInstance()->GetMyUserID();
            line.Add("event", "ChatLine").Add("from", entry.senderId).Add("to", to).Add("text", entry.text);
        }
        else
        {
            line.Add("event", "ChatMessageEvent").Add("id", EventId::ChatMessage).Add("kind", entry.kind);
            line.Add("number", added.number).Add("forename", entry.forename).Add("surname", entry.surname);
            line.Add("nickname", entry.nickname);
        }
        output->Line(line.Text());
    }
    NodeOutput* output = nullptr;
};

ChatPrinter chatPrinter;

const NodeSetupRegistration kChatSetup{40, [](NodeContext& node)
                                       {
                                           // Set before Connect, so that the first event delivered
                                           // already finds an output.
                                           chatPrinter.output = &node.output;
                                           chatPrinter.Connect(EventId::ChatMessage);
                                       }};

// Shared by both commands; to is 0 for a line to every member, otherwise the one receiver.
void Send(NodeContext& node, const std::string& text, uint32_t to)
{
    if (node.Module<Chat>(ModuleNumber::Chat) == nullptr)
        return node.Error("no chat module");
    node.stack.SendEvent(RefPtr<Event>(new SendChatMessageEvent(text, to)));
}

const NodeCommandRegistration kChat{{"chat", "TEXT", "sends a chat line to every member", 1, 1,
                                     [](NodeContext& node, const NodeArgs& args)
                                     { Send(node, args[0], 0); }}};

const NodeCommandRegistration kChatTo{
    {"chat-to", "ID TEXT", "sends a private chat line to the member ID", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         char* end = nullptr;
         const unsigned long long id = std::strtoull(args[0].c_str(), &end, 10);
         // With empty text end points at the terminator, so the test of *end alone would let it
         // pass. 0 is refused because Send takes it as every member, and a private line would go
         // to the whole group. The upper limit keeps the cast lossless: 4294967297 would otherwise
         // become member 1.
         if (args[0].empty() || *end != '\0' || id == 0 || id > 0xFFFFFFFFull)
             return node.Error("bad member id: " + args[0]);
         Send(node, args[1], static_cast<uint32_t>(id));
     }}};

} // namespace
