// VideoWindows: the video model in the client, the menu's commands and the tray.
#include "gui/video/video_windows.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "base/subject/subject.h"
#include "config/config.h"
#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/video/video_frame_controller.h"
#include "gui/video/video_model.h"
#include "gui/video/video_window.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp.h"

namespace
{
// Connects one video model to the rest of the client: Install hands it callbacks for windows,
// settings, work area, members and lists, and the destructor takes it down again. Menu commands
// arrive through the registry in RunCommand, which writes the configuration, has the model apply
// it, rearranges where needed and sets the menu's ticks anew. List and capability events reach the
// model through instance while a conference runs. Until Install has made the model, commands and
// events have no effect.
VideoWindows* instance = nullptr;

constexpr char kFamily[] = "video";
constexpr uint32_t kVideoCapability = 2; // bit 1 of the media capabilities

// Reads the configuration afresh at each call. Sizes count only when both sides are above 0;
// otherwise the default stays, so 320 by 0 changes nothing. Positions are taken as they are,
// negative ones included.
VideoModel::Settings ReadSettings()
{
    Config* config = Config::GetInstance();
    VideoModel::Settings settings;
    VideoLayoutOptions& layout = settings.layout;
    layout.rows = config->GetVideoWindowsArrangeRowsChecked();
    layout.leftToRight = config->GetVideoWindowsArrangeLeftToRightChecked();
    layout.topToBottom = config->GetVideoWindowsArrangeTopToBottomChecked();
    layout.arrangePreview = config->GetVideoWindowsArrangePreviewChecked();
    layout.startPositionSelf = config->GetVideoWindowsSetStartPositionSelf();
    layout.autoReArrange = config->GetVideoWindowsAutoReArrange();
    const IntPair common = config->GetVideoWindowsVideowindowSize();
    if (common.first > 0 && common.second > 0)
        layout.commonSize = VideoSize{common.first, common.second};
    const IntPair first = config->GetVideoWindowsFirstmemberVideoPosition();
    layout.firstMemberPosition = VideoPoint{first.first, first.second};
    settings.hideNewVideo = config->GetVideoHideNewVideo();
    settings.arrangeSpeaker = config->GetVideoWindowsArrangeSpeakerChecked();
    settings.previewShown = config->GetVideoWindowsLocalvideoShowChecked();
    settings.startInTray = config->GetGeneralMinimizeSystem();
    settings.allAlwaysOnTop = config->GetVideoWindowsAllAlwaysOnTopChecked();
    const IntPair previewSize = config->GetVideoWindowsLocalvideoSize();
    if (previewSize.first > 0 && previewSize.second > 0)
        settings.previewSize = VideoSize{previewSize.first, previewSize.second};
    const IntPair previewPosition = config->GetVideoWindowsLocalvideoPosition();
    settings.previewPosition = VideoPoint{previewPosition.first, previewPosition.second};
    return settings;
}

VideoRect WorkArea()
{
    // The right and bottom edges are exclusive: an area that starts at 0 and is 1920 wide gives a
    // right edge of 1920, where the toolkit's GetRight() would give 1919. The first display is
    // used.
    const wxRect area = wxDisplay(0U).GetClientArea();
    return VideoRect{area.GetLeft(), area.GetTop(), area.GetLeft() + area.GetWidth(),
                     area.GetTop() + area.GetHeight()};
}

bool MemberHasVideo(uint32_t userId)
{
    // The member table holds the capabilities as they are now; the conference's record
    // those of the join.
    UserInfo record;
    if (!GroupInfo::GetInstance()->GetUserInfo(userId, record))
    {
        const ConferenceMember* member = ConferenceModel::GetInstance()->FindMember(userId);
        if (member == nullptr)
            return false;
        record = member->GetInfo();
    }
    // Tests one bit: flags 6 (binary 110) contain 2 and mean video, flags 5 (binary 101) do not.
    return (record.GetCapabilities().GetMediaCapabilities().GetFlags() & kVideoCapability) != 0;
}

// Makes the list named after the own id, and tries once more with owner 0 if creation with the own
// id as owner fails. The result is empty when there is no list manager or the second try fails
// too, so the caller must test it.
RefPtr<DList> CreateShownWindowsList(uint32_t ownId)
{
    DListManager* lists = DListManager::GetInstance();
    if (lists == nullptr)
        return RefPtr<DList>();
    const std::string name = std::to_string(ownId);
    RefPtr<DList> list =
        lists->CreateDList(ConferenceListKind::ShownVideoWindows, name, nullptr, ownId, false);
    if (!list)
    {
        DEBUG_INFO("the shown-windows list is made without an owner: the own member is not in the table yet");
        list = lists->CreateDList(ConferenceListKind::ShownVideoWindows, name, nullptr, 0, false);
    }
    return list;
}

void Check(wxMenuBar* bar, int id, bool on)
{
    // A menu without this entry is left alone. Setting the tick from code sends no menu event, so
    // RunCommand is not entered again.
    if (wxMenuItem* item = bar->FindItem(id))
        item->Check(on);
}

void RegisterOne(CommandRegistry& registry, int id)
{
    // The object is looked up when the command runs, not captured here, so the registration may
    // outlive it. GetExisting is used so that a command does not create an instance.
    registry.Register(id, kFamily,
                      [id](wxWindow*)
                      {
                          if (VideoWindows* windows = VideoWindows::GetExisting())
                              windows->RunCommand(id);
                      });
}

} // namespace

VideoWindows* VideoWindows::GetInstance()
{
    if (instance == nullptr)
        instance = new VideoWindows();
    return instance;
}

VideoWindows* VideoWindows::GetExisting()
{
    return instance;
}

void VideoWindows::DeleteInstance()
{
    VideoWindows* gone = instance;
    // Cleared before the delete, so that events and commands arriving while the destructor closes
    // the windows find no instance instead of one half destroyed.
    instance = nullptr;
    delete gone;
}

VideoWindows::VideoWindows() = default;

VideoWindows::~VideoWindows()
{
    // The order matters: first no more notifications, then the geometry while the windows still
    // exist, then the windows. The model goes before the members are destroyed, since it was given
    // a plain pointer to listObserver_.
    applicationAttachment_.Reset();
    if (model_)
    {
        SaveGeometry();
        model_->DestroyAllVideoWindows();
    }
    model_.reset();
}

void VideoWindows::Install(Surroundings surroundings)
{
    around_ = std::move(surroundings);
    if (around_.listOwner != nullptr)
        listObserver_ = std::make_unique<DListObserver>(around_.listOwner);
    // Copied into each window made below. The callbacks capture this and look up model_ at the
    // call, since the model is created only further down.
    VideoWindowActions actions;
    actions.close = [this](uint32_t userId)
    {
        if (model_)
            model_->CloseWindow(userId);
    };
    actions.showAll = [this]
    {
        if (model_)
            model_->RaiseVideoWindows();
    };
    actions.arrangeAgain = [this]
    {
        if (model_)
            model_->ArrangeVideoWindows(false, true);
    };
    actions.mainWindow = [this] { return around_.mainWindow ? around_.mainWindow() : nullptr; };
    actions.displayName = [](uint32_t userId)
    {
        const ConferenceMember* member = ConferenceModel::GetInstance()->FindMember(userId);
        return member ? member->GetDisplayName() : std::string();
    };
    actions.commandsBlocked = [this] { return around_.wizardRunning && around_.wizardRunning(); };

    VideoModel::Surroundings forModel;
    forModel.makeWindow = [actions](uint32_t userId) -> std::unique_ptr<VideoModelWindow>
    {
        // The handle destroys the new window at its own end, so whoever holds the returned pointer
        // owns the window too.
        return std::make_unique<VideoWindowHandle>(
            new VideoWindow(userId, VideoFrameController::GetInstance(), actions));
    };
    forModel.settings = [] { return ReadSettings(); };
    forModel.workArea = [] { return WorkArea(); };
    forModel.hasVideo = [](uint32_t userId) { return MemberHasVideo(userId); };
    forModel.createShownWindowsList = [](uint32_t ownId) { return CreateShownWindowsList(ownId); };
    forModel.previewShown = [this](bool shown)
    {
        if (wxFrame* main = around_.mainWindow ? around_.mainWindow() : nullptr; main && main->GetMenuBar())
            Check(main->GetMenuBar(), MainCommand::Preview, shown);
    };
    model_ = std::make_unique<VideoModel>(*ConferenceModel::GetInstance(), std::move(forModel));
    model_->SetListObserver(listObserver_.get());
    if (around_.application != nullptr)
        applicationAttachment_.Attach(*around_.application, *this);
    SyncMenuChecks();
}

void VideoWindows::InitPreview()
{
    if (!model_)
        return;
    model_->InitPreviewWindow();
    SyncMenuChecks();
}

void VideoWindows::SaveGeometry()
{
    Config* config = Config::GetInstance();
    if (const VideoModelWindow* preview = model_->GetPreview())
    {
        // lastPosition and not the current position: it keeps the place from before the window was
        // minimized.
        config->SetVideoWindowsLocalvideoPosition(IntPair(preview->lastPosition.x, preview->lastPosition.y));
        // The cast holds because makeWindow in Install creates nothing but VideoWindowHandle
        // objects.
        const auto* handle = static_cast<const VideoWindowHandle*>(preview);
        if (const VideoWindow* window = handle->GetWindow())
        {
            const wxSize client = window->GetClientSize();
            // The client area is stored, without the decoration, because ReadSettings hands it
            // back as the preview's size. An empty area is not stored.
            if (client.GetWidth() > 0 && client.GetHeight() > 0)
                config->SetVideoWindowsLocalvideoSize(IntPair(client.GetWidth(), client.GetHeight()));
        }
    }
    const auto& members = model_->GetLayout().MemberWindows();
    if (!members.empty() && !config->GetVideoWindowsArrangePreviewChecked())
    {
        const VideoPoint first = members.front()->lastPosition;
        config->SetVideoWindowsFirstmemberVideoPosition(IntPair(first.x, first.y));
    }
}

void VideoWindows::OnListCreated(const RefPtr<DList>& list)
{
    // Goes through instance, so a call with no object, before Install or outside a conference is
    // dropped.
    if (instance != nullptr && instance->model_ && ConferenceModel::GetInstance()->IsInConference())
        instance->model_->OnListCreated(list);
}

void VideoWindows::OnCapabilitiesChanged(uint32_t memberId)
{
    if (instance != nullptr && instance->model_ && ConferenceModel::GetInstance()->IsInConference())
        instance->model_->OnCapabilitiesChanged(memberId);
}

void VideoWindows::OnListEvent(const Event& event)
{
    if (instance != nullptr && instance->model_ && ConferenceModel::GetInstance()->IsInConference())
        instance->model_->OnListEvent(event);
}

void VideoWindows::ExplicitUpdate(int32_t aspect, int32_t value)
{
    if (aspect != Aspect::ApplicationHidden || !model_)
        return;
    VideoModelWindow* preview = model_->GetPreview();
    if (value != 0)
    {
        // Remembers whether the preview was visible, so that coming back shows it again only then;
        // a preview the user had closed stays closed. The configuration is not touched.
        previewHiddenWithApplication_ = preview != nullptr && preview->IsShown();
        if (previewHiddenWithApplication_)
            preview->Show(false);
        model_->HideVideoWindows(true, true);
        return;
    }
    if (previewHiddenWithApplication_ && preview != nullptr)
        preview->Show(true);
    previewHiddenWithApplication_ = false;
    // In auditorium mode the windows stay hidden until the mode changes.
    if (ConferenceModel::GetInstance()->GetModerationModel().GetConferenceMode() !=
        ConferenceMode::Auditorium)
        model_->HideVideoWindows(false, true);
}

void VideoWindows::SyncMenuChecks()
{
    wxFrame* main = around_.mainWindow ? around_.mainWindow() : nullptr;
    if (main == nullptr || main->GetMenuBar() == nullptr)
        return;
    wxMenuBar* bar = main->GetMenuBar();
    Config* config = Config::GetInstance();
    const IntPair size = config->GetVideoWindowsVideowindowSize();
    Check(bar, MainCommand::SmallVideo, size.first == 160);
    // Medium also stands for widths that are neither 160 nor 640, so one of the three is ticked in
    // each case: 400 ticks Medium.
    Check(bar, MainCommand::MediumVideo, size.first != 160 && size.first != 640);
    Check(bar, MainCommand::LargeVideo, size.first == 640);
    const bool rows = config->GetVideoWindowsArrangeRowsChecked();
    // Just the chosen entry is ticked, which is enough for radio items, as ticking one clears the
    // others of its group. The same goes for the two pairs below.
    Check(bar, rows ? MainCommand::ArrangeRows : MainCommand::ArrangeColumns, true);
    const bool ltr = config->GetVideoWindowsArrangeLeftToRightChecked();
    Check(bar, ltr ? MainCommand::LeftToRight : MainCommand::RightToLeft, true);
    const bool ttb = config->GetVideoWindowsArrangeTopToBottomChecked();
    Check(bar, ttb ? MainCommand::TopToBottom : MainCommand::BottomToTop, true);
    Check(bar, MainCommand::RearrangeAutomatically, config->GetVideoWindowsAutoReArrange());
    Check(bar, MainCommand::ArrangePreview, config->GetVideoWindowsArrangePreviewChecked());
    Check(bar, MainCommand::AllAlwaysOnTop, config->GetVideoWindowsAllAlwaysOnTopChecked());
    // Taken from the window and not from the configuration, as ExplicitUpdate can hide the preview
    // without changing the setting.
    if (model_ && model_->GetPreview())
        Check(bar, MainCommand::Preview, model_->GetPreview()->IsShown());
}

void VideoWindows::RunCommand(int id)
{
    if (!model_ || (around_.wizardRunning && around_.wizardRunning()))
        return;
    Config* config = Config::GetInstance();
    // Cleared by the commands that need no new arrangement from here. The rest, ArrangeAgain and
    // unlisted ids included, rearrange at the end.
    bool arrange = true;
    switch (id)
    {
    case MainCommand::SmallVideo:
        config->SetVideoWindowsVideowindowSize(IntPair(160, 120));
        break;
    case MainCommand::MediumVideo:
        config->SetVideoWindowsVideowindowSize(IntPair(320, 240));
        break;
    case MainCommand::LargeVideo:
        config->SetVideoWindowsVideowindowSize(IntPair(640, 480));
        break;
    case MainCommand::ArrangeRows:
    case MainCommand::ArrangeColumns:
        config->SetVideoWindowsArrangeRowsChecked(id == MainCommand::ArrangeRows);
        config->SetVideoWindowsArrangeColumnsChecked(id == MainCommand::ArrangeColumns);
        break;
    case MainCommand::LeftToRight:
    case MainCommand::RightToLeft:
        config->SetVideoWindowsArrangeLeftToRightChecked(id == MainCommand::LeftToRight);
        break;
    case MainCommand::TopToBottom:
    case MainCommand::BottomToTop:
        config->SetVideoWindowsArrangeTopToBottomChecked(id == MainCommand::TopToBottom);
        break;
    case MainCommand::RearrangeAutomatically:
        // Toggled from the stored value and not from the entry's tick; SyncMenuChecks then sets
        // the tick to match.
        config->SetVideoWindowsAutoReArrange(!config->GetVideoWindowsAutoReArrange());
        arrange = false;
        break;
    case MainCommand::ArrangePreview:
        config->SetVideoWindowsArrangePreviewChecked(!config->GetVideoWindowsArrangePreviewChecked());
        break;
    case MainCommand::AllAlwaysOnTop:
    {
        const bool onTop = !config->GetVideoWindowsAllAlwaysOnTopChecked();
        config->SetVideoWindowsAllAlwaysOnTopChecked(onTop);
        model_->SetAlwaysOnTop(onTop);
        arrange = false;
        break;
    }
    case MainCommand::ShowAllParticipants:
    case MainCommand::HideAllParticipants:
        model_->ShowAllVideoWindows(id == MainCommand::ShowAllParticipants);
        arrange = false;
        break;
    case MainCommand::Preview:
    {
        const bool show = !model_->GetPreview()->IsShown();
        config->SetVideoWindowsLocalvideoShowChecked(show);
        model_->ShowPreviewWindow(show);
        arrange = false;
        break;
    }
    case MainCommand::RaiseAll:
        model_->RaiseVideoWindows();
        arrange = false;
        break;
    case MainCommand::ArrangeAgain:
    default:
        break;
    }
    // Must follow the configuration writes above, since the model gets its settings through
    // ReadSettings, and must come before the arrangement, so that it works with the new values.
    model_->ApplySettings();
    if (arrange)
        model_->ArrangeVideoWindows(false, true);
    SyncMenuChecks();
}

// Each id is registered on its own and leads to VideoWindows::RunCommand. A command added to the
// switch there needs its id here too, or this family will not handle it.
void RegisterVideoCommands(CommandRegistry& registry)
{
    for (int id :
         {MainCommand::SmallVideo, MainCommand::MediumVideo, MainCommand::LargeVideo,
          MainCommand::ArrangeRows, MainCommand::ArrangeColumns, MainCommand::LeftToRight,
          MainCommand::RightToLeft, MainCommand::TopToBottom, MainCommand::BottomToTop,
          MainCommand::RearrangeAutomatically, MainCommand::ArrangePreview, MainCommand::AllAlwaysOnTop,
          MainCommand::ShowAllParticipants, MainCommand::HideAllParticipants, MainCommand::Preview,
          MainCommand::ArrangeAgain, MainCommand::RaiseAll})
        RegisterOne(registry, id);
}
