// The first-run wizard's audio and video pages.
#include "gui/wizard/wizard_media_pages.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/resources.h"
#include "gui/video/video_frame_controller.h"
#include "gui/video/video_frame_panel.h"
#include "gui/video_settings/video_settings_controller.h"
#include "gui/video_settings/video_settings_panels.h"
#include "languages/service/language.h"

using wizard_page::Factory;

namespace
{

// A read-only choice named for the widget dump.
ComboBox* MakeChoice(wxWindow* parent, int id, const char* name)
{
    // Read-only means the user can only pick from the list, so a selection event carries a list
    // position and no free text. The list starts empty and is filled once the page attaches to the
    // controller.
    ComboBox* box = Factory()->CreateComboBox(parent, id, std::string(), wxCB_READONLY);
    box->SetName(name);
    return box;
}

} // namespace

// --- audio ---------------------------------------------------------------------------------

AudioWizardPage::AudioWizardPage(ConfigWizard* wizard) : WizardPageBase(wizard, WizardPage::Audio, " Audio ")
{
    // The children are created, then named and laid out, and only then does the page attach to its
    // controller, whose first answer already writes into the three choices.
    GetBox()->AddSpacer(5);
    AddText("Audio configuration is needed to configure your microphone (input)\nand playback (output) audio "
            "devices.");
    // Controls of a static box sizer are made children of its static box rather than of the page,
    // so wxWidgets draws and moves them with the box. The two inner groups do the same with their
    // own boxes.
    wxWindow* box = GetBox()->GetStaticBox();

    wxStaticBoxSizer* playback = Factory()->CreateGroupBox(wxHORIZONTAL, box, "Playback Settings");
    wxWindow* playbackBox = playback->GetStaticBox();
    voice_ = MakeChoice(playbackBox, kPlaybackDeviceId, "voice device");
    // The label is the same in every language.
    playbackTest_ = new wxButton(playbackBox, kPlaybackTestId, "Test");
    playback->Add(Factory()->CreateLabel(playbackBox, wxID_ANY, "Device:", 0, -1), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 10);
    playback->Add(voice_, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 10);
    playback->Add(playbackTest_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    GetBox()->Add(playback, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    wxStaticBoxSizer* microphone = Factory()->CreateGroupBox(wxHORIZONTAL, box, "Microphone Settings");
    wxWindow* microphoneBox = microphone->GetStaticBox();
    microphone_ = MakeChoice(microphoneBox, kMicrophoneDeviceId, "microphone device");
    port_ = MakeChoice(microphoneBox, kMicrophonePortId, "microphone port");
    microphoneTest_ = new wxButton(microphoneBox, kMicrophoneTestId, "Test");
    microphone->Add(Factory()->CreateLabel(microphoneBox, wxID_ANY, "Device:", 0, -1), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 10);
    // Device and port both have proportion 1, so they share the spare width of the row equally
    // while the labels and the button keep their own size.
    microphone->Add(microphone_, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 10);
    microphone->Add(microphoneTest_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    microphone->Add(Factory()->CreateLabel(microphoneBox, wxID_ANY, "Port:", 0, -1), 0,
                    wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 10);
    microphone->Add(port_, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 10);
    GetBox()->Add(microphone, 0, wxEXPAND | wxALL, 10);

    // One handler serves the three choices and one the two buttons; the handlers tell the sender
    // by its window id, so the ids must stay distinct within each set.
    for (ComboBox* choice : {microphone_, port_, voice_})
    {
        choice->SetMinSize(wxSize(150, -1));
        choice->Bind(wxEVT_COMBOBOX, &AudioWizardPage::OnChoice, this);
    }
    for (wxButton* test : {microphoneTest_, playbackTest_})
        test->Bind(wxEVT_BUTTON, &AudioWizardPage::OnTest, this);
    // Needs all five controls to exist, since it names each of them.
    NameControls();
    voice_->SetFocus();
    FinishLayout();
    // The controller tells the lists and selections at once.
    AttachToController();
}

AudioWizardPage::~AudioWizardPage()
{
    // Ends the attachment made in the constructor, so the controller has no destroyed page to
    // notify.
    DetachFromController();
}

void AudioWizardPage::NameControls()
{
    // Both groups have a "Device:" and a "Test", so the label alone would be ambiguous to a screen
    // reader. Group and label are translated separately and joined, giving "Playback Settings
    // Device:" in English.
    auto name = [](wxWindow* control, const char* group, const char* label)
    { SetAccessibleName(control, Translate(group) + " " + Translate(label)); };
    name(voice_, "Playback Settings", "Device:");
    name(playbackTest_, "Playback Settings", "Test");
    name(microphone_, "Microphone Settings", "Device:");
    name(port_, "Microphone Settings", "Port:");
    name(microphoneTest_, "Microphone Settings", "Test");
}

void AudioWizardPage::OnLanguageSwitched()
{
    // The accessible names are finished strings in the former language and have to be built again.
    // The layout follows because translated labels may differ in width.
    NameControls();
    Layout();
}

void AudioWizardPage::OnChoice(wxCommandEvent& event)
{
    // Skip lets other handlers see the event too, and comes first so that it also holds for the
    // early return below.
    event.Skip();
    AudioSettingsController* controller = GetController();
    const int position = event.GetSelection();
    // A choice without a selection reports -1 (wxNOT_FOUND), which must not reach the controller
    // as a position.
    if (controller == nullptr || position < 0)
        return;
    switch (event.GetId())
    {
    case kMicrophoneDeviceId:
        controller->SetInputDevice(this, position);
        break;
    case kMicrophonePortId:
        controller->SetInputPort(this, position);
        break;
    case kPlaybackDeviceId:
        // One device for voice and for the application's sounds.
        controller->SetVoiceOutputDevice(this, position);
        controller->SetAudioOutputDevice(this, position);
        break;
    default:
        break;
    }
}

void AudioWizardPage::OnTest(wxCommandEvent& event)
{
    event.Skip();
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    // Only the two test buttons are bound here, so any id other than the microphone's is the
    // playback test.
    if (event.GetId() == kMicrophoneTestId)
    {
        // The true opens the test; StopTests makes the same call with false to close it.
        controller->ShowVoiceInputTest(this, true, nullptr, false);
    }
    else
    {
        controller->ShowVoiceOutputTest(this, true, nullptr, false);
    }
}

void AudioWizardPage::SetEnabled(bool enabled)
{
    Enable(enabled);
}

// Always returns true, also without a controller, when nothing is saved.
bool AudioWizardPage::Apply()
{
    if (AudioSettingsController* controller = GetController())
        controller->SaveConfig(this, true, false);
    return true;
}

// WizardNavigation asks for this at every page change, at a confirmed cancel and at the finish, so
// it has to be harmless when no test is open. It also covers the audio output test, which this
// page's own buttons do not open.
void AudioWizardPage::StopTests()
{
    AudioSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    controller->ShowVoiceInputTest(this, false, nullptr, false);
    controller->ShowVoiceOutputTest(this, false, nullptr, false);
    controller->ShowAudioOutputTest(this, false, nullptr, false);
}

void AudioWizardPage::MarkCalibrationNeeded()
{
    if (AudioSettingsController* controller = GetController())
        controller->MarkCalibrationAdvised();
}

// --- video ---------------------------------------------------------------------------------

VideoWizardPage::VideoWizardPage(ConfigWizard* wizard) : WizardPageBase(wizard, WizardPage::Video, " Video ")
{
    GetBox()->AddSpacer(5);
    AddText("video intro 2");
    GetBox()->AddSpacer(10);
    wxWindow* box = GetBox()->GetStaticBox();
    devices_ = new VideoDevicePanel(box, false, nullptr);
    GetBox()->Add(devices_, 0, wxEXPAND | wxALL, 20);
    // The preview sits in a panel of its own, which the page centres. Equal minimum and maximum
    // sizes pin the preview to 256 x 192 however wide the wizard is.
    auto* area = new wxPanel(box, wxID_ANY);
    area->SetName("preview area");
    preview_ = new VideoFramePanel(area, wxID_ANY, VideoFrameController::GetInstance());
    preview_->SetMinSize(wxSize(kPreviewWidth, kPreviewHeight));
    preview_->SetMaxSize(wxSize(kPreviewWidth, kPreviewHeight));
    auto* areaSizer = new wxBoxSizer(wxVERTICAL);
    areaSizer->Add(preview_, 0);
    area->SetSizer(areaSizer);
    // Called directly to give the preview its first accessible name, so it must come after
    // preview_ is created.
    OnLanguageSwitched();
    GetBox()->Add(area, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 20);
    FinishLayout();
    AttachToController();
}

VideoWizardPage::~VideoWizardPage()
{
    // A wizard torn down while this page shows must not leave the camera running.
    StopPreview();
    // Comes after StopPreview, which still needs the controller to give back this page's preview
    // use.
    DetachFromController();
}

void VideoWizardPage::OnLanguageSwitched()
{
    SetAccessibleName(preview_, Translate("Preview"));
}

void VideoWizardPage::SetEnabled(bool enabled)
{
    Enable(enabled);
}

void VideoWizardPage::FocusDevices()
{
    devices_->SetFocus();
}

// previewing_ is true exactly while this page counts as a preview user, so a repeated start adds
// no second user that a single StopPreview would leave behind.
void VideoWizardPage::StartPreview()
{
    if (previewing_)
        return;
    VideoSettingsController* controller = GetController();
    if (controller != nullptr && controller->GetDeviceCount() > 0)
    {
        // The camera's first picture replaces the waiting picture.
        preview_->ShowImage(GetResourceBitmap("standby_init"), "standby_init");
        preview_->SetUser(0);
    }
    else
    {
        preview_->ShowImage(GetResourceBitmap("cannot"), "cannot");
    }
    // Without a controller previewing_ stays false, so a later call tries again and StopPreview
    // has nothing to give back.
    if (controller == nullptr)
        return;
    // The page registers even when the device count is 0 and the "cannot" picture shows;
    // StopPreview then removes it in the same way.
    controller->AddPreviewUser();
    previewing_ = true;
}

void VideoWizardPage::StopPreview()
{
    if (!previewing_)
        return;
    // Cleared whether or not the controller is still there, so the next StartPreview begins
    // afresh.
    previewing_ = false;
    if (VideoSettingsController* controller = GetController())
        controller->RemovePreviewUser();
}

// Like the audio page's Apply, it reports true even when there was no controller to save through.
bool VideoWizardPage::Apply()
{
    if (VideoSettingsController* controller = GetController())
        controller->SaveConfig(true);
    return true;
}
