// SubscribeVideoEvents: the video module's pictures, handed to the video panels.
#include "gui/main/video_wiring.h"

#include <vector>

#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/video/video_frame_controller.h"

// A single VideoFrame subscription hands the pictures on to the VideoFrameController.
void SubscribeVideoEvents(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    // If this bridge holds the first handle, an earlier call has already subscribed; for another
    // bridge the list is filled anew.
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(
        bridge.SubscribeHandle(EventId::VideoFrame,
                               [](const RefPtr<Event>& event)
                               {
                                   VideoFrameController* frames = VideoFrameController::GetInstance();
                                   const GuiController* gui = GuiController::GetExisting();
                                   // Set before the dispatch, so each picture meets the current
                                   // state; no controller counts as not hidden.
                                   frames->SetHiddenToTray(gui != nullptr && gui->IsApplicationHidden());
                                   frames->DispatchVideoFrame(event);
                               }));
}
