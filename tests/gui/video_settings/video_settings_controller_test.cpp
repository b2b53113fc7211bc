// The video settings controller without a display: capture runs while the preview has a user or a
// conference runs and capture is not switched off; starts within 500 ms fold into one (a stop drops a
// start still waiting); property changes reach the device at most every 250 ms and the last one always;
// a device change loads the device's property defaults; the stored resolution and device are matched
// again; "No video device" and the gone-device message are shown once; the flips' events.
#include "gui/video_settings/video_settings_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "languages/service/language.h"
#include "mods/video/video.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Keeps the messages instead of showing them, joined as "caption|message", so that one string
// comparison checks both parts. The controller owns the object; the fixture looks into it through
// a plain pointer.
struct Prompts : VideoSettingsPrompts
{
    std::vector<std::string> shown;
    void ShowVideoError(wxWindow*, const std::string& caption, const std::string& message) override
    {
        shown.push_back(caption + "|" + message);
    }
};

// Notes the values told for property 0, in order, and the last availability told. Values of other
// properties are dropped, so a test that counts notices sees property 0 alone.
struct RecordingView : VideoSettingsView
{
    std::vector<double> brightness;
    // Starts as true, so a later false can only come from the controller's own notice.
    bool propertiesAvailable = true;
    void SetProperty(int property, double value) override
    {
        if (property == 0)
            brightness.push_back(value);
    }
    void SetPropertiesAvailable(bool available) override { propertiesAvailable = available; }
    void SetEnabled(bool) override {}
};

// Builds a device with a single port. With brightness set, property 0 is offered with the default
// 0.3, which differs from the 0.5 the tests expect for a device that offers nothing, so the two
// cases cannot be confused.
VideoDeviceInfo Camera(const std::string& name, const std::string& path, bool brightness)
{
    VideoDeviceInfo device;
    device.name = name;
    device.devicePath = path;
    device.hostApiIndex = 1;
    VideoPortInfo port;
    port.name = "Camera 1";
    device.ports.push_back(port);
    device.defaultPort = 0;
    if (brightness)
    {
        device.availability[0] = 1;
        device.defaults[0] = 0.3;
    }
    return device;
}

// Runs the controller on a clock that the tests move by hand and a recorder for the events it
// sends. Nothing here waits in real time: a 500 ms limit is passed by adding to nowMs_ and calling
// the 100 ms timer.
class VideoSettingsControllerTest : public ::testing::Test
{
protected:
    // The profile is loaded before the controller is made. A failed load ends the test here, since
    // its body is not run after a fatal failure in SetUp.
    void SetUp() override
    {
        ASSERT_TRUE(Config::GetInstance()->Load(dir_.File("profile.ini")));
        Make();
    }
    // The controller goes first, while the clock its time source reads through this fixture, the
    // recorder and the profile directory still exist.
    void TearDown() override { controller_.reset(); }

    // Replaces the controller but leaves Config as it is, which is how a test plays a restart of
    // the program with the settings stored so far.
    void Make()
    {
        // Destroys the old controller before the new one is built; the assignment below alone
        // would have both alive for a moment. From here until prompts_ is set again the old
        // pointer is dangling.
        controller_.reset();
        auto prompts = std::make_unique<Prompts>();
        // Taken before the move, which leaves the local pointer empty. It stays valid until the
        // controller that now owns the prompts is replaced or dropped.
        prompts_ = prompts.get();
        controller_ =
            std::make_unique<VideoSettingsController>(nullptr, std::move(prompts), [this] { return nowMs_; });
    }
    // Brings the controller to its working state: the device list first, then the stored settings
    // that are matched against it. The events of loading are cleared, so counts in a test begin at
    // zero. By default device 0 offers brightness and device 1 offers no property.
    void Ready(const VideoDeviceList& devices = {Camera("Test camera", "test", true),
                                                 Camera("USB", "/dev/video0", false)})
    {
        controller_->InitDeviceList(devices, 0);
        controller_->LoadConfig(true);
        events_.Clear();
    }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the timer call, so the controller sees the new time: Tick(3)
            // makes calls at 100, 200 and 300 ms from now.
            nowMs_ += 100;
            controller_->OnTimer100ms();
        }
    }
    // Counts what the recorder still holds. The tests rely on an event taken with Next being gone
    // from this number.
    size_t Count(int32_t type) { return events_.Count(type); }

    TempDir dir_;
    uint32_t nowMs_ = 50000;
    // Only the event types listed here are recorded, so a total of zero speaks for these five and
    // not for other events.
    EventRecorder events_{{EventId::RunVideo, EventId::StopVideo, EventId::SetVideoParams,
                           EventId::SetVideoInputProperty, EventId::SetVideoInputVerticalFlip}};
    Prompts* prompts_ = nullptr;
    std::unique_ptr<VideoSettingsController> controller_;
};

// Two independent wishes keep capture on. The first one starts it, the second adds nothing,
// dropping the preview leaves it on for the conference, and only the end of the last wish stops
// it.
TEST_F(VideoSettingsControllerTest, CaptureRunsWhileThePreviewOrAConferenceWantsIt)
{
    Ready();
    controller_->AddPreviewUser();
    EXPECT_EQ(1u, Count(EventId::RunVideo));
    EXPECT_TRUE(controller_->IsCaptureRunning());
    // Moves past the 500 ms in which a start would be held back. A needless second start would
    // therefore go out at once and be counted.
    nowMs_ += 600;
    controller_->SetInConference(true); // running with the same parameters: nothing new
    EXPECT_EQ(1u, Count(EventId::RunVideo));
    controller_->RemovePreviewUser();
    EXPECT_EQ(0u, Count(EventId::StopVideo));
    events_.Clear();
    controller_->SetInConference(true); // the value held: no event
    EXPECT_EQ(0u, events_.Count());
    controller_->SetInConference(false);
    EXPECT_EQ(1u, Count(EventId::StopVideo));
    EXPECT_FALSE(controller_->IsCaptureRunning());
}

// With capture switched off, a preview user still causes the parameters to be sent, but no start.
// The wish is remembered: switching capture on again starts it without a new preview user.
TEST_F(VideoSettingsControllerTest, DeactivatedCaptureNeitherStartsNorStops)
{
    Ready();
    controller_->SetCaptureDeactivated(nullptr, true, false);
    events_.Clear();
    controller_->AddPreviewUser();
    EXPECT_EQ(1u, Count(EventId::SetVideoParams));
    EXPECT_EQ(0u, Count(EventId::RunVideo));
    EXPECT_EQ(0u, Count(EventId::StopVideo));
    controller_->SetCaptureDeactivated(nullptr, false, false);
    EXPECT_EQ(1u, Count(EventId::RunVideo));
}

// The first start goes out at 0 ms, and both resolution changes fall at 100 ms, so their starts
// are held and joined until 500 ms have passed since the first.
TEST_F(VideoSettingsControllerTest, StartsWithin500MsBecomeOneWithTheOrOfTheirFlags)
{
    Ready();
    controller_->AddPreviewUser();
    events_.Clear();
    nowMs_ += 100;
    controller_->SetResolution(nullptr, 2, false); // new parameters: a start, held
    controller_->SetResolution(nullptr, 1, false);
    EXPECT_EQ(0u, Count(EventId::RunVideo));
    EXPECT_TRUE(controller_->IsRunPending());
    Tick(3); // 400 ms after the start
    EXPECT_EQ(0u, Count(EventId::RunVideo));
    // The fourth tick reaches 100 + 4 x 100 = 500 ms after the first start, the moment the held
    // one is let go.
    Tick();
    RefPtr<Event> run = events_.Next(EventId::RunVideo, 0);
    ASSERT_TRUE(run);
    // Compares the whole field, so a flag too many fails just as a missing one does.
    EXPECT_EQ(1, static_cast<const RunVideoEvent&>(*run).reason);
    // One more second of ticks shows that the second resolution change has no start of its own
    // left.
    Tick(10);
    EXPECT_EQ(0u, Count(EventId::RunVideo));
}

// Closing the preview right after opening it leaves the camera off: the held start is dropped.
TEST_F(VideoSettingsControllerTest, AStopDropsAStartStillWaiting)
{
    // The first start and stop go out at once. The second start, 100 ms later, is held, and the
    // stop that follows must remove it rather than let the timer send it to a preview already
    // closed.
    Ready();
    controller_->AddPreviewUser();
    controller_->RemovePreviewUser();
    nowMs_ += 100;
    controller_->AddPreviewUser(); // within 500 ms: held
    controller_->RemovePreviewUser();
    events_.Clear();
    Tick(10);
    EXPECT_EQ(0u, Count(EventId::RunVideo));
    EXPECT_FALSE(controller_->IsCaptureRunning());
    EXPECT_FALSE(controller_->IsRunPending());
}

// The drag makes 21 changes, from 0.0 to 1.0, at 0 to 1000 ms. With 250 ms between events there is
// room for those at 0, 250, 500, 750 and 1000 ms, hence the bound of five.
TEST_F(VideoSettingsControllerTest, PropertyChangesAreSentAtMostEvery250MsAndTheLastAlways)
{
    Ready();
    // Puts a full second behind the setup, so that the first change of the drag is not held
    // because of something sent before.
    nowMs_ += 1000;
    for (int step = 0; step <= 20; ++step) // a drag over one second, every 50 ms
    {
        controller_->SetProperty(nullptr, 0, step / 20.0, false);
        nowMs_ += 50;
        if (step % 2 == 1)
            controller_->OnTimer100ms();
    }
    const std::vector<RefPtr<Event>> sent = events_.Kept();
    std::vector<double> values;
    for (const RefPtr<Event>& event : sent)
    {
        if (event->GetTypeId() == EventId::SetVideoInputProperty)
            values.push_back(static_cast<const SetVideoInputPropertyEvent&>(*event).value);
    }
    EXPECT_LE(values.size(), 5u);
    // 300 ms are longer than the 250 ms limit, so a value held at the end of the drag has gone out
    // by now.
    Tick(3);
    RefPtr<Event> last;
    // Takes the events one by one without waiting; the last one kept is the newest, which must
    // carry 20 / 20.0 = 1.0.
    while (RefPtr<Event> next = events_.Next(EventId::SetVideoInputProperty, 0))
        last = next;
    ASSERT_TRUE(last);
    EXPECT_EQ(1.0, static_cast<const SetVideoInputPropertyEvent&>(*last).value);
}

// Device 0 brings its own 0.3 for property 0. Device 1 offers nothing, so properties 0 and 1 both
// go to 0.5, even the 0.9 set by hand just before, and the view is told that no properties are
// available.
TEST_F(VideoSettingsControllerTest, ADeviceChangeLoadsItsPropertyDefaults)
{
    Ready();
    RecordingView view;
    controller_->AddView(&view);
    EXPECT_EQ(0.3, controller_->GetProperty(0));
    EXPECT_TRUE(controller_->IsAvailable(VideoSettingsController::FirstProperty));
    EXPECT_FALSE(controller_->IsAvailable(VideoSettingsController::FirstPropertyAuto));
    controller_->SetProperty(nullptr, 1, 0.9, false); // not offered, still kept
    controller_->SetDevice(nullptr, 1, false);
    EXPECT_EQ(0.5, controller_->GetProperty(0));
    EXPECT_EQ(0.5, controller_->GetProperty(1));
    EXPECT_FALSE(controller_->ArePropertiesAvailable());
    EXPECT_FALSE(view.propertiesAvailable);
    EXPECT_FALSE(controller_->IsAvailable(VideoSettingsController::FirstProperty));
    // The view is a local object and the controller lives until TearDown, so it must be taken out
    // before it goes out of scope.
    controller_->RemoveView(&view);
}

// Width and height decide, not the stored index: 640 x 480 is found at position 2 and 1024 x 768
// at 5, while 641 x 480 matches nothing and falls back to 0. The position found is written back to
// the profile.
TEST_F(VideoSettingsControllerTest, StoredResolutionIsMatchedBySizeAndRewritten)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t position;
    };
    for (const Case& c : {Case{640, 480, 2}, Case{1024, 768, 5}, Case{641, 480, 0}})
    {
        Config* config = Config::GetInstance();
        config->SetVideoTransmissionResolutionX(c.width);
        config->SetVideoTransmissionResolutionY(c.height);
        // None of the expected positions is 4, so an index simply taken over from the profile
        // would fail each row.
        config->SetVideoTransmissionResolutionIndex(4);
        Make();
        Ready();
        EXPECT_EQ(c.position, controller_->GetSelection(VideoList::Resolutions)) << c.width;
        EXPECT_EQ(c.position, config->GetVideoTransmissionResolutionIndex());
    }
}

// The choice reaches the device side at once, but the profile is read only after SaveConfig, which
// stores the size as well as sending it on.
TEST_F(VideoSettingsControllerTest, AChosenResolutionIsStoredAndSentOnApply)
{
    Ready();
    controller_->AddPreviewUser();
    // More than 500 ms after the preview's start, so the start for the new resolution is sent at
    // once instead of being held.
    nowMs_ += 600;
    events_.Clear();
    controller_->SetResolution(nullptr, 2, false);
    RefPtr<Event> params = events_.Next(EventId::SetVideoParams, 0);
    ASSERT_TRUE(params);
    EXPECT_EQ(640, static_cast<const SetVideoParamsEvent&>(*params).parameters.width);
    EXPECT_EQ(1u, Count(EventId::RunVideo));
    controller_->SaveConfig(false);
    EXPECT_EQ(640, Config::GetInstance()->GetVideoTransmissionResolutionX());
    EXPECT_EQ(480, Config::GetInstance()->GetVideoTransmissionResolutionY());
}

TEST_F(VideoSettingsControllerTest, StoredDeviceFoundByItsPathWhenItMoved)
{
    Ready();
    controller_->SetDevice(nullptr, 1, false);
    controller_->SaveConfig(false);
    Make();
    // The saved device was at index 1, where "Test camera" stands now. Expecting index 2 shows
    // that the stored index alone is not enough to choose it.
    controller_->InitDeviceList({Camera("Other", "/dev/video4", false), Camera("Test camera", "test", true),
                                 Camera("USB", "/dev/video0", false)},
                                1);
    controller_->LoadConfig(true);
    EXPECT_EQ(2, controller_->GetSelection(VideoList::Devices));
    EXPECT_TRUE(prompts_->shown.empty());
}

TEST_F(VideoSettingsControllerTest, AGoneDeviceIsReportedOnceAndAFreshProfileNever)
{
    Config* config = Config::GetInstance();
    // An index of -1 stands for a profile without a chosen device: no message appears, although a
    // device name is stored.
    config->SetVideoDeviceIndex(-1);
    config->SetVideoInputDeviceName("Gone cam");
    Ready();
    EXPECT_TRUE(prompts_->shown.empty());
    // Index 3 lies past the two devices, and neither the name nor the path is in the list. The
    // name is set again so that this half does not rest on what the first load left in the
    // profile.
    config->SetVideoDeviceIndex(3);
    config->SetVideoInputDeviceName("Gone cam");
    config->SetVideoInputDeviceBusInfo("/dev/video9");
    Make();
    Ready();
    ASSERT_EQ(1u, prompts_->shown.size());
    // A match at position 0, with the "|" included, checks the complete caption. The line breaks
    // around the name below check that it stands on a line of its own.
    EXPECT_EQ(0u, prompts_->shown[0].find("Video configuration could not be restored|"));
    EXPECT_NE(std::string::npos, prompts_->shown[0].find("\nDevice name: Gone cam\n"));
    EXPECT_EQ(0, controller_->GetSelection(VideoList::Devices));
}

// The second controller has new, empty prompts and must stay silent, so the fact that the message
// was shown has to outlive the controller that showed it.
TEST_F(VideoSettingsControllerTest, NoDeviceIsShownOnceAcrossLoads)
{
    Ready({});
    ASSERT_EQ(1u, prompts_->shown.size());
    EXPECT_EQ("No video device|Cannot find any video capture device.", prompts_->shown[0]);
    controller_->AddPreviewUser();
    EXPECT_EQ(0u, Count(EventId::RunVideo));
    Make();
    Ready({});
    EXPECT_TRUE(prompts_->shown.empty());
}

// A capture change before any device list exists reads nothing past the lists.
TEST_F(VideoSettingsControllerTest, ACaptureChangeBeforeTheListsSendsEmptyParameters)
{
    // SetUp has made the controller, but Ready was not called, so there are no devices or
    // resolutions to look up. The parameters are still sent, with device -1 and width 0, and no
    // start follows.
    controller_->AddPreviewUser();
    RefPtr<Event> params = events_.Next(EventId::SetVideoParams, 0);
    ASSERT_TRUE(params);
    // Refers into the event, so params must stay alive while it is used.
    const VideoStreamParameters& sent = static_cast<const SetVideoParamsEvent&>(*params).parameters;
    EXPECT_EQ(-1, sent.deviceIndex);
    EXPECT_EQ(0, sent.width);
    EXPECT_EQ(0u, Count(EventId::RunVideo));
}

// Loading turns the setting for transmission into the one for capture and rewrites both in the
// profile, so a second load finds nothing left to convert.
TEST_F(VideoSettingsControllerTest, TransmissionOffBecomesCaptureOff)
{
    Config::GetInstance()->SetVideoDeactivateTransmission(true);
    Ready();
    EXPECT_TRUE(controller_->GetBool(VideoSettingsController::CaptureDeactivated));
    EXPECT_FALSE(Config::GetInstance()->GetVideoDeactivateTransmission());
    EXPECT_TRUE(Config::GetInstance()->GetVideoDeactivateCapture());
}

// With the last argument true the value is used but not marked for saving: it goes to the device
// and the other view, while the profile keeps 0.3. Restoring then brings 0.3 back and tells the
// source view as well.
TEST_F(VideoSettingsControllerTest, KeptUnchangedPropertiesAreSentButNotStoredAndOthersAreTold)
{
    Ready();
    RecordingView source;
    RecordingView other;
    controller_->AddView(&source);
    controller_->AddView(&other);
    // Drops whatever the views were told while being added, so that the checks below see the
    // change alone.
    source.brightness.clear();
    other.brightness.clear();
    nowMs_ += 1000;
    controller_->SetProperty(&source, 0, 0.8, true);
    EXPECT_EQ(1u, Count(EventId::SetVideoInputProperty));
    EXPECT_TRUE(source.brightness.empty());
    ASSERT_EQ(1u, other.brightness.size());
    EXPECT_EQ(0.8, other.brightness[0]);
    controller_->SaveConfig(false);
    EXPECT_EQ(0.3, Config::GetInstance()->GetVideoInputBrightness());
    controller_->RestoreProperty(0, false);
    EXPECT_EQ(0.3, controller_->GetProperty(0));
    EXPECT_EQ(0.3, source.brightness.back());
    controller_->RemoveView(&source);
    controller_->RemoveView(&other);
}

// Neither the clock nor the timer is moved, so the event must be sent by the call itself.
TEST_F(VideoSettingsControllerTest, TheFlipBoxesSendTheirEventsAtOnce)
{
    Ready();
    controller_->SetVerticalFlip(nullptr, true, false);
    RefPtr<Event> flip = events_.Next(EventId::SetVideoInputVerticalFlip, 0);
    ASSERT_TRUE(flip);
    EXPECT_TRUE(static_cast<const VideoSwitchEvent&>(*flip).on);
    controller_->SaveConfig(false);
    EXPECT_TRUE(Config::GetInstance()->GetVideoInputVerticalFlip());
}

} // namespace

// The quick settings bar's switch of new members' video: stored at once, told to the views, and
// kept by a Cancel of the options window (which writes the controller's values back), whether or
// not the page had its own change of the box pending.
TEST_F(VideoSettingsControllerTest, TheHideNewVideoSwitchSurvivesACancelOfTheOptionsWindow)
{
    struct HideView : VideoSettingsView
    {
        std::vector<bool> told;
        void SetHideNewVideo(bool on) override { told.push_back(on); }
        void SetEnabled(bool) override {}
    };
    for (const bool pageChangePending : {false, true})
    {
        Config::GetInstance()->SetVideoHideNewVideo(false);
        Ready();
        HideView page;
        controller_->AddView(&page);
        if (pageChangePending)
            controller_->SetSmoothing(&page, false, false);
        // From here on the page's list holds only what the switch tells it, which must be a single
        // true.
        page.told.clear();
        controller_->SwitchHideNewVideo(true);
        EXPECT_TRUE(Config::GetInstance()->GetVideoHideNewVideo()) << pageChangePending;
        EXPECT_EQ(page.told, std::vector<bool>{true}) << pageChangePending;
        EXPECT_FALSE(controller_->IsMarked(VideoSettingsController::HideNewVideo)) << pageChangePending;
        // Writes the controller's own values to the profile. If the switch had changed the profile
        // alone, this would put the old false back.
        controller_->RevertConfig();
        EXPECT_TRUE(Config::GetInstance()->GetVideoHideNewVideo()) << pageChangePending;
        EXPECT_TRUE(controller_->GetBool(VideoSettingsController::HideNewVideo)) << pageChangePending;
        controller_->RemoveView(&page);
    }
}
