// Guards the resolver pool for STUN server names: each look-up ends in one result event with
// the address (or 0.0.0.0 and the failure) for its host, names that are no host names are
// never looked up, and once the pool is closed no look-up starts and none still running
// sends anything, so that none can reach the event system after shut-down.
#include "mods/ice/vorlan_dns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "base/event/event.h"
#include "mods/ice/ice_events.h"

namespace
{

// Collects the resolver's results; counts those that arrive once the test said the pool is shut.
class DnsResults : public EventReceiver
{
public:
    DnsResults() { Connect(EventId::VorlanDnsResult); }
    ~DnsResults() override { distributor_->Disconnect(this); }

    void Receive(const RefPtr<Event>& event) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (shut_)
        {
            ++afterShut_;
        }
        results_.push_back(event);
        changed_.notify_all();
    }

    // The first result not yet taken for host, waiting up to timeoutMs.
    RefPtr<Event> Take(const std::string& host, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            for (auto it = results_.begin(); it != results_.end(); ++it)
            {
                if (static_cast<VorlanDnsResultEvent*>(it->Get())->host == host)
                {
                    RefPtr<Event> found = *it;
                    results_.erase(it);
                    return found;
                }
            }
            if (changed_.wait_until(guard, deadline) == std::cv_status::timeout)
            {
                return RefPtr<Event>();
            }
        }
    }

    // Waits up to timeoutMs for count results in all; the number there is then.
    size_t WaitForCount(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [&] { return results_.size() >= count; });
        return results_.size();
    }

    void MarkShut()
    {
        std::lock_guard<std::mutex> guard(lock_);
        shut_ = true;
    }

    int AfterShut()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return afterShut_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<RefPtr<Event>> results_;
    bool shut_ = false;
    int afterShut_ = 0;
};

std::string Text(const sockaddr_in& address)
{
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    return std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
}

constexpr int kResultMs = 5000;

} // namespace

TEST(VorlanDns, EachLookUpEndsInOneResultForItsHost)
{
    struct Case
    {
        std::string host;
        uint16_t port;
        bool resolved;
        const char* address;
    };
    const Case cases[] = {
        {"127.0.0.2", 3478, true, "127.0.0.2:3478"},       {"localhost", 3479, true, "127.0.0.1:3479"},
        {"127.0.0.1:3478", 3478, false, "0.0.0.0:0"}, // a port in the name: no look-up
        {"two words", 3478, false, "0.0.0.0:0"},           {"", 3478, false, "0.0.0.0:0"},
        {std::string(254, 'a'), 3478, false, "0.0.0.0:0"},
    };
    DnsResults results;
    VorlanDns dns;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(dns.Resolve(c.host, c.port)) << c.host;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host.substr(0, 20));
        RefPtr<Event> event = results.Take(c.host, kResultMs);
        ASSERT_TRUE(event);
        const VorlanDnsResultEvent& result = *static_cast<VorlanDnsResultEvent*>(event.Get());
        EXPECT_EQ(result.resolved, c.resolved);
        EXPECT_EQ(Text(result.address), c.address);
    }
    // One result per look-up, nothing more.
    EXPECT_EQ(results.WaitForCount(1, 100), 0u);
}

TEST(VorlanDns, ClosedPoolStartsNothingAndSendsNothing)
{
    DnsResults results;
    VorlanDns dns;
    ASSERT_TRUE(dns.Resolve("127.0.0.1", 3478));
    ASSERT_TRUE(results.Take("127.0.0.1", kResultMs));
    // Look-ups still running when the pool closes end without a word.
    constexpr int kRunning = 32;
    for (int i = 0; i < kRunning; ++i)
    {
        ASSERT_TRUE(dns.Resolve("localhost", static_cast<uint16_t>(4000 + i)));
    }
    dns.Close();
    results.MarkShut();
    EXPECT_FALSE(dns.Resolve("127.0.0.1", 3478));
    // Every look-up above takes well under this time; none may report after the close.
    results.WaitForCount(kRunning, 500);
    EXPECT_EQ(results.AfterShut(), 0);
}

TEST(VorlanDns, NamesThatMayBeLookedUp)
{
    struct Case
    {
        std::string host;
        bool allowed;
    };
    const Case cases[] = {
        {"stun.example.org", true},
        {"127.0.0.1", true},
        {"a-b.c", true},
        {"", false},
        {"host:3478", false},
        {"white space", false},
        {"tab\there", false},
        {"ümlaut.de", false},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VorlanDns::IsResolvableName(c.host), c.allowed) << c.host.substr(0, 20);
    }
}
