// Guards the members' video states: the standby picture a window shows (not allowed in
// auditorium mode for all but the main speaker and for restricted members, switched off,
// waiting, or "cannot" for a member without video), and the whole shown-windows and
// permission lists read as "everyone off, then the listed on", ignoring unknown ids.
#include <vector>

#include <gtest/gtest.h>

#include "gui/video/video_states.h"

namespace
{

TEST(VideoStatesTest, StandbyPictureFollowsModePermissionAndVideo)
{
    struct Case
    {
        const char* name;
        int32_t permission;
        bool hasVideo;
        bool auditorium;
        bool mainSpeaker;
        bool switchedOff;
        int expected;
    };
    const Case cases[] = {
        {"waiting for video", VideoPermission::Allowed, true, false, false, false,
         StandbyPicture::WaitingForVideo},
        {"switched off", VideoPermission::Allowed, true, false, false, true, StandbyPicture::SwitchedOff},
        {"no video", VideoPermission::Allowed, false, false, false, false, StandbyPicture::NoVideo},
        {"restricted", VideoPermission::Restricted, true, false, false, false, StandbyPicture::NotAllowed},
        {"restricted without video", VideoPermission::Restricted, false, false, false, true,
         StandbyPicture::NotAllowed},
        {"auditorium, a listener", VideoPermission::Allowed, true, true, false, false,
         StandbyPicture::NotAllowed},
        {"auditorium, the main speaker", VideoPermission::Allowed, true, true, true, false,
         StandbyPicture::WaitingForVideo},
        {"auditorium, restricted main speaker", VideoPermission::Restricted, true, true, true, false,
         StandbyPicture::NotAllowed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VideoState state;
        state.permission = c.permission;
        state.hasVideo = c.hasVideo;
        EXPECT_EQ(ChooseStandbyPicture(state, c.auditorium, c.mainSpeaker, c.switchedOff), c.expected);
    }
}

TEST(VideoStatesTest, WholeListsSwitchEveryoneOffThenTheListedOn)
{
    VideoStates states;
    states.Add(1, true, false);
    states.Add(2, true, true);
    states.Add(3, false, false);
    EXPECT_EQ(states.Find(1)->windowState, VideoWindowState::Shown);
    EXPECT_EQ(states.Find(2)->windowState, VideoWindowState::Hidden);

    const std::vector<uint32_t> shown = states.ReadShownWindows({2, 9});
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 3, 2}));
    EXPECT_EQ(states.Find(1)->windowState, VideoWindowState::Hidden);
    EXPECT_EQ(states.Find(2)->windowState, VideoWindowState::Shown);
    EXPECT_EQ(states.Find(3)->windowState, VideoWindowState::Hidden);
    EXPECT_EQ(states.Find(9), nullptr);

    states.ReadPermissions({3});
    EXPECT_EQ(states.Find(3)->permission, VideoPermission::Restricted);
    states.ReadPermissions({});
    EXPECT_EQ(states.Find(3)->permission, VideoPermission::Allowed);

    states.SwitchedOff().Add(2);
    states.Remove(2);
    EXPECT_FALSE(states.SwitchedOff().Contains(2));
    EXPECT_EQ(states.All().size(), 2u);
}

} // namespace
