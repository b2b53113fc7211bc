// VideoStates: per conference member, whether its video may be shown, whether its window is
// shown and whether it sends video; and which standby picture its window shows.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/video/video_off_record.h"

namespace VideoPermission
{
constexpr int32_t Restricted = 1;
constexpr int32_t Allowed = 2;
} // namespace VideoPermission

namespace VideoWindowState
{
constexpr int32_t None = 0;
constexpr int32_t Hidden = 3;
constexpr int32_t Shown = 4;
} // namespace VideoWindowState

// The standby pictures of a video window.
namespace StandbyPicture
{
constexpr int WaitingForVideo = 1; // "standby_init"
constexpr int NoVideo = 2;         // "cannot"
constexpr int SwitchedOff = 3;     // "will_not"
constexpr int NotAllowed = 4;      // "not_allow"
constexpr int NoMainSpeaker = 5;   // "no_main_speaker"
} // namespace StandbyPicture

struct VideoState
{
    uint32_t userId = 0;
    int32_t permission = VideoPermission::Allowed;
    int32_t windowState = VideoWindowState::Shown;
    bool hasVideo = true;
};

// The picture a member window shows: not allowed in auditorium mode for all but the main
// speaker and for restricted members; else waiting or switched off for a member with video,
// "cannot" for one without.
int ChooseStandbyPicture(const VideoState& state, bool auditorium, bool mainSpeaker, bool switchedOff);

// Lives on the GUI thread.
class VideoStates
{
public:
    // A new member's state; its window starts hidden when new video is to be hidden.
    VideoState& Add(uint32_t userId, bool hasVideo, bool hideNewVideo);
    void Remove(uint32_t userId);
    void Clear();
    VideoState* Find(uint32_t userId);
    const std::vector<VideoState>& All() const { return states; }
    std::vector<VideoState>& All() { return states; }

    // The shown-windows list read whole: every member hidden, then the listed ones shown.
    // Returns the ids whose state was set (for the notifications), in that order.
    std::vector<uint32_t> ReadShownWindows(const std::vector<uint32_t>& listed);
    // The permission list read whole: every member allowed, then the listed ones restricted.
    std::vector<uint32_t> ReadPermissions(const std::vector<uint32_t>& listed);

    VideoOffRecord& SwitchedOff() { return switchedOff; }

private:
    std::vector<VideoState> states;
    VideoOffRecord switchedOff;
};
