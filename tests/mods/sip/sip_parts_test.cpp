// Guards the module's small parts: random digit texts, reading the contact id back from a
// Call-ID, the account defaults that keep Expires from being 0, the callee list's lookups
// and expiry, and the raw datagram message's wire form.
#include <gtest/gtest.h>
#include <osipparser2/osip_parser.h>

#include <set>
#include <string>
#include <vector>

#include "mods/sip/sip.h"

namespace
{

TEST(SipRandomDigits, AreFifteenDigitsNeverStartingWithZeroAndDiffer)
{
    std::set<std::string> seen;
    std::set<char> firstDigits;
    for (int i = 0; i < 2000; ++i)
    {
        const std::string digits = MakeRandomDigits(kSipRandomDigits);
        ASSERT_EQ(digits.size(), 15u);
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
        ASSERT_NE(digits[0], '0') << digits;
        firstDigits.insert(digits[0]);
        seen.insert(digits);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_GE(firstDigits.size(), 8u); // 1..9 all occur
}

TEST(SipLeadingNumber, ReadsTheContactIdAtTheStartOfACallId)
{
    const struct
    {
        const char* text;
        int32_t number;
    } cases[] = {
        {"17.123456789012345@registrar", 17},
        {"-1.123456789012345@registrar", -1},
        {"0.5@x", 0},
        {"42", 42},
        {"abc", 0},
        {"", 0},
        {" 5.1@x", 0},
        {"+5.1@x", 0},
        {"99999999999.1@x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
}

TEST(SipUserInfoDefaults, ReplaceUnsetNumbersSoExpiresIsNeverZero)
{
    const struct
    {
        int32_t time, refresh, port;
        int32_t wantTime, wantRefresh, wantPort;
    } cases[] = {
        {0, 0, 0, 540, 480, 5060},
        {-5, -1, -1, 540, 480, 5060},
        {300, 0, 5070, 300, 240, 5070},
        {300, 100, 5070, 300, 100, 5070},
        {60, 0, 5060, 60, 30, 5060}, // a short time is refreshed halfway,
                                     // never in a loop
        {1, 0, 5060, 1, 0, 5060},
    };
    for (const auto& c : cases)
    {
        SipUserInfo info;
        info.SetRegistrationTimeS(c.time);
        info.SetRefreshTimeS(c.refresh);
        info.SetPort(c.port);
        info.ApplyDefaultTimes();
        EXPECT_EQ(info.GetRegistrationTimeS(), c.wantTime) << c.time;
        EXPECT_EQ(info.GetRefreshTimeS(), c.wantRefresh) << c.time << "/" << c.refresh;
        EXPECT_EQ(info.GetPort(), c.wantPort);
    }
    SipUserInfo info;
    info.SetSipAddress("sip:alice@example.org@x");
    EXPECT_EQ(info.GetDomain(), "example.org@x");
    info.SetSipAddress("sip:alice");
    EXPECT_EQ(info.GetDomain(), "");
}

OsipMessage WithCallId(const std::string& callId)
{
    parser_init();
    OsipMessage message = OsipMessage::Create();
    osip_message_set_call_id(message.Get(), callId.c_str());
    return message;
}

TEST(SipCalleeListTest, FindsTheFirstMatchAndExpiresInOrder)
{
    SipCalleeList list;
    const uint32_t start = 1000;
    SipCallee first(SipAddress("sip:a@x"), 7, start);
    first.SetInvite(WithCallId("7.1@r"));
    SipCallee second(SipAddress("sip:b@x"), 7, start + 10);
    second.SetInvite(WithCallId("7.2@r"));
    SipCallee third(SipAddress("sip:c@x"), 8, start + 20000);
    list.Add(first);
    list.Add(second);
    list.Add(third);
    EXPECT_EQ(list.Find(7)->GetAddress().GetText(), "sip:a@x");
    EXPECT_EQ(list.Find(9), nullptr);

    OsipMessage response = WithCallId("7.2@r");
    ASSERT_NE(list.FindByCallId(response.Get()), nullptr);
    EXPECT_EQ(list.FindByCallId(response.Get())->GetAddress().GetText(), "sip:b@x");
    OsipMessage other = WithCallId("7.3@r");
    EXPECT_EQ(list.FindByCallId(other.Get()), nullptr);

    std::vector<int32_t> reported;
    auto report = [&](int32_t id) { reported.push_back(id); };
    list.RemoveExpired(start + 35000, 35000, report); // exactly the age: not yet
    EXPECT_TRUE(reported.empty());
    list.RemoveExpired(start + 35011, 35000, report);
    EXPECT_EQ(reported, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(list.Remove(8));
    EXPECT_FALSE(list.Remove(8));
}

TEST(SipOutgoingMessageTest, IsTheDatagramBytesAndNothingElse)
{
    SipOutgoingMessage message;
    EXPECT_EQ(message.GetModuleId(), ModuleId::RawDatagram);
    const std::string text = "REGISTER sip:x SIP/2.0\r\n\r\n";
    ASSERT_TRUE(message.SetData(text.data(), text.size()));
    std::vector<uint8_t> buffer(65532);
    const uint8_t* end = message.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(end - buffer.data())),
        text);

    const std::vector<uint8_t> tooLong(SipOutgoingMessage::kMaxBytes + 1, 'x');
    EXPECT_FALSE(message.SetData(tooLong.data(), tooLong.size()));
    EXPECT_TRUE(message.GetData().empty());
}

} // namespace
