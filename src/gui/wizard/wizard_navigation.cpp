// WizardNavigation: the first-run wizard's step rules.
#include "gui/wizard/wizard_navigation.h"

// Decides which page the wizard starts on, which page follows or precedes another, and what is
// saved on the way, without touching a window. Forward and Backward run the work of the page being
// left through the WizardSteps interface and return a Step telling the wizard window whether to
// refuse, redirect or end the move. Changed then runs for the page now shown, and Cancel and
// Finished close the run. Next and Previous read networkNext_ and sipLinked_, which the forward
// step from the network page and Changed keep up to date, so the page chain is only right after
// those have run.
WizardPage ResumePage(bool started, int32_t storedIndex)
{
    if (!started)
        return WizardPage::Introduction;
    switch (storedIndex)
    {
    case 1:
        return WizardPage::Network;
    case 3:
        return WizardPage::UserProfile;
    case 4:
        return WizardPage::SipChoice;
    case 5:
        return WizardPage::SipAccount;
    case 6:
        return WizardPage::Audio;
    case 7:
        return WizardPage::Video;
    case 8:
        return WizardPage::Last;
    default:
        // 0, the update page (2, never a resume point) and any other value.
        return WizardPage::Introduction;
    }
}

bool HasPreviousPage(WizardPage page)
{
    return page != WizardPage::Introduction;
}

const char* ForwardLabel(WizardPage page)
{
    return page == WizardPage::Last ? "Finish" : "Next";
}

namespace
{
int32_t Index(WizardPage page)
{
    return static_cast<int32_t>(page);
}
} // namespace

WizardPage WizardNavigation::Next(WizardPage page) const
{
    switch (page)
    {
    case WizardPage::Introduction:
        return WizardPage::Network;
    case WizardPage::Network:
        // Set by ForwardFromNetwork: the update page only when the last connection check offered
        // an update, else the user profile.
        return networkNext_;
    case WizardPage::Update:
        return WizardPage::UserProfile;
    case WizardPage::UserProfile:
        return WizardPage::SipChoice;
    case WizardPage::SipChoice:
        // sipLinked_ is set when the choice page is shown or through LinkSipPage. With Import (3)
        // linked in, the chain is 4, 5, 6; without the account page it is 4, 6.
        return sipLinked_ ? WizardPage::SipAccount : WizardPage::Audio;
    case WizardPage::SipAccount:
        return WizardPage::Audio;
    case WizardPage::Audio:
        return WizardPage::Video;
    case WizardPage::Video:
    case WizardPage::Last:
        // The last page is its own successor, as the introduction is its own predecessor in
        // Previous.
        return WizardPage::Last;
    }
    return page;
}

WizardPage WizardNavigation::Previous(WizardPage page) const
{
    switch (page)
    {
    case WizardPage::Introduction:
    case WizardPage::Network:
        return WizardPage::Introduction;
    case WizardPage::Update:
    // Going back from the user profile skips the update page, even if the user came through it.
    case WizardPage::UserProfile:
        return WizardPage::Network;
    case WizardPage::SipChoice:
        return WizardPage::UserProfile;
    case WizardPage::SipAccount:
        return WizardPage::SipChoice;
    case WizardPage::Audio:
        return sipLinked_ ? WizardPage::SipAccount : WizardPage::SipChoice;
    case WizardPage::Video:
        return WizardPage::Audio;
    case WizardPage::Last:
        return WizardPage::Video;
    }
    return page;
}

// Steps run before the page changes. A default Step lets the toolkit's move go ahead; a vetoed one
// keeps the current page unless show names another. The index stored is normally the page about to
// be shown, so an interrupted run resumes there.
WizardNavigation::Step WizardNavigation::Forward(WizardPage from)
{
    Step step;
    switch (from)
    {
    case WizardPage::Introduction:
        steps_.StorePageIndex(Index(WizardPage::Network));
        break;
    case WizardPage::Network:
        step = ForwardFromNetwork();
        break;
    case WizardPage::Update:
        // Unchecked, the move simply goes on to the user profile. Checked, the move is always
        // refused: either the installation takes over and the wizard ends, or the user stays on
        // this page.
        if (steps_.IsInstallChecked())
        {
            step.veto = true;
            // Accepted: the wizard ends unfinished and resumes after the update at the
            // index stored when the network page was left.
            step.endUnfinished = steps_.InstallUpdate();
        }
        break;
    case WizardPage::UserProfile:
        // Applied before anything is stored, so a refused profile leaves both the page and the
        // resume index as they were.
        if (!steps_.ApplyUserProfile(false))
        {
            step.veto = true;
            break;
        }
        steps_.StorePageIndex(Index(WizardPage::SipChoice));
        steps_.SetSipChoiceSelection(steps_.GetSipActivated());
        break;
    case WizardPage::SipChoice:
        step = ForwardFromSipChoice();
        break;
    case WizardPage::SipAccount:
        step = ForwardFromSipAccount();
        break;
    case WizardPage::Audio:
        steps_.ApplyAudio();
        steps_.StorePageIndex(Index(WizardPage::Video));
        // Only the focus is set here. The preview starts in Changed, which also covers a wizard
        // resumed directly on the video page.
        steps_.FocusVideoDevices();
        break;
    case WizardPage::Video:
        steps_.ApplyVideo();
        steps_.StorePageIndex(Index(WizardPage::Last));
        steps_.StopVideoPreview();
        break;
    case WizardPage::Last:
        break;
    }
    return step;
}

WizardNavigation::Step WizardNavigation::ForwardFromNetwork()
{
    Step step;
    steps_.ApplyNetwork();
    steps_.StorePageIndex(Index(WizardPage::UserProfile));
    // The toolkit's own move is always refused because the target is known only after the
    // connection check; the wizard shows the target itself.
    step.veto = true;
    step.show = true;
    step.target = WizardPage::UserProfile;
    networkNext_ = WizardPage::UserProfile;
    // During a conference the check is skipped and the user profile follows.
    if (steps_.IsInConference())
        return step;
    const int32_t result = steps_.RunConnectionCheck();
    if (result == ConnectionCheckResult::UpdateAvailable)
    {
        networkNext_ = WizardPage::Update;
        // The conference state is asked again, since it may have changed while the check ran. The
        // installation is preselected only outside a conference.
        steps_.SetInstallChecked(!steps_.IsInConference());
        step.target = WizardPage::Update;
    }
    else if (result == ConnectionCheckResult::ReviewSettings)
    {
        // veto stays true and show becomes false, so the network page remains for its settings to
        // be changed.
        step.show = false;
    }
    return step;
}

WizardNavigation::Step WizardNavigation::ForwardFromSipChoice()
{
    const int32_t choice = steps_.GetSipChoice();
    if (choice == SipChoice::NoSip)
    {
        steps_.SwitchSipOff();
        steps_.StorePageIndex(Index(WizardPage::Audio));
        return Step();
    }
    // The comparison must come before sipMode_ is overwritten. With the initial mode Create (4),
    // choosing Import (3) passes true; going back and choosing Import again passes false.
    steps_.PrepareSipAccount(choice, choice != sipMode_);
    sipMode_ = choice;
    // Stores the choice page (4), not the account page, so a run broken off there resumes at the
    // choice and passes through PrepareSipAccount again.
    steps_.StorePageIndex(Index(WizardPage::SipChoice));
    return Step();
}

WizardNavigation::Step WizardNavigation::ForwardFromSipAccount()
{
    Step step;
    if (steps_.ApplySipAccount())
    {
        steps_.StorePageIndex(Index(WizardPage::Audio));
        return step;
    }
    // Asked only after a failed apply. Adapting the input stays on the page, cancelling the setup
    // goes back to the choice, and any other answer moves on to audio despite the failure.
    const int32_t choice = steps_.GetSipFailureChoice();
    if (choice == SipFailureChoice::AdaptInput)
    {
        step.veto = true;
    }
    else if (choice == SipFailureChoice::CancelSetup)
    {
        step.veto = true;
        // The move is refused and Back pressed instead, so the return runs through the normal
        // backward rules, including the reselection of the SIP choice.
        step.pressBack = true;
    }
    else
    {
        steps_.StorePageIndex(Index(WizardPage::Audio));
    }
    return step;
}

WizardNavigation::Step WizardNavigation::Backward(WizardPage from)
{
    switch (from)
    {
    case WizardPage::Last:
        steps_.StorePageIndex(Index(WizardPage::Video));
        break;
    case WizardPage::Video:
        steps_.StorePageIndex(Index(WizardPage::Audio));
        steps_.StopVideoPreview();
        break;
    case WizardPage::Audio:
        // The page the user goes back to: the SIP account page only while it is linked in
        // (stored as 5 without it, the next start would resume on a page never shown).
        steps_.StorePageIndex(Index(sipLinked_ ? WizardPage::SipAccount : WizardPage::SipChoice));
        break;
    case WizardPage::SipAccount:
        steps_.SetSipChoiceSelection(steps_.GetSipActivated());
        steps_.StorePageIndex(Index(WizardPage::SipChoice));
        // The account page may have disabled the forward button through IsPageComplete, and
        // Changed does not set it for the choice page, so it is enabled here. Leaving the user
        // profile backwards needs the same.
        steps_.EnableForward(true);
        break;
    case WizardPage::SipChoice:
        steps_.StorePageIndex(Index(WizardPage::UserProfile));
        break;
    case WizardPage::UserProfile:
        steps_.EnableForward(true);
        steps_.StorePageIndex(Index(WizardPage::Network));
        break;
    case WizardPage::Update:
        steps_.StorePageIndex(Index(WizardPage::Network));
        break;
    case WizardPage::Network:
    case WizardPage::Introduction:
        break;
    }
    return Step();
}

void WizardNavigation::Changed(WizardPage now)
{
    // The toolkit leaves Back disabled on the page it started on; the backward rules hold
    // there as well (a resumed run goes back from the stored page).
    steps_.EnableBack(HasPreviousPage(now));
    switch (now)
    {
    case WizardPage::SipChoice:
        // Choices 2 to 4 link the account page in, 0 and 1 leave it out.
        LinkSipPage(steps_.GetSipChoice() > SipChoice::NoSip);
        break;
    case WizardPage::SipAccount:
    case WizardPage::UserProfile:
        // Evaluated each time the page is shown, whichever direction the user came from.
        steps_.EnableForward(steps_.IsPageComplete(now));
        break;
    case WizardPage::Audio:
        steps_.MarkCalibrationNeeded();
        break;
    case WizardPage::Video:
        steps_.StartVideoPreview();
        break;
    default:
        break;
    }
    // Runs for every page, so a test dialog opened on the audio page does not outlive a move away
    // from it.
    steps_.StopAudioTests();
}

bool WizardNavigation::Cancel(WizardPage current, AbortAnswer answer)
{
    if (answer == AbortAnswer::Continue)
        return false;
    // Each page stores its own index, except the account page, which resumes at the SIP choice,
    // and the update page, which keeps the index from leaving the network page (3, the user
    // profile).
    switch (current)
    {
    case WizardPage::Introduction:
        steps_.StorePageIndex(Index(WizardPage::Introduction));
        steps_.StoreLanguage();
        break;
    case WizardPage::Network:
        steps_.ApplyNetwork();
        steps_.StorePageIndex(Index(WizardPage::Network));
        break;
    case WizardPage::UserProfile:
        steps_.StorePageIndex(Index(WizardPage::UserProfile));
        // Silent, and the result is ignored: a profile that cannot be applied does not hold up the
        // cancel.
        steps_.ApplyUserProfile(true);
        break;
    case WizardPage::SipChoice:
        steps_.StorePageIndex(Index(WizardPage::SipChoice));
        steps_.RevertSip();
        break;
    case WizardPage::SipAccount:
        steps_.StorePageIndex(Index(WizardPage::SipChoice));
        break;
    case WizardPage::Audio:
        steps_.StorePageIndex(Index(WizardPage::Audio));
        break;
    case WizardPage::Video:
        steps_.StorePageIndex(Index(WizardPage::Video));
        steps_.StopVideoPreview();
        break;
    case WizardPage::Last:
        steps_.StorePageIndex(Index(WizardPage::Last));
        break;
    case WizardPage::Update:
        break;
    }
    steps_.StopAudioTests();
    return true;
}

void WizardNavigation::Finished()
{
    steps_.StopAudioTests();
}
