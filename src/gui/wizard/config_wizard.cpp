// ConfigWizard: the first-run wizard's window.
#include "gui/wizard/config_wizard.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "base/event/event.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/modal_loops.h"
#include "gui/sip/sip_controller.h"
#include "gui/wizard/wizard_media_pages.h"
#include "gui/wizard/wizard_pages.h"
#include "gui/wizard/wizard_sip_pages.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"

namespace
{

// Runs the configuration wizard as a modal window and carries out what navigation_ decides for
// each button press. A forward press is vetoed in the event handler and its step runs later
// through CallAfter; only then is the page turned by code. Backward presses are judged inside the
// handler, and a cancel is likewise put off until the press has returned. busy_ and stepTaken_
// keep these paths from running into each other, and every delayed call checks again that the
// wizard is still modal. The short methods further down pass single steps on to the pages, the
// configuration, the SIP controller or the callbacks in around_.
constexpr char kFamily[] = "wizard";

// Sets a flag for the lifetime of the scope.
class FlagScope
{
public:
    // The destructor writes false rather than the earlier value, so two nested scopes on one flag
    // would clear it too early. Both users therefore return when busy_ is already set before they
    // open a scope.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// The function-local static is built on first use, so a source can be set at any time during
// start-up. It stays empty until SetWizardSurroundingsSource fills it, and callers have to test it
// before calling it.
std::function<ConfigWizard::Surroundings()>& SurroundingsSource()
{
    static std::function<ConfigWizard::Surroundings()> source;
    return source;
}

} // namespace

// The pages are children of the wizard, so the toolkit deletes them with it. They must all exist
// before SetSipMode, which reaches into the account page, and before AttachToLanguage, since a
// language notice walks through pages_.
ConfigWizard::ConfigWizard(wxWindow* parent, wxWindowID id, const std::string& titleKey,
                           const wxBitmap& bitmap, Surroundings surroundings)
    : wxWizard(parent, id, ToWx(Translate(titleKey)), bitmap, wxDefaultPosition,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      AbstractControl(titleKey), around_(std::move(surroundings))
{
    SetName("configWizard");
    introduction_ = new IntroductionWizardPage(this);
    network_ = new NetworkWizardPage(this);
    update_ = new UpdateWizardPage(this);
    userProfile_ = new UserProfileWizardPage(this);
    sipChoice_ = new SipChoiceWizardPage(this);
    sipAccount_ = new SipWizardPage(this);
    audio_ = new AudioWizardPage(this);
    video_ = new VideoWizardPage(this);
    last_ = new LastWizardPage(this);
    pages_ = {introduction_, network_, update_, userProfile_, sipChoice_, sipAccount_, audio_, video_, last_};
    SetSipMode(SipChoice::Create);
    AttachToLanguage();
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &ConfigWizard::OnPageChanging, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &ConfigWizard::OnPageChanged, this);
    Bind(wxEVT_WIZARD_CANCEL, &ConfigWizard::OnCancel, this);
    Bind(wxEVT_WIZARD_FINISHED, &ConfigWizard::OnFinished, this);
}

ConfigWizard::~ConfigWizard()
{
    DetachFromLanguage();
}

void ConfigWizard::SetAbortFlags(bool quitOnAbort, bool removeProfileOnAbort)
{
    quitOnAbort_ = quitOnAbort;
    removeProfileOnAbort_ = removeProfileOnAbort;
}

wxWizardPage* ConfigWizard::GetIntroductionPage() const
{
    return introduction_;
}

// Chooses the page from the stored started flag and page index, so a wizard that was left
// unfinished can continue where it stopped.
wxWizardPage* ConfigWizard::GetStartPage() const
{
    Config* config = Config::GetInstance();
    return PageOf(ResumePage(config->GetWizardStarted(), config->GetWizardPageIndex()));
}

// Navigation and the account page each keep the mode; setting it here keeps the two in step.
void ConfigWizard::SetSipMode(int32_t mode)
{
    navigation_.SetSipMode(mode);
    sipAccount_->SetMode(mode);
}

// Falls back to Introduction when no page is shown yet or the page is of another type. A caller
// that must tell "no page" from the first page has to test GetCurrentPage itself.
WizardPage ConfigWizard::Current() const
{
    const auto* page = dynamic_cast<const WizardPageBase*>(GetCurrentPage());
    return page != nullptr ? page->GetPage() : WizardPage::Introduction;
}

void ConfigWizard::EnableForward(bool enabled)
{
    if (wxWindow* forward = FindWindow(wxID_FORWARD))
        forward->Enable(enabled);
}

void ConfigWizard::EnableBack(bool enabled)
{
    if (wxWindow* back = FindWindow(wxID_BACKWARD))
        back->Enable(enabled);
}

void ConfigWizard::LabelButtons()
{
    if (wxWindow* back = FindWindow(wxID_BACKWARD))
        back->SetLabel(ToWx(Translate("Back")));
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->SetLabel(ToWx(Translate("Cancel")));
    if (wxWindow* forward = FindWindow(wxID_FORWARD))
        forward->SetLabel(ToWx(Translate(ForwardLabel(Current()))));
}

// Layout comes last because the new texts can change the space that labels and buttons need.
void ConfigWizard::OnLanguageChanged()
{
    SetTitle(ToWx(Translated()));
    for (WizardPageBase* page : pages_)
        page->OnLanguageSwitched();
    LabelButtons();
    Layout();
}

void ConfigWizard::OnPageChanging(wxWizardEvent& event)
{
    // For a changing event this is the page being left, not the one about to be shown.
    const auto* page = dynamic_cast<const WizardPageBase*>(event.GetPage());
    if (page == nullptr)
        return;
    // A press that reached the wizard under a step's modal window (through the accessibility
    // bus, which the toolkit's grab does not hold back).
    if (busy_)
    {
        event.Veto();
        return;
    }
    // A forward press passes here twice. The first time it is vetoed and queued; the second time
    // it comes from ShowPage in RunForwardStep with stepTaken_ set and is let through.
    if (event.GetDirection())
    {
        // The step ran already: the toolkit shows the next page (or finishes).
        if (stepTaken_)
            return;
        event.Veto();
        const WizardPage from = page->GetPage();
        // The page is captured by value because the event no longer exists when the call runs;
        // RunForwardStep compares it with the page then shown.
        CallAfter([this, from] { RunForwardStep(from); });
        return;
    }
    const WizardNavigation::Step step = navigation_.Backward(page->GetPage());
    if (!step.veto)
        return;
    event.Veto();
    // Shown once this handler has returned.
    CallAfter([this, step] { ApplyVetoedStep(step); });
}

void ConfigWizard::RunForwardStep(WizardPage from)
{
    // Ended (a quit) or moved on meanwhile: the press is void.
    if (!IsModal() || busy_ || Current() != from)
        return;
    WizardNavigation::Step step;
    {
        // The inner block ends the busy scope before ShowPage below. Were busy_ still set there,
        // OnPageChanging would veto the page change that this step has just allowed.
        const FlagScope busy(busy_);
        step = navigation_.Forward(from);
    }
    // The step can run a modal window of its own, and the wizard or the whole program may have
    // ended during it.
    if (!IsModal() || ModalLoops::Get().IsEnding())
        return;
    if (step.veto)
    {
        ApplyVetoedStep(step);
        return;
    }
    wxWizardPage* current = GetCurrentPage();
    // The null test is needed besides the comparison: without a page Current() reports
    // Introduction, which would match a step started from the introduction.
    if (current == nullptr || Current() != from)
        return;
    // ShowPage sends the changing event before it returns, so the flag needs to be set only around
    // this call. Left set, it would let the next forward press through without its step.
    stepTaken_ = true;
    ShowPage(current->GetNext(), true);
    stepTaken_ = false;
}

// The first matching instruction wins: end, show a given page, or press Back. A vetoed step with
// none of them leaves the current page as it is.
void ConfigWizard::ApplyVetoedStep(const WizardNavigation::Step& step)
{
    if (!IsModal())
        return;
    if (step.endUnfinished)
    {
        // The update's hand-over quits the program, which may have ended the wizard already.
        EndModal(0);
    }
    else if (step.show)
    {
        // Shown as a backward move, so that the forward rules of the page left do not run again.
        ShowPage(PageOf(step.target), false);
    }
    else if (step.pressBack)
    {
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
        {
            // The press takes the same way as a click, so OnPageChanging applies the backward
            // rules to it. The toolkit tells Back from Next by the event object, which is why it
            // is set.
            wxCommandEvent press(wxEVT_BUTTON, wxID_BACKWARD);
            press.SetEventObject(back);
            back->GetEventHandler()->ProcessEvent(press);
        }
    }
}

void ConfigWizard::OnPageChanged(wxWizardEvent& event)
{
    (void)event;
    const WizardPage now = Current();
    navigation_.Changed(now);
    if (now == WizardPage::UserProfile)
        userProfile_->FocusFirst();
    // The toolkit puts its own text on the forward button when it shows a page, so the labels are
    // set again after each change.
    LabelButtons();
}

void ConfigWizard::OnCancel(wxWizardEvent& event)
{
    // The toolkit would end the wizard now; the question comes once this press has returned.
    event.Veto();
    if (!busy_)
        CallAfter([this] { RunCancel(); });
}

void ConfigWizard::RunCancel()
{
    if (!IsModal() || busy_)
        return;
    const FlagScope busy(busy_);
    AbortAnswer answer = AbortAnswer::Leave;
    // With neither flag set no question is asked and the answer stays Leave. With both set, the
    // wording about quitting is used.
    if (quitOnAbort_ || removeProfileOnAbort_)
    {
        const std::string text =
            quitOnAbort_
                ? "Its necessary to run the wizard once. If you abort the wizard, vorlan is closed and the "
                  "wizard is continued next time at current page."
                : "Its necessary to run the wizard once.\nIf you abort the wizard, this new\nunconfigured "
                  "profile will be removed.";
        MessageBoxW question(this, wxID_ANY, Translate("Abort wizard?"), Translate(text),
                             MessageBoxW::IconWarning, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo,
                             MessageBoxW::CheckBoxNone, quitOnAbort_ ? "Quit VORLAN" : "Remove profile",
                             "Continue wizard");
        question.CentreOnParent();
        // Any result but Yes counts as Continue, including a question closed without a choice.
        answer = question.ShowModal() == MessageBoxW::ResultYes ? AbortAnswer::Leave : AbortAnswer::Continue;
        // A quit meanwhile ends the wizard.
        if (!IsModal() || ModalLoops::Get().IsEnding())
            return;
    }
    // Navigation has the last word: when it returns false the wizard stays open and nothing is
    // saved here.
    if (!navigation_.Cancel(Current(), answer))
        return;
    if (!kioskMode)
        GlobalConfig::GetInstance()->Save();
    EndModal(wxID_CANCEL);
}

// Comes from within ShowPage when the page left has no next page.
void ConfigWizard::OnFinished(wxWizardEvent& event)
{
    (void)event;
    navigation_.Finished();
}

// --- the steps over the pages --------------------------------------------------------------

void ConfigWizard::StorePageIndex(int32_t index)
{
    // The profile's file gets the index (and what the step stored) through the setters'
    // write-through; config.ini, which names the profile, is written beside it, so that a
    // first run that is killed resumes on this page at the next start.
    Config::GetInstance()->SetWizardPageIndex(index);
    if (!kioskMode)
        GlobalConfig::GetInstance()->SaveSoon();
}

// A missing callback counts as not being in a conference.
bool ConfigWizard::IsInConference()
{
    return around_.inConference && around_.inConference();
}

void ConfigWizard::StoreLanguage()
{
    introduction_->StoreLanguage();
}

void ConfigWizard::ApplyNetwork()
{
    network_->Apply();
}

int32_t ConfigWizard::RunConnectionCheck()
{
    if (around_.connectionCheck)
        return around_.connectionCheck(this);
    // Without the check, which opens the socket on the configured port, the socket that a
    // wizard on its first pages leaves closed is opened here.
    EventDistributor::GetInstance()->Dispatch(
        RefPtr<Event>(OpenNetworkSocketEvent::ForPort(Config::GetInstance()->GetNetworkDefaultPort())));
    return 0;
}

void ConfigWizard::SetInstallChecked(bool checked)
{
    update_->SetInstallChecked(checked);
}

bool ConfigWizard::IsInstallChecked()
{
    return update_->IsInstallChecked();
}

bool ConfigWizard::InstallUpdate()
{
    // Without an installer callback the answer is false and nothing is started.
    return around_.installUpdate && around_.installUpdate(this);
}

bool ConfigWizard::ApplyUserProfile(bool silent)
{
    return userProfile_->Apply(silent);
}

int32_t ConfigWizard::GetSipActivated()
{
    return Config::GetInstance()->GetSipActivated();
}

void ConfigWizard::SetSipChoiceSelection(int32_t activated)
{
    sipChoice_->SetSelection(activated);
}

int32_t ConfigWizard::GetSipChoice()
{
    return sipChoice_->GetSelection();
}

void ConfigWizard::SwitchSipOff()
{
    SipController* controller = SipController::GetInstance();
    // The activation is set before SaveConfig, so that the saved state is the switched-off one.
    controller->SetActivated(nullptr, 0);
    controller->SaveConfig(false, false);
}

void ConfigWizard::PrepareSipAccount(int32_t mode, bool modeChanged)
{
    // The mode is set before the settings are reloaded, so the reload already meets the page in
    // its new mode. Unlike SetSipMode, this does not tell navigation_.
    if (modeChanged)
        sipAccount_->SetMode(mode);
    sipAccount_->ReloadSettings();
    sipAccount_->FocusFirstField();
    // "Keep my settings" keeps the stored activation (marking it 2 would turn another
    // provider's account into one of the own service).
    if (mode != SipChoice::Keep)
        SipController::GetInstance()->SetActivated(nullptr, mode == SipChoice::OtherProvider ? 1 : 2);
}

bool ConfigWizard::ApplySipAccount()
{
    return sipAccount_->Apply();
}

int32_t ConfigWizard::GetSipFailureChoice()
{
    return SipController::GetInstance()->GetLastAnswer();
}

void ConfigWizard::RevertSip()
{
    SipController::GetInstance()->RevertChanges();
}

void ConfigWizard::ApplyAudio()
{
    audio_->Apply();
}

void ConfigWizard::ApplyVideo()
{
    video_->Apply();
}

void ConfigWizard::FocusVideoDevices()
{
    video_->FocusDevices();
}

void ConfigWizard::StartVideoPreview()
{
    video_->StartPreview();
}

void ConfigWizard::StopVideoPreview()
{
    video_->StopPreview();
}

void ConfigWizard::StopAudioTests()
{
    audio_->StopTests();
}

void ConfigWizard::MarkCalibrationNeeded()
{
    audio_->MarkCalibrationNeeded();
}

// Only the user profile and the SIP account can be incomplete; for the other pages the answer is
// true.
bool ConfigWizard::IsPageComplete(WizardPage page)
{
    if (page == WizardPage::UserProfile)
        return userProfile_->IsComplete();
    if (page == WizardPage::SipAccount)
        return sipAccount_->IsComplete();
    return true;
}

// --- running it ----------------------------------------------------------------------------

bool RunConfigWizard(int32_t startIndex, bool quitOnAbort, bool removeProfileOnAbort,
                     ConfigWizard::Surroundings surroundings)
{
    auto* wizard = new ConfigWizard(nullptr, wxID_ANY, "Configuration Wizard",
                                    GetResourceBitmap("wizard_bitmap"), std::move(surroundings));
    wizard->SetAbortFlags(quitOnAbort, removeProfileOnAbort);
    // Only -1 forces the introduction. Any other value, such as 0 or 3, leads to the stored page
    // index, not to the page of that number.
    wxWizardPage* start = startIndex == -1 ? wizard->GetIntroductionPage() : wizard->GetStartPage();
    wizard->FitToPage(start);
    const bool finished = wizard->RunWizard(start);
    // RunWizard is true only when the last page was completed; a cancel and EndModal(0) both give
    // false. An unfinished run thus stores true here, which GetStartPage reads at the next start.
    // It is set before SaveProfile so that it is part of what is saved.
    Config::GetInstance()->SetWizardStarted(!finished);
    GlobalConfig::GetInstance()->SaveProfile();
    // A window is released with Destroy rather than delete, so that events still pending for it do
    // no harm.
    wizard->Destroy();
    return finished;
}

bool RunProgramWizard(int32_t startIndex, bool quitOnAbort, bool removeProfileOnAbort)
{
    ConfigWizard::Surroundings around;
    // Calling an empty std::function throws, hence the test. Without a source the wizard runs with
    // empty callbacks, which its methods handle.
    if (SurroundingsSource())
        around = SurroundingsSource()();
    return RunConfigWizard(startIndex, quitOnAbort, removeProfileOnAbort, std::move(around));
}

void SetWizardSurroundingsSource(std::function<ConfigWizard::Surroundings()> source)
{
    SurroundingsSource() = std::move(source);
}

void RegisterWizardCommands(CommandRegistry& registry)
{
    // Started by the command, the wizard opens at the introduction, and with both abort flags
    // false Cancel asks no question.
    registry.Register(MainCommand::Wizard, kFamily,
                      [](wxWindow* window)
                      {
                          (void)window;
                          // Run once the command's caller has returned.
                          wxTheApp->CallAfter([] { RunProgramWizard(-1, false, false); });
                      });
}
