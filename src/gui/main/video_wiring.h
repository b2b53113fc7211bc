// SubscribeVideoEvents: the video module's pictures reach the video panels.
#pragma once

class InternalEventController;

// From now on every decoded or captured picture goes to the video panels (none is drawn while
// the program is hidden to the tray); subscribing again to the same bridge changes nothing.
void SubscribeVideoEvents(InternalEventController& bridge);
