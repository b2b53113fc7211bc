// The volume panels, the test-sound panels and the calibration panel.
#include "gui/audio_settings/audio_volume_views.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/audio_settings/audio_view_values.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/resources.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

// Builds panels that stand between the audio controller and the native controls. A move or press
// runs from its bound handler to the controller; values come back through the setter overrides,
// which convert them with AudioViewValues where a position is needed. The volume and test-sound
// panels carry setters for roles other than their own, so these compare the role or sound kind
// first and ignore what is not theirs. Each constructor attaches last, when the controls exist,
// and each destructor detaches.
constexpr long kPanelStyle = wxTAB_TRAVERSAL | wxNO_BORDER;

// Every notification a slider sends while it moves.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

// The role's accessible names: the role, then what the control shows.
const char* RoleKey(AudioVolumePanel::Role role)
{
    // The sound role leaves the switch and takes the final return, so a value outside the
    // enumeration also gets a usable name instead of running off the end of the function.
    switch (role)
    {
    case AudioVolumePanel::Role::MicrophoneMixer:
        return "Microphone";
    case AudioVolumePanel::Role::VoicePlayback:
        return "Voice Playback";
    case AudioVolumePanel::Role::SoundPlayback:
        break;
    }
    return "Playback of Application Sounds";
}

} // namespace

// The role is fixed for the panel's life and decides the slider's range, which has to agree with
// the conversions used later: 0..100 as MixerSlider returns, -10..10 as VolumeSlider returns.
AudioVolumePanel::AudioVolumePanel(wxWindow* parent, AudioSettingsObserver* container, Role role)
    : Panel(parent, wxID_ANY, std::string(), kPanelStyle), AudioSettingsView(container), role_(role),
      minimum_(role == Role::MicrophoneMixer ? 0 : -10), maximum_(role == Role::MicrophoneMixer ? 100 : 10)
{
    SetName("panel");
    // The range of 100 matches the top value of LevelMeter, so 0 dB fills the bar.
    meter_ = AbstractControlFactory::GetInstance()->CreateProgressBar(this, wxID_ANY, 100,
                                                                      wxGA_VERTICAL | wxGA_SMOOTH);
    // Equal minimum and maximum widths pin the meter at 16 pixels, while its height may grow from
    // 80 with the panel.
    meter_->SetMinSize(wxSize(16, 80));
    meter_->SetMaxSize(wxSize(16, 1000));
    // A vertical slider has its minimum at the top by default; the inverse style puts the loudest
    // position there, in line with the meter, which fills upward.
    slider_ = AbstractControlFactory::GetInstance()->CreateSlider(this, 0, std::string(), 0, minimum_,
                                                                  maximum_, wxSL_VERTICAL | wxSL_INVERSE);
    // GTK draws a vertical scale's trough and knob only from about 30 pixels across.
    slider_->SetMinSize(wxSize(30, 80));
    slider_->SetMaxSize(wxSize(30, 1000));
    const std::string roleName = Translate(RoleKey(role_));
    meter_->SetName("level");
    slider_->SetName("volume");
    SetAccessibleName(meter_, roleName + ": " + Translate("Level"));
    SetAccessibleName(slider_, roleName + ": " + Translate("Volume"));
    for (const wxEventTypeTag<wxScrollEvent>& type : kScrollEvents)
        slider_->Bind(type, &AudioVolumePanel::OnScroll, this);

    auto* grid = new wxFlexGridSizer(1, 2, 1, 1);
    grid->AddGrowableRow(0);
    grid->Add(meter_, 1, wxEXPAND | wxALL, 2);
    grid->Add(slider_, 1, wxEXPAND | wxALL, 2);
    SetSizerAndFit(grid);
    // Keeps a surrounding sizer from squeezing the panel below the size its two controls ask for.
    SetMinSize(GetBestSize());
    AttachToLanguage();
    AttachToController();
}

// Runs before the base class destroys the child controls, so no notification can reach a meter or
// slider that is already gone.
AudioVolumePanel::~AudioVolumePanel()
{
    DetachFromLanguage();
    DetachFromController();
}

// Passes the slider's position to the controller in the unit its role uses, then informs the
// container. Without a controller neither step happens and only the slider itself has moved.
void AudioVolumePanel::OnScroll(wxScrollEvent& event)
{
    // Lets other handlers of the same scroll event run as well.
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    const int value = slider_->GetValue();
    if (role_ == Role::MicrophoneMixer)
    {
        // The reverse of the scaling in MixerSlider: position 45 is sent as 0.45.
        controller->SetInputMixerVolume(this, value * 0.01, false);
    }
    else if (role_ == Role::VoicePlayback)
    {
        // The playback sliders count whole decibels, so the position is sent unscaled.
        controller->SetVoiceOutputVolume(this, value, false);
    }
    else
    {
        controller->SetAudioOutputVolume(this, value, false);
    }
    // Comes after the controller call, so a container that reacts by asking the controller does so
    // after the change was handed over.
    TellContainer();
}

void AudioVolumePanel::SetMicrophoneMixerVolume(double volume)
{
    // A playback panel ignores this call; its slider covers -10..10 and could not show a mixer
    // percentage.
    if (role_ == Role::MicrophoneMixer)
        slider_->SetValue(AudioViewValues::MixerSlider(volume));
}

void AudioVolumePanel::SetVoicePlaybackVolume(double decibels)
{
    if (role_ == Role::VoicePlayback)
        slider_->SetValue(AudioViewValues::VolumeSlider(decibels));
}

void AudioVolumePanel::SetAudioPlaybackVolume(double decibels)
{
    if (role_ == Role::SoundPlayback)
        slider_->SetValue(AudioViewValues::VolumeSlider(decibels));
}

void AudioVolumePanel::SetMixerAvailable(bool available)
{
    // Only the slider is switched; the meter goes on showing levels while the volume cannot be
    // set.
    if (role_ == Role::MicrophoneMixer)
        slider_->Enable(available);
}

void AudioVolumePanel::SetVoiceAvailable(bool available)
{
    if (role_ == Role::VoicePlayback)
        slider_->Enable(available);
}

void AudioVolumePanel::SetAudioAvailable(bool available)
{
    if (role_ == Role::SoundPlayback)
        slider_->Enable(available);
}

void AudioVolumePanel::SetMicrophoneLevel(double decibels)
{
    if (role_ == Role::MicrophoneMixer)
        meter_->SetValue(AudioViewValues::LevelMeter(decibels));
}

void AudioVolumePanel::SetVoicePlaybackLevel(double decibels)
{
    if (role_ == Role::VoicePlayback)
        meter_->SetValue(AudioViewValues::LevelMeter(decibels));
}

void AudioVolumePanel::SetAudioPlaybackLevel(double decibels)
{
    if (role_ == Role::SoundPlayback)
        meter_->SetValue(AudioViewValues::LevelMeter(decibels));
}

// Acts on the whole panel, meter included, unlike the availability setters, which touch the slider
// alone.
void AudioVolumePanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

// The flag chooses, for the panel's life, which of the two test sounds the buttons start and which
// of the controller's progress and playing notices are shown.
TestSoundPanel::TestSoundPanel(wxWindow* parent, bool applicationSound)
    : Panel(parent, wxID_ANY, std::string(), kPanelStyle), applicationSound_(applicationSound)
{
    SetName("panel");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    play_ = factory->CreateBitmapButton(this, 0, GetResourceBitmap("start_playing_16"), wxDefaultSize, 0);
    stop_ = factory->CreateBitmapButton(this, 1, GetResourceBitmap("stop_playing_16"), wxDefaultSize, 0);
    play_->SetBitmapDisabled(GetResourceBitmap("start_playing_disabled_16"));
    stop_->SetBitmapDisabled(GetResourceBitmap("stop_playing_disabled_16"));
    play_->SetName("play");
    stop_->SetName("stop");
    SetAccessibleName(play_, Translate("Play"));
    SetAccessibleName(stop_, Translate("Stop"));
    play_->SetToolTip(ToWx(Translate("Play")));
    stop_->SetToolTip(ToWx(Translate("Stop")));
    play_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Play(true); });
    stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Play(false); });
    // Two buttons plus the 10 pixel gap between them, so the bar is as wide as the button row:
    // buttons 24 wide give 2 * 24 + 10 = 58. A change to the spacer below has to be made here too.
    const int width = 2 * play_->GetBestSize().GetWidth() + 10;
    progress_ = new PlaybackStatusPanel(this, wxID_ANY, std::string(), kPanelStyle, GetBackgroundColour(),
                                        wxColour(96, 140, 200), wxColour(52, 77, 109), 0, 100);
    progress_->SetName("progress");
    progress_->SetMinSize(wxSize(width, 12));
    progress_->SetMaxSize(wxSize(width, 12));
    SetAccessibleName(progress_, Translate("Progress"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(play_, 0);
    buttons->AddSpacer(10);
    buttons->Add(stop_, 0);
    // Cells fill row by row, so the spacers take the outer columns and the buttons and bar share
    // the middle one. That column is the growable one, which keeps both centred when the panel
    // widens.
    auto* grid = new wxFlexGridSizer(2, 3, 12, 0);
    grid->AddGrowableCol(1);
    grid->AddStretchSpacer();
    grid->Add(buttons, 0, wxALIGN_CENTER);
    grid->AddStretchSpacer();
    grid->AddStretchSpacer();
    grid->Add(progress_, 0, wxALIGN_CENTER);
    grid->AddStretchSpacer();
    SetSizer(grid);
    // Sets the idle state before attaching, so a playing state reported from the attachment onward
    // is not overwritten.
    ShowPlaying(false);
    AttachToController();
}

TestSoundPanel::~TestSoundPanel()
{
    DetachFromController();
}

// Only asks the controller to start or stop. The buttons do not change here; they follow when the
// controller reports the new state through the matching playing setter.
void TestSoundPanel::Play(bool play)
{
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    if (applicationSound_)
    {
        controller->PlayAudioTestSound(play);
    }
    else
    {
        controller->PlayVoiceTestSound(play);
    }
}

// Keeps exactly one of the two buttons enabled, so a sound shown as playing cannot be started
// again and an idle one cannot be stopped.
void TestSoundPanel::ShowPlaying(bool playing)
{
    play_->Enable(!playing);
    stop_->Enable(playing);
}

void TestSoundPanel::SetVoiceTestProgress(double fraction)
{
    // The voice and application setters test the flag in opposite ways, so one notice moves the
    // bar of one kind of panel only. A fraction of 0.25 puts it at 25.
    if (!applicationSound_)
        progress_->SetPosition(AudioViewValues::ProgressPosition(fraction));
}

void TestSoundPanel::SetAudioTestProgress(double fraction)
{
    if (applicationSound_)
        progress_->SetPosition(AudioViewValues::ProgressPosition(fraction));
}

void TestSoundPanel::SetVoiceTestPlaying(bool playing)
{
    if (!applicationSound_)
        ShowPlaying(playing);
}

void TestSoundPanel::SetAudioTestPlaying(bool playing)
{
    if (applicationSound_)
        ShowPlaying(playing);
}

void TestSoundPanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

CalibrationPanel::CalibrationPanel(wxWindow* parent) : Panel(parent, wxID_ANY, std::string(), kPanelStyle)
{
    SetName("panel");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    Label* explanation = factory->CreateLabel(
        this, 5105,
        "During calibration the system is detecting your ambient sound level.\nPlease stay calm during "
        "calibration duration.",
        0, -1);
    StaticBitmap* icon = factory->CreateStaticBitmap(
        this, wxID_ANY, GetResourceBitmap("silence_calibration_16_icon"), 0, nullptr);
    Button* start = factory->CreateButton(this, 0, "Start calibration", 0);
    // The calibration's modal window runs once this press has returned: the test window that
    // holds this panel may be destroyed while it runs (closed by the controller, or through
    // the accessibility bus, which the toolkit's grab does not hold back), and with it this
    // button, whose press handler would otherwise still be on the stack under it.
    start->Bind(wxEVT_BUTTON,
                [this](wxCommandEvent&)
                {
                    // The queued call must not capture this: the panel can be destroyed before the
                    // call runs, and the weak reference then turns null by itself.
                    wxWeakRef<CalibrationPanel> panel(this);
                    wxTheApp->CallAfter(
                        [panel]
                        {
                            if (!panel)
                                return;
                            // The controller is looked up when the queued call runs, not at the
                            // press, because it may have gone in between.
                            if (AudioSettingsController* controller = panel->GetController())
                                controller->RunCalibration(panel.get());
                        });
                });
    Label* activity = factory->CreateLabel(this, wxID_ANY, "Voice activity:", 0, -1);
    // The offline picture matches the initial false of active_; SetVoiceActivity relies on that,
    // since it skips a first report of no activity.
    light_ = factory->CreateStaticBitmap(this, wxID_ANY, GetResourceBitmap("offline_16_icon"), 0, nullptr);
    light_->SetName("voice activity");
    SetAccessibleName(light_, Translate("Voice activity:"));

    auto* startRow = new wxBoxSizer(wxHORIZONTAL);
    startRow->AddSpacer(10);
    startRow->Add(icon, 0, wxALIGN_CENTER_VERTICAL);
    startRow->AddSpacer(10);
    startRow->Add(start, 0, wxALIGN_CENTER_VERTICAL);
    auto* activityRow = new wxBoxSizer(wxHORIZONTAL);
    activityRow->Add(activity, 0, wxALIGN_CENTER_VERTICAL);
    activityRow->AddSpacer(10);
    activityRow->Add(light_, 0, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxFlexGridSizer(1);
    column->Add(explanation, 0, wxLEFT | wxRIGHT, 10);
    column->Add(startRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(activityRow, 0, wxALL, 10);
    SetSizer(column);
    AttachToLanguage();
    AttachToController();
}

// A calibration start still queued at this point does nothing, as its weak reference is cleared
// with the panel.
CalibrationPanel::~CalibrationPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void CalibrationPanel::SetVoiceActivity(bool active)
{
    // Repeated reports of the same state end here, so the bitmap is loaded and replaced only on a
    // real change.
    if (active == active_)
        return;
    active_ = active;
    light_->ReplaceBitmap(GetResourceBitmap(active ? "online_16_icon" : "offline_16_icon"));
    // The window name follows the state, so a search for "voice activity" finds the light only
    // while it is off. The accessible name stays as the constructor set it.
    light_->SetName(active ? "voice activity on" : "voice activity");
}

void CalibrationPanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}
