// InternalEventController: the queue of module events for the GUI thread and its handlers.
#include "mods/gui/main/internal_event_controller.h"

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/gui/main/gui_aspects.h"

namespace
{
InternalEventController* instance = nullptr;
}

InternalEventController* InternalEventController::GetInstance()
{
    if (!instance)
        instance = new InternalEventController();
    return instance;
}

InternalEventController* InternalEventController::GetExisting()
{
    return instance;
}

void InternalEventController::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

InternalEventController::InternalEventController()
{
    EventReceiver::Connect(EventId::ModuleInitialized, &InternalEventController::OnModuleInitialized);
    EventReceiver::Connect(EventId::ModuleInitFailed, &InternalEventController::OnModuleInitFailed);
    EventReceiver::Connect(EventId::Timer100ms, &InternalEventController::OnTimer100ms);
}

InternalEventController::~InternalEventController()
{
    // No module may deliver into a half-destroyed controller.
    distributor_->Disconnect(this);
}

void InternalEventController::Receive(const RefPtr<Event>& event)
{
    if (!event)
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (event->GetTypeId() == EventId::Timer100ms)
        {
            if (timer100msQueued)
                return;
            timer100msQueued = true;
        }
        queue.push_back(event);
        if (!toolkitEventPending)
        {
            toolkitEventPending = true;
            post = true;
        }
    }
    // Thread-safe: queues a call for the GUI thread's event loop.
    if (post)
        CallAfter(&InternalEventController::ExecuteQueuedEvents);
}

size_t InternalEventController::GetQueuedEventCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return queue.size();
}

void InternalEventController::ExecuteQueuedEvents()
{
    while (true)
    {
        RefPtr<Event> event;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (queue.empty())
            {
                toolkitEventPending = false;
                return;
            }
            event = queue.front();
            queue.pop_front();
            if (event->GetTypeId() == EventId::Timer100ms)
                timer100msQueued = false;
        }
        HandleEvent(event);
    }
}

void InternalEventController::SetExpectedModuleCount(int count)
{
    expectedModules = count;
    // With every report in already (or no module at all) nothing else would trigger it.
    if (initializedModules >= expectedModules)
    {
        CallAfter(&InternalEventController::CheckModulesStarted);
    }
}

void InternalEventController::CheckModulesStarted()
{
    if (modulesStartedSent || expectedModules < 0 || initializedModules < expectedModules)
        return;
    modulesStartedSent = true;
    NotifyValue(GuiAspect::ModulesStarted, initializedModules);
}

void InternalEventController::OnModuleInitialized(RefPtr<Event> event)
{
    const auto* report = static_cast<ModuleInitializedEvent*>(event.Get());
    ++initializedModules;
    DEBUG_INFO("module %d started (%d of %d)", report->moduleNumber, initializedModules, expectedModules);
    CheckModulesStarted();
}

void InternalEventController::OnModuleInitFailed(RefPtr<Event> event)
{
    const auto* report = static_cast<ModuleInitFailedEvent*>(event.Get());
    DEBUG_ERROR("module %d could not start: %s", report->moduleNumber, LogSafeText(report->text).c_str());
    NotifyText(GuiAspect::ModuleStartFailed, report->text);
}

void InternalEventController::OnTimer100ms(RefPtr<Event> event)
{
    // The GUI's periodic work (notification windows, transfer views) hangs off this tick.
    (void)event;
}
