// Guards a client against a stranger's steady flood of forged join requests, between real
// vorlan-node processes in a private network with one interface besides loopback (so that
// the nodes have host candidates and check their inviters): a real invitation is the one
// asked within 5 s and stays until it is answered, the forged source addresses draw a
// bounded number of datagrams, and the node quits in time with exit 0.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "../ice/private_network.h"
#include "gcp_node_support.h"
#include "mods/gcp/gcp_messages.h"
#include "support/namespace_test.h"
#include "support/own_datagram.h"
#include "support/require.h"
#include "support/udp_peer.h"
#include "support/udp_spoofer.h"

using namespace gcp_test;

namespace
{
using GroupNodes = test_netns::NamespaceTest;

// A stranger's steady flood of join requests, as a table of shapes: sockets that repeat the
// same two requests every 2 s, and requests that come from another address at each repeat.
// The requests are forged from addresses of sockets that never sent anything (a raw
// socket): what the node sends to those addresses is what a reflector would aim at a victim.
struct FloodShape
{
    const char* name;
    int sources;        // forged source addresses
    int joinIds;        // join ids the stranger repeats
    bool moveEachRound; // each join id comes from the next source at each repeat
    int candidates;     // candidates of the forged inviter's record, at other forged addresses
};

class StrangerFlood : public GroupNodes, public ::testing::WithParamInterface<FloodShape>
{
};

// Floods node with the shape's requests every 2 s from its own thread until stopped, and
// counts every datagram that reaches the forged source addresses.
class JoinFlood
{
public:
    JoinFlood(const FloodShape& shape, uint16_t target) : shape_(shape), target_(target)
    {
        for (int i = 0; i < shape.sources; ++i)
            victims_.push_back(std::make_unique<UdpPeer>());
        thread_ = std::thread([this] { Run(); });
    }
    ~JoinFlood() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    size_t Sent() const { return sent_; }
    size_t Reflected() const { return reflected_; }
    // The most datagrams that reached one forged address.
    size_t MostToOneAddress() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return perVictim_.empty() ? 0 : *std::max_element(perVictim_.begin(), perVictim_.end());
    }
    int Rounds() const { return rounds_; }

private:
    void Run()
    {
        auto next = std::chrono::steady_clock::now();
        while (!stop_)
        {
            for (int k = 0; k < shape_.joinIds; ++k)
            {
                const int source = shape_.moveEachRound ? (k + rounds_) % shape_.sources : k % shape_.sources;
                GcpJoinRequestMessage forged(0x7000 + static_cast<uint32_t>(k), Inviter(k), 0);
                if (spoofer_.SendFrom(victims_[static_cast<size_t>(source)]->Port(), target_,
                                      OwnDatagram(forged)))
                    ++sent_;
            }
            ++rounds_;
            next += std::chrono::milliseconds(2000);
            while (!stop_ && std::chrono::steady_clock::now() < next)
                Drain(50);
        }
        Drain(0);
    }
    // The forged inviter's record: its candidates name other forged addresses.
    UserInfo Inviter(int k) const
    {
        UserInfo inviter;
        inviter.SetId(0x100 + static_cast<uint32_t>(k));
        IceCandidateList list;
        list.SetListId(0x5000 + static_cast<uint32_t>(k));
        for (int c = 0; c < shape_.candidates; ++c)
        {
            const size_t victim = static_cast<size_t>(k + c + 1) % victims_.size();
            const sockaddr_in address = UdpPeer::Loopback(victims_[victim]->Port());
            list.AddCandidate(IceCandidate(address, "h" + std::to_string(c),
                                           2130706431u - static_cast<uint32_t>(c), "host", address, 1));
        }
        inviter.SetCandidateList(list);
        return inviter;
    }
    void Drain(int waitMs)
    {
        std::vector<pollfd> fds;
        for (auto& victim : victims_)
            fds.push_back({victim->Fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), waitMs) <= 0)
            return;
        std::vector<uint8_t> datagram;
        std::lock_guard<std::mutex> guard(lock_);
        perVictim_.resize(victims_.size());
        for (size_t i = 0; i < victims_.size(); ++i)
        {
            while (victims_[i]->Receive(datagram, 0))
            {
                ++reflected_;
                ++perVictim_[i];
            }
        }
    }

    const FloodShape shape_;
    const uint16_t target_;
    UdpSpoofer spoofer_;
    std::vector<std::unique_ptr<UdpPeer>> victims_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> sent_{0};
    std::atomic<size_t> reflected_{0};
    std::atomic<int> rounds_{0};
    mutable std::mutex lock_;
    std::vector<size_t> perVictim_;
    std::thread thread_;
};

} // namespace

// Under the flood a real invitation is shown within 5 s and can be accepted, the forged
// addresses draw a bounded number of datagrams, and the node still quits in time with exit 0.
TEST_P(StrangerFlood, ARealInvitationIsShownInTimeAndTheForgedAddressesDrawLittle)
{
    const FloodShape& shape = GetParam();
    if (!UdpSpoofer().IsOpen())
        SKIP_WITHOUT("no raw socket (needs root)");
    auto b = StartNode();
    auto a = StartNode();
    ASSERT_TRUE(a && b);
    JoinFlood flood(shape, b->Port());
    // The flood fills the table before the real inviter comes.
    ASSERT_TRUE(WaitUntil([&] { return flood.Rounds() >= 4; }, 20000));
    const auto invited = std::chrono::steady_clock::now();
    a->Send("invite " + b->Address());
    // The client asks one invitation at a time, the oldest waiting one first: the real
    // invitation is on the screen once every invitation shown before it has ended.
    int64_t joinId = -1;
    const auto onScreen = [&]
    {
        std::vector<int64_t> waiting; // indicated and not ended, oldest first
        for (const std::string& text : b->OutputLines())
        {
            auto line = JsonValue::Parse(text);
            if (!line)
                continue;
            const std::string event = line->Get("event").AsString();
            const int64_t id = line->Get("joinId").AsInt();
            if (event == "GcpJoinIndicationEvent" &&
                std::find(waiting.begin(), waiting.end(), id) == waiting.end())
            {
                waiting.push_back(id);
                if (line->Get("from").AsString() == a->Address())
                    joinId = id;
            }
            else if (event == "GcpJoinAbortEvent")
            {
                waiting.erase(std::remove(waiting.begin(), waiting.end(), id), waiting.end());
            }
        }
        return joinId >= 0 && !waiting.empty() && waiting.front() == joinId;
    };
    ASSERT_TRUE(WaitUntil(onScreen, 20000)) << "the real invitation never came first within 20 s";
    const auto delayMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - invited)
            .count();
    EXPECT_LE(delayMs, 5000) << "the real invitation was shown " << delayMs << " ms late";
    // The user takes a few seconds to answer while the flood goes on: the invitation stays
    // first.
    const int roundsShown = flood.Rounds();
    ASSERT_TRUE(WaitUntil([&] { return flood.Rounds() >= roundsShown + 3; }, 20000));
    EXPECT_TRUE(onScreen()) << "the real invitation gave way to the flood before the user answered";
    b->Send("accept " + std::to_string(joinId));
    EXPECT_TRUE(SameTables({a.get(), b.get()}, 2, 15000));
    // The flood goes on for a while around the group.
    const int roundsNow = flood.Rounds();
    ASSERT_TRUE(WaitUntil([&] { return flood.Rounds() >= roundsNow + 5; }, 30000));
    // Quitting under the flood ends every thread in time.
    const auto quit = std::chrono::steady_clock::now();
    EXPECT_EQ(b->Quit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(5));
    EXPECT_EQ(b->CountLog("did not end within"), 0u);
    flood.Stop();
    // What the forged addresses got: to each at most what one series of checks toward a
    // silent peer takes (an answer and six checks) and a datagram every 10 s after it; in
    // all nowhere near one per forged request.
    const double floodS = 2.0 * flood.Rounds();
    EXPECT_LE(flood.MostToOneAddress(), static_cast<size_t>(8 + floodS / 10))
        << "to one forged address in " << floodS << " s";
    EXPECT_LE(flood.Reflected(), static_cast<size_t>(4 * shape.sources + floodS))
        << flood.Reflected() << " datagrams to forged addresses for " << flood.Sent()
        << " forged requests in " << floodS << " s";
    std::printf(
        "real invitation asked after %lld ms; %zu datagrams to forged addresses (at most %zu to one) for "
        "%zu forged requests in %.0f s\n",
        static_cast<long long>(delayMs), flood.Reflected(), flood.MostToOneAddress(), flood.Sent(), floodS);
    EXPECT_EQ(a->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StrangerFlood,
                         ::testing::Values(FloodShape{"SteadySockets", 30, 60, false, 0},
                                           FloodShape{"NewAddressEachRepeat", 60, 60, true, 0},
                                           FloodShape{"RecordsNamingOtherAddresses", 30, 60, false, 16}),
                         [](const ::testing::TestParamInfo<FloodShape>& info) { return info.param.name; });

int main(int argc, char** argv)
{
    // One interface besides loopback, as on any machine with a network card: the nodes have
    // a host candidate and can check the addresses invitations come from.
    return test_netns::RunTestsInOwnNamespace(argc, argv, stun_test::EnterPrivateNetwork);
}
