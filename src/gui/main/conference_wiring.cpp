// InstallConference: the conference family's ties to the main window, the status bar and the bridge.
#include "gui/main/conference_wiring.h"

#include <wx/notebook.h>

#include <string>
#include <utility>
#include <vector>

#include "base/subject/aspects.h"
#include "base/subject/scoped_attachment.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/contact.h"
#include "gui/chat/chat_color.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/status_bar.h"
#include "gui/main/task_bar_icon.h"
#include "gui/video/video_model.h"
#include "gui/video/video_states.h"
#include "gui/video/video_windows.h"

namespace
{
VideoModel* Video()
{
    VideoWindows* windows = VideoWindows::GetExisting();
    return windows != nullptr ? windows->GetModel() : nullptr;
}

bool IsOwn(uint32_t userId)
{
    return userId != 0 && userId == ConferenceControl::GetInstance()->GetModel().GetOwnUserId();
}

MemberVideoFacts VideoFactsOf(uint32_t userId)
{
    MemberVideoFacts facts;
    VideoModel* video = Video();
    if (video == nullptr)
        return facts;
    facts.permission = video->GetVideoState(userId);
    facts.switchedOff = video->IsVideoDisabled(userId);
    if (IsOwn(userId))
    {
        const VideoModelWindow* preview = video->GetPreview();
        facts.windowState = preview == nullptr
                                ? 0
                                : (preview->IsShown() ? VideoWindowState::Shown : VideoWindowState::Hidden);
    }
    else
    {
        facts.windowState = video->GetWindowState(userId);
    }
    return facts;
}

// A row's role button: the own row toggles the preview as the menu does, another member's
// shows or hides his window.
void ToggleVideo(uint32_t userId)
{
    VideoModel* video = Video();
    if (video == nullptr)
        return;
    if (IsOwn(userId))
    {
        VideoWindows::GetExisting()->RunCommand(MainCommand::Preview);
        return;
    }
    const int32_t state = video->GetWindowState(userId);
    if (state == VideoWindowState::Hidden || state == VideoWindowState::Shown)
        video->ShowVideoWindow(userId, state == VideoWindowState::Hidden);
}

// The address book's contacts with an address, as the invite dialog offers them.
std::vector<InviteContact> BookContacts()
{
    std::vector<InviteContact> contacts;
    AddressBookModel* book = AddressBookModel::GetInstance();
    if (book == nullptr)
        return contacts;
    for (int32_t i = 0; i < book->GetContactCount(); ++i)
    {
        const Contact* contact = book->GetContactByIndex(i);
        if (contact == nullptr || contact->GetAddress().empty())
            continue;
        InviteContact entry;
        entry.id = contact->GetId();
        entry.fullName = contact->GetFullName();
        entry.displayName = Config::GetInstance()->FormatDisplayName(
            contact->GetForename(), contact->GetSurname(), contact->GetNickname(), -1);
        entry.address = contact->GetAddress();
        entry.sip = !contact->IsHostAddress();
        contacts.push_back(std::move(entry));
    }
    return contacts;
}

// The video model's changes of a member reach his row.
class VideoToRows : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        ConferenceControl* control = ConferenceControl::GetExisting();
        if (control == nullptr)
            return;
        switch (aspect)
        {
        case Aspect::VideoPermissionSet:
        case Aspect::VideoWindowStateSet:
        case Aspect::VideoSwitchedOff:
        case Aspect::VideoSwitchedOn:
        case Aspect::VideoCapabilitySet:
            control->OnVideoChanged(static_cast<uint32_t>(value));
            break;
        case Aspect::PreviewHidden:
            control->OnVideoChanged(control->GetModel().GetOwnUserId());
            break;
        default:
            break;
        }
    }
    ScopedAttachment attachment;
};
VideoToRows videoToRows;
} // namespace

void ConnectConferenceToVideo()
{
    if (VideoModel* video = Video())
        videoToRows.attachment.Attach(*video, videoToRows);
}

void InstallConference(Gui* gui)
{
    ConferenceControl::Surroundings around;
    around.parent = [] { return GuiController::GetInstance()->GetVisibleGui(); };
    around.conferenceState = [gui](int state)
    {
        gui->GetMainStatusBar()->SetConferenceState(state);
        // The tray's tool tip says whether the user is in a conference: in once the conference
        // runs, out once it ended (while connecting it keeps what the answer to the invitation set).
        TaskBarIcon* icon = GuiController::GetInstance()->GetTrayIcon();
        if (icon != nullptr && state != StatusBar::Connecting)
            icon->UpdateToolTip(state == StatusBar::InConference);
    };
    around.memberChanged = [gui](bool joined, const std::string& name)
    {
        if (joined)
            gui->GetMainStatusBar()->SetMemberJoined(name);
        else
            gui->GetMainStatusBar()->SetMemberLeft(name);
    };
    around.invitationAllowed = [](bool allowed)
    { InternalEventController::GetInstance()->SetInvitationAllowed(allowed); };
    around.inConference = [](bool in)
    { CommandRegistry::Get().SetEnabled(MainCommand::LeaveConference, in); };
    around.ownAddresses = []
    {
        InternalEventController* events = InternalEventController::GetInstance();
        OwnAddresses own;
        own.publicAddress = events->GetPublicAddress();
        own.localAddress = events->GetLocalAddress();
        own.ownPort = Config::GetInstance()->GetNetworkDefaultPort();
        return own;
    };
    around.invitationBehaviour = [gui]
    {
        if (QuickConfigurationToolBar* bar = gui->GetQuickConfigurationToolBar())
            return bar->GetInvitationBehavior();
        return static_cast<int>(Config::GetInstance()->GetGeneralMainwindowAutoAcceptInvitation());
    };
    around.memberNotice = [](bool joined, const std::string& name)
    {
        // Titled by the event, as on the Notification page: a member without names still gets a
        // pop-up that tells what happened.
        GuiController::GetInstance()->ShowNotificationIfEnabled(
            joined ? NotificationKind::NewMember : NotificationKind::LeavingMember, name,
            joined ? "invite_icon" : "leave_icon",
            joined ? "New member joined conference" : "Member left conference");
    };
    around.showApplication = []
    {
        GuiController* controller = GuiController::GetInstance();
        if (controller->IsApplicationHidden())
            controller->ShowApplication();
        if (Gui* window = controller->GetGui(); window && window->IsIconized())
            window->Iconize(false);
    };
    around.quitting = [] { return GuiController::GetInstance()->IsQuitting(); };
    around.mayLeave = []
    { return FileTransfer::MayLeaveConference(GuiController::GetInstance()->GetVisibleGui()); };
    around.memberColour = [](uint32_t userId)
    {
        const ChatRgb colour = ChatColor::GetColor(userId);
        return MemberRgb{colour.red, colour.green, colour.blue};
    };
    around.memberVideo = [](uint32_t userId) { return VideoFactsOf(userId); };
    around.toggleVideo = [](uint32_t userId) { ToggleVideo(userId); };
    around.trayToolTip = [](bool accepted)
    {
        if (TaskBarIcon* icon = GuiController::GetInstance()->GetTrayIcon())
            icon->UpdateToolTip(accepted);
    };
    around.inviteContacts = [] { return BookContacts(); };
    ConferenceControl* control = ConferenceControl::GetInstance();
    control->Install(around, InternalEventController::GetInstance(), gui->GetConferencePanel());
    if (wxNotebook* tools = gui->GetToolsNotebook();
        tools != nullptr && tools->GetPageCount() > Gui::EventsTab)
        control->InstallEventLog(tools->GetPage(Gui::EventsTab));

    // Invite and Leave are the family's commands (conference_commands.cpp); invitations are
    // allowed while fewer than four are in the conference.
    CommandRegistry::Get().SetEnabled(MainCommand::Invite,
                                      InternalEventController::GetInstance()->IsInvitationAllowed());
    GuiController::GetInstance()->SetQuitGuard(
        [] { return ConferenceControl::GetInstance()->AskLeaveBeforeQuit(); });
}
