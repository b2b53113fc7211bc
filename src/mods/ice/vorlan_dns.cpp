// VorlanDns: one resolver thread per STUN host name, with a pool that can be closed.
#include "mods/ice/vorlan_dns.h"

#include "base/event/event.h"
#include "base/net_message/host_address.h"
#include "mods/ice/ice_events.h"

namespace
{
// Inclusive limit: 253 characters pass, 254 are refused.
constexpr size_t kMaxHostNameLength = 253;
}

VorlanDns::VorlanDns() : shared_(std::make_shared<Shared>()) {}

VorlanDns::~VorlanDns()
{
    Close();
}

bool VorlanDns::IsResolvableName(const std::string& host)
{
    if (host.empty() || host.size() > kMaxHostNameLength)
    {
        return false;
    }
    for (char c : host)
    {
        // Explicit ASCII ranges keep the result independent of the locale, which isalnum would
        // not.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-';
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

bool VorlanDns::Resolve(const std::string& host, uint16_t port)
{
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (shared_->closed)
        {
            return false;
        }
    }
    // Finished threads are collected at each new look-up, so workers_ does not grow with every
    // name ever resolved.
    JoinFinished();
    Worker worker;
    worker.done = std::make_shared<std::atomic<bool>>(false);
    try
    {
        // The thread gets copies and shared pointers but no pointer to this object, so it can
        // outlive the VorlanDns that started it.
        worker.thread = std::thread(&VorlanDns::Entry, shared_, worker.done, host, port);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(workersLock_);
    workers_.push_back(std::move(worker));
    return true;
}

void VorlanDns::Entry(std::shared_ptr<Shared> shared, std::shared_ptr<std::atomic<bool>> done,
                      std::string host, uint16_t port)
{
    sockaddr_in address = ZeroIPv4Address();
    // A refused name skips the look-up but still produces an event with resolved false, so the
    // requester hears of it.
    bool resolved = IsResolvableName(host) && ResolveHostAddress(address, host, port) == 0;
    if (!resolved)
    {
        address = ZeroIPv4Address();
    }
    {
        // The event is sent under the lock, so Close waits for a send in progress and none can
        // follow it. A receiver that runs on this thread must not call Resolve or Close, as the
        // mutex is not recursive.
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->closed)
        {
            EventSender sender;
            sender.SendEvent(RefPtr<Event>(new VorlanDnsResultEvent(host, address, resolved)));
        }
    }
    // Set as the last step, so a join after seeing it waits only for the thread to exit.
    done->store(true);
}

void VorlanDns::JoinFinished()
{
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto it = workers_.begin(); it != workers_.end();)
    {
        if (it->done->load())
        {
            it->thread.join();
            it = workers_.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void VorlanDns::Close()
{
    {
        // The flag is set before the workers are handled, so a thread detached below finds it when
        // its look-up returns.
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->closed = true;
    }
    std::lock_guard<std::mutex> guard(workersLock_);
    for (Worker& worker : workers_)
    {
        if (worker.done->load())
        {
            worker.thread.join();
        }
        else
        {
            worker.thread.detach(); // still in the look-up; it sends nothing any more
        }
    }
    // Each thread has been joined or detached by now; destroying a joinable std::thread would
    // terminate the process.
    workers_.clear();
}
