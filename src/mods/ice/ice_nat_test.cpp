// Ice: the NAT-type test, run on a worker thread against the first STUN server.
#include "base/debug/debug.h"
#include "base/net_message/host_address.h"
#include "mods/ice/ice.h"
#include "mods/ice/ice_address.h"

// Runs the NAT-type test off the calling thread and reports its outcome as a StunTestResultEvent.
// The trigger copies the first server and the port for the worker, which pushes its result to
// queue_ and leaves lastNatType_ alone; OnNatTestResult records the type and passes the event on.
// The worker uses this object's members, so it must be joined before the object goes away.
void Ice::OnTriggerNatTest(RefPtr<Event>)
{
    ServerListElement first;
    if (!stunServers_->GetFirstServer(first))
    {
        lastNatType_ = StunNatType::Failure;
        SendEvent(RefPtr<Event>(new StunTestResultEvent(StunNatType::Failure, false, false)));
        return;
    }
    if (natRunning_)
    {
        DEBUG_INFO("NAT-type test already running");
        return;
    }
    if (natWorker_.joinable())
    {
        // The previous worker has cleared natRunning_ and is about to end, so the wait is short.
        // Assigning to a thread that is still joinable would terminate the program.
        natWorker_.join();
    }
    natRunning_ = true;
    uint16_t port = stunPort_;
    natWorker_ = std::thread(
        [this, first, port]
        {
            StunNatTestResult result;
            // This value stands when the lookup or the parsing of the address fails, so a result
            // event is still pushed.
            result.natType = StunNatType::Failure;
            sockaddr_in address = first.address;
            // A server whose name is not resolved yet is looked up here, never asked at 0.0.0.0.
            bool known = first.resolved || (VorlanDns::IsResolvableName(first.host) &&
                                            ResolveHostAddress(address, first.host, port) == 0);
            StunEndpoint server;
            if (known && StunParseServerName(IceEndpointText(address), server, kStunDefaultPort))
            {
                result = natTest_.Run(server, 0, &natCancel_);
            }
            natRunning_ = false;
            queue_.Push(new EventQueueObject(RefPtr<Event>(
                new StunTestResultEvent(result.natType, result.portPreserved, result.hairpin))));
        });
}

void Ice::OnNatTestResult(RefPtr<Event> event)
{
    lastNatType_ = static_cast<StunTestResultEvent*>(event.Get())->natType;
    SendEvent(event);
}
