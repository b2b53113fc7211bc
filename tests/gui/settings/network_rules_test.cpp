// The network pages' rules without a window: a stored pair selects its preset only when both
// values match (else "User defined"); a typed bandwidth stands for 50 when empty and below 50 for
// 50 or, after an upload change, 49; port fields take 1-65535 from their leading digits and tell
// an empty field apart; the proxy is in use exactly while a host is given (both empty: off, so a
// stale "use proxy" never outlives its hosts); the STUN list editor adds at the top without a
// case-insensitive duplicate, deletes, and moves entries within the list.
#include "gui/settings/network_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(NetworkRules, StoredPairsSelectTheirPreset)
{
    const struct
    {
        int upload;
        int download;
        int preset;
    } cases[] = {{128, 1024, 1},
                 {64, 384, 0},
                 {192, 2048, 2},
                 {384, 2048, 3},
                 {1024, 16384, 6},
                 {100, 1000, kUserDefinedPreset},
                 {128, 2048, kUserDefinedPreset},
                 {0, 0, kUserDefinedPreset}};
    for (const auto& c : cases)
        EXPECT_EQ(PresetForPair(c.upload, c.download), c.preset) << c.upload << "/" << c.download;
    EXPECT_STREQ(DslPresets()[kUserDefinedPreset].name, "User defined");
}

TEST(NetworkRules, TypedBandwidths)
{
    const struct
    {
        const char* text;
        bool uploadChanged;
        int value;
    } cases[] = {{"", false, 50},    {"", true, 50},        {"  ", true, 50},
                 {"30", false, 50},  {"30", true, 49},      {"49", true, 49},
                 {"50", true, 50},   {"2048", false, 2048}, {"300abc", true, 300},
                 {"abc", false, 50}, {"abc", true, 49},     {"99999999999999", false, 100000000}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(TypedBandwidth(c.text, c.uploadChanged), c.value)
            << "'" << c.text << "' " << c.uploadChanged;
    }
}

TEST(NetworkRules, PortFields)
{
    const struct
    {
        const char* text;
        PortField::Kind kind;
        uint16_t port;
    } cases[] = {{"", PortField::Empty, 0},
                 {"  ", PortField::Empty, 0},
                 {"1", PortField::Valid, 1},
                 {"5530", PortField::Valid, 5530},
                 {"65535", PortField::Valid, 65535},
                 {"5531 ", PortField::Valid, 5531},
                 {"0", PortField::Invalid, 0},
                 {"65536", PortField::Invalid, 0},
                 {"99999999999", PortField::Invalid, 0},
                 {"x1", PortField::Invalid, 0}};
    for (const auto& c : cases)
    {
        const PortField field = ReadPortField(c.text);
        EXPECT_EQ(field.kind, c.kind) << "'" << c.text << "'";
        EXPECT_EQ(field.port, c.port) << "'" << c.text << "'";
    }
}

TEST(NetworkRules, TheProxyIsUsedExactlyWhileAHostIsGiven)
{
    const struct
    {
        const char* http;
        const char* https;
        bool used;
    } cases[] = {
        {"", "", false}, {"proxy.example", "", true}, {"", "secure.example", true}, {"a", "b", true}};
    for (const auto& c : cases)
    {
        ProxyPageValues proxy;
        proxy.httpHost = c.http;
        proxy.httpsHost = c.https;
        EXPECT_EQ(ProxyInUse(proxy), c.used) << "'" << c.http << "' '" << c.https << "'";
    }
}

TEST(NetworkRules, StunListEditor)
{
    StunListEditor list({"stun.one.example", "stun.two.example"});
    EXPECT_TRUE(list.Add("mine.example  "));
    EXPECT_EQ(list.Servers().front(), "mine.example") << "added at the top, trimmed";
    EXPECT_FALSE(list.Add("STUN.Two.Example")) << "listed already, whatever the case";
    EXPECT_FALSE(list.Add("   "));
    EXPECT_EQ(list.Servers().size(), 3u);
    EXPECT_EQ(list.MoveUp(0), 0) << "the first entry stays";
    EXPECT_EQ(list.MoveDown(0), 1);
    EXPECT_EQ(list.Servers(),
              (std::vector<std::string>{"stun.one.example", "mine.example", "stun.two.example"}));
    EXPECT_EQ(list.MoveDown(2), 2) << "the last entry stays";
    EXPECT_EQ(list.MoveUp(2), 1);
    EXPECT_EQ(list.Find("STUN.TWO.EXAMPLE"), 1);
    list.Delete(7);
    list.Delete(-1);
    EXPECT_EQ(list.Servers().size(), 3u);
    list.Delete(0);
    EXPECT_EQ(list.Servers(), (std::vector<std::string>{"stun.two.example", "mine.example"}));
    list.DeleteAll();
    EXPECT_TRUE(list.Servers().empty());
    EXPECT_EQ(list.MoveUp(0), 0);
}

} // namespace
