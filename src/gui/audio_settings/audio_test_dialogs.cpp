// The audio test dialogs, the calibration dialog and the controller's message boxes.
#include "gui/audio_settings/audio_test_dialogs.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "base/timer/timer_clock.h"
#include "gui/audio_settings/audio_volume_views.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/panels.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"
#include "mods/audio/audio_events.h"

namespace
{

// Builds the windows that the controller asks for through AudioSettingsPrompts: the test dialogs,
// the silence calibration and two message boxes. The controller drives a test dialog through a
// TestDialogWindow, which refers to it weakly and turns into a no-op once the dialog is gone. A
// close by the user takes the opposite way: the dialog hides and asks the controller to end the
// test. Calibration instead runs modally to its end on the caller's stack, between a start and an
// end event.
const wxColour kTestCaptionColour(249, 158, 52);

struct TestTexts
{
    // The title goes to the window's title bar, the caption to InitLayoutWithButtons for the
    // heading inside the dialog.
    const char* title;
    const char* caption;
};

TestTexts TextsOf(AudioTest test)
{
    switch (test)
    {
    case AudioTest::Microphone:
        return {"Microphone test", "Microphone test"};
    case AudioTest::VoicePlayback:
        return {"Playback test", "VoicePlaybackTestCaption"};
    case AudioTest::SoundPlayback:
        // Leaves the switch for the return below it, which also gives a value outside the enum
        // valid texts.
        break;
    }
    return {"Playback test", "ApplicationSoundsPlaybackTestCaption"};
}

// Stands in for a dialog that its parent already took down.
class GoneView : public AudioSettingsView
{
public:
    void SetEnabled(bool /*enabled*/) override {}
};

// The handle owns neither the dialog nor its lifetime: deleting it leaves the dialog alone, and
// only Close() destroys the window. wxWeakRef becomes null when the dialog is destroyed, so each
// operation tests it first.
class TestDialogWindow : public AudioTestWindow
{
public:
    explicit TestDialogWindow(AudioTestDialog* dialog) : dialog_(dialog) {}

    AudioSettingsView& View() override
    {
        if (dialog_)
            return *dialog_;
        // A reference can't be null, so a caller gets a view whose inherited operations do
        // nothing.
        return gone_;
    }
    void ShowModeless() override
    {
        if (dialog_)
            dialog_->Show();
    }
    void Raise() override
    {
        if (dialog_)
            dialog_->Raise();
    }
    void RunModal() override
    {
        if (dialog_)
            dialog_->ShowModal();
    }
    void Close() override
    {
        if (!dialog_)
            return;
        // EndModal() is valid only while the modal loop runs, hence the test.
        if (dialog_->IsModal())
            dialog_->EndModal(0);
        dialog_->Hide();
        // Destroy() is left out while the dialog is still inside ShowModal(), which would
        // otherwise return into a deleted object. For a top-level window wxWidgets normally defers
        // the deletion, so this may be reached from the dialog's own button handler.
        if (!dialog_->IsInShowModal())
            dialog_->Destroy();
    }

private:
    wxWeakRef<AudioTestDialog> dialog_;
    GoneView gone_;
};

} // namespace

AudioTestDialog::AudioTestDialog(wxWindow* parent, AudioSettingsObserver* container, AudioTest test)
    : Dialog(parent, wxID_ANY, TextsOf(test).title, wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      AudioSettingsView(container), test_(test)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ColoredPanel* content =
        factory->CreateColoredPanel(this, wxID_ANY, std::string(), wxTAB_TRAVERSAL, *wxWHITE);
    wxWindow* testPanel = nullptr;
    if (test == AudioTest::Microphone)
    {
        testPanel = new CalibrationPanel(content);
        // The panel gets this dialog as its observer, not the container: a change arrives in
        // SettingsChanged(), which passes it on to whichever container is set at that time.
        volume_ = new VoiceInputMixerVolumePanel(content, this);
    }
    else if (test == AudioTest::VoicePlayback)
    {
        testPanel = new VoiceTestSoundPanel(content);
        volume_ = new VoiceOutputVolumePanel(content, this);
        // Only the width gets a minimum; -1 leaves the height to the sizer.
        testPanel->SetMinSize(wxSize(120, -1));
    }
    else
    {
        testPanel = new AudioTestSoundPanel(content);
        volume_ = new AudioOutputVolumePanel(content, this);
        testPanel->SetMinSize(wxSize(120, -1));
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    column->Add(testPanel, 0, wxEXPAND);
    column->AddStretchSpacer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives extra width to the test column, while the volume panel keeps its own.
    row->Add(column, 1, wxEXPAND | wxALL, 5);
    row->Add(volume_, 0, wxALL, 5);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->AddSpacer(5);
    outer->Add(row, 1, wxEXPAND | wxALL, 10);
    outer->AddSpacer(5);
    content->SetSizer(outer);

    Button* close = factory->CreateButton(this, wxID_CANCEL, "Close", 0);
    // The handler doesn't skip the event, so wxDialog's own handling of wxID_CANCEL stays out and
    // the button takes the same path as the close box.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseRequest(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCloseRequest(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    InitLayoutWithButtons(content, buttons, TextsOf(test).caption, kTestCaptionColour);
    if (test == AudioTest::Microphone)
    {
        SetMinSize(wxSize(300, 250));
        wxSize size = GetSize();
        // IncTo() raises each dimension separately: a laid-out size of 280 x 320 becomes 300 x
        // 320.
        size.IncTo(wxSize(300, 250));
        SetSize(size);
    }
    // The dialog shows no setting itself, but OnCloseRequest() needs the controller that attaching
    // provides.
    AttachToController();
}

AudioTestDialog::~AudioTestDialog()
{
    DetachFromController();
}

void AudioTestDialog::OnCloseRequest()
{
    AudioSettingsController* controller = GetController();
    // Hiding comes first, so the window disappears even when no controller is left to end the
    // test.
    Hide();
    if (controller == nullptr)
        return;
    if (test_ == AudioTest::Microphone)
    {
        controller->ShowVoiceInputTest(this, false, nullptr, false);
    }
    else if (test_ == AudioTest::VoicePlayback)
    {
        controller->ShowVoiceOutputTest(this, false, nullptr, false);
    }
    else
    {
        controller->ShowAudioOutputTest(this, false, nullptr, false);
    }
}

CalibrationDialog::CalibrationDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Silence Calibration", wxDefaultPosition, wxDefaultSize, wxCAPTION),
      timer_(this)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ColoredPanel* content =
        factory->CreateColoredPanel(this, wxID_ANY, std::string(), wxTAB_TRAVERSAL, *wxWHITE);
    Label* text = factory->CreateLabel(
        content, 5105, "During calibration the system is\ndetecting your ambient sound level.", 0, -1);
    // The range is the duration in milliseconds, so OnTimer() can pass the elapsed time as it is.
    gauge_ = factory->CreateProgressBar(content, wxID_ANY, kDurationMs, wxGA_HORIZONTAL);
    gauge_->SetName("calibration");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 0, wxALL, 15);
    column->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    content->SetSizer(column);
    InitLayoutWithButtons(content, nullptr, "Silence Calibration");
    Bind(wxEVT_TIMER, &CalibrationDialog::OnTimer, this);
}

CalibrationDialog::~CalibrationDialog()
{
    timer_.Stop();
}

void CalibrationDialog::Run()
{
    // Taken before the start event, so time spent in that dispatch counts towards the calibration.
    startMs_ = GetTimeMs();
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new CalibrateAudioEvent(true, true, 0.0)));
    timer_.Start(kTickMs);
    gauge_->SetValue(0);
    ShowModal();
    timer_.Stop();
    // Sent after ShowModal() returns, whatever ended the loop, so the start event gets its
    // counterpart.
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new CalibrateAudioEvent(false, true, 0.0)));
}

void CalibrationDialog::OnTimer(wxTimerEvent& /*event*/)
{
    // Measured from the clock rather than by counting ticks, so late ticks don't stretch the
    // calibration. With ticks at 1900, 2000 and 2100 ms, the first sets the gauge to 1900, the
    // second changes nothing and the third ends the dialog.
    const int32_t elapsed = TimeDiffMs(GetTimeMs(), startMs_);
    if (elapsed > kDurationMs)
    {
        if (IsModal())
            EndModal(0);
        return;
    }
    // The gauge takes values below its range only: it stops just short of full.
    if (elapsed < kDurationMs)
        gauge_->SetValue(elapsed);
}

void AudioSettingsDialogs::ShowDeviceError(wxWindow* parent, const std::string& caption,
                                           const std::string& message)
{
    MessageBoxW box(parent, wxID_ANY, caption, message, MessageBoxW::IconWarning, MessageBoxW::ButtonOk);
    box.Centre(wxBOTH);
    box.ShowModal();
}

bool AudioSettingsDialogs::OfferCalibration(wxWindow* parent, const std::string& caption,
                                            const std::string& message)
{
    MessageBoxW box(parent, wxID_ANY, caption, message, MessageBoxW::IconInformation, MessageBoxW::ButtonYes,
                    MessageBoxW::CheckBoxNone, "Start calibration");
    box.Centre(wxBOTH);
    // The single button is the Yes button under another label; any other way out of the box counts
    // as a refusal.
    return box.ShowModal() == MessageBoxW::ResultYes;
}

void AudioSettingsDialogs::RunCalibrationDialog(wxWindow* parent)
{
    (void)parent;
    // Without a parent: the dialog lives on this stack, and the window that asked (a test
    // window's calibration panel, the options page) may be destroyed while it runs (a test
    // window closed by the controller, the options closed, a quit), which would delete its
    // children, this dialog among them, under this call.
    CalibrationDialog dialog(nullptr);
    dialog.CentreOnScreen(wxBOTH);
    dialog.Run();
}

AudioTestWindow* AudioSettingsDialogs::CreateTestDialog(AudioTest test, wxWindow* parent)
{
    // No container yet: it can be set later through View().SetSettingsObserver(). The caller owns
    // the returned handle, while the dialog remains a child of the parent.
    auto* dialog = new AudioTestDialog(parent, nullptr, test);
    dialog->Centre(wxBOTH);
    return new TestDialogWindow(dialog);
}
