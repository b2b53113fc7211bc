// InternalEventController: brings module events into the GUI thread and runs them there one at a time.
#pragma once

#include <wx/event.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/subject/aspects.h"
#include "base/subject/subject.h"
#include "gui/main/event_subscription.h"

class ModuleInitFailedEvent;
class ModuleInitializedEvent;

// Module threads deliver events through Receive (in their own thread): the event is
// queued and, when no toolkit event is pending yet, one is posted to the GUI thread. The
// GUI thread then takes the queued events one at a time and hands each to the handlers
// subscribed to its type (Subscribe; each window family subscribes in its own wiring). A
// Timer100msEvent is dropped while the previous one still waits in the queue.
//
// It counts the modules' start reports; once as many have arrived as modules were started
// its observers get aspect 72 (Aspect::ModulesStarted), once. The notices for the user (a
// critical error here; the handlers' own through ShowNoticeLater) are message boxes, shown
// after the handler has returned so that the queue keeps running while a box is open.
class InternalEventController : public EventReceiver, public Subject, public wxEvtHandler
{
public:
    // A notice for the user: caption and message are language keys, icon a MessageBoxW icon kind.
    struct Notice
    {
        std::string captionKey;
        std::string messageKey;
        int iconKind = 0;
    };
    // Shows a notice and returns once the user has acknowledged it (GUI thread).
    using NoticeShower = std::function<void(const Notice&)>;

    // The client context's event bridge; a fault when none exists.
    static InternalEventController* GetInstance();
    // The controller if it exists, else null.
    static InternalEventController* GetExisting();

    // Works out whether the 100 ms tick has work on the GUI thread (asks the questions of
    // AddTickWork: a notification window is open, an invitation waits with its deadline...);
    // while it has none, only one tick a second is posted to the GUI thread. GUI thread; called
    // after every turn of events.
    static void RefreshTickWanted();

    // Any thread.
    void Receive(const RefPtr<Event>& event) override;

    // The number of start reports to wait for (the modules created); when that many
    // arrived already, the notification is posted at once.
    void SetExpectedModuleCount(int count);
    int GetExpectedModuleCount() const { return expectedModules_; }
    int GetInitializedModuleCount() const { return initializedModules_; }
    bool AreModulesStarted() const { return modulesStartedSent_; }

    // How an event reaches the bridge: sent to every receiver of its type (the distributor), or
    // handed to Receive by its sender itself (the list observers' changes, finished HTTP requests).
    enum class Delivery
    {
        Broadcast,
        Direct
    };

    // GUI thread. Calls the handler on the GUI thread with every event of the type, in the order
    // the events came, until the returned token goes. Several handlers of one type are called in
    // the order they subscribed. The type id is the one the event carries; an event of that id
    // that is no E is not handed over (a log line says so).
    template <class E>
    [[nodiscard]] EventSubscription Subscribe(int32_t typeId, std::function<void(const E&)> handler,
                                              Delivery delivery = Delivery::Broadcast)
    {
        return SubscribeHandle(
            typeId,
            [typeId, handler = std::move(handler)](const RefPtr<Event>& event)
            {
                const E* typed = dynamic_cast<const E*>(event.Get());
                if (typed == nullptr)
                {
                    LogWrongEventClass(typeId);
                    return;
                }
                handler(*typed);
            },
            delivery);
    }
    // The same with the shared handle itself, for handlers that keep or pass on the event.
    [[nodiscard]] EventSubscription SubscribeHandle(int32_t typeId,
                                                    std::function<void(const RefPtr<Event>&)> handler,
                                                    Delivery delivery = Delivery::Broadcast);
    // A question whether the 100 ms tick has work on the GUI thread now (see RefreshTickWanted),
    // asked until the token goes.
    [[nodiscard]] EventSubscription AddTickWork(std::function<bool()> hasWork);
    // Number of handlers subscribed to the type now.
    size_t GetSubscriberCount(int32_t typeId) const { return subscriptions_->CountOf(typeId); }
    // Whether the token's handler is one of this bridge's.
    bool Holds(const EventSubscription& subscription) const { return subscription.IsIn(subscriptions_); }

    // Shows the notice once the running handler has returned (so that the queue keeps running
    // while a box is open); done runs after it was acknowledged. Nothing is shown while the
    // program quits.
    void ShowNoticeLater(const Notice& notice, std::function<void()> done);

    // Replaces the way notices are shown (the program's message box by default).
    void SetNoticeShower(NoticeShower shower) { noticeShower_ = std::move(shower); }

    // Number of events waiting for the GUI thread.
    size_t GetQueuedEventCount();

    // GUI thread: runs every queued event now (also used by tests).
    void ExecuteQueuedEvents();

    // GUI thread. Events are handed over one batch at a time, so a modal window that an
    // event's handler opens holds back the events that come meanwhile. While nested delivery
    // is on (the start-up profile selection and the wizard it may run, inside the modules'
    // start report, which wait on module answers), every event that comes is handed over in
    // the running loop too, in order. Calls nest: each true is ended by one false.
    void SetNestedDelivery(bool on);

private:
    template <class T> friend class ContextMember;
    InternalEventController();
    ~InternalEventController() override;

    void OnModuleInitialized(const ModuleInitializedEvent& report);
    void OnModuleInitFailed(const ModuleInitFailedEvent& report);
    void OnCriticalError();
    // Runs the subscribers of the event, then the start count's own work.
    void Deliver(const RefPtr<Event>& event);
    void CheckModulesStarted();
    static void ShowNoticeBox(const Notice& notice);
    static void LogWrongEventClass(int32_t typeId);

    std::shared_ptr<SubscriptionTable> subscriptions_ = std::make_shared<SubscriptionTable>();
    bool connected_[EventId::TableSize] = {}; // types connected with the distributor
    std::vector<EventSubscription> own_;      // the bridge's own handlers

    std::mutex lock_;
    std::deque<RefPtr<Event>> queue_;  // under lock
    bool toolkitEventPending_ = false; // under lock
    bool timer100msQueued_ = false;    // under lock
    int nestedDelivery_ = 0;           // under lock: depth of SetNestedDelivery(true)
    uint32_t lastTickMs_ = 0;          // under lock: when the last tick was posted
    static constexpr int32_t kRestTickMs = 1000;
    static std::atomic<bool> tickWanted;

    // GUI thread only.
    int expectedModules_ = -1;
    int initializedModules_ = 0;
    bool modulesStartedSent_ = false;
    bool criticalErrorShown_ = false; // once per run
    NoticeShower noticeShower_;
};
