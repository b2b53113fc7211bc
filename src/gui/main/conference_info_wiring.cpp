// SubscribeConferenceInfoEvents: the media modules' bandwidth reports, handed to the conference information.
#include "gui/main/conference_info_wiring.h"

#include <vector>

#include "gui/conference_info/conference_info.h"
#include "gui/main/internal_event_controller.h"
#include "mods/audio/audio_events.h"
#include "mods/video/video_events.h"

// Routes the bandwidth reports arriving on the bridge into the shared ConferenceInfo, which is
// looked up when a report is delivered. The subscriptions sit in a function-local static, so they
// outlast the call.
void SubscribeConferenceInfoEvents(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    // The first entry stands for both: a bridge that still holds it has the pair.
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(bridge.Subscribe<AudioBandWidthUpdateEvent>(
        EventId::AudioBandWidthUpdate, [](const AudioBandWidthUpdateEvent& report)
        { ConferenceInfo::GetInstance()->OnAudioReport(report); }));
    held.push_back(bridge.Subscribe<VideoBandWidthUpdateEvent>(
        EventId::VideoBandWidthUpdate, [](const VideoBandWidthUpdateEvent& report)
        { ConferenceInfo::GetInstance()->OnVideoReport(report); }));
}
