// The audio settings controller without a display: the rate lists with their "[Default]" mark, stored
// devices found by name when their index moved, a stored device that is gone reported once and the
// default taken, the change marks on save, the events the setters send, coalesced starts (a stop
// drops a start still waiting), the test sounds' repetition, the device error shown once per code,
// the parameters sent for shared and missing devices, and a language switch keeping the rates.
#include "gui/audio_settings/audio_settings_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/audio.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

// Answers the controller's prompts without opening a window. Errors and offers are recorded for
// the tests, and acceptOffer decides whether an offered calibration goes ahead.
struct Prompts : AudioSettingsPrompts
{
    std::vector<std::string> errors;
    int offers = 0;
    bool acceptOffer = false;
    int calibrations = 0;
    // Runs while the calibration dialog would be open, so a test can look at the controller's
    // state at that moment.
    std::function<void()> duringCalibration;

    void ShowDeviceError(wxWindow*, const std::string& caption, const std::string& message) override
    {
        // Caption and message are joined with "|", so a test can check that the text begins with a
        // caption or search it for part of the message.
        errors.push_back(caption + "|" + message);
    }
    bool OfferCalibration(wxWindow*, const std::string&, const std::string&) override
    {
        ++offers;
        return acceptOffer;
    }
    void RunCalibrationDialog(wxWindow*) override
    {
        ++calibrations;
        // Calling an empty std::function throws, and most tests leave the hook unset.
        if (duringCalibration)
            duringCalibration();
    }
    AudioTestWindow* CreateTestDialog(AudioTest, wxWindow*) override { return nullptr; }
};

// Records what the controller tells it.
struct RecordingView : AudioSettingsView
{
    // Names of some calls in the order they came. The separate device switch and the test progress
    // only leave their values and do not appear here.
    std::vector<std::string> calls;
    // 99 and the -1 below are start values no test expects from the controller, so a setter that
    // was not called shows up in a comparison.
    double voiceVolume = 99;
    double voiceProgress = -1;
    bool separate = false;
    void SetVoicePlaybackVolume(double decibels) override
    {
        voiceVolume = decibels;
        calls.push_back("voice volume");
    }
    void SetSeparateAudioPlaybackDevice(bool on) override { separate = on; }
    void SetVoiceTestProgress(double fraction) override { voiceProgress = fraction; }
    void MicrophoneDevicesChanged() override { calls.push_back("mic devices"); }
    void SetEnabled(bool on) override { calls.push_back(on ? "enabled" : "disabled"); }
};

// The channel counts decide the role: input channels make a capture device, output channels a
// playback device.
AudioDeviceInfo Device(const std::string& name, int hostApi, int in, int out, double rate)
{
    AudioDeviceInfo device;
    device.name = name;
    device.hostApi = hostApi;
    device.inputChannels = in;
    device.outputChannels = out;
    device.defaultSampleRate = rate;
    return device;
}

// Capture records first, then playback, as the audio module lists them.
std::shared_ptr<AudioDeviceList> Devices(const std::vector<AudioDeviceInfo>& devices, int defaultIn = 0,
                                         int defaultOut = -1)
{
    auto list = std::make_shared<AudioDeviceList>();
    list->hostApis = {{"MME", 1}, {"DirectSound", 2}};
    list->devices = devices;
    // The defaults are positions in the whole list, not within a role, and -1 means there is none.
    list->defaultVoiceCapture = defaultIn;
    list->defaultVoicePlayback = defaultOut;
    return list;
}

// Runs the controller on a clock the test moves by hand, with recorded prompts and events. The
// profile is loaded once per test, while Make can be called again to replace the controller and
// leave the profile in place, which is how the tests imitate a program restart.
class AudioSettingsControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Config::GetInstance()->Load(dir_.File("profile.ini")));
        Make();
    }
    void TearDown() override { controller_.reset(); }

    void Make()
    {
        // The old controller is destroyed before its successor is built, so two never exist at
        // once. This also ends the life of the Prompts that prompts_ pointed to.
        controller_.reset();
        auto prompts = std::make_unique<Prompts>();
        // The plain pointer is taken before ownership moves to the controller. It is valid only as
        // long as that controller, and errors recorded before a second Make are gone with it.
        prompts_ = prompts.get();
        // The lambda reads nowMs_ on each call, so time stands still for the controller until a
        // test calls Advance.
        controller_ =
            std::make_unique<AudioSettingsController>(nullptr, std::move(prompts), [this] { return nowMs_; });
    }

    std::shared_ptr<AudioDeviceList> TwoEach()
    {
        // Whole-list positions are mic_a 0, mic_b 1, spk_a 2 and spk_b 3. The setters count within
        // a role, so 1 means mic_b for input and spk_b for output, while the parameters sent to
        // the module carry the whole-list position.
        return Devices({Device("mic_a", 0, 1, 0, 48000), Device("mic_b", 0, 1, 0, 44100),
                        Device("spk_a", 1, 0, 2, 48000), Device("spk_b", 1, 0, 1, 22050)},
                       0, 2);
    }

    size_t Count(int32_t type) { return events_.Count(type); }
    void Advance(uint32_t ms) { nowMs_ += ms; }

    TempDir dir_;
    uint32_t nowMs_ = 100000;
    // Declared before controller_, so it is built earlier and destroyed later and is still there
    // for events the controller sends as it goes.
    EventRecorder events_{{EventId::RunAudio, EventId::StopAudio, EventId::SetAudioParams, EventId::PlayWave,
                           EventId::StopAudioStreams, EventId::SetAudioMixerInputVolume,
                           EventId::SetAudioOutputVolume, EventId::SetAudioFilters,
                           EventId::SetAudioMonitor}};
    Prompts* prompts_ = nullptr;
    std::unique_ptr<AudioSettingsController> controller_;
};

TEST_F(AudioSettingsControllerTest, RateListsMarkTheDeviceDefaultOrFallBackTo48000)
{
    // The microphone's own rate, 44100, is in the list, so it is marked and selected at index 4.
    // The speaker's 8000 is not in the list, so the selection falls back to 48000 at index 5 and
    // no label is marked.
    controller_->InitDeviceList(Devices({Device("mic", 0, 1, 0, 44100), Device("spk", 1, 0, 2, 8000)}, 0, 1));
    const AudioChoiceList input = controller_->GetList(AudioList::InputRates);
    const std::vector<std::string> expected = {"11025", "16000",           "22050",
                                               "32000", "44100 [Default]", "48000"};
    EXPECT_EQ(expected, input.labels);
    EXPECT_EQ(4, input.selection);
    const AudioChoiceList voice = controller_->GetList(AudioList::VoiceRates);
    EXPECT_EQ("48000", voice.labels[5]);
    EXPECT_EQ(5, voice.selection);
    for (const std::string& label : voice.labels)
        EXPECT_EQ(std::string::npos, label.find("Default")) << label;
}

TEST_F(AudioSettingsControllerTest, EmptyListsLeaveSelectionsAndRatesEmpty)
{
    // Without a device for a role its rate list is empty too, instead of offering the usual six
    // rates.
    controller_->InitDeviceList(Devices({}, -1, -1));
    for (AudioList list : {AudioList::InputDevices, AudioList::InputPorts, AudioList::VoiceDevices,
                           AudioList::InputRates, AudioList::SoundRates})
    {
        const AudioChoiceList choice = controller_->GetList(list);
        EXPECT_TRUE(choice.labels.empty());
        EXPECT_EQ(-1, choice.selection);
    }
    // With no devices at all every role is sent as absent.
    controller_->LoadConfig(false);
    RefPtr<Event> event = events_.Next(EventId::SetAudioParams, 0);
    ASSERT_TRUE(event);
    const auto& params = static_cast<const SetAudioParamsEvent&>(*event);
    // A role without a device has to equal default-constructed parameters in full, so no leftover
    // rate or latency may be sent with it.
    for (const AudioStreamParameters* role : {&params.capture, &params.voicePlayback, &params.soundPlayback})
        EXPECT_EQ(AudioStreamParameters(), *role);
}

// A stored choice is restored by its name when the device list moved it.
TEST_F(AudioSettingsControllerTest, StoredDevicesAreFoundByNameAfterTheirIndexMoved)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(true);
    // Both setters take the second device of their role, which is not the default. A load that
    // simply fell back to the defaults would therefore fail below.
    controller_->SetInputDevice(nullptr, 1);
    controller_->SetVoiceOutputDevice(nullptr, 1);
    controller_->SaveConfig(nullptr, false, true);
    Config* config = Config::GetInstance();
    EXPECT_EQ("mic_b", config->GetAudioMicrophoneVoiceDeviceName());
    EXPECT_EQ(1, config->GetAudioMicrophoneVoiceDeviceIndex());
    EXPECT_EQ("spk_b", config->GetAudioPlaybackVoiceDeviceName());

    // Next start: a new device in front moves every index by one.
    Make();
    // The stored index 1 now belongs to mic_a, while mic_b has moved to 2. Restoring by index
    // would silently pick the wrong microphone, so the name has to win.
    controller_->InitDeviceList(Devices({Device("usb", 0, 2, 0, 48000), Device("mic_a", 0, 1, 0, 48000),
                                         Device("mic_b", 0, 1, 0, 44100), Device("spk_a", 1, 0, 2, 48000),
                                         Device("spk_b", 1, 0, 1, 22050)},
                                        0, 3));
    controller_->LoadConfig(true);
    EXPECT_EQ("mic_b",
              controller_->GetList(AudioList::InputDevices)
                  .labels[static_cast<size_t>(controller_->GetList(AudioList::InputDevices).selection)]);
    // The new device is an input, so spk_b keeps position 1 among the playback devices although
    // its whole-list position went from 3 to 4.
    EXPECT_EQ(1, controller_->GetList(AudioList::VoiceDevices).selection);
    EXPECT_EQ(2, config->GetAudioMicrophoneVoiceDeviceIndex()); // the new index written back
    // A device that only moved is not treated as gone, so nothing is reported even though
    // reporting is on.
    EXPECT_TRUE(prompts_->errors.empty());
}

TEST_F(AudioSettingsControllerTest, SameNamesWithAnUnknownHostApiTakeTheFirst)
{
    Config* config = Config::GetInstance();
    config->SetAudioMicrophoneVoiceDeviceName("twin");
    config->SetAudioMicrophoneVoiceHostApiName("ASIO");
    controller_->InitDeviceList(Devices(
        {Device("other", 0, 1, 0, 48000), Device("twin", 0, 1, 0, 48000), Device("twin", 0, 1, 0, 48000)}));
    // The stored index points at the second twin, yet the first one is expected: with equal names
    // and a host API that matches neither, the index does not break the tie.
    config->SetAudioMicrophoneVoiceDeviceIndex(2);
    controller_->LoadConfig(true);
    EXPECT_EQ(1, controller_->GetList(AudioList::InputDevices).selection);
}

// A device that is gone is reported once with its name, the default is taken and stored.
TEST_F(AudioSettingsControllerTest, AStoredDeviceThatIsGoneIsReportedOnce)
{
    Config* config = Config::GetInstance();
    config->SetAudioMicrophoneVoiceDeviceIndex(3);
    config->SetAudioMicrophoneVoiceDeviceName("unplugged");
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(true);
    // Asserted because the next checks read errors[0].
    ASSERT_EQ(1u, prompts_->errors.size());
    EXPECT_EQ(0u, prompts_->errors[0].find("Audio configuration could not be restored|"));
    EXPECT_NE(std::string::npos, prompts_->errors[0].find("Device name: unplugged"));
    EXPECT_EQ(0, controller_->GetList(AudioList::InputDevices).selection);
    // The default's name replaces the missing one in the profile, so the next start would find its
    // device and have nothing to report.
    EXPECT_EQ("mic_a", config->GetAudioMicrophoneVoiceDeviceName());
    // The default microphone took the place of another one, so the old calibration no longer fits.
    EXPECT_TRUE(controller_->IsCalibrationAdvised());

    // Stored again under the gone name: the same code is not shown a second time.
    config->SetAudioMicrophoneVoiceDeviceName("unplugged");
    Make();
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(true);
    EXPECT_TRUE(prompts_->errors.empty());
}

// A configured profile that never chose a microphone starts without a calibration box.
TEST_F(AudioSettingsControllerTest, AProfileWithoutAStoredMicrophoneIsNotOfferedACalibration)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(true);
    EXPECT_EQ(0, prompts_->offers);
    EXPECT_FALSE(controller_->IsCalibrationAdvised());
    // The default is still written to the profile, although taking it advised no calibration.
    EXPECT_EQ("mic_a", Config::GetInstance()->GetAudioMicrophoneVoiceDeviceName());
    // Choosing one advises it.
    controller_->SetInputDevice(nullptr, 1);
    // The last argument is false here; the tests that expect an offer all save this way.
    controller_->SaveConfig(nullptr, false, false);
    EXPECT_EQ(1, prompts_->offers);
}

TEST_F(AudioSettingsControllerTest, NoReportWithoutAStoredDeviceOrWithReportingOff)
{
    struct Case
    {
        int32_t index;
        std::string name;
        bool report;
    };
    // Each case lacks one condition for a report: a stored index, a stored name, or the request to
    // report. The default device is taken in all three.
    for (const Case& c : {Case{-1, "gone", true}, Case{2, "", true}, Case{2, "gone", false}})
    {
        Config* config = Config::GetInstance();
        config->SetAudioPlaybackVoiceDeviceIndex(c.index);
        config->SetAudioPlaybackVoiceDeviceName(c.name);
        // An error is shown once per code, so a code left over from an earlier case could hide a
        // report and let this case pass for the wrong reason.
        config->SetAudioPlaybackVoiceLastError(0);
        Make();
        controller_->InitDeviceList(TwoEach());
        controller_->LoadConfig(c.report);
        EXPECT_TRUE(prompts_->errors.empty()) << c.index << " " << c.name;
        EXPECT_EQ(0, controller_->GetList(AudioList::VoiceDevices).selection);
    }
}

TEST_F(AudioSettingsControllerTest, LatencyAndMixerVolumeOutsideTheirRangesFallBack)
{
    struct Case
    {
        double latency;
        double expected;
    };
    // Both ends of the range are allowed: 0.005 and 0.2 are kept, while 0.004 and 0.21 just
    // outside become 0.1. The result is read from the profile, so the replacement is also written
    // back.
    for (const Case& c : {Case{0.004, 0.1}, Case{0.005, 0.005}, Case{0.2, 0.2}, Case{0.21, 0.1}})
    {
        Config::GetInstance()->SetAudioPlaybackVoiceLatency(c.latency);
        Make();
        controller_->InitDeviceList(TwoEach());
        controller_->LoadConfig(false);
        EXPECT_EQ(c.expected, Config::GetInstance()->GetAudioPlaybackVoiceLatency()) << c.latency;
    }
    // The stored default -1 becomes 0.5.
    EXPECT_EQ(0.5, controller_->GetMixerVolume());
}

// Values reach the module at once; keepUnchanged leaves the mark, so a plain save skips them.
TEST_F(AudioSettingsControllerTest, ValueSettersSendAtOnceAndMarkUnlessKeptUnchanged)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    RecordingView origin;
    RecordingView other;
    controller_->AddView(&origin);
    controller_->AddView(&other);
    // Loading and adding views come first, so the recorder is emptied here and the events found
    // below come from the setters alone.
    events_.Clear();
    controller_->SetVoiceOutputVolume(&origin, -4.0, false);
    // The origin already shows the new value, and sending it back could disturb a control the user
    // is still moving. The other view has to follow.
    EXPECT_NE(-4.0, origin.voiceVolume); // not echoed to its origin
    EXPECT_EQ(-4.0, other.voiceVolume);
    RefPtr<Event> volume = events_.Next(EventId::SetAudioOutputVolume, 0);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(static_cast<const SetAudioOutputVolumeEvent&>(*volume).voice);
    EXPECT_FALSE(static_cast<const SetAudioOutputVolumeEvent&>(*volume).sound);

    // With keepUnchanged the module still gets the volume and a calibration is still advised; only
    // the change mark is missing.
    controller_->SetInputMixerVolume(nullptr, 0.3, true);
    EXPECT_EQ(1u, Count(EventId::SetAudioMixerInputVolume));
    EXPECT_TRUE(controller_->IsCalibrationAdvised());
    controller_->SaveConfig(nullptr, false, true);
    Config* config = Config::GetInstance();
    EXPECT_EQ(-4.0, config->GetAudioPlaybackVoiceVolume());
    EXPECT_EQ(0.5, config->GetAudioMicrophoneVoiceMixerVolume()); // kept unmarked: not written
    // The views are locals, and the controller lives until TearDown and calls its remaining views
    // when it goes. Leaving them registered would make it call destroyed objects.
    controller_->RemoveView(&origin);
    controller_->RemoveView(&other);
}

TEST_F(AudioSettingsControllerTest, RevertBringsBackTheStoredValues)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    controller_->SetInputDevice(nullptr, 1);
    controller_->SetVoiceOutputVolume(nullptr, 7.0, false);
    controller_->SetEchoCancellation(nullptr, false);
    // The setters changed the device, the volume and the echo cancellation without a save.
    // Reverting restores all three and also withdraws the calibration advice that the device
    // change had raised.
    controller_->RevertConfig();
    EXPECT_EQ(0, controller_->GetList(AudioList::InputDevices).selection);
    Config* config = Config::GetInstance();
    EXPECT_EQ(0.0, config->GetAudioPlaybackVoiceVolume());
    EXPECT_TRUE(config->GetAudioEnableAec());
    EXPECT_FALSE(controller_->IsCalibrationAdvised());
}

TEST_F(AudioSettingsControllerTest, OneSharedPlaybackDeviceCarriesTheVoiceParameters)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    // Rate index 1 is 16000 for voice and index 3 is 32000 for sounds. Both roles use spk_a, and
    // one device cannot run at two rates, so the sound role is sent with the voice parameters and
    // its 32000 is dropped.
    controller_->SetVoiceOutputSampleRate(nullptr, 1);
    controller_->SetAudioOutputSampleRate(nullptr, 3);
    events_.Clear();
    Advance(600);
    controller_->SetInConference(true);
    RefPtr<Event> event = events_.Next(EventId::SetAudioParams, 0);
    ASSERT_TRUE(event);
    const auto& params = static_cast<const SetAudioParamsEvent&>(*event);
    EXPECT_EQ(0, params.capture.deviceIndex);
    EXPECT_EQ(1, params.capture.channels);
    EXPECT_EQ(0.2, params.capture.latencyS);
    // 2 is the position of spk_a in the whole list; within the playback devices it would be 0.
    EXPECT_EQ(2, params.voicePlayback.deviceIndex);
    EXPECT_EQ(16000.0, params.voicePlayback.sampleRate);
    EXPECT_EQ(params.voicePlayback, params.soundPlayback);

    RecordingView view;
    controller_->AddView(&view);
    EXPECT_FALSE(view.separate);
    // Picking spk_b for sounds gives the two roles different devices, and the view is told at
    // once.
    controller_->SetAudioOutputDevice(nullptr, 1);
    EXPECT_TRUE(view.separate);
    controller_->RemoveView(&view);
}

// Starts asked for within 500 ms of the last become one, with the OR of their report flags.
TEST_F(AudioSettingsControllerTest, StartsWithin500MsAreFoldedIntoOne)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    // Moves past the 500 ms window, so the first start goes out at once and the ones after it are
    // measured from here.
    Advance(600);
    controller_->SetInConference(true);
    ASSERT_EQ(1u, Count(EventId::RunAudio));
    events_.Clear();
    controller_->ShowVoiceOutputTest(nullptr, true, nullptr, false); // restart, reporting on
    controller_->SetVoiceOutputLatency(nullptr, 0.05);               // restart, reporting off
    controller_->SetVoiceOutputSampleRate(nullptr, 2);
    EXPECT_EQ(0u, Count(EventId::RunAudio));
    EXPECT_TRUE(controller_->IsRunPending());
    // At 400 ms the tick must still hold the start back. The next 100 ms reach exactly 500, which
    // is enough.
    Advance(400);
    controller_->OnTimer100ms();
    EXPECT_EQ(0u, Count(EventId::RunAudio));
    Advance(100);
    controller_->OnTimer100ms();
    RefPtr<Event> run = events_.Next(EventId::RunAudio, 0);
    ASSERT_TRUE(run);
    // The first of the three requests asked for a report and a later one did not. The reason is
    // still 1, so a later quiet request cannot cancel an earlier wish to report.
    EXPECT_EQ(1, static_cast<const RunAudioEvent&>(*run).reason);
    // A second full window passes to show that the three requests left nothing behind after the
    // single start.
    Advance(600);
    controller_->OnTimer100ms();
    EXPECT_EQ(0u, Count(EventId::RunAudio));
}

// Nobody wants the devices after the stop: the start that waited must not turn them on.
TEST_F(AudioSettingsControllerTest, AStopDropsAStartStillWaiting)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    Advance(600);
    controller_->SetInConference(true);
    controller_->SetInConference(false);
    Advance(100);
    // Only 100 ms have passed since the start above, so this one has to wait.
    controller_->SetInConference(true); // deferred
    controller_->SetInConference(false);
    events_.Clear();
    // Ten ticks cover 1000 ms, twice the window, so a start that had survived the stop would show
    // up.
    for (int tick = 0; tick < 10; ++tick)
    {
        Advance(100);
        controller_->OnTimer100ms();
    }
    EXPECT_EQ(0u, Count(EventId::RunAudio));
    EXPECT_FALSE(controller_->IsAudioRunning());
    EXPECT_FALSE(controller_->WantsTick());
}

TEST_F(AudioSettingsControllerTest, NoStartBeforeTheProfileIsLoaded)
{
    controller_->InitDeviceList(TwoEach());
    Advance(600);
    controller_->SetInConference(true);
    EXPECT_EQ(0u, Count(EventId::RunAudio));
    // The conference was entered before the load and is remembered, so loading the profile
    // triggers the start without another call.
    controller_->LoadConfig(false); // in a conference: starts now
    EXPECT_EQ(1u, Count(EventId::RunAudio));
}

TEST_F(AudioSettingsControllerTest, TestsKeepAudioRunningAcrossTheConference)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    Advance(600);
    controller_->ShowVoiceInputTest(nullptr, true, nullptr, false);
    ASSERT_EQ(1u, Count(EventId::RunAudio));
    RefPtr<Event> monitor = events_.Next(EventId::SetAudioMonitor, 0);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(static_cast<const AudioSwitchEvent&>(*monitor).on);
    events_.Clear();
    // The open input test already has audio running, so entering the conference must not start it
    // again.
    controller_->SetInConference(true);
    EXPECT_EQ(0u, Count(EventId::RunAudio));
    // The test still needs the devices, so leaving the conference sends no stop. Only closing the
    // test below, when no user is left, does.
    controller_->SetInConference(false);
    EXPECT_EQ(0u, Count(EventId::StopAudio));
    controller_->ShowVoiceInputTest(nullptr, false, nullptr, false);
    EXPECT_EQ(1u, Count(EventId::StopAudio));
    EXPECT_FALSE(controller_->IsAudioRunning());
}

TEST_F(AudioSettingsControllerTest, TheVoiceTestSoundRepeatsEvery11990Ms)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    RecordingView view;
    controller_->AddView(&view);
    Advance(600);
    controller_->ShowVoiceOutputTest(nullptr, true, nullptr, false);
    RefPtr<Event> wave = events_.Next(EventId::PlayWave, 0);
    ASSERT_TRUE(wave);
    const auto& play = static_cast<const PlayWaveEvent&>(*wave);
    EXPECT_EQ(528776, play.size);
    EXPECT_TRUE(play.voiceOutput);
    EXPECT_FALSE(play.soundOutput);
    // A WAV file begins with the letters RIFF, so this checks that the event's pointer leads to
    // the start of the sound data.
    EXPECT_EQ(0, std::string(reinterpret_cast<const char*>(play.data), 4).compare("RIFF"));
    // 5995 is half of 11990, hence a progress of 0.5. Another 5994 make 11989, one millisecond
    // short of the repetition, and the last single millisecond completes it and sets the progress
    // back to 0.
    Advance(5995);
    controller_->OnTimer100ms();
    EXPECT_DOUBLE_EQ(0.5, view.voiceProgress);
    Advance(5994);
    controller_->OnTimer100ms();
    // Next above took the first PlayWave out of the recorder, so the count covers only
    // repetitions.
    EXPECT_EQ(0u, Count(EventId::PlayWave));
    Advance(1);
    controller_->OnTimer100ms();
    EXPECT_EQ(1u, Count(EventId::PlayWave));
    EXPECT_EQ(0.0, view.voiceProgress);
    controller_->ShowVoiceOutputTest(nullptr, false, nullptr, false);
    EXPECT_FALSE(controller_->WantsTick());
    controller_->RemoveView(&view);
}

TEST_F(AudioSettingsControllerTest, ARunErrorIsShownOnceUntilAStartSucceeds)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    // The second argument is the start's reason. With 0 the error is neither shown nor remembered
    // in the profile, so it cannot suppress a later report of the same code.
    controller_->OnRunResult(AudioRunResultEvent(-998, 0, "mic_a")); // not asked to report
    EXPECT_TRUE(prompts_->errors.empty());
    EXPECT_EQ(0, Config::GetInstance()->GetAudioMicrophoneVoiceLastError());
    controller_->OnRunResult(AudioRunResultEvent(-998, 1, "mic_a"));
    controller_->OnRunResult(AudioRunResultEvent(-998, 1, "mic_a"));
    ASSERT_EQ(1u, prompts_->errors.size());
    EXPECT_NE(std::string::npos, prompts_->errors[0].find("The device has been removed.\n\nPlease try"));
    // A successful start clears the remembered code, so the same error counts as new afterwards
    // and is shown again.
    controller_->OnRunResult(AudioRunResultEvent(0, 1, ""));
    controller_->OnRunResult(AudioRunResultEvent(-998, 1, "mic_a"));
    EXPECT_EQ(2u, prompts_->errors.size());
}

// A device name with a format directive is shown as it is.
TEST_F(AudioSettingsControllerTest, TheDeviceNameIsNotAFormat)
{
    controller_->InitDeviceList(TwoEach());
    // If the name were used as a format string, its directives would read arguments that do not
    // exist, and %n would even write through one.
    EXPECT_TRUE(controller_->ReportAudioError(-1999, "%s%n%d"));
    ASSERT_EQ(1u, prompts_->errors.size());
    EXPECT_NE(std::string::npos, prompts_->errors[0].find("Device name: %s%n%d\n"));
}

// A language switch lists the rates again and keeps the chosen one (not the device default).
TEST_F(AudioSettingsControllerTest, ALanguageSwitchKeepsTheChosenRate)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    // Index 1 is 16000, while the default microphone's own rate is 48000. The two differ, so a
    // rebuilt list that went back to the default would be noticed.
    controller_->SetInputSampleRate(nullptr, 1);
    // Saving clears the change marks, so any mark found at the end must have been set by Update.
    controller_->SaveConfig(nullptr, false, true);
    controller_->Update();
    EXPECT_EQ(16000.0, controller_->GetSelectedRate(AudioList::InputRates));
    EXPECT_EQ("48000 [Default]", controller_->GetList(AudioList::InputRates).labels[5]);
    // Listing the rates again is not a change by the user. A mark here would make the next save
    // write settings nobody touched.
    for (int mark = 0; mark < AudioSettingsController::kMarkCount; ++mark)
        EXPECT_FALSE(controller_->IsMarked(mark)) << mark;
}

TEST_F(AudioSettingsControllerTest, ACalibrationRunsAudioOnlyForItsDuration)
{
    controller_->InitDeviceList(TwoEach());
    controller_->LoadConfig(false);
    Advance(600);
    // A changed microphone is what raises the advice, and the saves below turn it into an offer.
    controller_->SetInputDevice(nullptr, 1);
    prompts_->acceptOffer = false;
    controller_->SaveConfig(nullptr, false, false);
    EXPECT_EQ(1, prompts_->offers);
    EXPECT_EQ(0, prompts_->calibrations);
    EXPECT_TRUE(controller_->IsCalibrationAdvised()); // offered again next time
    prompts_->acceptOffer = true;
    bool runningDuring = false;
    // The state is captured inside the dialog call because audio is stopped again before
    // SaveConfig returns; a check afterwards could not tell whether it had run.
    prompts_->duringCalibration = [&] { runningDuring = controller_->IsAudioRunning(); };
    controller_->SaveConfig(nullptr, false, false);
    EXPECT_EQ(1, prompts_->calibrations);
    EXPECT_TRUE(runningDuring);
    EXPECT_FALSE(controller_->IsAudioRunning());
    EXPECT_FALSE(controller_->IsCalibrationAdvised());
}

TEST_F(AudioSettingsControllerTest, ALateViewGetsTheWholeStateAndIsDisabledWhenTheControllerGoes)
{
    controller_->InitDeviceList(TwoEach());
    RecordingView view;
    controller_->AddView(&view);
    ASSERT_FALSE(view.calls.empty());
    // The state arrives with the device list first and the enabling last, so the view's controls
    // become usable only once they are filled.
    EXPECT_EQ("mic devices", view.calls.front());
    EXPECT_EQ("enabled", view.calls.back());
    // The view is still registered here on purpose: the controller has to disable it and clear its
    // pointer, or the view would keep pointing to a destroyed controller.
    controller_.reset();
    EXPECT_EQ("disabled", view.calls.back());
    EXPECT_EQ(nullptr, view.GetController());
}

} // namespace
