// File-transfer throughput between vorlan-node processes on loopback, in a network namespace of its own,
// from one and from three sources, against the rate QoS grants each source (LAN clusters off, so that
// every transfer runs within the grant). Prints the seconds and Mbit/s of the whole transfer, and the
// steady rate between a quarter and three quarters of the file against the grants at the middle.
// Usage: ftm_loopback_bench [megabytes [link kbit/s]]   (needs vorlan-node built, and unshare rights)
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// What one transfer gave: seconds from the accept to the verified file (negative: it did not
// complete), the data rate between a quarter and three quarters of the file (past the start,
// before the end of the window), and the first source's grant at the middle and at the end.
struct Figures
{
    double seconds = -1;
    double steadyBps = 0;
    int64_t grantMid = -1;
    int64_t grantEnd = -1;
};

int64_t GrantAt(NodeProcess& node)
{
    node.Send("qos-status");
    auto qos = node.WaitForEvent("QosStatus", 5000);
    return qos ? qos->Get("ftmBps").AsInt() : -1;
}

Figures Run(const std::string& profile, const std::string& content, int sources)
{
    Figures figures;
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    for (int i = 0; i <= sources; ++i)
    {
        nodes.push_back(Start(profile, i > 0));
        if (!nodes.back() || (i > 0 && !Admit(*nodes[0], *nodes.back())))
        {
            std::fprintf(stderr, "member %d did not join\n", i);
            return figures;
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
            return figures;
        }
    }
    NodeProcess& downloader = *nodes.back();
    for (int i = 0; i < sources; ++i)
    {
        const std::string path = nodes[i]->DataHome() + "/bench.bin";
        std::ofstream(path, std::ios::binary) << content;
        nodes[i]->Send((i == 0 ? "offer " : "share ") + path + (i == 0 ? " all" : ""));
    }
    // An offer made while the group is still settling its ring can miss the newest member;
    // the user would offer again, and so does the benchmark.
    std::optional<JsonValue> offer;
    for (int attempt = 0; attempt < 4 && !offer; ++attempt)
    {
        if (attempt > 0)
            nodes[0]->Send("offer " + nodes[0]->DataHome() + "/bench.bin all");
        offer = downloader.WaitForEvent("FtmFileOfferedEvent", 5000);
    }
    if (!offer)
    {
        std::fprintf(stderr, "no offer arrived\n");
        return figures;
    }
    const std::string fileId = offer->Get("fileId").AsString();
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    downloader.Send("accept-offer " + fileId + " " + downloader.DataHome());
    // The downloader's state reports (one a second) until the file is verified.
    const int64_t size = static_cast<int64_t>(content.size());
    double quarterS = -1, threeQuartersS = -1;
    int64_t quarterBytes = 0, threeQuartersBytes = 0;
    std::optional<JsonValue> received;
    while (!received)
    {
        auto line = downloader.WaitFor(
            [&](const JsonValue& l)
            {
                const std::string event = l.Get("event").AsString();
                return (event == "FtmFileStateEvent" || event == "FileReceived") &&
                       l.Get("fileId").AsString() == fileId;
            },
            60000);
        if (!line)
            break;
        if (line->Get("event").AsString() == "FileReceived")
        {
            received = line;
            break;
        }
        const int64_t present = line->Get("bytesPresent").AsInt();
        const double at = since();
        if (quarterS < 0 && present >= size / 4)
        {
            quarterS = at;
            quarterBytes = present;
        }
        if (present <= size * 3 / 4)
        {
            threeQuartersS = at;
            threeQuartersBytes = present;
        }
        if (figures.grantMid < 0 && present >= size / 2)
            figures.grantMid = GrantAt(*nodes[0]);
    }
    if (received)
        figures.seconds = since();
    if (quarterS >= 0 && threeQuartersS > quarterS)
        figures.steadyBps =
            static_cast<double>(threeQuartersBytes - quarterBytes) * 8 / (threeQuartersS - quarterS);
    figures.grantEnd = GrantAt(*nodes[0]);
    for (auto& node : nodes)
        node->Quit();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 8;
    const int linkKbps = argc > 2 ? std::atoi(argv[2]) : 8000;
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
    // The budget counts each 1280-byte fragment with 35 bytes of message header.
    constexpr double kCounted = (1280.0 + 35.0) / 1280.0;
    for (int sources : {1, 3})
    {
        const Figures f = Run(profile, content, sources);
        if (f.seconds < 0)
        {
            std::printf("  %d source(s): the transfer did not complete\n", sources);
            continue;
        }
        const double bps = static_cast<double>(content.size()) * 8 / f.seconds;
        const double grants = static_cast<double>(f.grantMid) * sources;
        const double steadyUsed = f.grantMid > 0 ? f.steadyBps * kCounted / grants : 0;
        std::printf(
            "  %d source(s): %.1f s in all, %.2f Mbit/s of data in all; steady (25-75 %%): %.2f Mbit/s of "
            "data, %.0f %% of the grant%s as the budget counts (grant per source %.2f Mbit/s at the "
            "middle, %.2f at the end)\n",
            sources, f.seconds, bps / 1e6, f.steadyBps / 1e6, steadyUsed * 100, sources > 1 ? "s" : "",
            static_cast<double>(f.grantMid) / 1e6, static_cast<double>(f.grantEnd) / 1e6);
        json += std::string(json.size() > 1 ? "," : "") + "\"sources" + std::to_string(sources) +
                "\":{\"seconds\":" + std::to_string(f.seconds) + ",\"bps\":" + std::to_string(bps) +
                ",\"steadyBps\":" + std::to_string(f.steadyBps) +
                ",\"grantMidBps\":" + std::to_string(f.grantMid) +
                ",\"grantEndBps\":" + std::to_string(f.grantEnd) +
                ",\"steadyUsedOfGrants\":" + std::to_string(steadyUsed) + "}";
    }
    std::printf("%s}\n", json.c_str());
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
