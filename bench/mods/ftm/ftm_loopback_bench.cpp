// File-transfer throughput between vorlan-node processes on loopback, in a network namespace of its own,
// from one and from three sources, against the rate QoS grants each source (LAN clusters off, so that
// every transfer runs within the grant). Prints the seconds and Mbit/s of the whole transfer, and the
// steady rate between a quarter and three quarters of the file against the grants at the middle.
// Then the same under loss (nftables drops a share of every UDP datagram in the namespace while the
// file moves): one source to one downloader, and one source to two downloaders (a group of three),
// each downloader's rate against half of (1 - loss) x the source's grant.
// Usage: ftm_loopback_bench [megabytes [link kbit/s [loss %]]]   (needs vorlan-node built, nft, and
// unshare rights)
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/node_process.h"

namespace
{

bool EnterOwnNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    // Loopback and one veth pair, as the tests' private network has: the nodes' candidates
    // then hold an interface address besides 127.0.0.1.
    return std::system("/usr/sbin/ip link set lo up && /usr/sbin/ip link add vt0 type veth peer name vt1 && "
                       "/usr/sbin/ip addr add 10.77.0.1/24 dev vt0 && /usr/sbin/ip link set vt0 up && "
                       "/usr/sbin/ip link set vt1 up") == 0;
}

std::unique_ptr<NodeProcess> Start(const std::string& profile, bool invitee)
{
    auto node = std::make_unique<NodeProcess>();
    NodeProcess::Options options;
    options.args = {"--profile", profile};
    if (invitee)
        options.args.insert(options.args.end(), {"--auto-answer", "accept"});
    if (!node->Start(options))
    {
        std::fprintf(stderr, "node did not start: %s\n", node->LastError().c_str());
        return nullptr;
    }
    return node;
}

bool Admit(NodeProcess& inviter, NodeProcess& invitee)
{
    inviter.Send("invite " + invitee.Address());
    return invitee
        .WaitFor(
            [](const JsonValue& line)
            { return line.Get("event").AsString() == "GcpJoinConfirmEvent" && line.Get("ownJoin").AsBool(); },
            20000)
        .has_value();
}

// Drops the given share of every UDP datagram leaving any socket of the namespace while it
// lives (nftables, as the node tests make loss).
class PacketLoss
{
public:
    explicit PacketLoss(int percent)
    {
        if (percent <= 0)
            return;
        Run("nft add table inet bench_loss");
        Run("nft add chain inet bench_loss out '{ type filter hook output priority 0; }'");
        active_ = Run("nft add rule inet bench_loss out meta l4proto udp numgen random mod 100 '<' " +
                      std::to_string(percent) + " drop");
        if (!active_)
            std::fprintf(stderr, "the nftables loss rule could not be made\n");
    }
    ~PacketLoss()
    {
        if (active_)
            Run("nft delete table inet bench_loss");
    }
    bool Active() const { return active_; }

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
    bool active_ = false;
};

// What one downloader got: seconds from the accept to the verified file (negative: it did
// not complete), and the data rate between a quarter and three quarters of the file (past
// the start, before the end of the window).
struct Received
{
    double seconds = -1;
    double steadyBps = 0;
};

// What one transfer gave: each downloader's figures, and the first source's grant at the
// middle and at the end.
struct Figures
{
    std::vector<Received> downloaders;
    int64_t grantMid = -1;
    int64_t grantEnd = -1;
    bool Complete() const
    {
        for (const Received& r : downloaders)
        {
            if (r.seconds < 0)
                return false;
        }
        return !downloaders.empty();
    }
};

int64_t GrantAt(NodeProcess& node)
{
    node.Send("qos-status");
    auto qos = node.WaitForEvent("QosStatus", 5000);
    return qos ? qos->Get("ftmBps").AsInt() : -1;
}

// The progress of one downloader, from its state reports (one a second).
struct Progress
{
    double quarterS = -1, threeQuartersS = -1;
    int64_t quarterBytes = 0, threeQuartersBytes = 0;
    bool done = false;

    void Report(int64_t present, int64_t size, double atS)
    {
        if (quarterS < 0 && present >= size / 4)
        {
            quarterS = atS;
            quarterBytes = present;
        }
        if (present <= size * 3 / 4)
        {
            threeQuartersS = atS;
            threeQuartersBytes = present;
        }
    }
    double SteadyBps() const
    {
        if (quarterS < 0 || threeQuartersS <= quarterS)
            return 0;
        return static_cast<double>(threeQuartersBytes - quarterBytes) * 8 / (threeQuartersS - quarterS);
    }
};

// count nodes in one group, the first the inviter; empty when the group did not form.
std::vector<std::unique_ptr<NodeProcess>> StartGroup(const std::string& profile, int count)
{
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i < count; ++i)
    {
        nodes.push_back(Start(profile, i > 0));
        if (!nodes.back() || (i > 0 && !Admit(*nodes[0], *nodes.back())))
        {
            std::fprintf(stderr, "member %d did not join\n", i);
            return {};
        }
    }
    // Every member must see the whole group before the offer goes out to all of them.
    for (auto& node : nodes)
    {
        const bool whole = WaitUntil(
            [&]
            {
                node->Send("members");
                auto members = node->WaitForEvent("Members", 3000);
                return members && members->Get("members").Items().size() == nodes.size();
            },
            20000);
        if (!whole)
        {
            std::fprintf(stderr, "the members do not agree on the group\n");
            return {};
        }
    }
    return nodes;
}

// The first sources nodes share the content, the first of them offers it to all; answers the
// file id once every other node has the offer, empty when one has none.
std::string ShareAndOffer(std::vector<std::unique_ptr<NodeProcess>>& nodes, int sources,
                          const std::string& content)
{
    for (int i = 0; i < sources; ++i)
    {
        const std::string path = nodes[i]->DataHome() + "/bench.bin";
        std::ofstream(path, std::ios::binary) << content;
        nodes[i]->Send((i == 0 ? "offer " : "share ") + path + (i == 0 ? " all" : ""));
    }
    // An offer made while the group is still settling its ring can miss the newest member;
    // the user would offer again, and so does the benchmark.
    std::string fileId;
    for (size_t d = static_cast<size_t>(sources); d < nodes.size(); ++d)
    {
        std::optional<JsonValue> offer;
        for (int attempt = 0; attempt < 4 && !offer; ++attempt)
        {
            if (attempt > 0)
                nodes[0]->Send("offer " + nodes[0]->DataHome() + "/bench.bin all");
            offer = nodes[d]->WaitForEvent("FtmFileOfferedEvent", 5000);
        }
        if (!offer)
        {
            std::fprintf(stderr, "no offer arrived\n");
            return "";
        }
        fileId = offer->Get("fileId").AsString();
    }
    return fileId;
}

// Reads the downloaders' state reports until each has the verified file (or ten minutes
// passed): their times, their steady rates, and the source's grant once half the file is in.
void Follow(NodeProcess& source, const std::vector<NodeProcess*>& downloaders, const std::string& fileId,
            int64_t size, const std::function<double()>& since, Figures& figures)
{
    const auto isProgress = [&](const JsonValue& l)
    {
        const std::string event = l.Get("event").AsString();
        return (event == "FtmFileStateEvent" || event == "FileReceived") &&
               l.Get("fileId").AsString() == fileId;
    };
    figures.downloaders.resize(downloaders.size());
    std::vector<Progress> progress(downloaders.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    size_t left = downloaders.size();
    while (left > 0 && std::chrono::steady_clock::now() < deadline)
    {
        for (size_t d = 0; d < downloaders.size(); ++d)
        {
            auto line = progress[d].done ? std::nullopt : downloaders[d]->WaitFor(isProgress, 20);
            if (!line)
                continue;
            if (line->Get("event").AsString() == "FileReceived")
            {
                progress[d].done = true;
                --left;
                figures.downloaders[d].seconds = since();
                continue;
            }
            const int64_t present = line->Get("bytesPresent").AsInt();
            progress[d].Report(present, size, since());
            if (figures.grantMid < 0 && present >= size / 2)
                figures.grantMid = GrantAt(source);
        }
    }
    for (size_t d = 0; d < downloaders.size(); ++d)
        figures.downloaders[d].steadyBps = progress[d].SteadyBps();
}

Figures Run(const std::string& profile, const std::string& content, int sources, int downloaderCount,
            int lossPercent)
{
    Figures figures;
    std::vector<std::unique_ptr<NodeProcess>> nodes = StartGroup(profile, sources + downloaderCount);
    if (nodes.empty())
        return figures;
    const std::string fileId = ShareAndOffer(nodes, sources, content);
    if (fileId.empty())
        return figures;
    // The loss holds from the accept to the end of the transfer.
    PacketLoss loss(lossPercent);
    if (lossPercent > 0 && !loss.Active())
        return figures;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<NodeProcess*> downloaders;
    for (size_t d = static_cast<size_t>(sources); d < nodes.size(); ++d)
    {
        downloaders.push_back(nodes[d].get());
        nodes[d]->Send("accept-offer " + fileId + " " + nodes[d]->DataHome());
    }
    Follow(*nodes[0], downloaders, fileId, static_cast<int64_t>(content.size()), since, figures);
    figures.grantEnd = GrantAt(*nodes[0]);
    for (auto& node : nodes)
        node->Quit();
    return figures;
}

// The budget counts each 1280-byte fragment with 35 bytes of message header.
constexpr double kCounted = (1280.0 + 35.0) / 1280.0;

// One source to downloaders under loss: the goal is half of what the source's grant leaves
// after the loss. Each downloader's rate is set against it (with two, the first downloader
// also serves the second), and so is their sum. Prints the figures; answers them as JSON.
std::string ReportLoss(const std::string& profile, const std::string& content, int lossPercent,
                       int downloaders)
{
    const Figures f = Run(profile, content, 1, downloaders, lossPercent);
    if (!f.Complete())
    {
        std::printf("  %d %% loss, %d downloader(s): the transfer did not complete\n", lossPercent,
                    downloaders);
        return "null";
    }
    const double goalBps = 0.5 * (1 - lossPercent / 100.0) * static_cast<double>(f.grantMid);
    std::printf("  %d %% loss, 1 source, %d downloader(s) (grant %.2f Mbit/s at the middle, %.2f at the end; "
                "goal half of (1 - loss) x grant = %.2f Mbit/s as the budget counts):\n",
                lossPercent, downloaders, static_cast<double>(f.grantMid) / 1e6,
                static_cast<double>(f.grantEnd) / 1e6, goalBps / 1e6);
    std::string list;
    double sumBps = 0, sumSteadyBps = 0;
    for (size_t d = 0; d < f.downloaders.size(); ++d)
    {
        const Received& r = f.downloaders[d];
        const double bps = static_cast<double>(content.size()) * 8 / r.seconds;
        const double ofGoal = goalBps > 0 ? bps * kCounted / goalBps : 0;
        const double steadyOfGoal = goalBps > 0 ? r.steadyBps * kCounted / goalBps : 0;
        sumBps += bps;
        sumSteadyBps += r.steadyBps;
        std::printf("    downloader %zu: %.1f s, %.2f Mbit/s of data in all (%.2f x the goal); steady (25-75 "
                    "%%) %.2f Mbit/s (%.2f x the goal)\n",
                    d + 1, r.seconds, bps / 1e6, ofGoal, r.steadyBps / 1e6, steadyOfGoal);
        list += std::string(list.empty() ? "" : ",") + "{\"seconds\":" + std::to_string(r.seconds) +
                ",\"bps\":" + std::to_string(bps) + ",\"steadyBps\":" + std::to_string(r.steadyBps) +
                ",\"ofGoal\":" + std::to_string(ofGoal) +
                ",\"steadyOfGoal\":" + std::to_string(steadyOfGoal) + "}";
    }
    const double sumOfGoal = goalBps > 0 ? sumBps * kCounted / goalBps : 0;
    if (downloaders > 1)
    {
        std::printf("    together: %.2f Mbit/s of data in all (%.2f x the goal); steady %.2f Mbit/s (%.2f x "
                    "the goal)\n",
                    sumBps / 1e6, sumOfGoal, sumSteadyBps / 1e6,
                    goalBps > 0 ? sumSteadyBps * kCounted / goalBps : 0);
    }
    return "{\"grantMidBps\":" + std::to_string(f.grantMid) +
           ",\"grantEndBps\":" + std::to_string(f.grantEnd) + ",\"goalBps\":" + std::to_string(goalBps) +
           ",\"sumOfGoal\":" + std::to_string(sumOfGoal) + ",\"downloaders\":[" + list + "]}";
}

} // namespace

int main(int argc, char** argv)
{
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 8;
    const int linkKbps = argc > 2 ? std::atoi(argv[2]) : 8000;
    const int lossPercent = argc > 3 ? std::atoi(argv[3]) : 15;
    if (!EnterOwnNetwork())
    {
        std::fprintf(stderr, "cannot make a network namespace of its own (run as root)\n");
        return 1;
    }
    char pattern[] = "/tmp/ftm_loopback_bench_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string profile = dir + "/bench.ini";
    std::ofstream(profile) << "[gui/network]\nuser_upload=" << linkKbps << "\nuser_download=" << linkKbps
                           << "\nuse_clustering=0\n";
    std::mt19937 random(1);
    std::string content(static_cast<size_t>(megabytes) * 1024 * 1024, '\0');
    for (char& c : content)
        c = static_cast<char>(random());

    std::printf("file transfer of %d MB of random bytes on loopback, link %d kbit/s, no LAN clusters:\n",
                megabytes, linkKbps);
    std::string json = "{";
    for (int sources : {1, 3})
    {
        const Figures f = Run(profile, content, sources, 1, 0);
        if (!f.Complete())
        {
            std::printf("  %d source(s): the transfer did not complete\n", sources);
            continue;
        }
        const Received& r = f.downloaders[0];
        const double bps = static_cast<double>(content.size()) * 8 / r.seconds;
        const double grants = static_cast<double>(f.grantMid) * sources;
        const double steadyUsed = f.grantMid > 0 ? r.steadyBps * kCounted / grants : 0;
        std::printf(
            "  %d source(s): %.1f s in all, %.2f Mbit/s of data in all; steady (25-75 %%): %.2f Mbit/s of "
            "data, %.0f %% of the grant%s as the budget counts (grant per source %.2f Mbit/s at the "
            "middle, %.2f at the end)\n",
            sources, r.seconds, bps / 1e6, r.steadyBps / 1e6, steadyUsed * 100, sources > 1 ? "s" : "",
            static_cast<double>(f.grantMid) / 1e6, static_cast<double>(f.grantEnd) / 1e6);
        json += std::string(json.size() > 1 ? "," : "") + "\"sources" + std::to_string(sources) +
                "\":{\"seconds\":" + std::to_string(r.seconds) + ",\"bps\":" + std::to_string(bps) +
                ",\"steadyBps\":" + std::to_string(r.steadyBps) +
                ",\"grantMidBps\":" + std::to_string(f.grantMid) +
                ",\"grantEndBps\":" + std::to_string(f.grantEnd) +
                ",\"steadyUsedOfGrants\":" + std::to_string(steadyUsed) + "}";
    }
    if (lossPercent > 0)
    {
        for (int downloaders : {1, 2})
        {
            json += std::string(json.size() > 1 ? "," : "") + "\"loss" + std::to_string(lossPercent) +
                    "Downloaders" + std::to_string(downloaders) +
                    "\":" + ReportLoss(profile, content, lossPercent, downloaders);
        }
    }
    std::printf("%s}\n", json.c_str());
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
