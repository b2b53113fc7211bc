// Guards the conference as the window follows it: the first member starts it (entered before
// the member is announced) and its log; the founder alone makes the six shared lists, in
// their order; a member reported twice is one; the fourth member stops further invitations
// and a leave allows them again; the group limit follows the members present, also when only
// one is left; a peer's name reaches the log without control characters and capped; leaving
// empties the model and ends the log.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/observer.h"
#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_log.h"
#include "gui/conference_control/conference_model.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

// Builds the member record that the join events and AddMember take. Only the forename is filled
// in, because the fixture's displayName reads just that, so the name given here is the one that
// reaches the log.
UserInfo Record(uint32_t id, const std::string& name, uint8_t maxGroupSize = 0)
{
    UserInfo record;
    record.SetId(id);
    UserProfile profile(name, "", "");
    record.SetUserProfile(profile);
    record.EditCapabilities().SetMaxGroupSize(maxGroupSize);
    return record;
}

// Puts both kinds of notification into one list in the order they arrive, so a test can check what
// was announced first. A text update is stored with value 0 and its text is dropped.
struct Aspects : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t value) override { seen.push_back({aspect, value}); }
    void UpdateText(int32_t aspect, std::string) override { seen.push_back({aspect, 0}); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

class ConferenceModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Captures the fixture and not the number, so a test that sets ownId after SetUp, as the
        // joiner's test does with 3, is still seen by the model.
        around.ownUserId = [this] { return ownId; };
        around.firstMember = [] { return 1u; };
        around.translate = [](const std::string& key) { return key; };
        around.displayName = [](const UserProfile& profile) { return profile.GetForename(); };
        around.invitationAllowed = [this](bool allowed) { allowedCalls.push_back(allowed); };
        // A list made here counts as made only; it enters announced when the model hands it to
        // announceList. createList below does both at once, so announced shows the order in which
        // lists go out, whichever way the model takes.
        around.makeList = [this](uint32_t kind, bool unique) { return Make(kind, unique, false); };
        around.announceList = [this](const RefPtr<DList>& list)
        {
            announced.push_back(list->GetKind());
            return true;
        };
        around.createList = [this](uint32_t kind, bool unique) { return Make(kind, unique, true); };
        // A fixed time lets GetStartTime be compared with an exact value.
        around.now = [] { return static_cast<std::time_t>(1767000000); };
        model.SetSurroundings(around);
        model.SetLog(&log);
        // Attached after the setters, so seen begins with what the test itself causes; the checks
        // on seen[0] and seen[1] rely on that.
        model.Attach(&aspects);
    }
    void TearDown() override { model.Detach(&aspects); }

    RefPtr<DList> Make(uint32_t kind, bool unique, bool announce)
    {
        made.push_back(kind);
        if (announce)
            announced.push_back(kind);
        return RefPtr<DList>(unique ? new UniqueItemDList(kind, "", nullptr, 0)
                                    : new DList(kind, "", nullptr, 0));
    }

    uint32_t ownId = 1;
    TempDir dir;
    ConferenceLog log{dir.Path(), true};
    ConferenceModel::Surroundings around;
    ConferenceModel model;
    Aspects aspects;
    std::vector<bool> allowedCalls;
    std::vector<uint32_t> made;
    std::vector<uint32_t> announced;
};

// groupCreatedFlag marks the own client as founder. Both members come in one event, yet entering
// the conference has to be announced before member 1 is, so an observer never hears of a member
// outside a conference.
TEST_F(ConferenceModelTest, TheFounderEntersBeforeItsMemberIsAnnouncedAndMakesTheSixListsInOrder)
{
    GcpJoinConfirmEvent created;
    created.groupCreatedFlag = 1;
    created.AddRecord(Record(1, "Own"));
    created.AddRecord(Record(2, "Peer"));
    model.OnJoinConfirm(created);

    ASSERT_TRUE(model.IsInConference());
    ASSERT_GE(aspects.seen.size(), 2u);
    EXPECT_EQ(aspects.seen[0], std::make_pair(ConferenceModel::AspectInConference, 0));
    EXPECT_EQ(aspects.seen[1], std::make_pair(ConferenceModel::AspectMemberAdded, 1));
    EXPECT_EQ(model.GetStartTime(), 1767000000);
    // The order of the list kinds is compared as a whole: a missing, additional or swapped kind
    // fails.
    const std::vector<uint32_t> order = {7, 6, 9, 1, 4, 3};
    EXPECT_EQ(announced, order);
    EXPECT_EQ(model.GetMemberCount(), 2);
    EXPECT_TRUE(model.FindMember(1)->IsOwn());
    EXPECT_FALSE(model.FindMember(2)->IsOwn());
}

// Here ownJoinFlag is set instead of groupCreatedFlag, so no list may be made at all. Member 2 is
// reported again as a late join and the count stays at 3.
TEST_F(ConferenceModelTest, AJoinerMakesNoListsAndAMemberReportedTwiceIsOne)
{
    ownId = 3;
    GcpJoinConfirmEvent joined;
    joined.ownJoinFlag = 1;
    for (uint32_t id : {1u, 2u, 3u})
        joined.AddRecord(Record(id, "M" + std::to_string(id)));
    model.OnJoinConfirm(joined);
    model.OnLateJoin(Record(2, "M2"));
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(model.GetMemberCount(), 3);
    EXPECT_TRUE(model.FindMember(3)->IsOwn());
}

// The callback fires on a change only: three joins give no call, the fourth gives false, and the
// leave back to three gives true.
TEST_F(ConferenceModelTest, TheFourthMemberStopsInvitationsAndALeaveAllowsThemAgain)
{
    for (uint32_t id = 1; id <= 3; ++id)
        model.AddMember(Record(id, "M"));
    EXPECT_TRUE(allowedCalls.empty());
    model.AddMember(Record(4, "M"));
    EXPECT_EQ(allowedCalls, std::vector<bool>{false});
    model.OnMemberLeft(4);
    EXPECT_EQ(allowedCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(model.GetMemberCount(), 3);
}

// The limit is the largest size announced by the members present, held to four, and four when none
// announces one. With {0, 2, 3} and member 2 leaving, 0 and 3 remain and the limit is 3.
TEST_F(ConferenceModelTest, TheGroupLimitFollowsTheMembersPresentDownToTheLastOne)
{
    struct Case
    {
        std::vector<uint8_t> announced; // members 1.. in order (0: no limit of its own)
        std::vector<uint32_t> leaving;
        int limit;
    };
    const Case cases[] = {
        {{0, 2}, {}, 2},       {{0, 2, 3}, {2}, 3},
        {{0, 2}, {2}, 4},                       // one member left: the departed member's limit goes with it
        {{0, 0, 0, 0}, {}, 4}, {{9, 0}, {}, 4}, // never above the protocol's four
    };
    for (const Case& c : cases)
    {
        // Each case needs its own model, or members of the previous row would count too. No log is
        // set on it, so joins and leaves must work without one.
        ConferenceModel fresh;
        fresh.SetSurroundings(around);
        for (size_t i = 0; i < c.announced.size(); ++i)
            fresh.AddMember(Record(static_cast<uint32_t>(i + 1), "M", c.announced[i]));
        for (uint32_t id : c.leaving)
            fresh.OnMemberLeft(id);
        EXPECT_EQ(fresh.GetGroupLimit(), c.limit)
            << "members " << c.announced.size() << ", leaving " << c.leaving.size();
    }
}

TEST_F(ConferenceModelTest, APeersNameIsLoggedWithoutControlCharactersAndCapped)
{
    model.AddMember(Record(1, "Own"));
    // Only the escape byte itself goes; the printable rest of the sequence, "[31m", stays in the
    // name.
    model.AddMember(Record(2, "Eve\n\x1b[31m%s%n" + std::string(200, 'x')));
    // GetLines holds the two join entries alone, without the start lines of the log.
    ASSERT_EQ(log.GetLines().size(), 2u);
    const std::string line = log.GetLines()[1];
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_NE(line.find("Eve[31m%s%n"), std::string::npos) << line;
    // The name ends in 200 times 'x', so a line under 130 characters shows that it was cut.
    EXPECT_LT(line.size(), 130u) << line;
    EXPECT_NE(line.find(" joined conference"), std::string::npos);
}

TEST_F(ConferenceModelTest, LeavingEmptiesTheModelAndEndsTheHistoryFile)
{
    // Set before the first member joins, because that join starts the log, whose start lines carry
    // the title.
    model.SetTitle("Weekly");
    model.AddMember(Record(1, "Own"));
    model.AddMember(Record(2, "Peer"));
    model.OnMemberLeft(2);
    const std::string history = log.GetHistoryFile();
    ASSERT_FALSE(history.empty());
    model.OnLeftConference();
    EXPECT_FALSE(model.IsInConference());
    EXPECT_EQ(model.GetMemberCount(), 0);
    // Leaving puts the default title back; translate returns its key unchanged here, so the key
    // itself is seen.
    EXPECT_EQ(model.GetTitle(), "Meeting");
    EXPECT_EQ(model.GetOwnUserId(), 0u);
    EXPECT_EQ(aspects.seen.back(), std::make_pair(ConferenceModel::AspectInConference, 0));

    log.Flush();
    const std::string text = ReadTextFile(dir.File(history));
    EXPECT_NE(text.find("Weekly"), std::string::npos) << text;
    EXPECT_NE(text.find("]  Own joined conference\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]  Peer joined conference\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]  Peer has left conference\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - std::string("End of conference\n").size()), "End of conference\n");
}

// The log's second argument, false, turns the history file off while the lines in memory are still
// kept.
TEST_F(ConferenceModelTest, KioskModeWritesNoHistoryFile)
{
    ConferenceLog kioskLog(dir.Path(), false);
    model.SetLog(&kioskLog);
    model.AddMember(Record(1, "Own"));
    model.OnLeftConference();
    EXPECT_TRUE(kioskLog.GetHistoryFile().empty());
    EXPECT_FALSE(kioskLog.GetLines().empty());
    // The fixture's own log was built on the same folder with history on, so this also needs a log
    // that never started a conference to leave no folder behind.
    EXPECT_NE(access(dir.File("history").c_str(), F_OK), 0) << "no history folder either";
}

} // namespace
