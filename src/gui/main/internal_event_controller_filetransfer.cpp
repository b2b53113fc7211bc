// InternalEventController: the file-transfer module's reports, handed to the file-transfer window.
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/internal_event_controller.h"

void InternalEventController::ConnectFileTransferEvents()
{
    for (int32_t type : {EventId::FtmFileOffered, EventId::FtmFileCompleted, EventId::FtmFileError,
                         EventId::FtmFileState, EventId::FtmFileOfferCancelled})
        EventReceiver::Connect(type, &InternalEventController::OnFileTransferEvent);
}

void InternalEventController::OnFileTransferEvent(RefPtr<Event> event)
{
    FileTransfer::OnModuleEvent(event);
}
