// Group delivery between 2, 3 and 4 vorlan-node processes on loopback, in a network
// namespace of its own: the latency of single messages (p50, p99) and the rate of a long
// run (messages per second), for 100-byte and 3-KB messages, printed beside the bound the
// token timing sets.
//
// Latency: one member hands one message to the group and the time until every member has
// delivered it is taken (the pipes to the nodes add well under a millisecond). A sender
// that does not hold the token waits for it: the token's circuit (1000 ms) bounds that
// wait, more exactly the other members' holds ((members - 1) / members of it, printed as
// tokenWaitBoundMs), plus the hand-overs and the acknowledgements. Rate: one member hands a run of
// messages at once and the time until the last is delivered everywhere is taken; the sender
// sends only while it holds the token, 1000 / members ms of every circuit.
// Usage: gcp_delivery_bench [messages per latency run, default 100] [messages per rate run, default 2000]
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/node_process.h"
#include "support/wait_until.h"

namespace
{

using Clock = std::chrono::steady_clock;

// One circuit of the token, shared by the members.
constexpr size_t kCircuitMs = 1000;

bool EnterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    const char* steps[] = {
        "ip link set lo up",
        "ip link add vb0 type veth peer name vb1",
        "ip addr add 10.78.0.1/24 dev vb0",
        "ip link set vb0 up",
        "ip link set vb1 up",
    };
    for (const char* step : steps)
    {
        if (std::system((std::string(step) + " 2>/dev/null").c_str()) != 0)
            return false;
    }
    return true;
}

size_t DeliveredCount(NodeProcess& node)
{
    size_t count = 0;
    for (const std::string& line : node.OutputLines())
        count += line.find("\"GroupTestDelivered\"") != std::string::npos ? 1 : 0;
    return count;
}

bool AllDelivered(std::vector<std::unique_ptr<NodeProcess>>& nodes, size_t count, int timeoutMs)
{
    return WaitUntil(
        [&]
        {
            for (auto& node : nodes)
            {
                if (DeliveredCount(*node) < count)
                    return false;
            }
            return true;
        },
        timeoutMs);
}

bool FormGroup(std::vector<std::unique_ptr<NodeProcess>>& nodes, size_t members)
{
    for (size_t i = 0; i < members; ++i)
    {
        auto node = std::make_unique<NodeProcess>();
        NodeProcess::Options options;
        if (i > 0)
            options.args = {"--auto-answer", "accept"};
        if (!node->Start(options))
        {
            std::fprintf(stderr, "node did not start: %s\n", node->LastError().c_str());
            return false;
        }
        nodes.push_back(std::move(node));
    }
    for (size_t i = 1; i < members; ++i)
    {
        nodes[0]->Send("invite " + nodes[i]->Address());
        if (!nodes[i]->WaitFor(
                [](const JsonValue& l) { return l.Get("event").AsString() == "GcpJoinConfirmEvent"; }, 20000))
            return false;
    }
    // Every member knows every other one.
    return WaitUntil(
        [&]
        {
            for (auto& node : nodes)
            {
                node->Send("members");
                auto line = node->WaitForEvent("Members", 3000);
                if (!line || line->Get("members").Items().size() != members)
                    return false;
            }
            return true;
        },
        20000);
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    const size_t latencyRuns = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 100;
    const size_t rateRun = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 2000;
    if (!EnterPrivateNetwork())
    {
        std::fprintf(stderr, "gcp_delivery_bench: needs a network namespace of its own (run as root)\n");
        return 1;
    }
    for (size_t members = 2; members <= 4; ++members)
    {
        std::vector<std::unique_ptr<NodeProcess>> nodes;
        if (!FormGroup(nodes, members))
        {
            std::fprintf(stderr, "gcp_delivery_bench: the group of %zu did not form\n", members);
            return 1;
        }
        size_t delivered = 0;
        for (size_t length : {size_t(100), size_t(3000)})
        {
            std::vector<double> latencies;
            for (size_t i = 0; i < latencyRuns; ++i)
            {
                const auto start = Clock::now();
                nodes[i % members]->Send("send-group " + std::to_string(length) + " 1");
                ++delivered;
                if (!AllDelivered(nodes, delivered, 10000))
                {
                    std::fprintf(stderr, "a message was not delivered within 10 s\n");
                    return 1;
                }
                latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            const auto start = Clock::now();
            nodes[0]->Send("send-group " + std::to_string(length) + " " + std::to_string(rateRun));
            delivered += rateRun;
            if (!AllDelivered(nodes, delivered, 600000))
            {
                std::fprintf(stderr, "the run was not delivered within 600 s\n");
                return 1;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // The other members' holds: the longest a sender waits for the token, before the
            // hand-overs and the acknowledgements.
            const size_t othersHoldMs = (members - 1) * (kCircuitMs / members);
            std::printf("{\"members\":%zu,\"bytes\":%zu,\"latencyP50Ms\":%.1f,\"latencyP99Ms\":%.1f,"
                        "\"latencyBoundMs\":%zu,\"tokenWaitBoundMs\":%zu,\"messagesPerSecond\":%.0f,"
                        "\"holdShare\":\"1/%zu of each %zu ms circuit\"}\n",
                        members, length, Percentile(latencies, 0.5), Percentile(latencies, 0.99), kCircuitMs,
                        othersHoldMs, static_cast<double>(rateRun) / seconds, members, kCircuitMs);
            std::fflush(stdout);
        }
        for (auto& node : nodes)
            node->Quit();
    }
    return 0;
}
