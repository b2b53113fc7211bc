// InternalEventController: the media modules' bandwidth reports, handed to the conference information,
// and the pictures, handed to the video panels.
#include "gui/conference_info/conference_info.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/media_settings_wiring.h"
#include "gui/video/video_frame_controller.h"
#include "mods/audio/audio_events.h"
#include "mods/video/video_events.h"

void InternalEventController::ConnectMediaReports()
{
    EventReceiver::Connect(EventId::AudioBandWidthUpdate, &InternalEventController::OnAudioBandWidthUpdate);
    EventReceiver::Connect(EventId::VideoBandWidthUpdate, &InternalEventController::OnVideoBandWidthUpdate);
    EventReceiver::Connect(EventId::VideoFrame, &InternalEventController::OnVideoFrame);
    EventReceiver::Connect(EventId::AudioRunResult, &InternalEventController::OnMediaSettingsEvent);
    EventReceiver::Connect(EventId::AudioLevelUpdate, &InternalEventController::OnMediaSettingsEvent);
    EventReceiver::Connect(EventId::VideoRunResult, &InternalEventController::OnMediaSettingsEvent);
}

// Run results and levels go to the audio and video settings, whose views show them.
void InternalEventController::OnMediaSettingsEvent(RefPtr<Event> event)
{
    MediaSettingsEvent(*event);
}

// While the program is hidden to the tray no picture is drawn.
void InternalEventController::OnVideoFrame(RefPtr<Event> event)
{
    VideoFrameController* frames = VideoFrameController::GetInstance();
    const GuiController* gui = GuiController::GetExisting();
    frames->SetHiddenToTray(gui != nullptr && gui->IsApplicationHidden());
    frames->DispatchVideoFrame(event);
}

// The reports are kept from the start, whether the window is shown or not.
void InternalEventController::OnAudioBandWidthUpdate(RefPtr<Event> event)
{
    ConferenceInfo::GetInstance()->OnAudioReport(static_cast<const AudioBandWidthUpdateEvent&>(*event));
}

void InternalEventController::OnVideoBandWidthUpdate(RefPtr<Event> event)
{
    ConferenceInfo::GetInstance()->OnVideoReport(static_cast<const VideoBandWidthUpdateEvent&>(*event));
}
