// The extension points of vorlan-node: commands, event printers, status fields and setup steps.
//
// vorlan-node wires the real modules through ModuleStack (the client's module table, with its
// global tick), exactly as the client does, reads one command per line on standard input and
// writes one JSON object per line on standard output. Each module adds what it needs in a
// file of its own in tools/vorlan_node (network_commands.cpp, http_commands.cpp,
// ice_commands.cpp ...); every *.cpp file of the folder is built into the program, so a new
// file needs no other edit (the module's library comes with the module table). A handler
// reaches its module with node.Module<T>(ModuleNumber::...). In that file, at namespace scope:
//
//   // A command: name, argument help, one-line description, argument counts, handler.
//   // The dispatcher checks the counts and prints {"error":"usage: ..."} itself.
//   static const NodeCommandRegistration kInvite{{
//       "invite", "HOST:PORT", "invites the peer at HOST:PORT into a group", 1, 1,
//       [](NodeContext& node, const NodeArgs& args) {
//           sockaddr_in peer;
//           if (!ParseAddress(args[0], peer)) return node.Error("bad address: " + args[0]);
//           ...send the event the GUI would send...
//       }}};
//
//   // An event the client's GUI would receive, printed as
//   // {"event":"<ClassName>","id":<type id>, ...fields}; the printer adds the fields.
//   static const NodeEventPrinterRegistration kChat{
//       EventId::ChatMessage, "ChatMessageEvent", [](const Event& event, JsonLine& line) {
//           const auto& chat = static_cast<const ChatMessageEvent&>(event);
//           line.Add("text", chat.text);
//       }};
//
//   // Fields of the "status" line ({"event":"Status","port":N, ...}).
//   static const NodeStatusRegistration kIceStatus{[](NodeContext& node, JsonLine& line) {
//       line.Add("publicAddress", ...);
//   }};
//
//   // A step run once the modules exist and are connected, before their threads start
//   // (register a receiver at a demultiplexer, install a hook); order sorts the steps.
//   static const NodeSetupRegistration kSetup{10, [](NodeContext& node) { ... }};
//
// Handlers run on the main thread, one command at a time; printers run in the thread that
// sends the event (they only read the event and format). Output is written by one thread,
// in order, and held back until the ready line has gone out.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/modules/module_stack.h"
#include "base/event/core_events.h"
#include "json_line.h"

class Event;
class NodeOutput;

using NodeArgs = std::vector<std::string>;

// Options of the command line that commands may need.
struct NodeOptions
{
    int port = -1;                            // --port; -1: the profile's port
    std::string profile;                      // --profile FILE
    std::vector<std::string> clientArguments; // the client options, each as "--name=value"
};

// The value of a client option given as "--name VALUE" or "--name=VALUE"; empty when absent.
std::string ClientOption(const NodeOptions& options, const std::string& name);
// A whole unsigned number (decimal, 0x hex or 0 octal) of at most max; false for anything else.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value);

// What a handler can reach.
class NodeContext
{
public:
    NodeContext(ModuleStack& stack, NodeOutput& output, const NodeOptions& options)
        : stack(stack), output(output), options(options)
    {
    }

    // Prints {"error":"<text>"}.
    void Error(const std::string& text);
    // Prints one JSON line.
    void Print(const JsonLine& line);
    // Prints {"event":"<name>", ...fields}.
    void PrintEvent(const std::string& name, const JsonLine& fields);

    // The module of that number, e.g. node.Module<Ice>(ModuleNumber::Ice); null when the
    // stack has none.
    template <class T> T* Module(int32_t moduleNumber) const { return stack.Find<T>(moduleNumber); }

    ModuleStack& stack;
    NodeOutput& output;
    const NodeOptions& options;
    // The port opened when --port is not given; the step that loads the profile sets it.
    uint16_t defaultPort = 5530;
    // Set by the quit command: the node stops after it.
    bool quitRequested = false;
    // Run on the main thread, in order, before the module threads stop (a step ends the work it
    // started on a thread of its own while the modules it uses still run).
    std::vector<std::function<void()>> stopSteps;
};

struct NodeCommand
{
    std::string name;
    std::string arguments; // e.g. "HOST:PORT LENGTH"; empty when there are none
    std::string description;
    int minArgs = 0;
    int maxArgs = 0; // -1: any number
    std::function<void(NodeContext&, const NodeArgs&)> run;
};

struct NodeEventPrinter
{
    int32_t typeId;
    std::string className;
    std::function<void(const Event&, JsonLine&)> print; // may be empty: no fields
};

struct NodeSetupStep
{
    int order;
    std::function<void(NodeContext&)> run;
};

using NodeStatusField = std::function<void(NodeContext&, JsonLine&)>;

// The tables; filled by the registrations below during static initialisation.
class NodeRegistry
{
public:
    static void AddCommand(NodeCommand command);
    static void AddEventPrinter(NodeEventPrinter printer);
    static void AddStatusField(NodeStatusField field);
    static void AddSetupStep(NodeSetupStep step);

    // Commands sorted by name; null when there is none of that name.
    static std::vector<NodeCommand>& Commands();
    static const NodeCommand* FindCommand(const std::string& name);
    static std::vector<NodeEventPrinter>& EventPrinters();
    static std::vector<NodeStatusField>& StatusFields();
    static std::vector<NodeSetupStep>& SetupSteps(); // sorted by order
};

struct NodeCommandRegistration
{
    explicit NodeCommandRegistration(NodeCommand command) { NodeRegistry::AddCommand(std::move(command)); }
};
struct NodeEventPrinterRegistration
{
    NodeEventPrinterRegistration(int32_t typeId, std::string className,
                                 std::function<void(const Event&, JsonLine&)> print = {})
    {
        NodeRegistry::AddEventPrinter({typeId, std::move(className), std::move(print)});
    }
};
struct NodeStatusRegistration
{
    explicit NodeStatusRegistration(NodeStatusField field) { NodeRegistry::AddStatusField(std::move(field)); }
};
struct NodeSetupRegistration
{
    NodeSetupRegistration(int order, std::function<void(NodeContext&)> run)
    {
        NodeRegistry::AddSetupStep({order, std::move(run)});
    }
};

// Splits a command line into words at spaces and tabs; "double quotes" keep spaces
// inside one word and \" gives a quote.
NodeArgs SplitCommandLine(const std::string& line);
