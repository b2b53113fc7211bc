// A change of the video rate QoS grants reaches the encoder within one QoS period: node A
// captures the test camera and sends to B and then also to C, whose small download lowers A's
// rate; after every rate event A prints, A's encoder runs at 95 % of that rate within 2 s
// (unless a newer rate came first), and it ends at 95 % of the rate QoS holds for both receivers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/node_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

constexpr int kQosPeriodMs = 2000;

// Follows the video rate events of a sending node and checks its encoder after each one.
class RateFollower
{
public:
    explicit RateFollower(NodeProcess& node) : node(node) {}

    // The rate events printed since the last call, in order.
    std::vector<int64_t> NewRates()
    {
        std::vector<int64_t> rates;
        const std::vector<std::string> lines = node.OutputLines();
        for (; seen < lines.size(); ++seen)
        {
            auto line = JsonValue::Parse(lines[seen]);
            if (line && line->Get("event").AsString() == "QosSetVideoBitRateEvent")
                rates.push_back(line->Get("bitRate").AsInt());
        }
        return rates;
    }

    int64_t EncoderRate()
    {
        node.Send("video-status");
        auto status = node.WaitForEvent("VideoStatus", 5000);
        return status ? status->Get("encoderBitRate").AsInt() : -1;
    }

    // Waits up to one QoS period for the encoder to run at 95 % of rate; a newer rate event
    // replaces the one waited for (pending gets it). False when neither happened.
    bool Reaches(int64_t rate)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool reached = WaitUntil(
            [&]
            {
                pending = NewRates();
                return !pending.empty() || EncoderRate() == rate * 95 / 100;
            },
            kQosPeriodMs);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (reached && pending.empty())
            followed.push_back({rate, static_cast<int64_t>(ms.count())});
        return reached;
    }

    // Checks every rate event until done() holds or timeoutMs has passed, and then the rate
    // events that came with the last step.
    void FollowUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool finished = false;
        for (;;)
        {
            if (pending.empty())
                pending = NewRates();
            while (!pending.empty())
            {
                const int64_t rate = pending.back(); // the earlier ones of a burst are replaced
                pending.clear();
                ASSERT_TRUE(Reaches(rate))
                    << "the encoder did not take the rate " << rate << " within " << kQosPeriodMs << " ms";
            }
            if (finished)
                return;
            if (std::chrono::steady_clock::now() >= deadline || done())
                finished = true; // once more for what came meanwhile
            else
                WaitUntil([&] { return !(pending = NewRates()).empty() || done(); }, 1000);
        }
    }

    struct Followed
    {
        int64_t rate, ms;
    };
    NodeProcess& node;
    size_t seen = 0;
    std::vector<int64_t> pending;
    std::vector<Followed> followed;
};

// The receivers and the rate QoS holds for the own video.
std::pair<size_t, int64_t> QosVideo(NodeProcess& node)
{
    node.Send("qos-status");
    auto status = node.WaitForEvent("QosStatus", 5000);
    if (!status)
        return {0, -1};
    return {status->Get("videoTo").Items().size(), status->Get("videoBps").AsInt()};
}

TEST(VideoRateNode, QosRateChangesReachTheEncoderWithinOnePeriod)
{
    TempDir folder;
    const std::string narrow = folder.File("narrow.ini");
    WriteTextFile(narrow, "[gui/network]\nuser_download=60\n", 0600);
    NodeProcess a, b, c;
    NodeProcess::Options optionsA, optionsB, optionsC;
    optionsA.args = {"--video-in", "test", "--auto-answer", "accept"};
    optionsB.args = {"--video-out", folder.File("b"), "--auto-answer", "accept"};
    optionsC.args = {"--video-out", folder.File("c"), "--auto-answer", "accept", "--profile", narrow};
    ASSERT_TRUE(a.Start(optionsA)) << a.LastError();
    ASSERT_TRUE(b.Start(optionsB)) << b.LastError();
    ASSERT_TRUE(c.Start(optionsC)) << c.LastError();
    ASSERT_TRUE(a.WaitForEvent("VideoRunResultEvent", 15000));
    RateFollower follower(a);

    // B joins and asks for A's video: the encoder takes the rate QoS grants for one receiver.
    a.Send("invite " + b.Address());
    ASSERT_TRUE(a.WaitForEvent("GcpJoinConfirmEvent", 20000));
    ASSERT_TRUE(WaitUntil([&] { return QosVideo(a).first == 1; }, 30000)) << "B never receives A's video";
    follower.NewRates(); // the rates before any receiver find no encoder set up
    const int64_t one = QosVideo(a).second;
    ASSERT_GT(one, 0);
    ASSERT_TRUE(follower.Reaches(one));

    // C, with a narrow download, joins and asks too: A's rate drops, and every change on the
    // way reaches the encoder.
    a.Send("invite " + c.Address());
    ASSERT_NO_FATAL_FAILURE(follower.FollowUntil([&] { return QosVideo(a).first == 2; }, 40000));
    ASSERT_EQ(QosVideo(a).first, 2u) << "C never receives A's video";
    int64_t two = -1;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            two = QosVideo(a).second;
            return follower.EncoderRate() == two * 95 / 100;
        },
        kQosPeriodMs))
        << "the encoder runs at " << follower.EncoderRate() << " bit/s for a grant of " << two;
    EXPECT_LT(two, one);
    std::string trail;
    for (const auto& step : follower.followed)
        trail += " " + std::to_string(step.rate) + " (" + std::to_string(step.ms) + " ms)";
    EXPECT_GE(follower.followed.size(), 2u) << trail;
    RecordProperty("rates", trail);
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
    EXPECT_EQ(c.Quit(), 0);
}

} // namespace
