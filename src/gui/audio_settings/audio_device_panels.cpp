// AudioDevicePanel and AudioAdvancedPanel: their controls, layout and the controller calls of the user's
// actions.
#include "gui/audio_settings/audio_device_panels.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/audio_settings/audio_view_values.h"
#include "gui/audio_settings/audio_volume_views.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

// Builds two pages of audio settings: one to choose and test devices, one for sample rates,
// latencies, muting, the amplifier and the noise filters. A user's action runs from the control's
// handler to the controller, with the panel itself as first argument, and a changed setting is
// then reported through TellContainer. In the other direction the controller's notices arrive in
// the overrides, which refill boxes and move controls. Both constructors attach to the language
// and the controller after the controls are made, and both destructors detach again.
constexpr long kPanelStyle = wxTAB_TRAVERSAL | wxNO_BORDER;
// wxWidgets sends a different event type for each way of moving a slider, such as keys, page
// steps, dragging and release. OnSlider is bound to the whole set, so one movement by the user can
// run it several times.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

// A combo box named for screen readers and the widget dump: "<group> <label>".
ComboBox* MakeBox(wxWindow* parent, int id, const char* name)
{
    ComboBox* box = AbstractControlFactory::GetInstance()->CreateComboBox(parent, id, std::string(), 0);
    // A fixed name that is not translated; the accessible name is set separately and follows the
    // language.
    box->SetName(name);
    return box;
}

void NameBox(wxWindow* box, const char* groupKey, const char* labelKey)
{
    // The label alone would not tell the boxes apart, as "Device:" stands in three groups. Where
    // the keys translate to themselves, the name reads "Voice Playback Device:".
    SetAccessibleName(box, Translate(groupKey) + " " + Translate(labelKey));
}

// A label and its box between two stretch spacers, the box stretched.
wxSizer* LabelledRow(wxWindow* parent, const char* labelKey, wxWindow* box)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(AbstractControlFactory::GetInstance()->CreateLabel(parent, wxID_ANY, labelKey, 0, -1), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(box, 1, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Equal spacers above and below share the spare height, so the row stays in the middle of a
    // taller group.
    column->AddStretchSpacer();
    column->Add(row, 0, wxEXPAND);
    column->AddStretchSpacer();
    return column;
}

} // namespace

AudioDevicePanel::AudioDevicePanel(wxWindow* parent, AudioSettingsObserver* container)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), AudioDeviceChoices(container)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // The arguments are columns, vertical gap and horizontal gap: the groups stand in one column,
    // 10 pixels apart, and the column takes the whole width.
    auto* grid = new wxFlexGridSizer(1, 10, 0);
    grid->AddGrowableCol(0);

    wxStaticBoxSizer* voiceGroup = factory->CreateGroupBox(wxHORIZONTAL, this, "Voice Playback");
    // The static box, not the panel, is the parent of the group's controls, as wxWidgets advises
    // for a wxStaticBoxSizer.
    wxWindow* voiceBox = voiceGroup->GetStaticBox();
    voice_ = MakeBox(voiceBox, kVoiceDeviceId, "voice device");
    voiceTest_ = factory->CreateButton(voiceBox, kVoiceTestId, "Test", wxBU_EXACTFIT);
    voiceGroup->Add(LabelledRow(voiceBox, "Device:", voice_), 1, wxEXPAND);
    voiceGroup->Add(voiceTest_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    // No member keeps the volume panel; its parent window owns it and deletes it.
    voiceGroup->Add(new VoiceOutputVolumePanel(voiceBox, this), 0, wxEXPAND);
    grid->Add(voiceGroup, 0, wxEXPAND | wxBOTTOM, 5);

    wxStaticBoxSizer* soundGroup =
        factory->CreateGroupBox(wxHORIZONTAL, this, "Playback of Application Sounds");
    wxWindow* soundBox = soundGroup->GetStaticBox();
    sound_ = MakeBox(soundBox, kSoundDeviceId, "sound device");
    soundTest_ = factory->CreateButton(soundBox, kSoundTestId, "Test", wxBU_EXACTFIT);
    soundGroup->Add(LabelledRow(soundBox, "Device:", sound_), 1, wxEXPAND);
    soundGroup->Add(soundTest_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    soundGroup->Add(new AudioOutputVolumePanel(soundBox, this), 0, wxEXPAND);
    grid->Add(soundGroup, 0, wxEXPAND | wxBOTTOM, 5);

    wxStaticBoxSizer* microphoneGroup = factory->CreateGroupBox(wxHORIZONTAL, this, "Microphone Settings");
    wxWindow* microphoneBox = microphoneGroup->GetStaticBox();
    microphone_ = MakeBox(microphoneBox, kMicrophoneDeviceId, "microphone device");
    port_ = MakeBox(microphoneBox, kMicrophonePortId, "microphone port");
    microphoneTest_ = factory->CreateButton(microphoneBox, kMicrophoneTestId, "Test", wxBU_EXACTFIT);
    // Device and port share one grid instead of two separate rows, so both boxes start at the same
    // place however long the translated labels are.
    auto* choices = new wxFlexGridSizer(2, 2, 10, 10);
    choices->AddGrowableCol(1);
    choices->Add(factory->CreateLabel(microphoneBox, wxID_ANY, "Device:", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(microphone_, 1, wxEXPAND);
    choices->Add(factory->CreateLabel(microphoneBox, wxID_ANY, "Port:", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(port_, 1, wxEXPAND);
    auto* choiceColumn = new wxBoxSizer(wxVERTICAL);
    choiceColumn->AddStretchSpacer();
    choiceColumn->Add(choices, 0, wxEXPAND);
    choiceColumn->AddStretchSpacer();
    microphoneGroup->Add(choiceColumn, 1, wxEXPAND);
    microphoneGroup->Add(microphoneTest_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    microphoneGroup->Add(new VoiceInputMixerVolumePanel(microphoneBox, this), 0, wxEXPAND);
    grid->Add(microphoneGroup, 0, wxEXPAND);

    // One handler serves the three buttons and another the four boxes, each telling its controls
    // apart by id. A further control needs an id of its own and a branch in the handler.
    for (Button* test : {microphoneTest_, voiceTest_, soundTest_})
    {
        test->SetMinSize(wxSize(50, 24));
        test->Bind(wxEVT_BUTTON, &AudioDevicePanel::OnTest, this);
    }
    for (ComboBox* box : {microphone_, port_, voice_, sound_})
        box->Bind(wxEVT_COMBOBOX, &AudioDevicePanel::OnChoice, this);
    SetSizer(grid);
    // Called directly once, so the first texts do not depend on a language notice.
    SetToolTips();
    AttachToLanguage();
    // Comes last, because from here on the controller can call the overrides, and these use the
    // boxes without a null test.
    AttachToController();
}

AudioDevicePanel::~AudioDevicePanel()
{
    // Detaching has to happen in this body: once the base destructors run, a virtual call no
    // longer reaches this class's overrides.
    DetachFromLanguage();
    DetachFromController();
}

void AudioDevicePanel::SetToolTips()
{
    microphoneTest_->SetToolTip(ToWx(Translate(
        "During the microphone test you can hear yourself talking if your configuration is correct.")));
    voiceTest_->SetToolTip(
        ToWx(Translate("During this test you can hear a sound on your voice playback device if "
                       "your configuration is correct.")));
    soundTest_->SetToolTip(ToWx(Translate("During this test you can hear a sound on your playback device for "
                                          "application sounds if your configuration is correct.")));
    // Accessible names also hold translated text, so they are renewed together with the tool tips.
    NameBox(microphone_, "Microphone Settings", "Device:");
    NameBox(port_, "Microphone Settings", "Port:");
    NameBox(voice_, "Voice Playback", "Device:");
    NameBox(sound_, "Playback of Application Sounds", "Device:");
    // All three buttons read "Test"; the group's name in front tells a screen reader's user which
    // device is meant.
    SetAccessibleName(microphoneTest_, Translate("Microphone Settings") + " " + Translate("Test"));
    SetAccessibleName(voiceTest_, Translate("Voice Playback") + " " + Translate("Test"));
    SetAccessibleName(soundTest_, Translate("Playback of Application Sounds") + " " + Translate("Test"));
}

void AudioDevicePanel::OnLanguageChanged()
{
    SetToolTips();
    // Translated texts differ in length, so the sizers have to place the controls again.
    Layout();
}

void AudioDevicePanel::OnChoice(wxCommandEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    // Without a controller the box keeps the user's pick, but nothing is applied and the container
    // is not told.
    if (controller == nullptr)
        return;
    // The controller is given the row's position in the box, not its text, so the rows must stay
    // in the order in which the controller filled them.
    const int position = event.GetSelection();
    switch (event.GetId())
    {
    case kMicrophoneDeviceId:
        controller->SetInputDevice(this, position);
        break;
    case kMicrophonePortId:
        controller->SetInputPort(this, position);
        break;
    case kVoiceDeviceId:
        controller->SetVoiceOutputDevice(this, position);
        break;
    case kSoundDeviceId:
        controller->SetAudioOutputDevice(this, position);
        break;
    default:
        // An unknown id leaves before TellContainer, so the container hears only of choices that
        // were passed to the controller.
        return;
    }
    TellContainer();
}

void AudioDevicePanel::OnTest(wxCommandEvent& event)
{
    // Unlike a choice, a test is not reported to the container.
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    if (event.GetId() == kMicrophoneTestId)
    {
        controller->ShowVoiceInputTest(this, true, this, false);
    }
    else if (event.GetId() == kVoiceTestId)
    {
        controller->ShowVoiceOutputTest(this, true, this, false);
    }
    else
    {
        // No id test is needed here, because only the three test buttons are bound to this
        // handler.
        controller->ShowAudioOutputTest(this, true, this, false);
    }
}

void AudioDevicePanel::AudioPlaybackDevicesChanged()
{
    // sound_ is the box this panel adds; the notices for the other three are handled in
    // AudioDeviceChoices.
    GetController()->Fill(AudioList::SoundDevices, sound_, sound_);
}

void AudioDevicePanel::SetAudioPlaybackDevice(int32_t position)
{
    sound_->SetSelection(position);
}

void AudioDevicePanel::SetEnabled(bool enabled)
{
    // In wxWidgets a disabled window disables its children with it, so the boxes, buttons and
    // volume panels follow without a call for each.
    Enable(enabled);
}

AudioAdvancedPanel::AudioAdvancedPanel(wxWindow* parent, AudioSettingsObserver* container)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), AudioSettingsView(container)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* grid = new wxFlexGridSizer(1, 10, 0);
    grid->AddGrowableCol(0);

    wxStaticBoxSizer* playback = factory->CreateGroupBox(wxVERTICAL, this, "Playback Settings");
    wxWindow* playbackBox = playback->GetStaticBox();
    mutePlayback_ = factory->CreateCheckBox(playbackBox, kMutePlaybackId, "Mute playback", 0);
    voiceRate_ = MakeBox(playbackBox, kVoiceRateId, "voice rate");
    soundRate_ = MakeBox(playbackBox, kSoundRateId, "sound rate");
    // The slider counts milliseconds, which OnSlider turns into seconds: it starts at 100 and its
    // range of 5 to 200 stands for 0.005 to 0.2 seconds.
    voiceLatency_ =
        factory->CreateSlider(playbackBox, kVoiceLatencyId, std::string(), 100, 5, 200, wxSL_HORIZONTAL);
    soundLatency_ =
        factory->CreateSlider(playbackBox, kSoundLatencyId, std::string(), 100, 5, 200, wxSL_HORIZONTAL);
    // Blank only until the constructor calls OnLanguageChanged, which fills in the value texts.
    voiceLatencyValue_ = new wxStaticText(playbackBox, wxID_ANY, wxEmptyString);
    soundLatencyValue_ = new wxStaticText(playbackBox, wxID_ANY, wxEmptyString);
    auto* muteRow = new wxBoxSizer(wxHORIZONTAL);
    muteRow->Add(factory->CreateStaticBitmap(playbackBox, wxID_ANY,
                                             GetResourceBitmap("speaker_disabled_16_icon"), 0, nullptr),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    muteRow->Add(mutePlayback_, 0, wxALIGN_CENTER_VERTICAL);
    // Three columns: rate, latency slider, latency value; only the slider's column grows. Each
    // setting takes two rows, captions above controls, and as the value has no caption a spacer
    // fills its cell.
    auto* playbackGrid = new wxFlexGridSizer(3, 2, 2);
    playbackGrid->AddGrowableCol(1);
    playbackGrid->Add(factory->CreateLabel(playbackBox, wxID_ANY, "Voice playback sample rate", 0, -1));
    playbackGrid->Add(factory->CreateLabel(playbackBox, wxID_ANY, "Voice playback latency", 0, -1), 0, wxLEFT,
                      20);
    playbackGrid->AddSpacer(0);
    playbackGrid->Add(voiceRate_, 0, wxALIGN_CENTER_VERTICAL);
    playbackGrid->Add(voiceLatency_, 1, wxEXPAND | wxLEFT, 10);
    playbackGrid->Add(voiceLatencyValue_, 0, wxALIGN_CENTER_VERTICAL);
    // An empty row, 20 pixels high, between the voice and the application sounds. It needs exactly
    // three cells: the grid fills from left to right, and one more or less would push the
    // following controls into the wrong columns.
    for (int i = 0; i < 3; ++i)
        playbackGrid->Add(0, 20);
    playbackGrid->Add(
        factory->CreateLabel(playbackBox, wxID_ANY, "Sample rate for application sounds", 0, -1));
    playbackGrid->Add(factory->CreateLabel(playbackBox, wxID_ANY, "Latency for application sounds", 0, -1), 0,
                      wxLEFT, 20);
    playbackGrid->AddSpacer(0);
    playbackGrid->Add(soundRate_, 0, wxALIGN_CENTER_VERTICAL);
    playbackGrid->Add(soundLatency_, 1, wxEXPAND | wxLEFT, 10);
    playbackGrid->Add(soundLatencyValue_, 0, wxALIGN_CENTER_VERTICAL);
    playback->AddSpacer(10);
    playback->Add(muteRow, 0, wxLEFT | wxRIGHT, 10);
    playback->AddSpacer(10);
    playback->Add(playbackGrid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    playback->AddSpacer(5);
    grid->Add(playback, 0, wxEXPAND);

    wxStaticBoxSizer* microphone = factory->CreateGroupBox(wxVERTICAL, this, "Microphone Settings");
    wxWindow* microphoneBox = microphone->GetStaticBox();
    muteMicrophone_ = factory->CreateCheckBox(microphoneBox, kMuteMicrophoneId, "Mute microphone", 0);
    microphoneRate_ = MakeBox(microphoneBox, kMicrophoneRateId, "microphone rate");
    amplifier_ = factory->CreateSlider(microphoneBox, kAmplifierId, std::string(), 0, amplifierMinimum_,
                                       amplifierMaximum_, wxSL_HORIZONTAL);
    amplifierValue_ = new wxStaticText(microphoneBox, wxID_ANY, wxEmptyString);
    // With wxCHK_3STATE alone the program can show the mixed state, but a user's click cannot
    // choose it.
    filter_ = factory->CreateCheckBox(microphoneBox, kFilterId, "Filter noise", wxCHK_3STATE);
    auto* micMuteRow = new wxBoxSizer(wxHORIZONTAL);
    micMuteRow->Add(factory->CreateStaticBitmap(microphoneBox, wxID_ANY,
                                                GetResourceBitmap("microphone_disabled_16_icon"), 0, nullptr),
                    0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    micMuteRow->Add(muteMicrophone_, 0, wxALIGN_CENTER_VERTICAL);
    auto* micGrid = new wxFlexGridSizer(3, 2, 2);
    micGrid->AddGrowableCol(1);
    micGrid->Add(factory->CreateLabel(microphoneBox, wxID_ANY, "Voice recording sample rate", 0, -1));
    micGrid->Add(factory->CreateLabel(microphoneBox, wxID_ANY, "Microphone amplifier", 0, -1), 0, wxLEFT, 20);
    micGrid->AddSpacer(0);
    micGrid->Add(microphoneRate_, 0, wxALIGN_CENTER_VERTICAL);
    micGrid->Add(amplifier_, 1, wxEXPAND | wxLEFT, 10);
    micGrid->Add(amplifierValue_, 0, wxALIGN_CENTER_VERTICAL);
    microphone->AddSpacer(10);
    microphone->Add(micMuteRow, 0, wxLEFT | wxRIGHT, 10);
    microphone->AddSpacer(10);
    microphone->Add(micGrid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    microphone->AddSpacer(10);
    microphone->Add(filter_, 0, wxLEFT | wxRIGHT, 10);
    microphone->AddSpacer(5);
    grid->Add(microphone, 0, wxEXPAND);

    for (ComboBox* box : {microphoneRate_, voiceRate_, soundRate_})
    {
        box->SetMinSize(wxSize(200, 24));
        box->SetMaxSize(wxSize(10000, 100));
        box->Bind(wxEVT_COMBOBOX, &AudioAdvancedPanel::OnChoice, this);
    }
    for (Slider* slider : {amplifier_, voiceLatency_, soundLatency_})
    {
        slider->SetMinSize(wxSize(80, -1));
        for (const wxEventTypeTag<wxScrollEvent>& type : kScrollEvents)
            slider->Bind(type, &AudioAdvancedPanel::OnSlider, this);
    }
    amplifier_->SetName("amplifier");
    voiceLatency_->SetName("voice latency");
    soundLatency_->SetName("sound latency");
    muteMicrophone_->Bind(wxEVT_CHECKBOX, &AudioAdvancedPanel::OnMute, this);
    mutePlayback_->Bind(wxEVT_CHECKBOX, &AudioAdvancedPanel::OnMute, this);
    filter_->Bind(wxEVT_CHECKBOX, &AudioAdvancedPanel::OnFilter, this);
    SetSizer(grid);
    // Has to follow SetSizer: the call lays out the panel and takes the fitted size as its
    // minimum, which needs the sizer in place.
    OnLanguageChanged();
    AttachToLanguage();
    AttachToController();
}

AudioAdvancedPanel::~AudioAdvancedPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void AudioAdvancedPanel::OnLanguageChanged()
{
    // The captions are separate label controls, so each box and slider is given the text of its
    // caption as accessible name.
    SetAccessibleName(voiceRate_, Translate("Voice playback sample rate"));
    SetAccessibleName(soundRate_, Translate("Sample rate for application sounds"));
    SetAccessibleName(microphoneRate_, Translate("Voice recording sample rate"));
    SetAccessibleName(amplifier_, Translate("Microphone amplifier"));
    SetAccessibleName(voiceLatency_, Translate("Voice playback latency"));
    SetAccessibleName(soundLatency_, Translate("Latency for application sounds"));
    // The value texts are renewed before the layout, so that Fit measures their present width.
    RefreshLabels();
    Layout();
    Fit();
    // The size just fitted becomes the minimum, so a surrounding sizer does not squeeze the page
    // below what the current language needs.
    SetMinSize(GetSize());
}

void AudioAdvancedPanel::RefreshLabels()
{
    // The texts are read from the sliders' positions, so the same method serves after a user's
    // move and after a call from the controller. All three are renewed, and callers need not say
    // which slider moved.
    amplifierValue_->SetLabel(ToWx(AudioViewValues::AmplifierLabel(amplifier_->GetValue())));
    voiceLatencyValue_->SetLabel(ToWx(AudioViewValues::LatencyLabel(voiceLatency_->GetValue())));
    soundLatencyValue_->SetLabel(ToWx(AudioViewValues::LatencyLabel(soundLatency_->GetValue())));
}

void AudioAdvancedPanel::OnChoice(wxCommandEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    const int position = event.GetSelection();
    if (event.GetId() == kMicrophoneRateId)
    {
        controller->SetInputSampleRate(this, position);
    }
    else if (event.GetId() == kVoiceRateId)
    {
        controller->SetVoiceOutputSampleRate(this, position);
    }
    else
    {
        // Stands for soundRate_, the only other box bound to this handler.
        controller->SetAudioOutputSampleRate(this, position);
    }
    TellContainer();
}

void AudioAdvancedPanel::OnMute(wxCommandEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    if (event.GetId() == kMuteMicrophoneId)
    {
        // The box has already changed when its event arrives, so GetValue gives the new state.
        controller->SetInputMuted(this, muteMicrophone_->GetValue(), false);
    }
    else
    {
        controller->SetOutputMuted(this, mutePlayback_->GetValue(), false);
    }
    TellContainer();
}

// Only a checked box switches the filters on; an unchecked or mixed one switches them off.
void AudioAdvancedPanel::OnFilter(wxCommandEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    const bool on = filter_->Get3StateValue() == wxCHK_CHECKED;
    // The click replaces a mixed state by one value for all filters, so the box must not go on
    // showing it as mixed.
    if (!on)
        filter_->Set3StateValue(wxCHK_UNCHECKED);
    // One box stands for three filters. The value was read before the first call, so all three get
    // the same one even if ShowFilterState changes the box in between.
    controller->SetEchoCancellation(this, on);
    controller->SetDenoiser(this, on);
    controller->SetDereverberation(this, on);
    TellContainer();
}

void AudioAdvancedPanel::OnSlider(wxScrollEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    // A missing controller does not end this handler, unlike the others: the text beside the
    // slider has to follow the movement, and the container is told in either case.
    if (controller != nullptr)
    {
        if (event.GetId() == kAmplifierId)
        {
            // The amplifier's position is passed on unscaled; only the latencies are converted.
            controller->SetInputVolume(this, amplifier_->GetValue(), false);
        }
        else if (event.GetId() == kVoiceLatencyId)
        {
            // From milliseconds to seconds: position 100 becomes 0.1.
            controller->SetVoiceOutputLatency(this, voiceLatency_->GetValue() * 0.001);
        }
        else
        {
            controller->SetAudioOutputLatency(this, soundLatency_->GetValue() * 0.001);
        }
    }
    RefreshLabels();
    TellContainer();
}

void AudioAdvancedPanel::MicrophoneSampleRatesChanged()
{
    GetController()->Fill(AudioList::InputRates, microphoneRate_, microphoneRate_);
}

void AudioAdvancedPanel::VoicePlaybackSampleRatesChanged()
{
    GetController()->Fill(AudioList::VoiceRates, voiceRate_, voiceRate_);
}

void AudioAdvancedPanel::AudioPlaybackSampleRatesChanged()
{
    // Shared with the voice device, the application sounds take the voice rate.
    GetController()->Fill(AudioList::SoundRates, soundRate_, soundRate_);
    // The box can be used only if the refilled list has a rate and the sounds have a device of
    // their own. With several rates but a shared device it stays disabled.
    soundRate_->Enable(soundRate_->GetCount() > 0 && GetController()->IsSeparateAudioOutputDevice());
}

void AudioAdvancedPanel::SetMicrophoneSampleRate(int32_t position)
{
    microphoneRate_->SetSelection(position);
}

void AudioAdvancedPanel::SetVoicePlaybackSampleRate(int32_t position)
{
    voiceRate_->SetSelection(position);
}

void AudioAdvancedPanel::SetAudioPlaybackSampleRate(int32_t position)
{
    soundRate_->SetSelection(position);
}

void AudioAdvancedPanel::SetMicrophoneVolume(double decibels)
{
    amplifier_->SetValue(AudioViewValues::VolumeSlider(decibels));
    // Has to come after SetValue, as the text is made from the slider's position.
    RefreshLabels();
}

void AudioAdvancedPanel::SetMicrophoneAvailable(bool available)
{
    // Only the amplifier slider follows the microphone's availability; the mute, rate and filter
    // boxes keep their state.
    amplifier_->Enable(available);
}

void AudioAdvancedPanel::SetMicrophoneMuted(bool muted)
{
    muteMicrophone_->SetValue(muted);
}

void AudioAdvancedPanel::SetPlaybackMuted(bool muted)
{
    mutePlayback_->SetValue(muted);
}

void AudioAdvancedPanel::SetVoicePlaybackLatency(double seconds)
{
    // The seconds become a slider position first, and the text is then read from that position, so
    // it shows the slider's value and not the number passed in.
    voiceLatency_->SetValue(AudioViewValues::LatencySlider(seconds));
    RefreshLabels();
}

void AudioAdvancedPanel::SetAudioPlaybackLatency(double seconds)
{
    soundLatency_->SetValue(AudioViewValues::LatencySlider(seconds));
    RefreshLabels();
}

void AudioAdvancedPanel::SetSeparateAudioPlaybackDevice(bool separate)
{
    soundLatency_->Enable(separate);
    // The same condition as in AudioPlaybackSampleRatesChanged: the list and the device change
    // through separate notices, and either may come last. Keep the two in step. The latency slider
    // depends on the device alone.
    soundRate_->Enable(separate && soundRate_->GetCount() > 0);
}

void AudioAdvancedPanel::ShowFilterState()
{
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    // The box shows the state the controller gives for the filters together, asked for anew at
    // each notice.
    switch (controller->GetFilterState())
    {
    case FilterBoxState::Checked:
        filter_->Set3StateValue(wxCHK_CHECKED);
        break;
    case FilterBoxState::Unchecked:
        filter_->Set3StateValue(wxCHK_UNCHECKED);
        break;
    case FilterBoxState::Mixed:
        // Valid only because the constructor made the box with wxCHK_3STATE.
        filter_->Set3StateValue(wxCHK_UNDETERMINED);
        break;
    }
}

void AudioAdvancedPanel::SetEchoCancellation(bool /*on*/)
{
    // The value is ignored here and in the next two methods: one filter's state alone cannot tell
    // whether the shared box is checked, unchecked or mixed.
    ShowFilterState();
}

void AudioAdvancedPanel::SetDenoiser(bool /*on*/)
{
    ShowFilterState();
}

void AudioAdvancedPanel::SetDereverberation(bool /*on*/)
{
    ShowFilterState();
}

void AudioAdvancedPanel::SetEnabled(bool enabled)
{
    // Controls disabled on their own, such as the sound rate on a shared device, stay disabled
    // when the panel is enabled again.
    Enable(enabled);
}
