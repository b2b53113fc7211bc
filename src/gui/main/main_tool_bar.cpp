// The main tool bar and the quick configuration tool bar of the main window.
#include "gui/main/main_tool_bar.h"

#include <wx/menu.h>

#include "config/config.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/tool_bars.h"
#include "gui/dialogs/dialog.h"
#include "gui/video_settings/video_settings_controller.h"
#include "languages/service/language.h"

namespace
{

struct ToolEntry
{
    int id;
    const char* labelKey;
    const char* toolTipKey;
    const char* artId;
    char letter;
};

// The images are the desktop theme's, by their freedesktop icon names.
const ToolEntry kMainTools[] = {
    {MainCommand::Invite, "Invite", "Invite participants", "contact-new", 'I'},
    {MainCommand::LeaveConference, "Leave Conference", "Leave Conference", "call-stop", 'L'},
    {MainCommand::Chat, "Chat", "Chat\nRead and write text messages", "mail-message-new", 'C'},
    {MainCommand::AddressBook, "Address Book", "Address Book\nManage contacts", "x-office-address-book", 'A'},
    {MainCommand::FileTransfer, "File Transfer", "File Transfer\nSend and receive files", "document-send",
     'F'},
    {MainCommand::Options, "Options", "Options\nConfigure program settings", "preferences-system", 'O'},
};

constexpr int kInvitationBehaviorCount = QuickConfigurationToolBar::kInvitationBehaviorCount;
const char* const kInvitationChoiceKeys[kInvitationBehaviorCount] = {
    "Ask on invitations", "Accept invitations automatically", "Ignore invitations automatically",
    "Reject invitations automatically"};

int ImageSize()
{
    return Config::GetInstance()->GetGeneralMainwindowUseSmallIcons() ? 16 : 32;
}

} // namespace

wxBitmap ToolImage(const char* artId, char letter, int size)
{
    return ThemeToolImage(artId, letter, size);
}

long MainwindowToolBar::StyleFromSettings()
{
    long style = wxTB_HORIZONTAL | wxTB_FLAT;
    switch (Config::GetInstance()->GetGeneralMainwindowToolbarDisplayIndex())
    {
    case 1:
        break;
    case 2:
        style |= wxTB_TEXT | wxTB_NOICONS;
        break;
    default:
        style |= wxTB_TEXT;
        break;
    }
    return style;
}

MainwindowToolBar::MainwindowToolBar(wxWindow* parent, wxWindowID id, long style)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style, "main_toolbar")
{
}

void MainwindowToolBar::Rebuild(const CommandEnabled& enabled)
{
    ClearTools();
    // The icon size and the style follow the profile loaded last.
    SetWindowStyleFlag((GetWindowStyleFlag() & ~(wxTB_TEXT | wxTB_NOICONS | wxTB_HORZ_LAYOUT)) |
                       StyleFromSettings());
    const int size = ImageSize();
    SetToolBitmapSize(wxSize(size, size));
    for (const ToolEntry& tool : kMainTools)
    {
        AddTool(tool.id, ToWx(Translate(tool.labelKey)), ToolImage(tool.artId, tool.letter, size),
                ToWx(Translate(tool.toolTipKey)));
        if (tool.id == MainCommand::LeaveConference)
            AddSeparator();
    }
    Realize();
    for (const ToolEntry& tool : kMainTools)
        EnableTool(tool.id, enabled(tool.id));
}

QuickConfigurationToolBar::QuickConfigurationToolBar(wxWindow* parent, wxWindowID id)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER,
                "configuration_toolbar")
{
    invitationBehavior_ = Config::GetInstance()->GetGeneralMainwindowAutoAcceptInvitation();
    if (invitationBehavior_ < 0 || invitationBehavior_ >= kInvitationBehaviorCount)
        invitationBehavior_ = 0;
    Bind(wxEVT_MENU, &QuickConfigurationToolBar::OnInvitationChoice, this,
         MainCommand::FirstInvitationBehavior,
         MainCommand::FirstInvitationBehavior + kInvitationBehaviorCount - 1);
}

void QuickConfigurationToolBar::ToggleHideNewVideo()
{
    Config* config = Config::GetInstance();
    const bool hide = !config->GetVideoHideNewVideo();
    // Through the video settings controller, so that it and its views (the options window's
    // video page) hold the new value and a Cancel there does not write the old one back.
    if (VideoSettingsController* video = VideoSettingsController::GetExisting())
    {
        video->SwitchHideNewVideo(hide);
    }
    else
    {
        config->SetVideoHideNewVideo(hide);
    }
    ShowToolTip(MainCommand::HideNewVideo);
}

void QuickConfigurationToolBar::SwitchMute(int id)
{
    const bool muted = GetToolState(id);
    // The switch leaves the options window's change marks alone: the audio settings controller
    // mutes at once and keeps the stored setting.
    if (AudioSettingsController* audio = AudioSettingsController::GetExisting())
    {
        if (id == MainCommand::MuteMicrophone)
        {
            audio->SetInputMuted(nullptr, muted, true);
        }
        else
        {
            audio->SetOutputMuted(nullptr, muted, true);
        }
    }
    ShowToolTip(id);
}

void QuickConfigurationToolBar::ShowMuted(int id, bool muted)
{
    if (FindById(id) == nullptr || GetToolState(id) == muted)
        return;
    ToggleTool(id, muted);
    ShowToolTip(id);
}

void QuickConfigurationToolBar::ShowToolTip(int id)
{
    const wxString text = ToWx(GetToolTipText(id));
    SetToolShortHelp(id, text);
    if (wxToolBarToolBase* tool = FindById(id))
    {
        tool->SetLabel(text);
        Realize();
    }
}

std::string QuickConfigurationToolBar::GetToolTipText(int id) const
{
    // A switch not on the bar yet (while it is built) counts as off.
    const bool on = FindById(id) && GetToolState(id);
    switch (id)
    {
    case MainCommand::MuteMicrophone:
        return Translate(on ? "Enable microphone" : "Mute microphone");
    case MainCommand::MutePlayback:
        return Translate(on ? "Enable playback" : "Mute playback");
    case MainCommand::VideoTransfer:
        return Translate(on ? "Enable video transfer" : "Disable video transfer");
    case MainCommand::HideNewVideo:
        return Translate(Config::GetInstance()->GetVideoHideNewVideo()
                             ? "Show video windows of new joining members"
                             : "Hide video windows of new joining members");
    case MainCommand::InvitationBehavior:
        return Translate("Change setting of answering invitations automatically");
    default:
        return std::string();
    }
}

void QuickConfigurationToolBar::Rebuild(const CommandEnabled& enabled)
{
    // The switches keep their state across the rebuild.
    const bool micMuted = FindById(MainCommand::MuteMicrophone) && GetToolState(MainCommand::MuteMicrophone);
    const bool playbackMuted = FindById(MainCommand::MutePlayback) && GetToolState(MainCommand::MutePlayback);
    const bool videoOff = FindById(MainCommand::VideoTransfer) && GetToolState(MainCommand::VideoTransfer);
    ClearTools();
    constexpr int kSize = 16;
    SetToolBitmapSize(wxSize(kSize, kSize));
    // Each tool's label is its tool tip: the bar shows no texts (no wxTB_TEXT), but the label
    // names the button for screen readers.
    auto label = [this](int id) { return ToWx(GetToolTipText(id)); };
    AddCheckTool(MainCommand::MuteMicrophone, label(MainCommand::MuteMicrophone),
                 ToolImage("audio-input-microphone", 'M', kSize));
    AddCheckTool(MainCommand::MutePlayback, label(MainCommand::MutePlayback),
                 ToolImage("audio-volume-high", 'P', kSize));
    AddCheckTool(MainCommand::VideoTransfer, label(MainCommand::VideoTransfer),
                 ToolImage("camera-web", 'V', kSize));
    AddTool(MainCommand::HideNewVideo, label(MainCommand::HideNewVideo),
            ToolImage("view-conceal", 'H', kSize));
    AddSeparator();
    AddTool(MainCommand::InvitationBehavior, label(MainCommand::InvitationBehavior),
            ToolImage("emblem-system", 'B', kSize));
    Realize();
    ToggleTool(MainCommand::MuteMicrophone, micMuted);
    ToggleTool(MainCommand::MutePlayback, playbackMuted);
    ToggleTool(MainCommand::VideoTransfer, videoOff);
    for (int id : {MainCommand::MuteMicrophone, MainCommand::MutePlayback, MainCommand::VideoTransfer,
                   MainCommand::HideNewVideo, MainCommand::InvitationBehavior})
    {
        SetToolShortHelp(id, ToWx(GetToolTipText(id)));
        EnableTool(id, enabled(id));
    }
}

void QuickConfigurationToolBar::SetInvitationBehavior(int behavior)
{
    if (behavior < 0 || behavior >= kInvitationBehaviorCount)
        return;
    invitationBehavior_ = behavior;
    Config::GetInstance()->SetGeneralMainwindowAutoAcceptInvitation(behavior);
}

void QuickConfigurationToolBar::ShowInvitationBehavior(int behavior)
{
    if (behavior >= 0 && behavior < kInvitationBehaviorCount)
        invitationBehavior_ = behavior;
}

void QuickConfigurationToolBar::ShowInvitationMenu()
{
    wxMenu menu;
    for (int behavior = 0; behavior < kInvitationBehaviorCount; ++behavior)
    {
        menu.AppendRadioItem(MainCommand::FirstInvitationBehavior + behavior,
                             ToWx(Translate(kInvitationChoiceKeys[behavior])));
    }
    menu.Check(MainCommand::FirstInvitationBehavior + invitationBehavior_, true);
    PopupMenu(&menu);
}

void QuickConfigurationToolBar::OnInvitationChoice(wxCommandEvent& event)
{
    SetInvitationBehavior(event.GetId() - MainCommand::FirstInvitationBehavior);
}
