// The maps from result codes to message keys: every key they give is a key of the English
// catalogue, the codes pick the rows their tables give, and placeholders are filled without
// the text ever being used as a format.
#include <gtest/gtest.h>

#include <cerrno>

#include <set>
#include <string>

#include "languages/text_keys.h"
#include "languages/text_tables.h"

namespace
{

using namespace TextKeys;

// The set is built once, on the first call, and then shared by the tests. A key that stands twice
// in the table becomes one entry, so a count of 1 means present, not unique.
const std::set<std::string>& Catalogue()
{
    static const std::set<std::string> keys = []
    {
        std::set<std::string> all;
        for (const TextPair& pair : EnglishTexts)
        {
            all.insert(pair.key);
        }
        return all;
    }();
    return keys;
}

// An empty key passes, because the maps return it for codes that have no message. This check
// therefore can't notice a row that was lost; the exact rows are pinned in CodesPickTheirRows.
void ExpectKey(const std::string& key, const std::string& where)
{
    if (!key.empty())
    {
        EXPECT_EQ(Catalogue().count(key), 1u) << where << ": " << key;
    }
}

TEST(TextKeys, EveryKeyAMapGivesIsInTheCatalogue)
{
    // The sweep runs through 9101 codes, from below the audio and video codes near -2000 to well
    // above the SIP and HTTP ones. Most hit no row of a given map, so the fallback answers are
    // checked as well.
    for (int32_t code = -2100; code <= 7000; ++code)
    {
        const std::string where = std::to_string(code);
        ExpectKey(InvitationReason(code), "reason " + where);
        ExpectKey(SipInvitationFailure(code, true), "sip " + where);
        ExpectKey(SipInvitationFailure(code, false), "sip " + where);
        ExpectKey(FileTransferError(code).key, "ftm " + where);
        ExpectKey(SipLoginMessage(code), "login " + where);
        ExpectKey(NetworkError(code), "network " + where);
        // A new object for each code keeps the keys of an earlier failure from being checked again
        // under this code. Its fields are read only after VideoFailure has returned true.
        VideoError video;
        if (VideoFailure(code, video))
        {
            ExpectKey(video.captionKey, "video " + where);
            ExpectKey(video.messageKey, "video " + where);
            ExpectKey(video.argumentKey, "video " + where);
        }
        ExpectKey(AudioDeviceError(code), "audio " + where);
        ExpectKey(AudioRestoreMessage(code), "audio " + where);
        ExpectKey(StartupError(code), "startup " + where);
        ExpectKey(NatTestResult(code, true).typeKey, "nat " + where);
        ExpectKey(NatTestResult(code, false).portKey, "nat " + where);
        for (AccountRequest request :
             {AccountRequest::Create, AccountRequest::Import, AccountRequest::Suggest})
        {
            ExpectKey(AccountReturnCode(request, code).key, "account " + where);
        }
        ExpectKey(AccountTransferFailed(code).key, "transfer " + where);
    }
    // The enumerators are listed by hand, so a new update failure is checked only once it is added
    // here.
    for (UpdateFailure failure : {UpdateFailure::Load, UpdateFailure::Initiate, UpdateFailure::Terminate,
                                  UpdateFailure::Copy, UpdateFailure::Start, UpdateFailure::InConference})
    {
        ExpectKey(UpdateFailureKey(failure), "update");
        // ExpectKey lets an empty key through, but each of these failures must have a message,
        // hence the second check.
        EXPECT_FALSE(UpdateFailureKey(failure).empty());
    }
    ExpectKey(AccountAnswer(AccountAnswerFault::NoCookie).key, "answer");
    ExpectKey(kSipErrorCodeSuffix, "suffix");
    ExpectKey(kAudioTryOther, "audio");
    ExpectKey(ChatNoticeKey(true), "chat");
    ExpectKey(ChatNoticeKey(false), "chat");
}

TEST(TextKeys, CodesPickTheirRows)
{
    EXPECT_EQ(InvitationReason(19), "Rejected Invitation - Maximal number of conference members reached!");
    EXPECT_EQ(InvitationReason(24), "");
    EXPECT_EQ(InvitationReason(5), "");
    EXPECT_EQ(SipInvitationFailure(250, false), "");
    // The spelling "availabe" belongs to the key. Keys are matched character by character, so it
    // can only change together with the map and the catalogue.
    EXPECT_EQ(SipInvitationFailure(480, false), "Temporarily not availabe or offline");
    EXPECT_EQ(SipInvitationFailure(503, false), "SIP registration error while connecting.");
    // The flag alone must change the answer here: the same code gives two different keys.
    EXPECT_NE(SipInvitationFailure(1, true), SipInvitationFailure(1, false));
    EXPECT_EQ(FileTransferError(-7).values, FtmError::NamePathLimit);
    // A code without a row of its own still gets a key, so the user sees a general error instead
    // of nothing.
    EXPECT_EQ(FileTransferError(-42).key, "FTM_UNKNOWN_ERROR");
    EXPECT_EQ(FileTransferError(-8).key, "FTM_WRITE_FAILED");
    // Code -8 also carries an errno value that tells the cause of the failed write, while -4
    // leaves it at 0.
    EXPECT_EQ(FileTransferError(-8).systemError, ENOSPC);
    EXPECT_EQ(FileTransferError(-4).systemError, 0);
    EXPECT_EQ(SipLoginMessage(250), "");
    EXPECT_EQ(SipLoginMessage(350), "");
    EXPECT_NE(SipLoginMessage(499).find(kSupportEmail), std::string::npos);
    EXPECT_EQ(AudioDeviceError(-1999), "");
    EXPECT_EQ(AudioDeviceError(-5), "Unknown error while starting audio devices.");
    EXPECT_EQ(AudioRestoreMessage(-1998), AudioRestoreMessage(-1999));
    VideoError video;
    EXPECT_FALSE(VideoFailure(0, video));
    // ASSERT stops the test if no failure is reported, since the fields read next would then say
    // nothing about this code.
    ASSERT_TRUE(VideoFailure(-33, video));
    EXPECT_TRUE(video.withCode);
    ASSERT_TRUE(VideoFailure(-2000, video));
    EXPECT_TRUE(video.withDeviceName);
    EXPECT_EQ(NatTestResult(7, true).portKey, "NAT_PortPreserve");
    // The flag is true in both calls, so it is the type that decides: 7 gives a port key and 8
    // gives none.
    EXPECT_EQ(NatTestResult(8, true).portKey, "");
    EXPECT_EQ(NatTestResult(99, false).typeKey, "NAT_Unknown");
    EXPECT_EQ(StartupError(4), "");
    EXPECT_EQ(AccountReturnCode(AccountRequest::Create, 452).key, "");
    EXPECT_EQ(AccountReturnCode(AccountRequest::Suggest, 441).number, 2441);
    EXPECT_EQ(AccountReturnCode(AccountRequest::Import, 441).number, 2441);
    EXPECT_NE(AccountReturnCode(AccountRequest::Import, 441).key,
              AccountReturnCode(AccountRequest::Create, 441).key);
    // The number is not always the code plus 2000: 441 gives 2441, but 404 on an import gives
    // 2401.
    EXPECT_EQ(AccountReturnCode(AccountRequest::Import, 404).number, 2401);
    // The leading digit keeps the sources apart: transfer code 7 becomes 4007 and HTTP status 503
    // becomes 3503.
    EXPECT_EQ(AccountTransferFailed(7).number, 4007);
    EXPECT_EQ(AccountHttpStatus(503).number, 3503);
    EXPECT_EQ(AccountAnswer(AccountAnswerFault::OtherCookie).number, 5731);
}

TEST(TextKeys, InvitationsLeftCountsMembersAndPendingInvitations)
{
    struct Case
    {
        // What is left is limit - members - pending, but not below 0: 4 - 1 - 0 = 3, while 4 - 3 -
        // 2 = -1 gives 0.
        int32_t limit, members, pending, left;
    } cases[] = {{4, 1, 0, 3}, {4, 2, 0, 2}, {4, 2, 1, 1}, {4, 4, 0, 0}, {4, 3, 2, 0}, {2, 1, 0, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(InvitationsLeft(c.limit, c.members, c.pending), c.left)
            << c.limit << " " << c.members << " " << c.pending;
    }
}

TEST(TextKeys, PlaceholdersAreFilledWithoutFormatting)
{
    struct Case
    {
        const char* text;
        // The lists stay valid because initializing cases with braces extends the life of their
        // arrays to that of cases. A list assigned later would dangle.
        std::initializer_list<std::string> arguments;
        const char* filled;
    } cases[] = {
        {"%i / %i kbit/s (%i%%)", {"5", "10", "50"}, "5 / 10 kbit/s (50%)"},
        {"Incoming chat message from %s - \"%s\"",
         {"Anna", "hi %n %s"},
         "Incoming chat message from Anna - \"hi %n %s\""},
        {"%3.1f frames/s", {"12.5"}, "12.5 frames/s"},
        {"at 100% now %s", {"x"}, "at 100% now x"},
        {"%s and %s", {"only one"}, "only one and %s"},
        {"trailing %", {}, "trailing %"},
    };
    // The rows show that an inserted argument is not scanned again ("%n %s" survives), that "%%"
    // becomes "%", and that "%3.1f" takes a ready string. A placeholder without an argument stays,
    // as does a "%" that starts no placeholder.
    for (const Case& c : cases)
    {
        EXPECT_EQ(FillPlaceholders(c.text, c.arguments), c.filled) << c.text;
    }
}

TEST(TextKeys, DeviceFailureIsShownOnceUntilTheDeviceWorksAgain)
{
    // The caller keeps the last failure shown, and ShowDeviceFailure reads and updates it. Here 0
    // means that no failure is stored.
    int32_t stored = 0;
    EXPECT_TRUE(ShowDeviceFailure(-6, stored));
    EXPECT_FALSE(ShowDeviceFailure(-6, stored));
    EXPECT_FALSE(ShowDeviceFailure(0, stored)); // the device works: the stored failure goes
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(ShowDeviceFailure(-6, stored)); // the same failure later is shown again
    // A different failure is shown at once, without a working device in between.
    EXPECT_TRUE(ShowDeviceFailure(-1, stored));
}

// Every table's chat notice takes both the sender and the line, and a line that holds a
// conversion sign stays as it was typed.
TEST(TextKeys, ChatNoticeNamesTheSenderAndTheLineInEveryLanguage)
{
    const std::string sender = "Anna";
    // Even "% o" is a valid printf conversion (blank flag, octal), so any formatting of the line
    // would change it.
    const std::string line = "50% off %s %d";
    for (const TextTable* table : {&EnglishTexts, &GermanTexts, &SpanishTexts, &PolishTexts, &FrenchTexts})
    {
        for (bool multichat : {false, true})
        {
            std::string text;
            for (const TextPair& pair : *table)
            {
                if (pair.key == ChatNoticeKey(multichat))
                {
                    text = pair.text;
                }
            }
            ASSERT_FALSE(text.empty()) << ChatNoticeKey(multichat);
            const std::string notice = ChatNotice(text, sender, line);
            SCOPED_TRACE(notice);
            const size_t at = notice.find(sender);
            ASSERT_NE(at, std::string::npos);
            // The search starts behind the sender, so the notice must name the sender first and
            // the line after it.
            EXPECT_NE(notice.find(line, at + sender.size()), std::string::npos);
            // The two placeholders of two characters each go and the arguments come in: a text of
            // 40 bytes gives 40 - 4 + 4 + 13 = 53. This also catches anything added, lost or
            // inserted twice. Sizes are in bytes, so accented letters do no harm.
            EXPECT_EQ(notice.size(), text.size() - 4 + sender.size() + line.size());
        }
    }
}

} // namespace
