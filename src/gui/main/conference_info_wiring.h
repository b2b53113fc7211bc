// SubscribeConferenceInfoEvents: the media modules' bandwidth reports reach the conference information.
#pragma once

class InternalEventController;

// From now on the audio and video modules' bandwidth reports are kept by the conference
// information, whether its window is shown or not; subscribing again to the same bridge
// changes nothing.
void SubscribeConferenceInfoEvents(InternalEventController& bridge);
