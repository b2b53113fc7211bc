// The file-transfer family's window, its events and its commands.
#include "gui/filetransfer/file_transfer.h"

#include <chrono>

#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/filetransfer/ft_view.h"
#include "mods/ftm/ftm_events.h"

namespace
{
FtView* window = nullptr;
} // namespace

namespace FileTransfer
{
FtView* GetWindow()
{
    if (window == nullptr)
    {
        window = new FtView("File Transfer");
        window->Bind(wxEVT_DESTROY,
                     [](wxWindowDestroyEvent& event)
                     {
                         if (event.GetEventObject() == window)
                             window = nullptr;
                         event.Skip();
                     });
    }
    return window;
}

FtView* GetExistingWindow()
{
    return window;
}

void DeleteWindow()
{
    FtView* doomed = window;
    window = nullptr;
    delete doomed;
}

void OnModuleEvent(const RefPtr<Event>& event)
{
    FtView* view = GetWindow();
    switch (event->GetTypeId())
    {
    case EventId::FtmFileOffered:
        view->OnFileOffered(static_cast<const FtmFileOfferedEvent&>(*event));
        break;
    case EventId::FtmFileCompleted:
        view->OnFileCompleted(static_cast<const FtmFileCompletedEvent&>(*event));
        break;
    case EventId::FtmFileError:
        view->OnFileError(static_cast<const FtmFileErrorEvent&>(*event));
        break;
    case EventId::FtmFileState:
        view->OnFileState(static_cast<const FtmFileStateEvent&>(*event));
        break;
    case EventId::FtmFileOfferCancelled:
        view->OnFileOfferCancelled(static_cast<const FtmFileOfferCancelledEvent&>(*event));
        break;
    default:
        break;
    }
}

void OnMemberLeft(uint32_t userId)
{
    if (window != nullptr)
        window->OnMemberLeft(userId);
}

void OnConferenceLeft()
{
    if (window != nullptr)
        window->OnConferenceLeft();
}

void OnTick()
{
    if (window != nullptr)
    {
        window->OnTimer(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
}

int CountActiveTransfers()
{
    return window != nullptr ? window->CountActiveTransfers() : 0;
}
} // namespace FileTransfer

void RegisterFileTransferCommands(CommandRegistry& registry)
{
    registry.Register(MainCommand::FileTransfer, "filetransfer",
                      [](wxWindow*) { FileTransfer::GetWindow()->ShowAndRaise(); });
}
