// InstallMediaSettings: the audio settings controller made with the main window and told of modules, profiles
// and the conference.
#include "gui/main/media_settings_wiring.h"

#include <wx/weakref.h>

#include <memory>
#include <vector>

#include "base/event/core_events.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/main/conference_wiring.h"
#include "gui/main/gui.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/video/video_model.h"
#include "gui/video/video_window.h"
#include "gui/video/video_windows.h"
#include "gui/video_settings/video_settings_controller.h"
#include "gui/video_settings/video_settings_panels.h"
#include "mods/audio/audio_events.h"
#include "mods/video/video_events.h"

namespace
{

constexpr int kMuteCommands[] = {MainCommand::MuteMicrophone, MainCommand::MutePlayback};

// The quick settings bar's two mute switches as a view of the audio settings: usable once the
// device lists are built, and showing the mutes however they were set (the options window's
// audio page included).
class QuickBarAudioView : public AudioSettingsView
{
public:
    explicit QuickBarAudioView(Gui* gui) : gui_(gui) {}
    ~QuickBarAudioView() override { DetachFromController(); }

    void SetEnabled(bool enabled) override
    {
        for (int id : kMuteCommands)
            CommandRegistry::Get().SetEnabled(id, enabled);
    }
    void SetMicrophoneMuted(bool muted) override { Show(MainCommand::MuteMicrophone, muted); }
    void SetPlaybackMuted(bool muted) override { Show(MainCommand::MutePlayback, muted); }

private:
    void Show(int id, bool muted)
    {
        if (QuickConfigurationToolBar* bar = gui_->GetQuickConfigurationToolBar())
            bar->ShowMuted(id, muted);
    }

    Gui* gui_;
};

// Lives with the main window.
class MediaSettings : public Observer
{
public:
    explicit MediaSettings(Gui* gui) : audio_(gui), video_(gui), quickBar_(gui)
    {
        // The quick settings bar's mute switches reach the audio settings controller; they
        // are enabled while it has its device lists.
        for (int id : kMuteCommands)
        {
            CommandRegistry::Get().Register(
                id, "main",
                [id](wxWindow* window)
                {
                    if (Gui* main = dynamic_cast<Gui*>(window))
                        main->GetQuickConfigurationToolBar()->SwitchMute(id);
                },
                this);
        }
        quickBar_.AttachToController();
        profiles_.Attach(*GlobalConfig::GetInstance(), *this);
        conference_.Attach(*ConferenceModel::GetInstance(), *this);
        if (VideoWindows* windows = VideoWindows::GetExisting())
        {
            if (VideoModel* model = windows->GetModel())
            {
                preview_.Attach(*model, *this);
                if (model->GetPreview() != nullptr && model->GetPreview()->IsShown())
                    ShowPreview(true);
            }
        }
        Subscribe(*InternalEventController::GetInstance());
    }

    ~MediaSettings() override
    {
        quickBar_.DetachFromController();
        CommandRegistry::Get().UnregisterOwner(this);
    }

    void ModuleStarted(int32_t moduleNumber)
    {
        if (moduleNumber == ModuleNumber::Audio)
        {
            audioStarted_ = true;
            audio_.InitDeviceList();
            if (profileLoaded_)
                LoadAudioProfile();
        }
        else if (moduleNumber == ModuleNumber::Video)
        {
            videoStarted_ = true;
            video_.InitDeviceList();
            if (profileLoaded_)
                LoadVideoProfile();
        }
    }

    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == Aspect::PreviewHidden)
        {
            ShowPreview(value == 0);
            return;
        }
        if (aspect != Aspect::ProfileSwitched)
            return;
        profileLoaded_ = true;
        if (audioStarted_)
            LoadAudioProfile();
        if (videoStarted_)
            LoadVideoProfile();
    }

    void UpdateText(int32_t aspect, std::string /*text*/) override
    {
        if (aspect != Aspect::InConference)
            return;
        const bool in = ConferenceModel::GetInstance()->IsInConference();
        audio_.SetInConference(in);
        video_.SetInConference(in);
    }

    void OnEvent(const Event& event)
    {
        if (event.GetTypeId() == EventId::AudioRunResult)
        {
            audio_.OnRunResult(event);
        }
        else if (event.GetTypeId() == EventId::AudioLevelUpdate)
        {
            audio_.OnLevels(event);
        }
        else if (event.GetTypeId() == EventId::VideoRunResult)
        {
            video_.OnRunResult(event);
        }
    }

    void Tick()
    {
        audio_.OnTimer100ms();
        video_.OnTimer100ms();
    }
    bool WantsTick() const { return audio_.WantsTick() || video_.WantsTick(); }
    const VideoSettingsController& Video() const { return video_; }

private:
    // The modules' start reports, run results and levels, and the tick, while the controllers live.
    void Subscribe(InternalEventController& bridge)
    {
        subscriptions_.push_back(
            bridge.Subscribe<ModuleInitializedEvent>(EventId::ModuleInitialized,
                                                     [this](const ModuleInitializedEvent& report)
                                                     {
                                                         ModuleStarted(report.moduleNumber);
                                                         // The video module tells the own record what the own
                                                         // client can send, once its device lists are built.
                                                         if (report.moduleNumber == ModuleNumber::Video)
                                                             ConferenceOwnCapabilitiesChanged();
                                                     }));
        for (int32_t type : {EventId::AudioRunResult, EventId::AudioLevelUpdate, EventId::VideoRunResult})
        {
            subscriptions_.push_back(
                bridge.Subscribe<Event>(type, [this](const Event& event) { OnEvent(event); }));
        }
        subscriptions_.push_back(bridge.Subscribe<Timer100msEvent>(
            EventId::Timer100ms, [this](const Timer100msEvent&) { Tick(); }));
        subscriptions_.push_back(bridge.AddTickWork([this] { return WantsTick(); }));
    }

public:
private:
    // A gone device is not reported while the first-run wizard runs (it chooses devices itself).
    void LoadAudioProfile() { audio_.LoadConfig(!Config::GetInstance()->GetWizardStarted()); }
    void LoadVideoProfile() { video_.LoadConfig(!Config::GetInstance()->GetWizardStarted()); }

    // The shown preview is one user of the camera.
    void ShowPreview(bool shown)
    {
        if (shown == previewShown_)
            return;
        previewShown_ = shown;
        if (shown)
        {
            video_.AddPreviewUser();
        }
        else
        {
            video_.RemovePreviewUser();
        }
    }

    AudioSettingsController audio_;
    VideoSettingsController video_;
    QuickBarAudioView quickBar_;
    ScopedAttachment profiles_;
    ScopedAttachment conference_;
    ScopedAttachment preview_;
    bool audioStarted_ = false;
    bool videoStarted_ = false;
    bool profileLoaded_ = false;
    bool previewShown_ = false;
    std::vector<EventSubscription> subscriptions_; // first to go
};

std::unique_ptr<MediaSettings> installed;

} // namespace

// The preview's "Video control" dialog: made once with the preview as parent, shown and raised.
void OpenVideoControl(wxWindow* preview)
{
    static wxWeakRef<VideoControlFrame> frame;
    if (!frame)
    {
        frame = new VideoControlFrame(preview, wxID_ANY, "Video control");
        // Beside the preview, so the picture it changes stays in sight.
        const wxRect place = preview->GetScreenRect();
        frame->Move(place.GetRight() + 10, place.GetTop());
    }
    frame->Show();
    frame->Raise();
}

void InstallMediaSettings(Gui* gui)
{
    if (installed)
        return;
    installed = std::make_unique<MediaSettings>(gui);
    VideoWindow::SetVideoControlOpener(&OpenVideoControl);
    gui->Bind(wxEVT_DESTROY,
              [gui](wxWindowDestroyEvent& event)
              {
                  event.Skip();
                  if (event.GetEventObject() != gui)
                      return;
                  VideoWindow::SetVideoControlOpener(nullptr);
                  installed.reset();
              });
}

std::string MediaSettingsDumpJson()
{
    if (!installed)
        return std::string();
    const VideoSettingsController& video = installed->Video();
    auto flag = [](bool on) { return on ? "true" : "false"; };
    return std::string(",\"videoCapture\":{\"running\":") + flag(video.IsCaptureRunning()) +
           ",\"pending\":" + flag(video.IsRunPending()) +
           ",\"previewUsers\":" + std::to_string(video.GetPreviewUsers()) +
           ",\"sinceStartMs\":" + std::to_string(video.MsSinceLastStart()) + "}";
}
