// ConfigWizard: the first-run wizard, a thin window over WizardNavigation and its pages.
#pragma once

#include <wx/wizard.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/controls/controls.h"
#include "gui/wizard/wizard_navigation.h"

class WizardPageBase;
class IntroductionWizardPage;
class NetworkWizardPage;
class UpdateWizardPage;
class UserProfileWizardPage;
class SipChoiceWizardPage;
class SipWizardPage;
class AudioWizardPage;
class VideoWizardPage;
class LastWizardPage;

class ConfigWizard : public wxWizard, public AbstractControl, private WizardSteps
{
public:
    // What the wizard asks of the program around it; each may be empty (the step is then passed).
    struct Surroundings
    {
        // The conference model's in-conference state.
        std::function<bool()> inConference;
        // The connection check run modally over the wizard: 1 an update is offered, 2 back to the
        // settings, anything else go on.
        std::function<int(wxWindow* parent)> connectionCheck;
        // The update controller's installation; true when it took over.
        std::function<bool(wxWindow* parent)> installUpdate;
    };

    ConfigWizard(wxWindow* parent, wxWindowID id, const std::string& titleKey, const wxBitmap& bitmap,
                 Surroundings surroundings);
    ~ConfigWizard() override;

    void SetAbortFlags(bool quitOnAbort, bool removeProfileOnAbort);
    wxWizardPage* GetIntroductionPage() const;
    wxWizardPage* GetStartPage() const;
    WizardPageBase* PageOf(WizardPage page) const { return pages_[static_cast<size_t>(page)]; }
    WizardNavigation& GetNavigation() { return navigation_; }
    const WizardNavigation& GetNavigation() const { return navigation_; }
    void SetSipMode(int32_t mode);

    void EnableForward(bool enabled) override;
    void EnableBack(bool enabled) override;
    void OnLanguageChanged() override;

private:
    void OnPageChanging(wxWizardEvent& event);
    void OnPageChanged(wxWizardEvent& event);
    void OnCancel(wxWizardEvent& event);
    // A forward move's step, run once the press that asked for it has returned: the step may
    // run modal windows (the connection check, the licence, the SIP flow's questions).
    void RunForwardStep(WizardPage from);
    // The step's outcome where the toolkit's move was refused.
    void ApplyVetoedStep(const WizardNavigation::Step& step);
    // Cancel, once its press has returned: the abort question, and the end of the wizard.
    void RunCancel();
    void OnFinished(wxWizardEvent& event);
    void LabelButtons();
    WizardPage Current() const;

    // WizardSteps over the pages and the services.
    void StorePageIndex(int32_t index) override;
    bool IsInConference() override;
    void StoreLanguage() override;
    void ApplyNetwork() override;
    int32_t RunConnectionCheck() override;
    void SetInstallChecked(bool checked) override;
    bool IsInstallChecked() override;
    bool InstallUpdate() override;
    bool ApplyUserProfile(bool silent) override;
    int32_t GetSipActivated() override;
    void SetSipChoiceSelection(int32_t activated) override;
    int32_t GetSipChoice() override;
    void SwitchSipOff() override;
    void PrepareSipAccount(int32_t mode, bool modeChanged) override;
    bool ApplySipAccount() override;
    int32_t GetSipFailureChoice() override;
    void RevertSip() override;
    void ApplyAudio() override;
    void ApplyVideo() override;
    void FocusVideoDevices() override;
    void StartVideoPreview() override;
    void StopVideoPreview() override;
    void StopAudioTests() override;
    void MarkCalibrationNeeded() override;
    bool IsPageComplete(WizardPage page) override;

    Surroundings around_;
    WizardNavigation navigation_{*this};
    bool quitOnAbort_ = false;
    // Set while the wizard takes the forward move whose step has run already.
    bool stepTaken_ = false;
    // Set while a forward step or the Cancel question runs (their modal windows over the
    // wizard): a further press of Next, Back or Cancel reaching the wizard is void meanwhile.
    bool busy_ = false;
    bool removeProfileOnAbort_ = false;
    std::array<WizardPageBase*, 9> pages_{};
    IntroductionWizardPage* introduction_ = nullptr;
    NetworkWizardPage* network_ = nullptr;
    UpdateWizardPage* update_ = nullptr;
    UserProfileWizardPage* userProfile_ = nullptr;
    SipChoiceWizardPage* sipChoice_ = nullptr;
    SipWizardPage* sipAccount_ = nullptr;
    AudioWizardPage* audio_ = nullptr;
    VideoWizardPage* video_ = nullptr;
    LastWizardPage* last_ = nullptr;
};

// Runs the wizard modally from the introduction (startIndex -1) or the stored resume page;
// true when it was finished. gui/wizard/started is cleared by a finished run and set by any
// other end, and the profile is saved afterwards.
bool RunConfigWizard(int32_t startIndex, bool quitOnAbort, bool removeProfileOnAbort,
                     ConfigWizard::Surroundings surroundings);

// RunConfigWizard with the program's services (from the source the main window set).
bool RunProgramWizard(int32_t startIndex, bool quitOnAbort, bool removeProfileOnAbort);

// The main window's "Start wizard..." command (from the introduction, neither abort flag).
class CommandRegistry;
void RegisterWizardCommands(CommandRegistry& registry);
// Where the command's run gets the program's services from (set by the main window).
void SetWizardSurroundingsSource(std::function<ConfigWizard::Surroundings()> source);
