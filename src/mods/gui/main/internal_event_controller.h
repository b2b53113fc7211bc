// InternalEventController: brings module events into the GUI thread and runs them there one at a time.
#pragma once

#include <netinet/in.h>
#include <wx/event.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "base/event/event.h"
#include "mods/gui/subject/subject.h"

// Module threads deliver events through Receive (in their own thread): the event is
// queued and, when no toolkit event is pending yet, one is posted to the GUI thread. The
// GUI thread then takes the queued events one at a time and runs their handlers. A
// Timer100msEvent is dropped while the previous one still waits in the queue.
//
// It counts the modules' start reports; once as many have arrived as modules were started
// its observers get aspect 72 (GuiAspect::ModulesStarted), once.
class InternalEventController : public EventReceiver, public Subject, public wxEvtHandler
{
public:
    static InternalEventController* GetInstance();
    static void DeleteInstance();
    // The controller if it exists, without creating it.
    static InternalEventController* GetExisting();

    // Any thread.
    void Receive(const RefPtr<Event>& event) override;

    // The number of start reports to wait for (the modules created); when that many
    // arrived already, the notification is posted at once.
    void SetExpectedModuleCount(int count);
    int GetExpectedModuleCount() const { return expectedModules; }
    int GetInitializedModuleCount() const { return initializedModules; }
    bool AreModulesStarted() const { return modulesStartedSent; }

    // Network socket state: 1 not open, 2 open (0 before the first result).
    int GetNetworkState() const { return networkState; }
    // The own public and local address from the last IcePublicIpEvent (zero before one).
    const sockaddr_in& GetPublicAddress() const { return publicAddress; }
    const sockaddr_in& GetLocalAddress() const { return localAddress; }
    // The text keys of the last NAT test's result: the type's key and the port key (may be empty).
    const std::string& GetNatKey() const { return natKey; }
    const std::string& GetNatPortKey() const { return natPortKey; }
    // The translated description of the last NAT test's result.
    std::string GetNatDescription() const;

    // The key of a NAT type (0..8, any other "NAT_Unknown") and whether a port key follows.
    static const char* NatTypeKey(int32_t natType, bool* withPortKey);

    // Number of events waiting for the GUI thread.
    size_t GetQueuedEventCount();

    // GUI thread: runs every queued event now (also used by tests).
    void ExecuteQueuedEvents();

private:
    InternalEventController();
    ~InternalEventController() override;

    void OnModuleInitialized(RefPtr<Event> event);
    void OnModuleInitFailed(RefPtr<Event> event);
    void OnTimer100ms(RefPtr<Event> event);
    void OnNetworkSocketResult(RefPtr<Event> event);
    void OnDnsResult(RefPtr<Event> event);
    void OnIcePublicIp(RefPtr<Event> event);
    void OnIceNoLocalIp(RefPtr<Event> event);
    void OnStunTestResult(RefPtr<Event> event);
    void OnHttpResponse(RefPtr<Event> event);
    void CheckModulesStarted();

    std::mutex lock;
    std::deque<RefPtr<Event>> queue;  // under lock
    bool toolkitEventPending = false; // under lock
    bool timer100msQueued = false;    // under lock

    // GUI thread only.
    int expectedModules = -1;
    int initializedModules = 0;
    bool modulesStartedSent = false;
    int networkState = 0;
    sockaddr_in publicAddress{};
    sockaddr_in localAddress{};
    std::string natKey;
    std::string natPortKey;
};
