// VideoGroupView: what the video module reads of the member table, the LAN clusters and the
// conference lists (4 speakers, 6 video permission).
#pragma once

#include "mods/media_common/media_common.h"

// The member table and the clusters as every media module reads them, installed once for the
// process.
class VideoGroupView : public MediaGroupView
{
public:
    // The installed view (null: none; then no relaying and every sender is refused).
    static VideoGroupView* Default();
    static void SetDefault(VideoGroupView* view);
};
