// Guards the pop-ups' decisions without a display: a kind pops up only while the master switch
// and its own switch are both on, and never because of another kind's switch; a new pop-up
// takes the lowest place that no pop-up on screen holds.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "gui/main/notification_popups.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/temp_dir.h"

namespace
{

// Pairs a kind with the setter of its own switch, so a loop can turn the switch of one kind on or
// off without knowing which Config method does it.
struct KindSwitch
{
    NotificationKind kind;
    std::function<void(Config&, bool)> set;
};

// The table drives both the switching and the checking in the settings test. A kind without an
// entry here is neither switched nor checked.
const std::vector<KindSwitch>& Kinds()
{
    static const std::vector<KindSwitch> kinds = {
        {NotificationKind::IncomingInvitation,
         [](Config& c, bool on) { c.SetNotificationTextIncomingInvitation(on); }},
        {NotificationKind::JoiningConference,
         [](Config& c, bool on) { c.SetNotificationTextJoiningConference(on); }},
        {NotificationKind::LeavingConference,
         [](Config& c, bool on) { c.SetNotificationTextLeavingConference(on); }},
        {NotificationKind::NewMember, [](Config& c, bool on) { c.SetNotificationTextNewMember(on); }},
        {NotificationKind::LeavingMember, [](Config& c, bool on) { c.SetNotificationTextLeavingMember(on); }},
        {NotificationKind::ReceivedChatMessage,
         [](Config& c, bool on) { c.SetNotificationTextReceivedChatMessage(on); }},
    };
    return kinds;
}

class NotificationSettings : public ::testing::Test
{
protected:
    // XDG_DATA_HOME is set before the pieces are made, so whatever reads it from then on finds the
    // temporary directory. A failed ASSERT here makes gtest skip the test body but still call
    // TearDown().
    void SetUp() override
    {
        ASSERT_FALSE(dir_.Path().empty());
        setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
        pieces_.Ensure<Language, Config>();
        config_ = Config::GetInstance();
        ASSERT_TRUE(config_->Load(dir_.File("profile.ini")));
    }
    // Members are destroyed in reverse order, so dir_ would go before pieces_. Clearing here comes
    // before both destructors.
    void TearDown() override { pieces_.Clear(); }

    ClientPieces pieces_;
    TempDir dir_;
    // Borrowed from the singleton, not owned; valid between SetUp() and TearDown().
    Config* config_ = nullptr;
};

// Takes each of the six kinds in turn as the one switched off, under both master values, and
// checks all six each time: 72 checks. With the master on, only the chosen kind may be refused;
// with it off, all six are, although five of their own switches are on.
TEST_F(NotificationSettings, EachKindFollowsTheMasterSwitchAndItsOwnSwitchOnly)
{
    for (const KindSwitch& off : Kinds())
    {
        for (bool master : {true, false})
        {
            config_->SetNotificationTextEnabled(master);
            // Writes every switch in each round, so nothing set in the round before can affect the
            // result.
            for (const KindSwitch& kind : Kinds())
                kind.set(*config_, kind.kind != off.kind);
            for (const KindSwitch& kind : Kinds())
            {
                const bool expected = master && kind.kind != off.kind;
                EXPECT_EQ(NotificationPopups::IsEnabled(*config_, kind.kind), expected)
                    << "kind " << static_cast<int>(kind.kind) << " with kind " << static_cast<int>(off.kind)
                    << " off, master " << master;
            }
        }
    }
}

struct SlotCase
{
    // Places held on screen, in any order. For {3, 1, 0} the answer is 2: 0 and 1 are held, and
    // the higher 3 does not matter.
    std::vector<int> taken;
    int expected;
};

class FreeSlots : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P(FreeSlots, LowestPlaceNoPopUpHolds)
{
    EXPECT_EQ(NotificationPopups::FirstFreeSlot(GetParam().taken), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeSlots,
                         ::testing::Values(SlotCase{{}, 0}, SlotCase{{0}, 1}, SlotCase{{0, 1, 2}, 3},
                                           // a lower pop-up went while higher ones stay
                                           SlotCase{{1, 2}, 0}, SlotCase{{0, 2}, 1},
                                           // in the order they were made, not by place
                                           SlotCase{{2, 0, 3, 1}, 4}, SlotCase{{3, 1, 0}, 2}));

struct PlaceCase
{
    const char* what;
    // Coordinates grow downwards, so bottom is the larger number: {932, 992} is 60 high.
    std::vector<std::pair<int, int>> taken; // (top, bottom) of the pop-ups on screen
    int height;
    int expectedBottom;
};

class FreePlaces : public ::testing::TestWithParam<PlaceCase>
{
};

// A work area whose bottom edge is at 1000, 8 pixels between pop-ups.
TEST_P(FreePlaces, LowestPlaceThatCoversNoPopUp)
{
    // With nothing in the way the bottom is 1000 - 8 = 992, since the gap also applies to the edge
    // of the work area.
    EXPECT_EQ(NotificationPopups::LowestFreeBottom(1000, GetParam().height, 8, GetParam().taken),
              GetParam().expectedBottom)
        << GetParam().what;
}

// Where 992 is blocked, the next candidate is 8 above the blocking pop-up's top. With {852, 912}
// and {924, 992}, a height of 60 tries 924 - 8 = 916, whose top 856 runs into the first pop-up,
// and so ends at 852 - 8 = 844. The gap counts below a pop-up too: 80 high at 992 would have its
// top at 912, right against the bottom of {862, 912}, so it goes to 862 - 8 = 854.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreePlaces,
    ::testing::Values(PlaceCase{"none open", {}, 60, 992},
                      PlaceCase{"above one of the same height", {{932, 992}}, 60, 924},
                      PlaceCase{"a short one above a tall one", {{912, 992}}, 60, 904},
                      PlaceCase{"into the room a lower one left", {{852, 912}}, 60, 992},
                      PlaceCase{"a tall one where a short one went", {{862, 912}}, 80, 854},
                      PlaceCase{"past two, in any order", {{852, 912}, {924, 992}}, 60, 844},
                      PlaceCase{"between two with room", {{700, 760}, {924, 992}}, 60, 916}));

} // namespace
