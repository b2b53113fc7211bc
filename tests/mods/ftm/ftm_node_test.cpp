// vorlan-node's file-transfer commands in one real node: a shared file is listed with its content id, and
// commands that name no offer, no shared file, an unreadable file or bad members are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "support/node_process.h"

namespace
{

// Asks for ftm-status until it lists count files or the deadline passes (the module takes
// the command's event on its own thread).
std::optional<JsonValue> StatusWith(NodeProcess& node, size_t count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<JsonValue> status;
    do
    {
        node.Send("ftm-status");
        status = node.WaitForEvent("FtmStatus", timeoutMs);
        if (status && status->Get("files").Items().size() == count)
            return status;
    } while (std::chrono::steady_clock::now() < deadline);
    return status;
}

TEST(FtmNode, ShareListsTheFileAndBadCommandsAreRefused)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    const std::string path = node.DataHome() + "/notes.txt";
    std::ofstream(path) << "abc";

    node.Send("share " + path);
    auto status = StatusWith(node, 1, 10000);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->Get("files").Items().size(), 1u);
    const JsonValue& file = status->Get("files").Items()[0];
    EXPECT_EQ(file.Get("fileId").AsString(), "900150983cd24fb0d6963f7d28e17f72"); // MD5 of "abc"
    EXPECT_EQ(file.Get("size").AsInt(), 3);
    EXPECT_EQ(file.Get("present").AsInt(), 3);
    EXPECT_FALSE(file.Get("downloading").AsBool());

    const struct
    {
        std::string command;
        std::string error;
    } cases[] = {
        {"accept-offer 00000000000000000000000000000000 " + node.DataHome(), "no offer of file"},
        {"cancel 11111111111111111111111111111111", "no shared file"},
        {"share " + node.DataHome() + "/missing", "cannot read"},
        {"offer " + path + " 7,x", "bad member list"},
    };
    for (const auto& c : cases)
    {
        node.Send(c.command);
        auto error = node.WaitForError(10000);
        ASSERT_TRUE(error) << c.command;
        EXPECT_NE(error->Get("error").AsString().find(c.error), std::string::npos)
            << error->Get("error").AsString();
    }

    node.Send("cancel 900150983cd24fb0d6963f7d28e17f72");
    status = StatusWith(node, 0, 10000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Get("files").Items().empty());
    EXPECT_EQ(node.Quit(), 0);
}

} // namespace
