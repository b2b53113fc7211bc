// The file-transfer family's window, its events and its commands.
#include "gui/filetransfer/file_transfer.h"

#include <chrono>

#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/filetransfer/ft_view.h"
#include "languages/service/language.h"
#include "mods/ftm/ftm_events.h"

namespace
{
// Keeps one file-transfer window behind a single pointer and routes module reports, conference
// departures and timer ticks to it. A module event creates the window if there is none, so that an
// offer finds its view; leave events, ticks and the transfer count do nothing or give 0 without
// one. No lock guards the pointer, so the calls belong on the GUI thread.
FtView* window = nullptr;
} // namespace

namespace FileTransfer
{
FtView* GetWindow()
{
    if (window == nullptr)
    {
        window = new FtView("File Transfer");
        // If the window is destroyed by other means than DeleteWindow, the pointer is cleared here
        // and the next GetWindow builds a new one.
        window->Bind(wxEVT_DESTROY,
                     [](wxWindowDestroyEvent& event)
                     {
                         // Destroy events of child windows propagate up to this handler too; only
                         // the window's own may clear the pointer.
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
    // Cleared before the delete, so that calls arriving while the window goes down find none.
    window = nullptr;
    delete doomed;
}

Notice OnModuleEvent(const RefPtr<Event>& event)
{
    FtView* view = GetWindow();
    switch (event->GetTypeId())
    {
    case EventId::FtmFileOffered:
        view->OnFileOffered(static_cast<const FtmFileOfferedEvent&>(*event));
        break;
    case EventId::FtmFileCompleted:
        if (view->OnFileCompleted(static_cast<const FtmFileCompletedEvent&>(*event)))
            return Notice::FileReceived;
        break;
    case EventId::FtmFileUploadCompleted:
        // An upload is reported by its kind alone, without asking the view.
        if (static_cast<const FtmFileUploadCompletedEvent&>(*event).kind == kFtWindowFileKind)
            return Notice::FileSent;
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
    return Notice::None;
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
        // Steady milliseconds have an arbitrary origin: good for intervals, which do not jump when
        // the system time is set.
        window->OnTimer(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
}

int CountActiveTransfers()
{
    return window != nullptr ? window->CountActiveTransfers() : 0;
}

bool MayLeaveConference(wxWindow* parent)
{
    if (CountActiveTransfers() <= 0)
        return true;
    MessageBoxW question(parent, wxID_ANY, Translate("Leave Conference"),
                         Translate("Some files are currently transferred.\n\nDo you really want to leave the "
                                   "conferenc and so \nbreak the transfer?"),
                         MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    question.CentreOnScreen(wxBOTH);
    // A result other than Yes keeps the user in the conference.
    return question.ShowModal() == MessageBoxW::ResultYes;
}
} // namespace FileTransfer

void RegisterFileTransferCommands(CommandRegistry& registry)
{
    registry.Register(MainCommand::FileTransfer, "filetransfer",
                      [](wxWindow*) { FileTransfer::GetWindow()->ShowAndRaise(); });
}
