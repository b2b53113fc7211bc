// WizardNavigation: the first-run wizard's page order, resume point and step rules, apart
// from any window.
#pragma once

#include <cstdint>

// The wizard's pages by their stored index.
enum class WizardPage : int32_t
{
    Introduction = 0,
    Network = 1,
    Update = 2,
    UserProfile = 3,
    SipChoice = 4,
    SipAccount = 5,
    Audio = 6,
    Video = 7,
    Last = 8
};

// The choices of the SIP choice page; a choice above NoSip is also the SIP account page's mode.
namespace SipChoice
{
constexpr int32_t Keep = 0;
constexpr int32_t NoSip = 1;
constexpr int32_t OtherProvider = 2;
constexpr int32_t Import = 3;
constexpr int32_t Create = 4;
} // namespace SipChoice

// What the SIP controller asks after a failed account step.
namespace SipFailureChoice
{
constexpr int32_t AdaptInput = 1;
constexpr int32_t CancelSetup = 2;
} // namespace SipFailureChoice

// The connection check's answers.
namespace ConnectionCheckResult
{
constexpr int32_t UpdateAvailable = 1;
constexpr int32_t ReviewSettings = 2;
} // namespace ConnectionCheckResult

// The page to resume with: the introduction once the wizard was finished (started false),
// else the stored index's page; the update page and unknown indexes resume at the
// introduction.
WizardPage ResumePage(bool started, int32_t storedIndex);

// Whether a page has a page before it (every page but the introduction, also when the wizard
// started on it).
bool HasPreviousPage(WizardPage page);
// The text key of the forward button on a page.
const char* ForwardLabel(WizardPage page);

// What the wizard's pages, the settings and the SIP and update controllers do for a step;
// the wizard window implements it over its pages, a test records the calls.
class WizardSteps
{
public:
    virtual ~WizardSteps() = default;

    virtual void StorePageIndex(int32_t index) = 0;
    virtual bool IsInConference() = 0;

    virtual void StoreLanguage() = 0;
    virtual void ApplyNetwork() = 0;
    // The connection check; one of ConnectionCheckResult or another value.
    virtual int32_t RunConnectionCheck() = 0;
    virtual void SetInstallChecked(bool checked) = 0;
    virtual bool IsInstallChecked() = 0;
    // True when the update controller took over the installation.
    virtual bool InstallUpdate() = 0;
    virtual bool ApplyUserProfile(bool silent) = 0;
    // The stored gui/sip/activated value and the SIP choice page's selection.
    virtual int32_t GetSipActivated() = 0;
    virtual void SetSipChoiceSelection(int32_t activated) = 0;
    virtual int32_t GetSipChoice() = 0;
    // SIP switched off and saved (changed settings only, registration allowed).
    virtual void SwitchSipOff() = 0;
    // The account page made ready for a choice above NoSip: its mode set when it changed,
    // its settings reloaded, its first field focused, and SIP marked active (1 for another
    // provider, 2 otherwise).
    virtual void PrepareSipAccount(int32_t mode, bool modeChanged) = 0;
    virtual bool ApplySipAccount() = 0;
    virtual int32_t GetSipFailureChoice() = 0;
    virtual void RevertSip() = 0;
    virtual void ApplyAudio() = 0;
    virtual void ApplyVideo() = 0;
    virtual void FocusVideoDevices() = 0;
    virtual void StartVideoPreview() = 0;
    virtual void StopVideoPreview() = 0;
    virtual void StopAudioTests() = 0;
    virtual void MarkCalibrationNeeded() = 0;
    virtual void EnableForward(bool enabled) = 0;
    virtual void EnableBack(bool enabled) = 0;
    // Whether the page's own rule enables the forward button when it is shown.
    virtual bool IsPageComplete(WizardPage page) = 0;
};

// The abort question's answer.
enum class AbortAnswer
{
    Leave,   // "Quit VORLAN" or "Remove profile"
    Continue // "Continue wizard", also Escape
};

class WizardNavigation
{
public:
    // The outcome of a page change the toolkit asked for.
    struct Step
    {
        bool veto = false; // the toolkit's change is refused
        bool show = false; // ...and the wizard shows target itself (as a backward move)
        WizardPage target = WizardPage::Introduction;
        bool endUnfinished = false; // the wizard ends with "not finished" (an update installs)
        bool pressBack = false;     // Back is pressed on the user's behalf
    };

    explicit WizardNavigation(WizardSteps& steps) : steps_(steps) {}

    // The chain as it stands: the page after and before a page (the page itself at the ends).
    WizardPage Next(WizardPage page) const;
    WizardPage Previous(WizardPage page) const;

    // The SIP account page between the SIP choice and the audio page, or not.
    void LinkSipPage(bool linked) { sipLinked_ = linked; }
    bool IsSipPageLinked() const { return sipLinked_; }
    // The mode last handed to the SIP account page.
    int32_t GetSipMode() const { return sipMode_; }
    void SetSipMode(int32_t mode) { sipMode_ = mode; }

    Step Forward(WizardPage from);
    Step Backward(WizardPage from);
    // The new page is shown (the page the wizard starts on included).
    void Changed(WizardPage now);
    // The current page saved as the resume point before the wizard ends cancelled; false
    // (nothing stored) when the user chose to continue.
    bool Cancel(WizardPage current, AbortAnswer answer);
    // After Finish.
    void Finished();

private:
    Step ForwardFromNetwork();
    Step ForwardFromSipChoice();
    Step ForwardFromSipAccount();

    WizardSteps& steps_;
    WizardPage networkNext_ = WizardPage::UserProfile;
    bool sipLinked_ = false;
    int32_t sipMode_ = SipChoice::Create;
};
