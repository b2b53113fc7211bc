// Event printing and the start watcher of vorlan-node.
#include "node_events.h"

#include <chrono>
#include <set>

#include "base/event/core_events.h"
#include "mods/network/network_events.h"
#include "node_output.h"
#include "node_registry.h"

NodeEventPrinterReceiver::NodeEventPrinterReceiver(NodeOutput& output) : output_(output)
{
    std::set<int32_t> connected;
    for (const NodeEventPrinter& printer : NodeRegistry::EventPrinters())
    {
        if (connected.insert(printer.typeId).second)
            Connect(printer.typeId);
    }
}

NodeEventPrinterReceiver::~NodeEventPrinterReceiver()
{
    distributor_->Disconnect(this);
}

void NodeEventPrinterReceiver::Receive(const RefPtr<Event>& event)
{
    if (!event)
        return;
    const int32_t id = event->GetTypeId();
    for (const NodeEventPrinter& printer : NodeRegistry::EventPrinters())
    {
        if (printer.typeId != id)
            continue;
        JsonLine line;
        line.Add("event", printer.className).Add("id", id);
        if (printer.print)
            printer.print(*event, line);
        output_.Line(line.Text());
        return; // the first printer of a type is the one
    }
}

NodeStartWatcher::NodeStartWatcher()
{
    Connect(EventId::ModuleInitialized);
    Connect(EventId::NetworkSocketResult);
}

NodeStartWatcher::~NodeStartWatcher()
{
    distributor_->Disconnect(this);
}

void NodeStartWatcher::Receive(const RefPtr<Event>& event)
{
    if (!event)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    if (event->GetTypeId() == EventId::ModuleInitialized)
        ++starts_;
    if (event->GetTypeId() == EventId::NetworkSocketResult)
        socketResults_.push_back(static_cast<const NetworkSocketResultEvent*>(event.Get())->result);
    changed_.notify_all();
}

bool NodeStartWatcher::WaitForStarts(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return starts_ >= count; });
}

int32_t NodeStartWatcher::WaitForSocketResult(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return !socketResults_.empty(); }))
        return -1;
    const int32_t result = socketResults_.front();
    socketResults_.erase(socketResults_.begin());
    return result;
}
