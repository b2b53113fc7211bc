// Files between real vorlan-node processes in a group, in a private network: every edge size and 5 MiB of
// random and of compressible bytes arrive with the same size and sha256 from one source at two downloaders
// and from three sources; an existing file of the offered name is left alone; a source killed at 40 % is
// replaced by the others; 20 % of the datagrams dropped by nftables, and 15 % in a group of three with two
// downloaders; a downloader killed at 40 % resumes after its restart where it stopped; a file changed or
// cut at its source ends the download with the source's error; a full disk ends it saying so and removes
// the partial file; fragments damaged on a relayed link are caught by their CRC and fetched again; and one
// source keeps to and uses the file-transfer rate QoS grants.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "../gcp/gcp_node_support.h"
#include "../ice/private_network.h"
#include "base/crypto/sha256_hex.h"
#include "mods/ftm/ftm_test_content.h"
#include "support/file_io.h"
#include "support/namespace_test.h"
#include "support/require.h"
#include "support/temp_dir.h"
#include "support/udp_relay.h"
#include "support/wait_until.h"

using namespace gcp_test;

namespace
{
bool privateMounts = false;
std::string privateMountsWhy;

// Moves the process into a mount namespace of its own whose mounts reach nothing outside it,
// so that a test can mount a small file system. Call before any thread exists.
bool EnterPrivateMounts(std::string& why)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        why = std::string("cannot make a mount namespace: ") + strerror(errno);
        return false;
    }
    return true;
}

std::string CompressibleContent(size_t size, uint32_t seed)
{
    std::string content;
    for (int line = 0; content.size() < size; ++line)
        content +=
            "run " + std::to_string(seed) + ", line " + std::to_string(line) + " of a log that compresses\n";
    content.resize(size);
    return content;
}

// A folder of its own inside a node's data home.
std::string Folder(NodeProcess& node, const std::string& name)
{
    const std::string folder = node.DataHome() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

// An offer travels through the group protocol: under loss on a loaded machine its delivery may
// take several token rounds with retransmissions, so the tests give it a generous deadline.
constexpr int kOfferDeadlineMs = 60000;

std::optional<JsonValue> WaitOffer(NodeProcess& node, const std::string& name, int timeoutMs)
{
    return node.WaitFor(
        [&](const JsonValue& line) {
            return line.Get("event").AsString() == "FtmFileOfferedEvent" &&
                   line.Get("name").AsString() == name;
        },
        timeoutMs);
}

std::optional<JsonValue> WaitReceived(NodeProcess& node, const std::string& fileId, int timeoutMs)
{
    return node.WaitFor(
        [&](const JsonValue& line)
        { return line.Get("event").AsString() == "FileReceived" && line.Get("fileId").AsString() == fileId; },
        timeoutMs);
}

// The bytes a node holds of a file, from its next state event about that file.
std::optional<int64_t> NextPresent(NodeProcess& node, const std::string& fileId, int timeoutMs)
{
    auto state = node.WaitFor(
        [&](const JsonValue& line) {
            return line.Get("event").AsString() == "FtmFileStateEvent" &&
                   line.Get("fileId").AsString() == fileId;
        },
        timeoutMs);
    if (!state)
        return std::nullopt;
    return state->Get("bytesPresent").AsInt();
}

// Waits until the node holds at least bytes of the file; false at the deadline.
bool WaitPresent(NodeProcess& node, const std::string& fileId, int64_t bytes, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        auto present = NextPresent(node, fileId, 3000);
        if (present && *present >= bytes)
            return true;
    }
    return false;
}

// Drops the given share of every UDP datagram leaving any socket of the namespace while it lives.
class PacketLoss
{
public:
    explicit PacketLoss(int percent)
    {
        Run("nft add table inet ftm_loss");
        Run("nft add chain inet ftm_loss out '{ type filter hook output priority 0; }'");
        active = Run("nft add rule inet ftm_loss out meta l4proto udp numgen random mod 100 '<' " +
                     std::to_string(percent) + " drop");
    }
    ~PacketLoss() { Run("nft delete table inet ftm_loss"); }
    bool active = false;

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
};

class FtmNodes : public test_netns::NamespaceTest
{
protected:
    void SetUp() override
    {
        test_netns::NamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A fast link, so that QoS grants the transfers a few Mbit/s.
        profile = profileDir + "/fast.ini";
        WriteTextFile(profile, "[gui/network]\nuser_upload=" + std::to_string(kLinkKbps) +
                                   "\nuser_download=" + std::to_string(kLinkKbps) + "\n");
    }
    // Without LAN clusters every member is served within the grant of QoS; the link is
    // slow enough for the grant to be what limits the transfer.
    void WithoutLanClusters()
    {
        noLan = true;
        noLanProfile = profileDir + "/nolan.ini";
        WriteTextFile(noLanProfile,
                      "[gui/network]\nuser_upload=3000\nuser_download=3000\nuse_clustering=0\n");
    }

    std::unique_ptr<NodeProcess> Node(bool invitee, const std::string& dataHome = "")
    {
        auto node = std::make_unique<NodeProcess>();
        NodeProcess::Options options;
        options.args = {"--profile", noLan ? noLanProfile : profile};
        if (invitee)
            options.args.insert(options.args.end(), {"--auto-answer", "accept"});
        options.dataHome = dataHome;
        if (!node->Start(options))
        {
            ADD_FAILURE() << node->LastError();
            return nullptr;
        }
        return node;
    }

    // A group of count nodes, the first the inviter.
    std::vector<std::unique_ptr<NodeProcess>> Group(size_t count)
    {
        std::vector<std::unique_ptr<NodeProcess>> nodes;
        nodes.push_back(Node(false));
        std::vector<NodeProcess*> all = {nodes.back().get()};
        for (size_t i = 1; i < count; ++i)
        {
            nodes.push_back(Node(true));
            if (!nodes[0] || !nodes.back() || !Admit(*nodes[0], *nodes.back()))
            {
                ADD_FAILURE() << "no group";
                return {};
            }
            all.push_back(nodes.back().get());
            // The invitee has its confirmation before the others hold it in their tables:
            // the next invitation (or an offer to all) waits until every member does.
            if (!SameTables(all, i + 1, 60000))
            {
                ADD_FAILURE() << "the members do not agree on the group of " << i + 1;
                return {};
            }
        }
        return nodes;
    }

    // The sources write content under name and share it; the first one offers it to all.
    static void ShareFrom(const std::vector<NodeProcess*>& sources, const std::string& name,
                          const std::string& content)
    {
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const std::string path = Folder(*sources[i], "shared") + "/" + name;
            WriteTextFile(path, content);
            sources[i]->Send((i == 0 ? "offer " : "share ") + path + (i == 0 ? " all" : ""));
        }
    }

    // The sources write content under name and share it (the first one offers it to all);
    // the downloader takes the offer. Returns the file id, empty on failure.
    std::string OfferAndAccept(const std::vector<NodeProcess*>& sources, NodeProcess& downloader,
                               const std::string& name, const std::string& content, const std::string& folder)
    {
        ShareFrom(sources, name, content);
        auto offer = WaitOffer(downloader, name, kOfferDeadlineMs);
        if (!offer)
            return "";
        const std::string fileId = offer->Get("fileId").AsString();
        downloader.Send("accept-offer " + fileId + " " + folder);
        return fileId;
    }

    // The node takes the offer of name into its folder; with nameTaken it first tries a
    // folder in which the name is taken by a file of the user's, which is left alone.
    // Returns the file id, empty on failure.
    std::string AcceptOffer(NodeProcess& node, const std::string& name, size_t size,
                            const std::string& folder, bool nameTaken)
    {
        auto offer = WaitOffer(node, name, kOfferDeadlineMs);
        if (!offer)
        {
            ADD_FAILURE() << "no offer of " << name;
            return "";
        }
        const std::string fileId = offer->Get("fileId").AsString();
        EXPECT_EQ(offer->Get("size").AsInt(), static_cast<int64_t>(size));
        if (nameTaken)
        {
            const std::string taken = Folder(node, "taken") + "/" + name;
            WriteTextFile(taken, "the user's own");
            node.Send("accept-offer " + fileId + " " + Folder(node, "taken"));
            auto refused = node.WaitForError(10000);
            EXPECT_TRUE(refused && refused->Get("error").AsString().find("file exists") != std::string::npos);
            EXPECT_EQ(ReadTextFile(taken), "the user's own");
        }
        node.Send("accept-offer " + fileId + " " + Folder(node, folder));
        return fileId;
    }

    void ExpectReceived(NodeProcess& downloader, const std::string& fileId, const std::string& path,
                        const std::string& content, int timeoutMs)
    {
        auto received = WaitReceived(downloader, fileId, timeoutMs);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->Get("size").AsInt(), static_cast<int64_t>(content.size()));
        EXPECT_EQ(received->Get("sha256").AsString(), Sha256Hex(content.data(), content.size()));
        EXPECT_EQ(received->Get("path").AsString(), path);
        EXPECT_TRUE(ReadTextFile(path) == content);
    }

    static constexpr int kLinkKbps = 20000;
    TempDir profileFolder;
    std::string profileDir = profileFolder.Path();
    std::string profile;
    std::string noLanProfile;
    bool noLan = false;
};

TEST_F(FtmNodes, EverySizeArrivesExactFromOneAndFromThreeSources)
{
    auto nodes = Group(4);
    ASSERT_EQ(nodes.size(), 4u);
    std::unique_ptr<NodeProcess> a = std::move(nodes[0]);
    std::vector<std::unique_ptr<NodeProcess>> others;
    for (size_t i = 1; i < 4; ++i)
        others.push_back(std::move(nodes[i]));
    NodeProcess& downloader = *others[2];
    std::vector<NodeProcess*> sources = {a.get(), others[0].get(), others[1].get()};

    struct Case
    {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"one fragment", RandomContent(1280, 2)},
        {"one fragment and one byte", RandomContent(1281, 3)},
        {"5 MiB random", RandomContent(5 * 1024 * 1024, 4)},
        {"5 MiB compressible", CompressibleContent(5 * 1024 * 1024, 5)},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        for (size_t sourceCount : {1u, 3u})
        {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(sourceCount));
            // Each run is its own content (so the empty file too is new to every member).
            const std::string name = "run" + std::to_string(++run) + ".bin";
            std::string content = c.content;
            if (!content.empty())
                content[0] = static_cast<char>(run); // every run is new content
            ShareFrom({sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(sourceCount)}, name,
                      content);
            // From one source, both members that do not hold it download it (and serve each other).
            std::vector<NodeProcess*> downloaders = {&downloader};
            if (sourceCount == 1)
                downloaders.push_back(others[1].get());
            std::string fileId;
            const std::string folderName = "received" + std::to_string(run);
            for (NodeProcess* node : downloaders)
            {
                // The first time, a file of that name is in the folder first chosen.
                fileId =
                    AcceptOffer(*node, name, content.size(), folderName, run == 1 && node == &downloader);
                ASSERT_FALSE(fileId.empty());
            }
            for (NodeProcess* node : downloaders)
                ExpectReceived(*node, fileId, Folder(*node, folderName) + "/" + name, content, 60000);
        }
    }
    for (NodeProcess* node : {a.get(), others[0].get(), others[1].get(), &downloader})
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(FtmNodes, ASourceKilledAtFortyPercentIsReplacedByTheOthers)
{
    auto nodes = Group(4);
    ASSERT_EQ(nodes.size(), 4u);
    NodeProcess& downloader = *nodes[3];
    const std::string content = RandomContent(5 * 1024 * 1024, 21);
    const std::string folder = Folder(downloader, "received");
    const std::string fileId = OfferAndAccept({nodes[0].get(), nodes[1].get(), nodes[2].get()}, downloader,
                                              "big.bin", content, folder);
    ASSERT_FALSE(fileId.empty());
    ASSERT_TRUE(WaitPresent(downloader, fileId, static_cast<int64_t>(content.size()) * 2 / 5, 60000));
    nodes[1]->Signal(SIGKILL);
    ExpectReceived(downloader, fileId, folder + "/big.bin", content, 90000);
    for (size_t i : {0u, 2u, 3u})
        EXPECT_EQ(nodes[i]->Quit(), 0);
}

TEST_F(FtmNodes, AKilledDownloaderResumesAfterItsRestart)
{
    // The downloader's data home (and with it the half-received file) outlives its process.
    const std::string home = profileDir + "/downloader";
    mkdir(home.c_str(), 0700);
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    nodes.push_back(Node(false));
    nodes.push_back(Node(true, home));
    ASSERT_TRUE(nodes[0] && nodes[1]);
    ASSERT_TRUE(Admit(*nodes[0], *nodes[1]));
    ASSERT_TRUE(SameTables({nodes[0].get(), nodes[1].get()}, 2, 60000));
    const std::string content = CompressibleContent(5 * 1024 * 1024, 22) + RandomContent(3 * 1024 * 1024, 23);
    const std::string folder = Folder(*nodes[1], "received");
    const std::string fileId = OfferAndAccept({nodes[0].get()}, *nodes[1], "resumed.bin", content, folder);
    ASSERT_FALSE(fileId.empty());
    ASSERT_TRUE(WaitPresent(*nodes[1], fileId, static_cast<int64_t>(content.size()) * 2 / 5, 60000));
    nodes[1]->Signal(SIGKILL);
    EXPECT_NE(nodes[1]->WaitExit(10000), -1);
    // The data home (and with it the half-received file) outlives the process.
    nodes[1].reset();
    auto restarted = Node(true, home);
    ASSERT_TRUE(restarted);
    // The group drops the dead member, then takes the restarted one in; the offer comes again.
    ASSERT_TRUE(nodes[0]->WaitFor(
        [](const JsonValue& line)
        {
            const std::string event = line.Get("event").AsString();
            return event == "GcpLeaveNotificationEvent" || event == "GcpLeaveConfirmEvent";
        },
        30000));
    ASSERT_TRUE(Admit(*nodes[0], *restarted));
    // The restarted member has its own confirmation before the inviter's table holds it: an
    // offer to "all" made before that reaches nobody. Offer once both hold the same table.
    ASSERT_TRUE(SameTables({nodes[0].get(), restarted.get()}, 2, 60000));
    nodes[0]->Send("offer " + nodes[0]->DataHome() + "/shared/resumed.bin all");
    ASSERT_TRUE(WaitOffer(*restarted, "resumed.bin", 10000));
    restarted->Send("accept-offer " + fileId + " " + folder);
    // It goes on from what it had written, not from the start.
    auto first = NextPresent(*restarted, fileId, 10000);
    ASSERT_TRUE(first);
    EXPECT_GE(*first, static_cast<int64_t>(content.size()) / 3);
    ExpectReceived(*restarted, fileId, folder + "/resumed.bin", content, 90000);
    EXPECT_EQ(nodes[0]->Quit(), 0);
    EXPECT_EQ(restarted->Quit(), 0);
}

// The error events of a node about a file.
std::optional<JsonValue> WaitFileError(NodeProcess& node, const std::string& fileId, int timeoutMs)
{
    return node.WaitFor(
        [&](const JsonValue& line) {
            return line.Get("event").AsString() == "FtmFileErrorEvent" &&
                   line.Get("fileId").AsString() == fileId;
        },
        timeoutMs);
}

// Writes bytes over a file from its start without cutting it first, as an editor saving in
// place does: what a reader of the file sees changes, not its size.
bool OverwriteInPlace(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

// Whether the node's ftm-status lists the file among its transfers (nullopt: no answer).
std::optional<bool> Lists(NodeProcess& node, const std::string& fileId)
{
    node.Send("ftm-status");
    auto status = node.WaitForEvent("FtmStatus", 10000);
    if (!status)
        return std::nullopt;
    for (const JsonValue& file : status->Get("files").Items())
    {
        if (file.Get("fileId").AsString() == fileId)
            return true;
    }
    return false;
}

TEST_F(FtmNodes, ADownloadEndsWithTheSourcesErrorWhenTheSharedFileChangesOrIsCut)
{
    auto nodes = Group(2);
    ASSERT_EQ(nodes.size(), 2u);
    NodeProcess& source = *nodes[0];
    NodeProcess& downloader = *nodes[1];
    struct Case
    {
        const char* name;
        bool cut; // else overwritten in place with other bytes of the same size
        int64_t error;
    };
    int run = 0;
    for (const Case c : {Case{"overwritten", false, -6}, Case{"cut", true, -3}})
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        const std::string content = RandomContent(30 * 1024 * 1024, 60 + static_cast<uint32_t>(++run));
        const std::string folder = Folder(downloader, "received" + std::to_string(run));
        const std::string fileId = OfferAndAccept({&source}, downloader, name, content, folder);
        ASSERT_FALSE(fileId.empty());
        ASSERT_TRUE(WaitPresent(downloader, fileId, 1024 * 1024, 60000));
        const std::string shared = source.DataHome() + "/shared/" + name;
        const bool changed = c.cut ? truncate(shared.c_str(), 512 * 1024) == 0
                                   : OverwriteInPlace(shared, RandomContent(content.size(), 99));
        ASSERT_TRUE(changed);
        auto atSource = WaitFileError(source, fileId, 30000);
        ASSERT_TRUE(atSource);
        EXPECT_EQ(atSource->Get("error").AsInt(), c.error);
        // The downloader is told why, and stops: the file is no longer among its transfers.
        auto atDownloader = WaitFileError(downloader, fileId, 30000);
        ASSERT_TRUE(atDownloader);
        EXPECT_EQ(atDownloader->Get("error").AsInt(), c.error);
        EXPECT_EQ(atDownloader->Get("path").AsString(), folder + "/" + name);
        EXPECT_TRUE(WaitUntil([&] { return Lists(downloader, fileId) == false; }, 10000));
        EXPECT_FALSE(WaitReceived(downloader, fileId, 0));
    }
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(FtmNodes, ADownloadOntoAFullDiskFailsSayingSoAndRemovesItsPartialFile)
{
    if (!privateMounts)
        SKIP_WITHOUT(privateMountsWhy);
    auto nodes = Group(2);
    ASSERT_EQ(nodes.size(), 2u);
    NodeProcess& downloader = *nodes[1];
    // A file system of 1 MiB of the test's own (in its private mount namespace, which the
    // nodes share), for a file of 4 MiB.
    TempDir small;
    ASSERT_EQ(mount("tmpfs", small.Path().c_str(), "tmpfs", 0, "size=1m,mode=0700"), 0) << strerror(errno);
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small.Path()};
    const std::string content = RandomContent(4 * 1024 * 1024, 70);
    const std::string fileId =
        OfferAndAccept({nodes[0].get()}, downloader, "large.bin", content, small.Path());
    ASSERT_FALSE(fileId.empty());
    auto failed = WaitFileError(downloader, fileId, 60000);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Get("error").AsInt(), -8);
    EXPECT_TRUE(downloader.WaitForLog("the disk is full", 10000));
    // Nothing is left behind on the full disk: the folder is empty again.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            DIR* folder = opendir(small.Path().c_str());
            if (folder == nullptr)
                return false;
            int entries = 0;
            while (dirent* entry = readdir(folder))
                entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
            closedir(folder);
            return entries == 0;
        },
        10000));
    EXPECT_TRUE(WaitUntil([&] { return Lists(downloader, fileId) == false; }, 10000));
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

TEST_F(FtmNodes, TwentyPercentLossFromOneAndFromThreeSources)
{
    auto nodes = Group(4);
    ASSERT_EQ(nodes.size(), 4u);
    NodeProcess& downloader = *nodes[3];
    PacketLoss loss(20);
    ASSERT_TRUE(loss.active) << "nftables rule could not be made";
    struct Case
    {
        size_t sources;
        size_t bytes;
    };
    int run = 0;
    for (const Case c : {Case{1, 300 * 1024}, Case{3, 1024 * 1024}})
    {
        SCOPED_TRACE(c.sources);
        const std::string name = "lossy" + std::to_string(++run) + ".bin";
        const std::string content = RandomContent(c.bytes, 40 + static_cast<uint32_t>(run));
        const std::string folder = Folder(downloader, "received" + std::to_string(run));
        std::vector<NodeProcess*> sources;
        for (size_t i = 0; i < c.sources; ++i)
            sources.push_back(nodes[i].get());
        const std::string fileId = OfferAndAccept(sources, downloader, name, content, folder);
        ASSERT_FALSE(fileId.empty());
        ExpectReceived(downloader, fileId, folder + "/" + name, content, 120000);
    }
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

// A group of three at 15 % loss: one source, two downloaders that also serve each other. A
// lost request or last fragment is asked again after the round trip the downloader measured.
TEST_F(FtmNodes, FifteenPercentLossReachesTwoDownloadersInAGroupOfThree)
{
    auto nodes = Group(3);
    ASSERT_EQ(nodes.size(), 3u);
    const std::string content = RandomContent(1536 * 1024, 47);
    ShareFrom({nodes[0].get()}, "lossy3.bin", content);
    std::string fileId;
    for (size_t d : {1u, 2u})
    {
        auto offer = WaitOffer(*nodes[d], "lossy3.bin", kOfferDeadlineMs);
        ASSERT_TRUE(offer);
        fileId = offer->Get("fileId").AsString();
    }
    PacketLoss loss(15);
    ASSERT_TRUE(loss.active) << "nftables rule could not be made";
    for (size_t d : {1u, 2u})
        nodes[d]->Send("accept-offer " + fileId + " " + Folder(*nodes[d], "received"));
    for (size_t d : {1u, 2u})
    {
        SCOPED_TRACE(d);
        ExpectReceived(*nodes[d], fileId, Folder(*nodes[d], "received") + "/lossy3.bin", content, 120000);
    }
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

// Drops every UDP datagram sent straight between two ports while it lives, so that the two
// nodes on them can reach each other only through a relay.
class DirectPathBlocked
{
public:
    DirectPathBlocked(uint16_t a, uint16_t b)
    {
        const std::string ports[2] = {std::to_string(a), std::to_string(b)};
        active = Run("nft add table inet ftm_direct") &&
                 Run("nft add chain inet ftm_direct out '{ type filter hook output priority 0; }'") &&
                 Run("nft add rule inet ftm_direct out udp sport " + ports[0] + " udp dport " + ports[1] +
                     " drop") &&
                 Run("nft add rule inet ftm_direct out udp sport " + ports[1] + " udp dport " + ports[0] +
                     " drop");
    }
    ~DirectPathBlocked() { Run("nft delete table inet ftm_direct"); }
    bool active = false;

private:
    static bool Run(const std::string& command)
    {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
};

// Flips one data byte of every tenth uncompressed file fragment that passes. An own datagram
// is the prefix "VORLAN" and, for a message that fits in one datagram, the message itself; a
// fragment message starts with its type word 0x11084 and has its flags at 34, its data at 35.
bool DamageSomeFragments(std::vector<uint8_t>& datagram, std::atomic<int>& fragments)
{
    constexpr size_t kMessage = 6;
    constexpr size_t kData = kMessage + 35;
    static const uint8_t kFragmentStart[] = {'V', 'O', 'R', 'L', 'A', 'N', 0x84, 0x10, 0x01, 0x00};
    if (datagram.size() <= kData + 100 ||
        std::memcmp(datagram.data(), kFragmentStart, sizeof kFragmentStart) != 0 ||
        datagram[kMessage + 34] != 0)
        return false;
    if (++fragments % 10 != 0)
        return false;
    datagram[kData + 100] ^= 0x40;
    return true;
}

TEST_F(FtmNodes, FragmentsDamagedOnTheWayAreCaughtByTheirCrcAndFetchedAgain)
{
    auto source = Node(false);
    auto downloader = Node(true);
    ASSERT_TRUE(source && downloader);
    std::atomic<int> fragments{0};
    UdpRelay relay(downloader->Port(), [&](std::vector<uint8_t>& datagram, bool towardsTarget)
                   { return towardsTarget && DamageSomeFragments(datagram, fragments); });
    ASSERT_TRUE(relay.Start());
    // The source knows the downloader at the relay's port, the downloader the source at the
    // relay's other port, and no datagram finds a way around it.
    DirectPathBlocked blocked(source->Port(), downloader->Port());
    ASSERT_TRUE(blocked.active) << "nftables rule could not be made";
    source->Send("invite " + relay.Address());
    ASSERT_TRUE(downloader->WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "GcpJoinConfirmEvent" && line.Get("ownJoin").AsBool(); },
        20000));
    ASSERT_TRUE(SameTables({source.get(), downloader.get()}, 2, 60000));
    // Random bytes do not compress: every fragment travels as it is and only its CRC can tell.
    const std::string content = RandomContent(1024 * 1024, 51);
    const std::string folder = Folder(*downloader, "received");
    const std::string fileId = OfferAndAccept({source.get()}, *downloader, "damaged.bin", content, folder);
    ASSERT_FALSE(fileId.empty());
    ExpectReceived(*downloader, fileId, folder + "/damaged.bin", content, 120000);
    // A tenth of the 820 fragments came damaged; each was fetched again, or the file would lack it.
    EXPECT_GE(relay.Changed(), 80u);
    ASSERT_TRUE(downloader->WaitForLog("failed its CRC check", 5000));
    // Logged by the module's thread, which the log knows as "ftm".
    const std::string log = downloader->LogText();
    const size_t at = log.find("failed its CRC check");
    const size_t lineStart = log.rfind('\n', at) + 1; // npos + 1 is 0: the first line
    EXPECT_NE(log.substr(lineStart, at - lineStart).find("<ftm>"), std::string::npos);
    EXPECT_EQ(source->Quit(), 0);
    EXPECT_EQ(downloader->Quit(), 0);
}

// The QoS grant of the file transfer at a node (bit/s), from qos-status.
int64_t GrantAt(NodeProcess& node)
{
    node.Send("qos-status");
    auto status = node.WaitForEvent("QosStatus", 5000);
    return status ? status->Get("ftmBps").AsInt() : -1;
}

TEST_F(FtmNodes, OneSourceKeepsToAndUsesTheGrantOfQos)
{
    WithoutLanClusters();
    auto nodes = Group(2);
    ASSERT_EQ(nodes.size(), 2u);
    const std::string content = RandomContent(6 * 1024 * 1024, 31);
    const std::string folder = Folder(*nodes[1], "received");
    const std::string fileId = OfferAndAccept({nodes[0].get()}, *nodes[1], "rate.bin", content, folder);
    ASSERT_FALSE(fileId.empty());
    ASSERT_TRUE(WaitPresent(*nodes[1], fileId, 256 * 1024, 30000));
    const int64_t grant = GrantAt(*nodes[0]);
    ASSERT_GT(grant, 0);
    // Ten seconds of state reports (one a second) while the file is on its way.
    auto start = NextPresent(*nodes[1], fileId, 5000);
    const auto startTime = std::chrono::steady_clock::now();
    ASSERT_TRUE(start);
    std::optional<int64_t> end;
    for (int i = 0; i < 10; ++i)
        end = NextPresent(*nodes[1], fileId, 5000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    ASSERT_TRUE(end);
    ASSERT_LT(*end, static_cast<int64_t>(content.size()));
    EXPECT_EQ(GrantAt(*nodes[0]), grant) << "the grant changed while it was measured";
    // The grant covers what goes on the link: each 1280-byte fragment travels in a message
    // of 35 more bytes in one datagram of 32 bytes of UDP/IP and framing.
    const double bytes = static_cast<double>(*end - *start);
    const double bps = (bytes + bytes / 1280 * (35 + 32)) * 8 / seconds;
    EXPECT_LE(bps, grant * 1.05) << "data " << bytes * 8 / seconds << " bit/s";
    EXPECT_GE(bps, grant * 0.9) << "data " << bytes * 8 / seconds << " bit/s";
    for (auto& node : nodes)
        EXPECT_EQ(node->Quit(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    // Loopback is the namespace's only interface: the members have no host candidate. The
    // private mounts are made in the same step, before any thread exists.
    return test_netns::RunTestsInOwnNamespace(argc, argv,
                                              [](std::string& why)
                                              {
                                                  const bool entered =
                                                      stun_test::EnterLoopbackOnlyNetwork(why);
                                                  privateMounts = EnterPrivateMounts(privateMountsWhy);
                                                  return entered;
                                              });
}
