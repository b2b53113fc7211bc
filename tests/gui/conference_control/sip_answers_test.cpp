// Guards the answers to SIP calls in the waiting list: each result of the SIP module ends the
// call with the text its code selects (the proxy or the registrar named as the settings say, a
// SIP failure status followed by its code and status text, the status text made safe); a found
// address turns the call into an invitation of the group protocol that then waits for that
// protocol's answer; an answer for a call that does not wait (another contact, answered
// already) changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/observer.h"
#include "gui/conference_control/waiting_response_model.h"

namespace
{

// Marks a translated text so that the test sees the key went through the translation.
std::string Translate(const std::string& key)
{
    return "<" + key + ">";
}

struct Changes : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        count += aspect == WaitingResponseModel::AspectChanged;
    }
    int count = 0;
};

class SipAnswersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Participant call;
        call.nickname = "Bob";
        call.hostAddress = "sip:bob@example.org";
        call.contactId = 7;
        ASSERT_TRUE(waiting.AddSipParticipant(call));
        waiting.Attach(&changes);
    }
    void TearDown() override { waiting.Detach(&changes); }

    const Participant& Entry() const { return waiting.GetParticipants().at(0); }

    std::vector<RefPtr<Event>> sent;
    WaitingResponseModel waiting{[this](const RefPtr<Event>& event) { sent.push_back(event); }};
    Changes changes;
};

TEST_F(SipAnswersTest, AFailedCallShowsTheTextItsResultSelects)
{
    struct Case
    {
        int32_t result;
        std::string statusText;
        bool proxySet;
        std::string shown;
    };
    const Case cases[] = {
        {0, "", false, "<Invalid SIP address.>"},
        {1, "", true, "<SIP proxy did not respond. Check your sip proxy input in configuration dialog.>"},
        {1, "", false,
         "<SIP registrar did not respond. Check your sip registrar input in configuration dialog.>"},
        {2, "", true, "<Unidentified SIP proxy. Check your sip proxy input in configuration dialog.>"},
        {2, "", false,
         "<Unidentified SIP registrar. Check your sip registrar input in configuration dialog.>"},
        {3, "", false,
         "<Could not establish connection to member. Please check your firewall setting or configure port "
         "forwarding at your NAT.>"},
        {4, "", false, "<Calling person do not use a VORLAN client.>"},
        {5, "", false, "<The person you have called uses an incompatible VORLAN version.>"},
        {6, "", false,
         "<You have to configure a user account to invite a participant by his contact address.>"},
        {404, "Not Found", false,
         "<Member is temporarily not available or the sip address does not exist!><(Error code: 404 Not "
         "Found)>"},
        {408, "Request Timeout", false,
         "<Temporarily not availabe or offline><(Error code: 408 Request Timeout)>"},
        {480, "Temporarily Unavailable", false,
         "<Temporarily not availabe or offline><(Error code: 480 Temporarily Unavailable)>"},
        {403, "Forbidden", false, "<SIP registration error while connecting.><(Error code: 403 Forbidden)>"},
        // The status text is the server's: no control characters, never a format.
        {486, "Busy\n%s%n\x1b", false,
         "<SIP registration error while connecting.><(Error code: 486 Busy%s%n)>"},
        {7, "odd", false, "odd (7)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        WaitingResponseModel list([](const RefPtr<Event>&) {});
        Participant call;
        call.hostAddress = "sip:bob@example.org";
        call.contactId = 7;
        ASSERT_TRUE(list.AddSipParticipant(call));
        ASSERT_TRUE(list.IsSipCallWaiting(7));
        list.OnSipFailed(7, c.result, c.statusText);
        const Participant& entry = list.GetParticipants().at(0);
        EXPECT_EQ(entry.state, Participant::Refused);
        EXPECT_EQ(entry.responseCode, c.result);
        EXPECT_FALSE(list.IsSipCallWaiting(7));
        EXPECT_EQ(
            WaitingResponseModel::SipFailureText(entry.responseCode, entry.reasonText, c.proxySet, Translate),
            c.shown);
    }
}

TEST_F(SipAnswersTest, AFoundAddressBecomesAGroupInvitationThatWaitsForItsAnswer)
{
    ASSERT_TRUE(waiting.OnSipFound(7, "127.0.0.1", 5540, 1234));
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(waiting.IsSipCallWaiting(7));
    const Participant* invitation = waiting.Find(1234);
    ASSERT_NE(invitation, nullptr);
    EXPECT_EQ(invitation->state, Participant::Waiting);
    EXPECT_EQ(invitation->hostAddress, "127.0.0.1");
    EXPECT_EQ(invitation->port, 5540);
    EXPECT_EQ(invitation->nickname, "Bob");
    EXPECT_EQ(waiting.CountWaiting(), 1) << "now it waits for the group protocol";

    waiting.OnRefused(1234, 42, "busy");
    EXPECT_EQ(Entry().state, Participant::Refused);
    EXPECT_EQ(Entry().responseCode, 42);
    EXPECT_TRUE(waiting.Withdraw(1234) == false) << "answered already";
}

TEST_F(SipAnswersTest, AnAnswerForNoWaitingCallChangesNothing)
{
    EXPECT_FALSE(waiting.OnSipFound(8, "127.0.0.1", 5540, 1)) << "another contact";
    waiting.OnSipFailed(8, 404, "Not Found");
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(Entry().state, Participant::Waiting);

    waiting.OnSipFailed(7, 404, "Not Found");
    EXPECT_EQ(changes.count, 1);
    waiting.OnSipFailed(7, 1, "");
    EXPECT_FALSE(waiting.OnSipFound(7, "127.0.0.1", 5540, 1)) << "the call has ended";
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(Entry().responseCode, 404);
    EXPECT_TRUE(sent.empty());
}

} // namespace
