// SubscribeFileTransferEvents: the file-transfer module's reports reach the file-transfer window.
#pragma once

class InternalEventController;

// From now on the module's offers, progress, completions and errors reach the file-transfer
// window, with the pop-ups for a file received or sent, and the tick runs its timers;
// subscribing again to the same bridge changes nothing.
void SubscribeFileTransferEvents(InternalEventController& bridge);
