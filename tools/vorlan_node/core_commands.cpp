// The node's own commands: help, status and quit, and the start report printer.
#include "app/modules/module_stack.h"
#include "base/event/core_events.h"
#include "mods/network/network.h"
#include "node_registry.h"

namespace
{

const NodeCommandRegistration kHelp{{"help", "", "lists the commands with their arguments", 0, 0,
                                     [](NodeContext& node, const NodeArgs&)
                                     {
                                         std::string list = "[";
                                         for (const NodeCommand& command : NodeRegistry::Commands())
                                         {
                                             // The list starts as "[" with size 1, so the first
                                             // command gets no comma and each later one does:
                                             // "[{..}", then "[{..},{..}".
                                             if (list.size() > 1)
                                                 list += ",";
                                             list += JsonLine()
                                                         .Add("name", command.name)
                                                         .Add("arguments", command.arguments)
                                                         .Add("description", command.description)
                                                         .Text();
                                         }
                                         list += "]";
                                         // The list is finished JSON, so it goes in through
                                         // AddRaw; Add is for values such as the names above.
                                         node.Print(JsonLine().Add("event", "Help").AddRaw("commands", list));
                                     }}};

// The handler only raises a flag and returns. No module is stopped from inside the command; that
// is left to the code that reads quitRequested.
const NodeCommandRegistration kQuit{{"quit", "", "stops the modules in the client's order and exits", 0, 0,
                                     [](NodeContext& node, const NodeArgs&) { node.quitRequested = true; }}};

const NodeCommandRegistration kStatus{
    {"status", "", "prints {\"event\":\"Status\",\"port\":N,...}", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         JsonLine line;
         line.Add("event", "Status").Add("port", static_cast<int32_t>(NetworkInfo::GetInstance()->GetPort()));
         line.Add("modules", static_cast<int32_t>(node.stack.RunningThreadCount()));
         // Fields registered elsewhere follow the three fixed ones, in the order of the registry.
         // Each function gets the same line and appends to it, so a field name must not clash with
         // event, port, modules or another registered field.
         for (const NodeStatusField& field : NodeRegistry::StatusFields())
             field(node, line);
         node.Print(line);
     }}};

// The registration ties an event id to the name printed and to a function that adds the fields.
// The cast relies on this pairing: the id must belong to the class named in the cast, as nothing
// checks it at run time.
const NodeEventPrinterRegistration kModuleInitialized{
    EventId::ModuleInitialized, "ModuleInitializedEvent", [](const Event& event, JsonLine& line) {
        line.Add("module", static_cast<const ModuleInitializedEvent&>(event).moduleNumber);
    }};

const NodeEventPrinterRegistration kModuleInitFailed{
    EventId::ModuleInitFailed, "ModuleInitFailedEvent",
    [](const Event& event, JsonLine& line)
    {
        // The module number has the same key as in the success event, so a reader of the output
        // can match either outcome to a module by "module"; text is added only here.
        const auto& failed = static_cast<const ModuleInitFailedEvent&>(event);
        line.Add("module", failed.moduleNumber).Add("text", failed.text);
    }};

// Registered without a function for fields, so nothing of the event's content is added here.
const NodeEventPrinterRegistration kCriticalError{EventId::AppCriticalError, "AppCriticalErrorEvent"};

} // namespace
