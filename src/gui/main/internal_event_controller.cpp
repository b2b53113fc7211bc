// InternalEventController: the queue of module events for the GUI thread and its subscriptions.
#include "gui/main/internal_event_controller.h"

#include <wx/app.h>

#include <algorithm>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/subject/aspects.h"
#include "base/timer/global_timer.h"
#include "base/timer/timer_clock.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/gui_controller.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"
#include "mods/http/http_events.h"
#include "mods/http/http_listener.h"

namespace
{

const char kCriticalErrorCaption[] = "Critical Error";
const char kCriticalErrorMessage[] =
    "A critical error occured. VORLAN is terminating ...\nLook at logfile to get more information.";
} // namespace

InternalEventController* InternalEventController::GetInstance()
{
    return ContextMember<InternalEventController>::Require();
}

InternalEventController* InternalEventController::GetExisting()
{
    return ContextMember<InternalEventController>::Find();
}

InternalEventController::InternalEventController() : noticeShower_(&InternalEventController::ShowNoticeBox)
{
    own_.push_back(Subscribe<AppCriticalErrorEvent>(
        EventId::AppCriticalError, [this](const AppCriticalErrorEvent&) { OnCriticalError(); }));
    own_.push_back(Subscribe<ModuleInitFailedEvent>(EventId::ModuleInitFailed,
                                                    [this](const ModuleInitFailedEvent& report)
                                                    { OnModuleInitFailed(report); }));
    // Finished HTTP requests are handed to this receiver directly, not broadcast.
    own_.push_back(Subscribe<HttpConnectionResponseEvent>(
        EventId::HttpConnectionResponse,
        [](const HttpConnectionResponseEvent& response)
        {
            const RefPtr<HttpConnection>& request = response.GetRequest();
            if (!request)
                return;
            if (HttpListener* listener = request->GetListener())
                listener->OnHttpResponse(request);
        },
        Delivery::Direct));
    // The start reports are counted after their subscribers ran (Deliver); the tick is
    // throttled here whoever subscribes to it.
    for (int32_t type : {EventId::ModuleInitialized, EventId::Timer100ms})
    {
        connected_[type] = true;
        EventReceiver::Connect(type);
    }
}

EventSubscription InternalEventController::SubscribeHandle(int32_t typeId,
                                                           std::function<void(const RefPtr<Event>&)> handler,
                                                           Delivery delivery)
{
    if (typeId <= 0 || typeId >= EventId::TableSize || !handler)
    {
        DEBUG_ERROR("no subscription to event type %d", static_cast<int>(typeId));
        return EventSubscription();
    }
    // The distributor is asked once per type: a receiver connected twice would get each event twice.
    if (delivery == Delivery::Broadcast && !connected_[typeId])
    {
        connected_[typeId] = true;
        EventReceiver::Connect(typeId);
    }
    return EventSubscription(subscriptions_, subscriptions_->Add(typeId, std::move(handler)));
}

EventSubscription InternalEventController::AddTickWork(std::function<bool()> hasWork)
{
    if (!hasWork)
        return EventSubscription();
    return EventSubscription(subscriptions_, subscriptions_->AddTickWork(std::move(hasWork)));
}

void InternalEventController::LogWrongEventClass(int32_t typeId)
{
    DEBUG_ERROR("event of type %d is not of the class its subscriber expects; not handed over",
                static_cast<int>(typeId));
}

std::atomic<bool> InternalEventController::tickWanted{false};

void InternalEventController::RefreshTickWanted()
{
    const InternalEventController* bridge = GetExisting();
    tickWanted = bridge != nullptr && bridge->subscriptions_->AnyTickWork();
    // The process timer ticks every 100 ms only while something has work for those ticks; else
    // once a second, the rest tick below.
    static TickWish tenthTicks(TickWish::Rate::Tenth);
    tenthTicks.Set(tickWanted.load());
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
        std::lock_guard<std::mutex> guard(lock_);
        if (event->GetTypeId() == EventId::Timer100ms)
        {
            // Without work for it (no notification window open) one tick a second is posted,
            // which also lets the toolkit's loop take the termination signals it has caught.
            // A resting process timer ticks once a second itself: a tick that comes a little early
            // of the second counts.
            constexpr int32_t kRestTickSlackMs = 50;
            const uint32_t nowMs = GetTimeMs();
            if (timer100msQueued_ ||
                (!tickWanted.load() && TimeDiffMs(nowMs, lastTickMs_) < kRestTickMs - kRestTickSlackMs))
                return;
            lastTickMs_ = nowMs;
            timer100msQueued_ = true;
        }
        queue_.push_back(event);
        if (!toolkitEventPending_ || nestedDelivery_ > 0)
        {
            toolkitEventPending_ = true;
            post = true;
        }
    }
    // Thread-safe: queues a call for the GUI thread's event loop.
    if (post)
        CallAfter(&InternalEventController::ExecuteQueuedEvents);
}

size_t InternalEventController::GetQueuedEventCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

void InternalEventController::ExecuteQueuedEvents()
{
    while (true)
    {
        RefPtr<Event> event;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (queue_.empty())
            {
                toolkitEventPending_ = false;
                break;
            }
            event = queue_.front();
            queue_.pop_front();
            if (event->GetTypeId() == EventId::Timer100ms)
                timer100msQueued_ = false;
        }
        Deliver(event);
    }
    RefreshTickWanted();
}

void InternalEventController::Deliver(const RefPtr<Event>& event)
{
    subscriptions_->Deliver(event);
    if (event->GetTypeId() != EventId::ModuleInitialized)
        return;
    if (const auto* report = dynamic_cast<const ModuleInitializedEvent*>(event.Get()))
        OnModuleInitialized(*report);
}

void InternalEventController::SetNestedDelivery(bool on)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        nestedDelivery_ = std::max(0, nestedDelivery_ + (on ? 1 : -1));
        // What waits already goes now, also while an outer batch is still being handled.
        post = on && !queue_.empty();
    }
    if (post)
        CallAfter(&InternalEventController::ExecuteQueuedEvents);
}

void InternalEventController::SetExpectedModuleCount(int count)
{
    expectedModules_ = count;
    // With every report in already (or no module at all) nothing else would trigger it.
    if (initializedModules_ >= expectedModules_)
    {
        CallAfter(&InternalEventController::CheckModulesStarted);
    }
}

void InternalEventController::CheckModulesStarted()
{
    if (modulesStartedSent_ || expectedModules_ < 0 || initializedModules_ < expectedModules_)
        return;
    modulesStartedSent_ = true;
    NotifyValue(Aspect::ModulesStarted, initializedModules_);
}

void InternalEventController::OnModuleInitialized(const ModuleInitializedEvent& report)
{
    ++initializedModules_;
    DEBUG_INFO("module %d started (%d of %d)", report.moduleNumber, initializedModules_, expectedModules_);
    CheckModulesStarted();
}

void InternalEventController::OnModuleInitFailed(const ModuleInitFailedEvent& report)
{
    DEBUG_ERROR("module %d could not start: %s", report.moduleNumber, LogSafeText(report.text).c_str());
    NotifyText(Aspect::ModuleStartFailed, report.text);
}

void InternalEventController::OnCriticalError()
{
    if (criticalErrorShown_)
        return;
    criticalErrorShown_ = true;
    // The box says the program ends, and so it does once the user has read it: in the
    // ordered way, so that the settings are saved.
    ShowNoticeLater({kCriticalErrorCaption, kCriticalErrorMessage, MessageBoxW::IconError},
                    []
                    {
                        if (GuiController* controller = GuiController::GetExisting())
                        {
                            controller->QuitProgram(true, true);
                        }
                        else if (wxTheApp)
                        {
                            wxTheApp->ExitMainLoop();
                        }
                    });
}

void InternalEventController::ShowNoticeLater(const Notice& notice, std::function<void()> done)
{
    CallAfter(
        [this, notice, done]
        {
            // A program that is quitting already shows no more notices.
            GuiController* controller = GuiController::GetExisting();
            if (!(controller && controller->IsQuitting()))
                noticeShower_(notice);
            done();
        });
}

void InternalEventController::ShowNoticeBox(const Notice& notice)
{
    Language* language = Language::GetInstance();
    GuiController* controller = GuiController::GetExisting();
    wxWindow* parent = controller ? controller->GetVisibleGui() : nullptr;
    MessageBoxW box(parent, wxID_ANY, language->Translate(notice.captionKey),
                    language->Translate(notice.messageKey), notice.iconKind, MessageBoxW::ButtonOk);
    box.CentreOnScreen(wxBOTH);
    box.ShowModal();
}
