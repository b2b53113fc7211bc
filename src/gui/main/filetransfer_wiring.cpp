// SubscribeFileTransferEvents: the file-transfer module's reports, handed to the file-transfer window,
// with the pop-ups for a file received or sent.
#include "gui/main/filetransfer_wiring.h"

#include <vector>

#include "base/timer/timer_events.h"
#include "config/config.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "languages/service/language.h"

namespace
{
void OnFileTransferEvent(const RefPtr<Event>& event)
{
    // The window gets the event before the setting is looked at, so switching notification texts
    // off drops only the pop-up, never the transfer's progress.
    const FileTransfer::Notice notice = FileTransfer::OnModuleEvent(event);
    if (notice == FileTransfer::Notice::None || !Config::GetInstance()->GetNotificationTextEnabled())
        return;
    if (GuiController* controller = GuiController::GetExisting())
    {
        // Any notice other than None and FileReceived ends up as "File sent" here.
        controller->ShowNotification(
            Translate(notice == FileTransfer::Notice::FileReceived ? "File received" : "File sent"),
            "filetransfer_icon");
    }
}
} // namespace

void SubscribeFileTransferEvents(InternalEventController& bridge)
{
    // Static, because a token that is destroyed takes its handler out of the bridge's table.
    static std::vector<EventSubscription> held;
    // The tokens are all taken together from one bridge, so the first answers for the rest.
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    for (int32_t type :
         {EventId::FtmFileOffered, EventId::FtmFileCompleted, EventId::FtmFileError, EventId::FtmFileState,
          EventId::FtmFileUploadCompleted, EventId::FtmFileOfferCancelled})
        held.push_back(bridge.SubscribeHandle(type, &OnFileTransferEvent));
    // Tick handlers run in subscription order, so the place of this call in Gui::InitControls
    // decides when OnTick runs.
    held.push_back(bridge.Subscribe<Timer100msEvent>(EventId::Timer100ms,
                                                     [](const Timer100msEvent&) { FileTransfer::OnTick(); }));
}
