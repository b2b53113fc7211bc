// Files between real vorlan-node processes in a group, in a private network: every edge size and 5 MiB of
// random and of compressible bytes arrive with the same size and sha256 from one and from three sources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "../gcp/gcp_node_support.h"
#include "../ice/private_network.h"
#include "base/crypto/sha256_hex.h"

using namespace gcp_test;

namespace
{
bool privateNetwork = false;
std::string privateNetworkWhy;

std::string RandomContent(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string content(size, '\0');
    for (char& c : content)
        c = static_cast<char>(random());
    return content;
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

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of its own inside a node's data home.
std::string Folder(NodeProcess& node, const std::string& name)
{
    const std::string folder = node.DataHome() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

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

class FtmNodes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!privateNetwork)
            GTEST_SKIP() << privateNetworkWhy;
        char pattern[] = "/tmp/ftm_profiles_XXXXXX";
        profileDir = mkdtemp(pattern);
        // A fast link, so that QoS grants the transfers a few Mbit/s.
        profile = profileDir + "/fast.ini";
        WriteAll(profile, "[gui/network]\nuser_upload=" + std::to_string(kLinkKbps) +
                              "\nuser_download=" + std::to_string(kLinkKbps) + "\n");
    }
    void TearDown() override { std::system(("rm -rf '" + profileDir + "'").c_str()); }

    std::unique_ptr<NodeProcess> Node(bool invitee)
    {
        std::vector<std::string> args = {"--profile", profile};
        if (invitee)
            args.insert(args.end(), {"--auto-answer", "accept"});
        return StartNode(args);
    }

    static constexpr int kLinkKbps = 20000;
    std::string profileDir;
    std::string profile;
};

TEST_F(FtmNodes, EverySizeArrivesExactFromOneAndFromThreeSources)
{
    auto a = Node(false);
    ASSERT_TRUE(a);
    std::vector<std::unique_ptr<NodeProcess>> others;
    for (int i = 0; i < 3; ++i)
    {
        others.push_back(Node(true));
        ASSERT_TRUE(others.back());
        ASSERT_TRUE(Admit(*a, *others.back()));
    }
    NodeProcess& downloader = *others[2];
    std::vector<NodeProcess*> sources = {a.get(), others[0].get(), others[1].get()};
    ASSERT_TRUE(SameTables({a.get(), others[0].get(), others[1].get(), &downloader}, 4, 20000));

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
            for (size_t i = 0; i < sourceCount; ++i)
            {
                const std::string path = Folder(*sources[i], "shared") + "/" + name;
                WriteAll(path, content);
                sources[i]->Send((i == 0 ? "offer " : "share ") + path + (i == 0 ? " all" : ""));
            }
            auto offer = WaitOffer(downloader, name, 10000);
            ASSERT_TRUE(offer);
            const std::string fileId = offer->Get("fileId").AsString();
            EXPECT_EQ(offer->Get("size").AsInt(), static_cast<int64_t>(content.size()));
            const std::string folder = Folder(downloader, "received" + std::to_string(run));
            downloader.Send("accept-offer " + fileId + " " + folder);
            auto received = WaitReceived(downloader, fileId, 60000);
            ASSERT_TRUE(received);
            EXPECT_EQ(received->Get("size").AsInt(), static_cast<int64_t>(content.size()));
            EXPECT_EQ(received->Get("sha256").AsString(), Sha256Hex(content.data(), content.size()));
            EXPECT_EQ(received->Get("path").AsString(), folder + "/" + name);
            EXPECT_TRUE(ReadAll(folder + "/" + name) == content);
        }
    }
    for (NodeProcess* node : {a.get(), others[0].get(), others[1].get(), &downloader})
        EXPECT_EQ(node->Quit(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    privateNetwork = stun_test::EnterPrivateNetwork(privateNetworkWhy);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
