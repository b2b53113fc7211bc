// InternalEventController: the file-transfer module's reports, handed to the file-transfer window,
// with the pop-ups for a file received or sent.
#include "config/config.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "languages/service/language.h"

void InternalEventController::ConnectFileTransferEvents()
{
    for (int32_t type :
         {EventId::FtmFileOffered, EventId::FtmFileCompleted, EventId::FtmFileError, EventId::FtmFileState,
          EventId::FtmFileUploadCompleted, EventId::FtmFileOfferCancelled})
        EventReceiver::Connect(type, &InternalEventController::OnFileTransferEvent);
}

void InternalEventController::OnFileTransferEvent(RefPtr<Event> event)
{
    const FileTransfer::Notice notice = FileTransfer::OnModuleEvent(event);
    if (notice == FileTransfer::Notice::None || !Config::GetInstance()->GetNotificationTextEnabled())
        return;
    if (GuiController* controller = GuiController::GetExisting())
    {
        controller->ShowNotification(
            Translate(notice == FileTransfer::Notice::FileReceived ? "File received" : "File sent"),
            "filetransfer_icon");
    }
}
