// The first-run wizard's navigation without a display: resume points, the page chain with its
// run-time links, the forward, backward and cancel rules and what each step stores.
#include "gui/wizard/wizard_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records the steps' calls as short texts; answers come from its fields.
class RecordingSteps : public WizardSteps
{
public:
    std::vector<std::string> calls;
    // Page indexes are kept apart from the calls, so the tests check the order within each list
    // but not between the two.
    std::vector<int32_t> stored;
    bool inConference = false;
    // The default is neither an offered update nor a request to review the settings, so the
    // network page leads on to the user profile.
    int32_t checkResult = 0;
    bool installChecked = false;
    bool installAccepted = false;
    // Answers two questions: whether applying the profile succeeded and whether the shown page's
    // form is complete.
    bool profileComplete = true;
    // -1 stands for a SIP choice that was never made.
    int32_t sipActivated = -1;
    int32_t sipChoice = SipChoice::Create;
    bool sipApplied = true;
    int32_t failureChoice = 0;

    void StorePageIndex(int32_t index) override { stored.push_back(index); }
    bool IsInConference() override { return inConference; }
    void StoreLanguage() override { calls.push_back("language"); }
    void ApplyNetwork() override { calls.push_back("network"); }
    // The call is noted before the answer is given, so a test can also see that the check was left
    // out.
    int32_t RunConnectionCheck() override
    {
        calls.push_back("check");
        return checkResult;
    }
    void SetInstallChecked(bool checked) override { calls.push_back(checked ? "install on" : "install off"); }
    bool IsInstallChecked() override { return installChecked; }
    bool InstallUpdate() override
    {
        calls.push_back("install");
        return installAccepted;
    }
    bool ApplyUserProfile(bool silent) override
    {
        calls.push_back(silent ? "profile silent" : "profile");
        return profileComplete;
    }
    int32_t GetSipActivated() override { return sipActivated; }
    // Only noted; sipChoice stays as the test set it, so a selection made by the navigation does
    // not alter later answers.
    void SetSipChoiceSelection(int32_t activated) override
    {
        calls.push_back("select " + std::to_string(activated));
    }
    int32_t GetSipChoice() override { return sipChoice; }
    void SwitchSipOff() override { calls.push_back("sip off"); }
    // The text carries the mode's number and whether it differs from the mode before, for example
    // "sip mode 3 new" and then "sip mode 3 same".
    void PrepareSipAccount(int32_t mode, bool modeChanged) override
    {
        calls.push_back("sip mode " + std::to_string(mode) + (modeChanged ? " new" : " same"));
    }
    bool ApplySipAccount() override
    {
        calls.push_back("sip apply");
        return sipApplied;
    }
    int32_t GetSipFailureChoice() override { return failureChoice; }
    void RevertSip() override { calls.push_back("sip revert"); }
    void ApplyAudio() override { calls.push_back("audio"); }
    void ApplyVideo() override { calls.push_back("video"); }
    void FocusVideoDevices() override { calls.push_back("focus video"); }
    void StartVideoPreview() override { calls.push_back("preview on"); }
    void StopVideoPreview() override { calls.push_back("preview off"); }
    void StopAudioTests() override { calls.push_back("tests off"); }
    void MarkCalibrationNeeded() override { calls.push_back("calibrate"); }
    void EnableForward(bool enabled) override { calls.push_back(enabled ? "next on" : "next off"); }
    void EnableBack(bool enabled) override { calls.push_back(enabled ? "back on" : "back off"); }
    // Leaves no entry in calls and gives the same answer for each page, so the rows see only the
    // button change that follows from it.
    bool IsPageComplete(WizardPage page) override
    {
        (void)page;
        return profileComplete;
    }
};

using Calls = std::vector<std::string>;
using Stored = std::vector<int32_t>;

// A stored index counts only while the wizard is marked as started; otherwise even 8 leads to the
// introduction. Index 2, the update page, and values outside 0 to 8 go there too.
TEST(WizardNavigationTest, ResumePageByTheStoredIndex)
{
    const struct
    {
        bool started;
        int32_t index;
        WizardPage page;
    } rows[] = {
        {true, 0, WizardPage::Introduction},  {true, 1, WizardPage::Network},
        {true, 2, WizardPage::Introduction},  {true, 3, WizardPage::UserProfile},
        {true, 4, WizardPage::SipChoice},     {true, 5, WizardPage::SipAccount},
        {true, 6, WizardPage::Audio},         {true, 7, WizardPage::Video},
        {true, 8, WizardPage::Last},          {true, 9, WizardPage::Introduction},
        {true, -1, WizardPage::Introduction}, {false, 5, WizardPage::Introduction},
        {false, 8, WizardPage::Introduction},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResumePage(row.started, row.index), row.page) << row.started << " " << row.index;
}

TEST(WizardNavigationTest, ChainWithTheRunTimeLinks)
{
    RecordingSteps steps;
    WizardNavigation navigation(steps);
    // Built: the update and SIP account pages are not in the chain.
    EXPECT_EQ(navigation.Next(WizardPage::Network), WizardPage::UserProfile);
    EXPECT_EQ(navigation.Previous(WizardPage::UserProfile), WizardPage::Network);
    EXPECT_EQ(navigation.Next(WizardPage::SipChoice), WizardPage::Audio);
    EXPECT_EQ(navigation.Previous(WizardPage::Audio), WizardPage::SipChoice);
    // The update page knows its neighbours even while it is not in the chain, so going on or back
    // from it works regardless of the link.
    EXPECT_EQ(navigation.Next(WizardPage::Update), WizardPage::UserProfile);
    EXPECT_EQ(navigation.Previous(WizardPage::Update), WizardPage::Network);
    // The link works in both directions: the choice page leads to the account page, and Audio goes
    // back to it. Changing one direction alone would make Back skip a page the user has just seen.
    navigation.LinkSipPage(true);
    EXPECT_EQ(navigation.Next(WizardPage::SipChoice), WizardPage::SipAccount);
    EXPECT_EQ(navigation.Next(WizardPage::SipAccount), WizardPage::Audio);
    EXPECT_EQ(navigation.Previous(WizardPage::Audio), WizardPage::SipAccount);
    EXPECT_EQ(navigation.Previous(WizardPage::SipAccount), WizardPage::SipChoice);
    navigation.LinkSipPage(false);
    EXPECT_EQ(navigation.Next(WizardPage::SipChoice), WizardPage::Audio);
    // The connection check's update answer puts the update page after the network page.
    steps.checkResult = ConnectionCheckResult::UpdateAvailable;
    // The step's result is not needed here; the call is made for its effect on the link behind the
    // network page.
    navigation.Forward(WizardPage::Network);
    EXPECT_EQ(navigation.Next(WizardPage::Network), WizardPage::Update);
    steps.checkResult = 0;
    // A later check without an update takes the page out again, so an old answer does not linger
    // in the chain.
    navigation.Forward(WizardPage::Network);
    EXPECT_EQ(navigation.Next(WizardPage::Network), WizardPage::UserProfile);
}

// The network page vetoes the ordinary page change in each row, because the target is known only
// after the check; the step itself names the page to show. With ReviewSettings nothing is shown,
// though the index is still stored.
TEST(WizardNavigationTest, ForwardFromTheNetworkPage)
{
    const struct
    {
        const char* what;
        bool inConference;
        int32_t checkResult;
        bool show;
        WizardPage target;
        Calls calls;
    } rows[] = {
        {"in a conference: no check, no update",
         true,
         ConnectionCheckResult::UpdateAvailable,
         true,
         WizardPage::UserProfile,
         {"network"}},
        {"an update offered",
         false,
         ConnectionCheckResult::UpdateAvailable,
         true,
         WizardPage::Update,
         {"network", "check", "install on"}},
        {"review the settings",
         false,
         ConnectionCheckResult::ReviewSettings,
         false,
         WizardPage::UserProfile,
         {"network", "check"}},
        {"anything else", false, 0, true, WizardPage::UserProfile, {"network", "check"}},
        {"an error row", false, 3, true, WizardPage::UserProfile, {"network", "check"}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        // The conference row also sets an update answer. Its calls lack "check", which proves that
        // the answer was never asked for.
        steps.inConference = row.inConference;
        steps.checkResult = row.checkResult;
        WizardNavigation navigation(steps);
        const WizardNavigation::Step step = navigation.Forward(WizardPage::Network);
        EXPECT_TRUE(step.veto) << row.what;
        EXPECT_EQ(step.show, row.show) << row.what;
        // The target has a meaning only when show is set, so it is not compared for the row that
        // shows nothing.
        if (row.show)
        {
            EXPECT_EQ(step.target, row.target) << row.what;
        }
        EXPECT_EQ(steps.calls, row.calls) << row.what;
        // 3, the user profile, is stored even when the update page comes next, since index 2 is no
        // resume point. A run ended on the update page thus continues behind it.
        EXPECT_EQ(steps.stored, Stored{3}) << row.what;
    }
}

// Leaving a page applies its part and stores where a later run should resume; a veto stores
// nothing, so the old resume point stays. The SIP choice page stores 4, itself, when the account
// page may follow, and 6, Audio, for no SIP.
TEST(WizardNavigationTest, ForwardStepsStoreTheNextPageAndVetoFailures)
{
    const struct
    {
        const char* what;
        WizardPage from;
        // A lambda without captures converts to this plain function pointer; null means that the
        // recorder's defaults are used.
        void (*arrange)(RecordingSteps&, WizardNavigation&);
        bool veto;
        // Tells the caller to go back a page after the veto, as when the SIP setup is cancelled.
        bool pressBack;
        // Tells the caller to end the wizard without marking it finished, as when an update is to
        // be installed.
        bool endUnfinished;
        Stored stored;
        Calls calls;
    } rows[] = {
        {"introduction", WizardPage::Introduction, nullptr, false, false, false, {1}, {}},
        {"update ticked and accepted",
         WizardPage::Update,
         [](RecordingSteps& s, WizardNavigation&)
         {
             // An accepted install holds the page and ends the run. No index is stored, so the one
             // written when the network page was left remains.
             s.installChecked = true;
             s.installAccepted = true;
         },
         true,
         false,
         true,
         {},
         {"install"}},
        {"update ticked and refused",
         WizardPage::Update,
         [](RecordingSteps& s, WizardNavigation&) { s.installChecked = true; },
         true,
         false,
         false,
         {},
         {"install"}},
        {"update not ticked", WizardPage::Update, nullptr, false, false, false, {}, {}},
        {"user profile complete",
         WizardPage::UserProfile,
         [](RecordingSteps& s, WizardNavigation&) { s.sipActivated = 2; },
         false,
         false,
         false,
         {4},
         {"profile", "select 2"}},
        {"user profile incomplete",
         WizardPage::UserProfile,
         [](RecordingSteps& s, WizardNavigation&) { s.profileComplete = false; },
         true,
         false,
         false,
         {},
         {"profile"}},
        {"no SIP",
         WizardPage::SipChoice,
         [](RecordingSteps& s, WizardNavigation&) { s.sipChoice = SipChoice::NoSip; },
         false,
         false,
         false,
         {6},
         {"sip off"}},
        {"create, the mode it had",
         WizardPage::SipChoice,
         nullptr,
         false,
         false,
         false,
         {4},
         {"sip mode 4 same"}},
        {"other provider, a new mode",
         WizardPage::SipChoice,
         [](RecordingSteps& s, WizardNavigation&) { s.sipChoice = SipChoice::OtherProvider; },
         false,
         false,
         false,
         {4},
         {"sip mode 2 new"}},
        {"keep",
         WizardPage::SipChoice,
         [](RecordingSteps& s, WizardNavigation&) { s.sipChoice = SipChoice::Keep; },
         false,
         false,
         false,
         {4},
         {"sip mode 0 new"}},
        {"SIP account done", WizardPage::SipAccount, nullptr, false, false, false, {6}, {"sip apply"}},
        {"SIP account: adapt input",
         WizardPage::SipAccount,
         [](RecordingSteps& s, WizardNavigation&)
         {
             // Adapting the input keeps the user on the account page: a veto, no step back and no
             // new index.
             s.sipApplied = false;
             s.failureChoice = SipFailureChoice::AdaptInput;
         },
         true,
         false,
         false,
         {},
         {"sip apply"}},
        {"SIP account: cancel setup",
         WizardPage::SipAccount,
         [](RecordingSteps& s, WizardNavigation&)
         {
             // Cancelling also vetoes the step forward, but asks for Back in its place. The index
             // is left to that backward step.
             s.sipApplied = false;
             s.failureChoice = SipFailureChoice::CancelSetup;
         },
         true,
         true,
         false,
         {},
         {"sip apply"}},
        {"SIP account: failed, go on",
         WizardPage::SipAccount,
         [](RecordingSteps& s, WizardNavigation&)
         {
             // With a failure choice of 0 the wizard goes on to Audio and stores 6, just as after
             // a successful setup.
             s.sipApplied = false;
             s.failureChoice = 0;
         },
         false,
         false,
         false,
         {6},
         {"sip apply"}},
        {"audio", WizardPage::Audio, nullptr, false, false, false, {7}, {"audio", "focus video"}},
        {"video releases the preview",
         WizardPage::Video,
         nullptr,
         false,
         false,
         false,
         {8},
         {"video", "preview off"}},
        {"last", WizardPage::Last, nullptr, false, false, false, {}, {}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        WizardNavigation navigation(steps);
        if (row.arrange)
            row.arrange(steps, navigation);
        const WizardNavigation::Step step = navigation.Forward(row.from);
        EXPECT_EQ(step.veto, row.veto) << row.what;
        // Unlike the network page, these pages leave the page change to the wizard itself, so no
        // target is named.
        EXPECT_FALSE(step.show) << row.what;
        EXPECT_EQ(step.pressBack, row.pressBack) << row.what;
        EXPECT_EQ(step.endUnfinished, row.endUnfinished) << row.what;
        EXPECT_EQ(steps.stored, row.stored) << row.what;
        EXPECT_EQ(steps.calls, row.calls) << row.what;
    }
}

// The navigation remembers the last SIP mode and passes on whether the choice changed it. It
// begins with Create, so the first Import is "new" and the second "same".
TEST(WizardNavigationTest, TheSipModeFollowsTheChoiceOnlyWhenItChanges)
{
    RecordingSteps steps;
    WizardNavigation navigation(steps);
    EXPECT_EQ(navigation.GetSipMode(), SipChoice::Create);
    steps.sipChoice = SipChoice::Import;
    navigation.Forward(WizardPage::SipChoice);
    EXPECT_EQ(navigation.GetSipMode(), SipChoice::Import);
    navigation.Forward(WizardPage::SipChoice);
    EXPECT_EQ(steps.calls, (Calls{"sip mode 3 new", "sip mode 3 same"}));
    // No SIP leaves the mode.
    steps.sipChoice = SipChoice::NoSip;
    // Switching SIP off calls another step and leaves the remembered mode, so choosing Import
    // again afterwards would not count as a change.
    navigation.Forward(WizardPage::SipChoice);
    EXPECT_EQ(navigation.GetSipMode(), SipChoice::Import);
}

// Going back stores the index of the page gone back to, for example 7 from the last page to Video.
// From the network page nothing is stored. Next is switched on again when leaving the user profile
// and the SIP account, the two pages whose incomplete form can switch it off.
TEST(WizardNavigationTest, BackwardStepsStoreThePageGoneBackTo)
{
    const struct
    {
        const char* what;
        WizardPage from;
        bool sipLinked;
        Stored stored;
        Calls calls;
    } rows[] = {
        {"last", WizardPage::Last, false, {7}, {}},
        {"video releases the preview", WizardPage::Video, false, {6}, {"preview off"}},
        {"audio to the linked SIP account page", WizardPage::Audio, true, {5}, {}},
        {"audio to the SIP choice page", WizardPage::Audio, false, {4}, {}},
        {"SIP account", WizardPage::SipAccount, true, {4}, {"select 1", "next on"}},
        {"SIP choice", WizardPage::SipChoice, false, {3}, {}},
        {"user profile", WizardPage::UserProfile, false, {1}, {"next on"}},
        {"update", WizardPage::Update, false, {1}, {}},
        {"network", WizardPage::Network, false, {}, {}},
        {"introduction", WizardPage::Introduction, false, {}, {}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        // Differs from the default -1, so "select 1" shows that the stored activation was really
        // read.
        steps.sipActivated = 1;
        WizardNavigation navigation(steps);
        // Set by hand because the way back from Audio depends on it: index 5 with the account page
        // linked, 4 without.
        navigation.LinkSipPage(row.sipLinked);
        const WizardNavigation::Step step = navigation.Backward(row.from);
        EXPECT_FALSE(step.veto) << row.what;
        EXPECT_EQ(steps.stored, row.stored) << row.what;
        EXPECT_EQ(steps.calls, row.calls) << row.what;
    }
}

// Changed runs once a page is shown. It first sets the Back button, then does the page's own part,
// and stops the audio tests last. On the SIP choice page the current choice also decides whether
// the account page is linked.
TEST(WizardNavigationTest, ShownPagesLinkEnableAndStartTheirParts)
{
    const struct
    {
        const char* what;
        WizardPage now;
        int32_t sipChoice;
        // Matters for the pages with a form, the user profile and the SIP account, where it
        // decides between "next on" and "next off".
        bool complete;
        // Only the SIP choice page sets the link. The other rows also have Create as their choice
        // and still expect false, the state of a new navigation.
        bool linked;
        Calls calls;
    } rows[] = {
        {"SIP choice: create links the account page",
         WizardPage::SipChoice,
         SipChoice::Create,
         true,
         true,
         {"back on", "tests off"}},
        {"SIP choice: other provider links it",
         WizardPage::SipChoice,
         SipChoice::OtherProvider,
         true,
         true,
         {"back on", "tests off"}},
        {"SIP choice: no SIP unlinks it",
         WizardPage::SipChoice,
         SipChoice::NoSip,
         true,
         false,
         {"back on", "tests off"}},
        {"SIP choice: keep unlinks it",
         WizardPage::SipChoice,
         SipChoice::Keep,
         true,
         false,
         {"back on", "tests off"}},
        {"user profile complete",
         WizardPage::UserProfile,
         SipChoice::Create,
         true,
         false,
         {"back on", "next on", "tests off"}},
        {"user profile blank",
         WizardPage::UserProfile,
         SipChoice::Create,
         false,
         false,
         {"back on", "next off", "tests off"}},
        {"SIP account incomplete",
         WizardPage::SipAccount,
         SipChoice::Create,
         false,
         false,
         {"back on", "next off", "tests off"}},
        {"audio", WizardPage::Audio, SipChoice::Create, true, false, {"back on", "calibrate", "tests off"}},
        {"video", WizardPage::Video, SipChoice::Create, true, false, {"back on", "preview on", "tests off"}},
        {"last", WizardPage::Last, SipChoice::Create, true, false, {"back on", "tests off"}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        steps.sipChoice = row.sipChoice;
        steps.profileComplete = row.complete;
        WizardNavigation navigation(steps);
        navigation.Changed(row.now);
        EXPECT_EQ(navigation.IsSipPageLinked(), row.linked) << row.what;
        EXPECT_EQ(steps.calls, row.calls) << row.what;
        // Showing a page must not move the resume point; that is left to forward, backward and
        // cancel.
        EXPECT_TRUE(steps.stored.empty()) << row.what;
    }
}

// A run resumed on the stored page: the page shown, its buttons and the SIP account page's link
// as the wizard starts on it, and what Back does from there (the SIP choice page's own
// selection for the stored activation is checked through the window).
TEST(WizardNavigationTest, AResumedRunStartsOnTheStoredPageWithItsButtonsAndGoesBackFromIt)
{
    // Each row follows one start: the stored values give the page, showing it gives buttons and
    // link, and Back gives the page and index before it. Rows that begin on the introduction have
    // no way back, so their last three fields are not read.
    const struct
    {
        const char* what;
        bool started;
        int32_t index;
        int32_t activated; // gui/sip/activated as stored
        bool complete;     // the page's own forward rule
        WizardPage page;
        const char* forwardLabel;
        // A run resumed on the account page or on Audio has not shown the SIP choice page, so the
        // link is still off. That is why Back from Audio leads to the choice page and stores 4
        // instead of 5.
        bool linked;
        Calls shownCalls;
        WizardPage backTo;
        Stored backStored;
        Calls backCalls;
    } rows[] = {
        {"introduction",
         true,
         0,
         -1,
         true,
         WizardPage::Introduction,
         "Next",
         false,
         {"back off", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
        {"network",
         true,
         1,
         -1,
         true,
         WizardPage::Network,
         "Next",
         false,
         {"back on", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
        {"the update page is no resume point",
         true,
         2,
         -1,
         true,
         WizardPage::Introduction,
         "Next",
         false,
         {"back off", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
        {"user profile with names",
         true,
         3,
         -1,
         true,
         WizardPage::UserProfile,
         "Next",
         false,
         {"back on", "next on", "tests off"},
         WizardPage::Network,
         {1},
         {"next on"}},
        {"user profile without names",
         true,
         3,
         -1,
         false,
         WizardPage::UserProfile,
         "Next",
         false,
         {"back on", "next off", "tests off"},
         WizardPage::Network,
         {1},
         {"next on"}},
        {"SIP choice, no choice ever made: create, the account page linked",
         true,
         4,
         -1,
         true,
         WizardPage::SipChoice,
         "Next",
         true,
         {"back on", "tests off"},
         WizardPage::UserProfile,
         {3},
         {}},
        {"SIP choice after SIP was switched off: keep",
         true,
         4,
         0,
         true,
         WizardPage::SipChoice,
         "Next",
         false,
         {"back on", "tests off"},
         WizardPage::UserProfile,
         {3},
         {}},
        {"SIP choice with an own-service account: keep",
         true,
         4,
         2,
         true,
         WizardPage::SipChoice,
         "Next",
         false,
         {"back on", "tests off"},
         WizardPage::UserProfile,
         {3},
         {}},
        {"SIP account, its form incomplete",
         true,
         5,
         -1,
         false,
         WizardPage::SipAccount,
         "Next",
         false,
         {"back on", "next off", "tests off"},
         WizardPage::SipChoice,
         {4},
         {"select -1", "next on"}},
        {"SIP account, its form complete",
         true,
         5,
         1,
         true,
         WizardPage::SipAccount,
         "Next",
         false,
         {"back on", "next on", "tests off"},
         WizardPage::SipChoice,
         {4},
         {"select 1", "next on"}},
        {"audio: back to the SIP choice page",
         true,
         6,
         0,
         true,
         WizardPage::Audio,
         "Next",
         false,
         {"back on", "calibrate", "tests off"},
         WizardPage::SipChoice,
         {4},
         {}},
        {"video",
         true,
         7,
         0,
         true,
         WizardPage::Video,
         "Next",
         false,
         {"back on", "preview on", "tests off"},
         WizardPage::Audio,
         {6},
         {"preview off"}},
        {"last page reads Finish",
         true,
         8,
         0,
         true,
         WizardPage::Last,
         "Finish",
         false,
         {"back on", "tests off"},
         WizardPage::Video,
         {7},
         {}},
        {"an index past the last page",
         true,
         9,
         0,
         true,
         WizardPage::Introduction,
         "Next",
         false,
         {"back off", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
        {"a negative index",
         true,
         -2,
         0,
         true,
         WizardPage::Introduction,
         "Next",
         false,
         {"back off", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
        {"a finished wizard starts from the introduction",
         false,
         5,
         0,
         true,
         WizardPage::Introduction,
         "Next",
         false,
         {"back off", "tests off"},
         WizardPage::Introduction,
         {},
         {}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        steps.sipActivated = row.activated;
        steps.profileComplete = row.complete;
        // The SIP choice page built with the stored activation: "create" without a choice ever
        // made, "keep" after one.
        steps.sipChoice = row.activated < 0 ? SipChoice::Create : SipChoice::Keep;
        // New for each row, so the link starts switched off, as it does when the wizard is opened.
        WizardNavigation navigation(steps);
        const WizardPage page = ResumePage(row.started, row.index);
        // A wrong page ends the whole test, since the other expectations of the row would describe
        // a different page.
        ASSERT_EQ(page, row.page) << row.what;
        navigation.Changed(page);
        EXPECT_EQ(steps.calls, row.shownCalls) << row.what;
        // Compares the characters of the labels, not the two pointers.
        EXPECT_STREQ(ForwardLabel(page), row.forwardLabel) << row.what;
        EXPECT_EQ(navigation.IsSipPageLinked(), row.linked) << row.what;
        EXPECT_TRUE(steps.stored.empty()) << row.what;

        // Removes the calls made by showing the page, so that those of going back can be compared
        // alone.
        steps.calls.clear();
        if (!HasPreviousPage(page))
            continue;
        // Asked before Backward, so it gives the neighbour as it stands when the page has just
        // been shown.
        EXPECT_EQ(navigation.Previous(page), row.backTo) << row.what;
        const WizardNavigation::Step step = navigation.Backward(page);
        EXPECT_FALSE(step.veto) << row.what;
        EXPECT_EQ(steps.stored, row.backStored) << row.what;
        EXPECT_EQ(steps.calls, row.backCalls) << row.what;
    }
}

// Leaving keeps what suits the page: the language, the network settings or the profile without
// messages. The SIP choice is reverted and the video preview released. The SIP account page stores
// 4, so the next run begins at the choice before it, and the update page stores nothing.
TEST(WizardNavigationTest, CancelSavesTheCurrentPageAsResumePoint)
{
    const struct
    {
        WizardPage current;
        Stored stored;
        Calls calls;
    } rows[] = {
        {WizardPage::Introduction, {0}, {"language", "tests off"}},
        {WizardPage::Network, {1}, {"network", "tests off"}},
        {WizardPage::Update, {}, {"tests off"}},
        {WizardPage::UserProfile, {3}, {"profile silent", "tests off"}},
        {WizardPage::SipChoice, {4}, {"sip revert", "tests off"}},
        {WizardPage::SipAccount, {4}, {"tests off"}},
        {WizardPage::Audio, {6}, {"tests off"}},
        {WizardPage::Video, {7}, {"preview off", "tests off"}},
        {WizardPage::Last, {8}, {"tests off"}},
    };
    for (const auto& row : rows)
    {
        RecordingSteps steps;
        WizardNavigation navigation(steps);
        EXPECT_TRUE(navigation.Cancel(row.current, AbortAnswer::Leave));
        EXPECT_EQ(steps.stored, row.stored) << static_cast<int>(row.current);
        EXPECT_EQ(steps.calls, row.calls) << static_cast<int>(row.current);
        // "Continue wizard" keeps the page and stores nothing.
        RecordingSteps kept;
        // Has a recorder of its own, so that the calls of the confirmed cancel above do not hide
        // one made here by mistake.
        WizardNavigation same(kept);
        EXPECT_FALSE(same.Cancel(row.current, AbortAnswer::Continue));
        EXPECT_TRUE(kept.stored.empty());
        EXPECT_TRUE(kept.calls.empty());
    }
}

// Leaving the network page stores 3 and cancelling on the update page adds nothing, so the list
// holds that single entry. The next run then resumes on the user profile, as index 3 does in the
// resume table.
TEST(WizardNavigationTest, CancelOnTheUpdatePageKeepsTheIndexStoredWhenTheNetworkPageWasLeft)
{
    RecordingSteps steps;
    steps.checkResult = ConnectionCheckResult::UpdateAvailable;
    WizardNavigation navigation(steps);
    navigation.Forward(WizardPage::Network);
    navigation.Cancel(WizardPage::Update, AbortAnswer::Leave);
    EXPECT_EQ(steps.stored, Stored{3});
}

} // namespace
