// VideoStates: the members' video states and the choice of a window's standby picture.
#include "gui/video/video_states.h"

#include <algorithm>

// Keeps one record per member in a vector and picks a window's standby picture from such a record.
// Add finds or creates the record; the two Read methods take a whole list, first set all records
// to the value for unlisted members and then mark the listed ids through Find. Remove and Clear
// also drop the switched-off entries, so that both stores stay in step.
int ChooseStandbyPicture(const VideoState& state, bool auditorium, bool mainSpeaker, bool switchedOff)
{
    if ((auditorium && !mainSpeaker) || state.permission == VideoPermission::Restricted)
        return StandbyPicture::NotAllowed;
    if (!state.hasVideo)
        return StandbyPicture::NoVideo;
    return switchedOff ? StandbyPicture::SwitchedOff : StandbyPicture::WaitingForVideo;
}

VideoState& VideoStates::Add(uint32_t userId, bool hasVideo, bool hideNewVideo)
{
    // A repeated id gets its existing record back unchanged. The reference holds until the vector
    // next grows or shrinks.
    if (VideoState* existing = Find(userId))
        return *existing;
    VideoState state;
    state.userId = userId;
    state.hasVideo = hasVideo;
    state.windowState = hideNewVideo ? VideoWindowState::Hidden : VideoWindowState::Shown;
    states.push_back(state);
    return states.back();
}

void VideoStates::Remove(uint32_t userId)
{
    states.erase(
        std::remove_if(states.begin(), states.end(), [userId](const auto& s) { return s.userId == userId; }),
        states.end());
    switchedOff.Remove(userId);
}

void VideoStates::Clear()
{
    states.clear();
    switchedOff.Clear();
}

VideoState* VideoStates::Find(uint32_t userId)
{
    for (auto& s : states)
    {
        if (s.userId == userId)
            return &s;
    }
    return nullptr;
}

std::vector<uint32_t> VideoStates::ReadShownWindows(const std::vector<uint32_t>& listed)
{
    std::vector<uint32_t> changed;
    for (auto& s : states)
    {
        s.windowState = VideoWindowState::Hidden;
        // With members 5 and 7 and the list {7}, the result is 5, 7, 7: a listed member appears
        // twice.
        changed.push_back(s.userId);
    }
    for (uint32_t id : listed)
    {
        if (VideoState* s = Find(id))
        {
            s->windowState = VideoWindowState::Shown;
            changed.push_back(id);
        }
    }
    return changed;
}

std::vector<uint32_t> VideoStates::ReadPermissions(const std::vector<uint32_t>& listed)
{
    std::vector<uint32_t> changed;
    for (auto& s : states)
    {
        s.permission = VideoPermission::Allowed;
        changed.push_back(s.userId);
    }
    for (uint32_t id : listed)
    {
        // A listed id without a record is skipped and not reported.
        if (VideoState* s = Find(id))
        {
            s->permission = VideoPermission::Restricted;
            changed.push_back(id);
        }
    }
    return changed;
}
