// InstallUpdates: the update controller tied to the program: the update service and CA
// certificates of the system settings, the signature check and hand-over, and the start-up check.
#pragma once

// Makes the update controller; once the modules have started, the success box after an update
// and the start-up check follow.
void InstallUpdates();
// Ends the controller (its transfers are aborted) while the HTTP module still runs.
void RemoveUpdates();
