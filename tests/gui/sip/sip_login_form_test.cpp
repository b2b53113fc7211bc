// The SIP account fields shared by the options window and the wizard: the record Test login
// sends (user name, "sip:" put in front, authentication id from the user name, texts trimmed at
// their end, numbers 0 when empty or not numbers), the address check and each state's image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/sip/sip_login_form.h"

namespace
{

// Feeds tables of typed texts to free functions and compares the results, with no window created.
// A whole form becomes one SipUserInfo record, single texts are judged as address or number, and
// states and fields are mapped to image names and help keys.
TEST(SipLoginFormTest, TestLoginRecordFromTheFields)
{
    struct Case
    {
        // Filled by position: address, password, authentication id, registrar, proxy, port,
        // period. A new order of the members would put the texts into the wrong fields.
        SipLoginTexts texts;
        std::string address;
        std::string user;
        std::string authId;
        int32_t port;
        int32_t period;
    };
    // A typed authentication id keeps its case ("D.Auth"), one derived from the user name does not
    // (Bob gives "bob"). An empty address stays empty instead of becoming "sip:". "12a" is no
    // number and 9999999999 does not fit int32_t, so both give 0.
    const std::vector<Case> cases = {
        {{"sip:Bob@example.org", "pw", "", "", "", "", ""}, "sip:Bob@example.org", "Bob", "bob", 0, 0},
        {{"Bob@example.org", "pw", "", "", "", "5070", "600"},
         "sip:Bob@example.org",
         "Bob",
         "bob",
         5070,
         600},
        {{"Carol", "pw", "", "", "", "", ""}, "sip:Carol", "Carol", "carol", 0, 0},
        {{"dave@x.org", "pw", "D.Auth  ", "", "", "12a", "9999999999"},
         "sip:dave@x.org",
         "dave",
         "D.Auth",
         0,
         0},
        {{"", "pw", "", "", "", "", ""}, "", "", "", 0, 0},
    };
    for (const Case& c : cases)
    {
        const SipUserInfo info = BuildTestLoginInfo(c.texts);
        EXPECT_EQ(info.GetSipAddress(), c.address) << c.texts.address;
        EXPECT_EQ(info.GetUserName(), c.user) << c.texts.address;
        EXPECT_EQ(info.GetAuthId(), c.authId) << c.texts.address;
        EXPECT_EQ(info.GetPort(), c.port) << c.texts.port;
        EXPECT_EQ(info.GetRegistrationTimeS(), c.period) << c.texts.period;
        // None of the seven texts carries a refresh time, so it stays 0 whatever was typed.
        EXPECT_EQ(info.GetRefreshTimeS(), 0);
    }
    const SipUserInfo trimmed =
        BuildTestLoginInfo({"a@b.org", "secret \t", "", "registrar.b.org  ", "proxy.b.org ", "", ""});
    EXPECT_EQ(trimmed.GetPassword(), "secret");
    EXPECT_EQ(trimmed.GetRegistrar(), "registrar.b.org");
    EXPECT_EQ(trimmed.GetProxy(), "proxy.b.org");
}

TEST(SipLoginFormTest, AddressAndNumbers)
{
    // The prefix alone is no address, nor is the prefix followed by blanks.
    const struct
    {
        const char* address;
        bool given;
    } addresses[] = {{"a@b.org", true}, {"sip:a", true},    {"", false},
                     {"sip:", false},   {"sip:   ", false}, {"  \t", false}};
    for (const auto& row : addresses)
        EXPECT_EQ(HasSipAddressText(row.address), row.given) << row.address;
    // Blanks around the digits are accepted, a sign or an exponent is not. 1234567890 would fit
    // int32_t and still gives 0, so the bound is tighter than the type: nine digits pass, ten do
    // not.
    const struct
    {
        const char* text;
        int32_t value;
    } numbers[] = {{"", 0},    {"5060", 5060},           {" 600 ", 600},   {"-1", 0},
                   {"1e3", 0}, {"123456789", 123456789}, {"1234567890", 0}};
    for (const auto& row : numbers)
        EXPECT_EQ(SipFieldNumber(row.text), row.value) << row.text;
}

TEST(SipLoginFormTest, EachStateHasItsImage)
{
    // The gear's number is the state plus one: 0 shows gear1 and 3 shows gear4. The values outside
    // the known states, such as -1, fall back to the warning image.
    const struct
    {
        int32_t state;
        const char* image;
    } rows[] = {
        {0, "animation_gear1_16"}, {3, "animation_gear4_16"},       {4, "invitation_accepted_16_icon"},
        {5, "warning_16_icon"},    {6, "invitation_error_16_icon"}, {7, "warning_16_icon"},
        {-1, "warning_16_icon"}};
    for (const auto& row : rows)
        EXPECT_STREQ(SipStateImageName(row.state), row.image) << row.state;
    // Every field has its own help.
    std::vector<std::string> keys;
    for (SipField field : {SipField::Address, SipField::Password, SipField::AuthId, SipField::Registrar,
                           SipField::Proxy, SipField::Port, SipField::Period})
        keys.push_back(SipFieldHelpKey(field));
    // Compares each pair once, 21 pairs for the seven keys, so two fields sharing a help key are
    // caught.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_FALSE(keys[i].empty());
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]);
    }
}

} // namespace
