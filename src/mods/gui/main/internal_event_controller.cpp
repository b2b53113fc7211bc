// InternalEventController: the queue of module events for the GUI thread and its handlers.
#include "mods/gui/main/internal_event_controller.h"

#include <iterator>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/gui/main/gui_aspects.h"
#include "mods/gui/main/language/language.h"
#include "mods/http/http_events.h"
#include "mods/http/http_listener.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"

namespace
{
// Carries module events from the threads that deliver them into the GUI thread and turns them into
// stored state and observer notifications. Receive only queues an event and, if no call is
// pending, posts one to the GUI event loop. ExecuteQueuedEvents then drains the queue there, and
// HandleEvent leads each event to the handler registered in the constructor. The lock covers the
// queue and its two flags; what the handlers write is left to the GUI thread and needs no lock.
InternalEventController* instance = nullptr;
constexpr int kSocketNotOpen = 1;
constexpr int kSocketOpen = 2;
} // namespace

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
    // The qualifier is needed because wxEvtHandler, another base of this class, has a Connect of
    // its own.
    EventReceiver::Connect(EventId::ModuleInitialized, &InternalEventController::OnModuleInitialized);
    EventReceiver::Connect(EventId::ModuleInitFailed, &InternalEventController::OnModuleInitFailed);
    EventReceiver::Connect(EventId::Timer100ms, &InternalEventController::OnTimer100ms);
    EventReceiver::Connect(EventId::NetworkSocketResult, &InternalEventController::OnNetworkSocketResult);
    EventReceiver::Connect(EventId::VorlanDnsResult, &InternalEventController::OnDnsResult);
    EventReceiver::Connect(EventId::IcePublicIp, &InternalEventController::OnIcePublicIp);
    EventReceiver::Connect(EventId::IceNoLocalIp, &InternalEventController::OnIceNoLocalIp);
    EventReceiver::Connect(EventId::StunTestResult, &InternalEventController::OnStunTestResult);
    // Finished HTTP requests are handed to this receiver directly, not broadcast.
    SetHandler(EventId::HttpConnectionResponse, &InternalEventController::OnHttpResponse);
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
            // One waiting tick is enough: if the GUI thread is busy for a second, it finds a
            // single tick afterwards instead of ten.
            if (timer100msQueued)
                return;
            timer100msQueued = true;
        }
        queue.push_back(event);
        // One posted call drains the whole queue, so events arriving while it is pending need no
        // further post.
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
            // The empty test and the clearing of the flag share one lock. An event pushed just
            // before is still seen here, and one pushed just after finds the flag false and posts
            // a new call, so none is left waiting.
            if (queue.empty())
            {
                toolkitEventPending = false;
                return;
            }
            event = queue.front();
            queue.pop_front();
            // Cleared as the tick leaves the queue, before its handler runs, so a tick arriving
            // meanwhile is queued again.
            if (event->GetTypeId() == EventId::Timer100ms)
                timer100msQueued = false;
        }
        // Runs without the lock, so a handler may itself cause a Receive without deadlock. The
        // pending flag is still set then; the new event is picked up by the next round of this
        // loop.
        HandleEvent(event);
    }
}

void InternalEventController::SetExpectedModuleCount(int count)
{
    expectedModules = count;
    // With every report in already (or no module at all) nothing else would trigger it.
    if (initializedModules >= expectedModules)
    {
        // Deferred to the event loop, so observers are not called from inside the caller of this
        // method.
        CallAfter(&InternalEventController::CheckModulesStarted);
    }
}

void InternalEventController::CheckModulesStarted()
{
    // Reports may come in before the expected count is known; it is -1 until then and holds the
    // notification back. With 3 expected, the third report passes this test, and later ones stop
    // at the sent flag.
    if (modulesStartedSent || expectedModules < 0 || initializedModules < expectedModules)
        return;
    // Set before notifying, so a check triggered by an observer cannot send the aspect a second
    // time.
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
    // Only the log line gets the text through LogSafeText; observers receive it as reported.
    DEBUG_ERROR("module %d could not start: %s", report->moduleNumber, LogSafeText(report->text).c_str());
    NotifyText(GuiAspect::ModuleStartFailed, report->text);
}

void InternalEventController::OnTimer100ms(RefPtr<Event> event)
{
    // The GUI's periodic work (notification windows, transfer views) hangs off this tick.
    (void)event;
}

void InternalEventController::OnNetworkSocketResult(RefPtr<Event> event)
{
    const auto* result = static_cast<NetworkSocketResultEvent*>(event.Get());
    // Result 0 means the socket opened; every other value is reported as not open.
    networkState = result->result == 0 ? kSocketOpen : kSocketNotOpen;
    NotifyValue(GuiAspect::NetworkSocketState, networkState);
}

void InternalEventController::OnDnsResult(RefPtr<Event> event)
{
    // The ICE module resolves its servers itself; the GUI has nothing to do with the answer.
    (void)event;
}

void InternalEventController::OnIcePublicIp(RefPtr<Event> event)
{
    const auto* address = static_cast<IcePublicIpEvent*>(event.Get());
    publicAddress = address->publicAddress;
    localAddress = address->localAddress;
}

void InternalEventController::OnIceNoLocalIp(RefPtr<Event> event)
{
    DEBUG_INFO("no usable network interface");
    (void)event;
}

const char* InternalEventController::NatTypeKey(int32_t natType, bool* withPortKey)
{
    static const char* const kTypeKeys[] = {"NAT_Error",
                                            "NAT_STUNFailure",
                                            "NAT_Open",
                                            "NAT_Blocked",
                                            "NAT_FullConeNAT",
                                            "NAT_RestrictedConeNAT",
                                            "NAT_PortRestrictedConeNAT",
                                            "NAT_SymmetricNAT",
                                            "NAT_Firewall"};
    // The range test must come before the table is indexed. Type 5 gives "NAT_RestrictedConeNAT"
    // with a port key and 8 gives "NAT_Firewall" without one; 9 or -1 is unknown and still asks
    // for a port key.
    const bool known = natType >= 0 && natType < static_cast<int32_t>(std::size(kTypeKeys));
    *withPortKey = !known || (natType >= 4 && natType <= 7);
    return known ? kTypeKeys[natType] : "NAT_Unknown";
}

std::string InternalEventController::GetNatDescription() const
{
    // Empty until the first test result has arrived, so there is nothing to translate.
    if (natKey.empty())
        return std::string();
    Language* language = Language::GetInstance();
    return language->Translate(natKey) +
           (natPortKey.empty() ? std::string() : language->Translate(natPortKey));
}

void InternalEventController::OnStunTestResult(RefPtr<Event> event)
{
    const auto* result = static_cast<StunTestResultEvent*>(event.Get());
    bool withPortKey = false;
    // Keys are stored instead of finished text, so GetNatDescription can translate them anew after
    // a language switch.
    natKey = NatTypeKey(result->natType, &withPortKey);
    natPortKey = withPortKey ? (result->portPreserved ? "NAT_PortPreserve" : "NAT_NoPortPreserve") : "";
    NotifyText(GuiAspect::NatDescription, GetNatDescription());
}

void InternalEventController::OnHttpResponse(RefPtr<Event> event)
{
    const RefPtr<HttpConnection>& request =
        static_cast<HttpConnectionResponseEvent*>(event.Get())->GetRequest();
    if (!request)
        return;
    // A request without a listener has nobody waiting for the answer, and its response ends here.
    if (HttpListener* listener = request->GetListener())
        listener->OnHttpResponse(request);
}
