// Guards the QoS module inside vorlan-node: it starts with the node, answers qos-status in
// the fixed form, and outside a group reports no receivers and no cluster.
#include <gtest/gtest.h>

#include "support/node_process.h"

TEST(QosNodeTest, StatusOutsideAGroup)
{
    NodeProcess node;
    ASSERT_TRUE(node.Start()) << node.LastError();
    node.Send("qos-status");
    const auto status = node.WaitForEvent("QosStatus", 10000);
    ASSERT_TRUE(status) << node.LogText();
    EXPECT_EQ(status->Get("ownId").AsInt(), 0);
    for (const char* list : {"cluster", "audioTo", "videoTo"})
    {
        ASSERT_EQ(status->Get(list).GetKind(), JsonValue::Kind::Array) << list;
        EXPECT_TRUE(status->Get(list).Items().empty()) << list;
    }
    EXPECT_EQ(status->Get("ftmBps").AsInt(), 0);
    EXPECT_TRUE(status->Has("audioBps"));
    EXPECT_TRUE(status->Has("videoBps"));
    // The module reported its start and its first (empty) receiver lists.
    EXPECT_TRUE(node.WaitFor(
        [](const JsonValue& line) {
            return line.Get("event").AsString() == "ModuleInitializedEvent" &&
                   line.Get("module").AsInt() == 10;
        },
        10000));
    EXPECT_TRUE(node.WaitForEvent("QosSetAudioReceiverListEvent", 10000));
    EXPECT_EQ(node.Quit(), 0) << node.LogText();
}
