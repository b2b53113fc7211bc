// AudioSettingsController: when the audio devices run, device errors, levels, test sounds, tests and
// calibration.
#include <algorithm>

#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/controls/resources.h"
#include "languages/service/language.h"
#include "mods/audio/audio.h"

namespace
{

// Decides when the audio devices run and passes the outcome on to the views. A start or stop
// leaves here as events, and the result and the levels come back through OnRunResult and OnLevels.
// The devices are wanted while a conference, an open test or a calibration needs them, so each
// path that ends one of these checks the other two before stopping. The two playing flags are
// shared by the test windows, the restart code and the 100 ms timer, which plays the wave again
// after each period. Starts can be held back by runSpacing_, and the timer then performs or drops
// them.
constexpr int32_t kDeviceNotFoundInput = -2000;
constexpr int32_t kDeviceNotFoundVoice = -1999;
constexpr int32_t kDeviceNotFoundSound = -1998;
// The reason a start carries into its run result: 1 asks for its errors to be shown.
constexpr int32_t kReportReason = 1;

// Pairs a run result code with its untranslated message. The text pointer is not owned, so entries
// must point at string literals or other storage that outlives the table.
struct ErrorText
{
    int32_t code;
    const char* text;
};

// Searched by code in ReportAudioError, so the order of entries does not matter. A code without an
// entry gets the general unknown error text. The English text is also what is passed to Translate,
// with its "%s" still in place, and the device name goes in afterwards.
const ErrorText kErrorTexts[] = {
    {kDeviceNotFoundInput,
     "Could not find audio recording device!\nDevice name: %s\nUsing default audio recording device."},
    {kDeviceNotFoundVoice,
     "Could not find audio playback device!\nDevice name: %s\nUsing default audio playback device."},
    {kDeviceNotFoundSound,
     "Could not find audio playback device!\nDevice name: %s\nUsing default audio playback device."},
    {-1000, "General error while opening microphone device."},
    {-999, "Error opening microphone device: The format is not supported."},
    {-998, "Cannot open microphone device. The device has been removed."},
    {-997, "Cannot open microphone device. The device is in use by another application."},
    {-995, "General error while opening playback device."},
    {-994, "Error opening playback device: The format is not supported."},
    {-993, "Cannot open playback device. The device has been removed."},
    {-992, "Cannot open playback device. The device is in use by another application."},
};

// The profile key that remembers the last error of a code's kind, read and written.
int32_t LastError(int32_t code)
{
    Config* config = Config::GetInstance();
    // These ranges must match those in StoreLastError, or a code would be compared with one key
    // and saved under another. For example, -998 goes to the microphone key and -993 to the
    // playback key, while -996 lies in neither range and falls through to the general key.
    if (code == kDeviceNotFoundInput || (code >= -1000 && code <= -997))
        return config->GetAudioMicrophoneVoiceLastError();
    if (code == kDeviceNotFoundVoice)
        return config->GetAudioPlaybackVoiceLastError();
    if (code == kDeviceNotFoundSound)
        return config->GetAudioPlaybackAudioLastError();
    if (code >= -995 && code <= -992)
        return config->GetAudioPlaybackLastError();
    return config->GetAudioLastError();
}

void StoreLastError(int32_t code)
{
    Config* config = Config::GetInstance();
    if (code == kDeviceNotFoundInput || (code >= -1000 && code <= -997))
    {
        config->SetAudioMicrophoneVoiceLastError(code);
    }
    else if (code == kDeviceNotFoundVoice)
    {
        config->SetAudioPlaybackVoiceLastError(code);
    }
    else if (code == kDeviceNotFoundSound)
    {
        config->SetAudioPlaybackAudioLastError(code);
    }
    else if (code >= -995 && code <= -992)
    {
        config->SetAudioPlaybackLastError(code);
    }
    else
    {
        config->SetAudioLastError(code);
    }
}

// The device name replaces the one "%s" of the translated text; the name is shown as text,
// never read as a format.
std::string WithDeviceName(const std::string& text, const std::string& deviceName)
{
    const size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    // The 2 skips the length of "%s": in "Name: %s\nUsing" the marker is at 6, so the result is
    // the first 6 characters, the name, then the text from position 8. A translation without the
    // marker is returned unchanged above.
    return text.substr(0, at) + deviceName + text.substr(at + 2);
}

} // namespace

// The three slots are indexed by the AudioTest value. ShowTest updates a slot only after OpenTest
// or CloseTest has returned, so during those calls this still gives the earlier state.
bool AudioSettingsController::AnyTestOpen() const
{
    return testOpen_[0] || testOpen_[1] || testOpen_[2];
}

bool AudioSettingsController::AudioWanted() const
{
    return inConference_ || AnyTestOpen() || calibrating_;
}

// Starts the devices, or restarts them with the current choices. When runSpacing_ refuses, nothing
// is sent and audioRunning_ stays as it was; OnTimer100ms tries again later. reportErrors travels
// with the start as its reason, so that OnRunResult knows whether a failure should be shown.
void AudioSettingsController::RunAudio(bool reportErrors)
{
    if (!runSpacing_.Begin(Now(), reportErrors, configLoaded_))
        return;
    SendAudioParams();
    Send(new RunAudioEvent(reportErrors ? kReportReason : 0));
    // Test sounds that were playing begin again from the start after a restart. PlayTestSound also
    // renews their start times, which keeps the progress and the repeat period in step with what
    // is heard.
    if (voiceSoundPlaying_ || appSoundPlaying_)
    {
        Send(new StopAudioStreamsEvent());
        if (voiceSoundPlaying_)
            PlayTestSound(false);
        if (appSoundPlaying_)
            PlayTestSound(true);
    }
    SendAudioState();
    ResetLevels();
    audioRunning_ = true;
}

// A stop also drops a start still waiting for its 500 ms: nobody wants the devices any more.
void AudioSettingsController::StopAudio()
{
    runSpacing_.Drop();
    Send(new StopAudioEvent());
    ResetLevels();
    audioRunning_ = false;
}

// Sends the volumes, mutes and filters again after each start. The two flags of the output volume
// event choose the role: the first is set for voice, the second for the application sound.
void AudioSettingsController::SendAudioState()
{
    Send(new AudioVolumeEvent(EventId::SetAudioMixerInputVolume, mixerVolume_));
    Send(new AudioVolumeEvent(EventId::SetAudioInputVolume, inputVolume_));
    Send(new SetAudioOutputVolumeEvent(voice_.volume, true, false));
    Send(new SetAudioOutputVolumeEvent(sound_.volume, false, true));
    Send(new AudioSwitchEvent(EventId::SetAudioInputMuted, inputMuted_));
    Send(new AudioSwitchEvent(EventId::SetAudioOutputMuted, outputMuted_));
    Send(new SetAudioFiltersEvent(echoCancellation_, denoiser_, dereverberation_));
}

void AudioSettingsController::SendAudioParams()
{
    AudioStreamParameters input;
    if (inputDevice_ >= 0 && static_cast<size_t>(inputDevice_) < inputDevices_.size())
    {
        input.deviceIndex = inputDevices_[inputDevice_].deviceIndex;
        // The list positions chosen in the views are turned into the device's own indexes here. A
        // negative port or rate means nothing is chosen and gets a fallback value; a position that
        // is not negative must lie inside its list, as only the device position is checked against
        // the list size.
        input.portIndex = inputPort_ >= 0 ? inputPorts_[inputPort_].portIndex : -1;
        input.channels = 1;
        input.sampleRate = inputRate_ >= 0 ? inputRates_[inputRate_].rate : 1.0;
        input.latencyS = 0.2;
    }
    auto playback = [this](const Playback& role)
    {
        AudioStreamParameters parameters;
        // Without a matching device the default parameters are returned as they are. A device with
        // one output channel is opened in mono, and one with 2, 6 or 8 channels in stereo.
        const AudioDeviceInfo* device = DeviceOf(role.devices, role.device);
        if (device == nullptr)
            return parameters;
        parameters.deviceIndex = role.devices[role.device].deviceIndex;
        parameters.channels = device->outputChannels == 1 ? 1 : 2;
        parameters.sampleRate = role.rate >= 0 ? role.rates[role.rate].rate : 1.0;
        parameters.latencyS = role.latency;
        return parameters;
    };
    const AudioStreamParameters voice = playback(voice_);
    AudioStreamParameters sound = playback(sound_);
    // When both roles use one device they must ask for the same format, and the voice settings
    // win. With a voice latency of 0.1 s and a sound latency of 0.3 s on the same device, both are
    // sent as 0.1 s.
    if (sound.deviceIndex == voice.deviceIndex)
    {
        sound.channels = voice.channels;
        sound.sampleRate = voice.sampleRate;
        sound.latencyS = voice.latencyS;
    }
    Send(new SetAudioParamsEvent(input, voice, sound));
}

// Repeated calls with the same value do nothing. Entering starts the devices only if no test or
// calibration has them running already; leaving stops them only if neither still needs them.
void AudioSettingsController::SetInConference(bool inConference)
{
    if (inConference == inConference_)
        return;
    inConference_ = inConference;
    if (inConference_)
    {
        if (!audioRunning_)
            RunAudio(true);
    }
    else if (!AnyTestOpen() && !calibrating_)
    {
        StopAudio();
    }
}

void AudioSettingsController::OnRunResult(const Event& event)
{
    const auto& result = static_cast<const AudioRunResultEvent&>(event);
    ResetLevels();
    // A success clears the remembered codes, so the same error is reported again if it returns
    // later. A failure clears audioRunning_, so the next SetInConference(true) or calibration
    // starts the devices again instead of taking them as running.
    if (result.code == 0)
    {
        ClearLastErrors();
        return;
    }
    if (result.reason == kReportReason)
        ReportAudioError(result.code, std::string());
    audioRunning_ = false;
}

void AudioSettingsController::OnLevels(const Event& event)
{
    const auto& levels = static_cast<const AudioLevelUpdateEvent&>(event);
    TellAll([&levels](AudioSettingsView& v) { v.SetMicrophoneLevel(levels.microphone); });
    TellAll([&levels](AudioSettingsView& v) { v.SetVoicePlaybackLevel(levels.voicePlayback); });
    TellAll([&levels](AudioSettingsView& v) { v.SetAudioPlaybackLevel(levels.soundPlayback); });
    const bool active = levels.flag == 0;
    TellAll([active](AudioSettingsView& v) { v.SetVoiceActivity(active); });
}

// A start that waited is performed only while the devices are still wanted.
void AudioSettingsController::OnTimer100ms()
{
    if (runSpacing_.IsHeld())
    {
        if (AudioWanted())
        {
            // HeldReport hands on the error reporting wish of the start that waited. RunAudio asks
            // runSpacing_ again, so this goes through the same gate as a direct start.
            RunAudio(runSpacing_.HeldReport());
        }
        else
        {
            runSpacing_.Drop();
        }
    }
    if (!voiceSoundPlaying_ && !appSoundPlaying_)
        return;
    const uint32_t now = Now();
    // The wave is sent once per play, so the repetition comes from here: once a period has passed,
    // the sound is sent again and its start time is reset, which also takes the progress back to
    // zero.
    if (voiceSoundPlaying_ && TimeDiffMs(now, voiceSoundStartMs_) >= kTestSoundPeriodMs)
        PlayTestSound(false);
    if (appSoundPlaying_ && TimeDiffMs(now, appSoundStartMs_) >= kTestSoundPeriodMs)
        PlayTestSound(true);
    UpdateTestProgress();
}

// Must cover everything OnTimer100ms works on. If a condition were missing here, a held start or a
// repeating test sound could be left without the tick it depends on.
bool AudioSettingsController::WantsTick() const
{
    return runSpacing_.IsHeld() || voiceSoundPlaying_ || appSoundPlaying_;
}

// Shows an error only when it differs from the last one stored for its kind, so a repeated failure
// does not open the same message each time. Returns true for a new error, even if prompts_ is null
// and nothing could be shown. Zero is no error and leaves the stored codes alone.
bool AudioSettingsController::ReportAudioError(int32_t code, const std::string& deviceName)
{
    if (code == 0)
        return false;
    // The old code has to be read before the new one is stored, as both use the same key; in the
    // other order each error would look like a repeat.
    const int32_t old = LastError(code);
    StoreLastError(code);
    if (old == code)
        return false;
    std::string text = "Unknown error while starting audio devices.";
    for (const ErrorText& entry : kErrorTexts)
    {
        if (entry.code == code)
            text = entry.text;
    }
    std::string message = WithDeviceName(Translate(text), deviceName);
    // The three codes for a device that was not found are left out because their text already says
    // that the default device is used instead.
    if (code != kDeviceNotFoundInput && code != kDeviceNotFoundVoice && code != kDeviceNotFoundSound)
        message += "\n\n" + Translate("Please try a different audio configuration!");
    if (prompts_)
        prompts_->ShowDeviceError(parent_, Translate("Audio configuration could not be restored"), message);
    return true;
}

void AudioSettingsController::ClearLastErrors()
{
    Config* config = Config::GetInstance();
    config->SetAudioMicrophoneVoiceLastError(0);
    config->SetAudioPlaybackLastError(0);
    config->SetAudioPlaybackVoiceLastError(0);
    config->SetAudioPlaybackAudioLastError(0);
    config->SetAudioLastError(0);
}

void AudioSettingsController::ResetLevels()
{
    TellAll(
        [](AudioSettingsView& v)
        {
            v.SetMicrophoneLevel(kSilence);
            v.SetVoicePlaybackLevel(kSilence);
            v.SetAudioPlaybackLevel(kSilence);
            v.SetVoiceActivity(false);
        });
}

void AudioSettingsController::PlayTestSound(bool applicationSound)
{
    const std::vector<uint8_t>& wave = GetTestWave();
    // Volume 0 dB (as recorded) in the middle.
    Send(new PlayWaveEvent(std::string(), wave.data(), static_cast<int32_t>(wave.size()), 0.0, 0.0,
                           !applicationSound, applicationSound));
    (applicationSound ? appSoundStartMs_ : voiceSoundStartMs_) = Now();
    (applicationSound ? appSoundPlaying_ : voiceSoundPlaying_) = true;
}

// Starting a sound that already plays leaves it running without a restart. Stopping is coarser,
// because the stop event ends both roles' streams, so the other role's sound is sent again from
// its beginning if its flag is set.
void AudioSettingsController::PlayRoleTestSound(bool applicationSound, bool play)
{
    bool& playing = applicationSound ? appSoundPlaying_ : voiceSoundPlaying_;
    const bool& other = applicationSound ? voiceSoundPlaying_ : appSoundPlaying_;
    if (play)
    {
        if (!playing)
            PlayTestSound(applicationSound);
    }
    else
    {
        Send(new StopAudioStreamsEvent());
        playing = false;
        // The stop ended the other sound too.
        if (other)
            PlayTestSound(!applicationSound);
        UpdateTestProgress();
    }
    UpdateTestPlaying();
}

void AudioSettingsController::PlayVoiceTestSound(bool play)
{
    PlayRoleTestSound(false, play);
}

void AudioSettingsController::PlayAudioTestSound(bool play)
{
    PlayRoleTestSound(true, play);
}

void AudioSettingsController::UpdateTestProgress()
{
    const uint32_t now = Now();
    auto progress = [now](bool playing, uint32_t startMs)
    {
        if (!playing)
            return 0.0;
        // The share of the period that has passed, limited to 0 to 1. A quarter of the period
        // gives 0.25, and a late tick past the end still gives 1.0. A role that is not playing
        // reports 0.
        const double fraction = static_cast<double>(TimeDiffMs(now, startMs)) / kTestSoundPeriodMs;
        return std::min(1.0, std::max(0.0, fraction));
    };
    const double voice = progress(voiceSoundPlaying_, voiceSoundStartMs_);
    const double sound = progress(appSoundPlaying_, appSoundStartMs_);
    TellAll([voice](AudioSettingsView& v) { v.SetVoiceTestProgress(voice); });
    TellAll([sound](AudioSettingsView& v) { v.SetAudioTestProgress(sound); });
}

void AudioSettingsController::UpdateTestPlaying()
{
    TellAll([this](AudioSettingsView& v) { v.SetVoiceTestPlaying(voiceSoundPlaying_); });
    TellAll([this](AudioSettingsView& v) { v.SetAudioTestPlaying(appSoundPlaying_); });
}

void AudioSettingsController::ShowVoiceInputTest(wxWindow* parent, bool show, AudioSettingsObserver* observer,
                                                 bool modal)
{
    ShowTest(AudioTest::Microphone, parent, show, observer, modal);
}

void AudioSettingsController::ShowVoiceOutputTest(wxWindow* parent, bool show,
                                                  AudioSettingsObserver* observer, bool modal)
{
    ShowTest(AudioTest::VoicePlayback, parent, show, observer, modal);
}

void AudioSettingsController::ShowAudioOutputTest(wxWindow* parent, bool show,
                                                  AudioSettingsObserver* observer, bool modal)
{
    ShowTest(AudioTest::SoundPlayback, parent, show, observer, modal);
}

// Slots that are already closed return early in ShowTest, so this can be called in any state. Null
// is enough for the parent and observer, since closing does not use them.
void AudioSettingsController::CloseTests()
{
    ShowTest(AudioTest::Microphone, nullptr, false, nullptr, false);
    ShowTest(AudioTest::VoicePlayback, nullptr, false, nullptr, false);
    ShowTest(AudioTest::SoundPlayback, nullptr, false, nullptr, false);
}

void AudioSettingsController::OpenTest(AudioTest test, wxWindow* parent, AudioSettingsObserver* observer,
                                       bool modal)
{
    std::unique_ptr<AudioTestWindow>& window = testWindows_[static_cast<int>(test)];
    // Read before ShowTest marks this test as open, so it is true only if no other test is open.
    // Later tests then join the running devices instead of restarting them.
    const bool first = !AnyTestOpen();
    const bool microphone = test == AudioTest::Microphone;
    if (microphone)
    {
        // The microphone test starts the devices and lifts both mutes before its window exists,
        // then offers a calibration if one is due. The playback tests create their window first
        // and start the devices after it.
        if (first)
            RunAudio(true);
        if (inputMuted_)
            SetInputMuted(nullptr, false, true);
        if (outputMuted_)
            SetOutputMuted(nullptr, false, true);
        AdviseCalibration(parent);
    }
    // A window is created only if the slot is empty. Without prompts_ there is no window, yet the
    // test still counts as open and its sound still plays.
    if (!window && prompts_)
        window.reset(prompts_->CreateTestDialog(test, parent));
    if (window)
    {
        window->View().SetSettingsObserver(observer);
        // A modal window is not shown here. ShowTest runs it at its very end, once the open flag,
        // the progress and the playing state have been brought up to date.
        if (!modal)
            window->ShowModeless();
    }
    if (microphone)
        return;
    const bool applicationSound = test == AudioTest::SoundPlayback;
    if (first)
        RunAudio(true);
    if (outputMuted_)
        SetOutputMuted(nullptr, false, true);
    // RunAudio sends sounds again that were already playing, so this starts the sound only if its
    // flag is still clear.
    if (!(applicationSound ? appSoundPlaying_ : voiceSoundPlaying_))
        PlayTestSound(applicationSound);
    UpdateTestPlaying();
}

void AudioSettingsController::CloseTest(AudioTest test)
{
    std::unique_ptr<AudioTestWindow>& window = testWindows_[static_cast<int>(test)];
    if (window)
    {
        // The window goes with the toolkit's deferred destruction; it must not call back.
        window->View().DetachFromController();
        window->Close();
        window.reset();
    }
    if (test == AudioTest::Microphone)
        return;
    const bool applicationSound = test == AudioTest::SoundPlayback;
    // The stop event ends both roles' streams. Closing the voice test while the application sound
    // plays therefore sends that sound again below.
    Send(new StopAudioStreamsEvent());
    (applicationSound ? appSoundPlaying_ : voiceSoundPlaying_) = false;
    if (applicationSound ? voiceSoundPlaying_ : appSoundPlaying_)
        PlayTestSound(!applicationSound);
}

void AudioSettingsController::ShowTest(AudioTest test, wxWindow* parent, bool show,
                                       AudioSettingsObserver* observer, bool modal)
{
    const int slot = static_cast<int>(test);
    std::unique_ptr<AudioTestWindow>& window = testWindows_[slot];
    // A request for the state the test is already in changes nothing, apart from raising an open
    // window. The parent, observer and modal arguments are ignored in that case.
    if (show == testOpen_[slot])
    {
        if (show && window)
            window->Raise();
        return;
    }
    if (show)
    {
        OpenTest(test, parent, observer, modal);
    }
    else
    {
        CloseTest(test);
    }
    // Set only after the test was opened or closed, because OpenTest relies on the earlier flags.
    // It must come before the check below, or closing the last test would still count as open and
    // the devices would keep running.
    testOpen_[slot] = show;
    if (test == AudioTest::Microphone)
    {
        Send(new AudioSwitchEvent(EventId::SetAudioMonitor, show));
    }
    else
    {
        UpdateTestProgress();
        UpdateTestPlaying();
    }
    if (!AnyTestOpen() && !inConference_ && !calibrating_)
        StopAudio();
    if (show && modal && window)
        window->RunModal();
}

// Does nothing unless a calibration is due and there is an input device. Test sounds are stopped
// even if the user then declines. Declining keeps calibrationAdvised_ set, so opening the
// microphone test again repeats the offer; RunCalibration clears it.
void AudioSettingsController::AdviseCalibration(wxWindow* parent)
{
    if (!calibrationAdvised_ || inputDevices_.empty())
        return;
    PlayVoiceTestSound(false);
    PlayAudioTestSound(false);
    Send(new StopAudioStreamsEvent());
    const std::string message =
        Translate("When changing your microphone device, you\nneed to start a new silence calibration.") +
        "\n\n" +
        Translate(
            "During calibration the system is detecting your ambient sound level.\nPlease stay calm during "
            "calibration duration.");
    if (prompts_ && prompts_->OfferCalibration(parent, Translate("Audio configuration"), message))
        RunCalibration(parent);
}

void AudioSettingsController::RunCalibration(wxWindow* parent)
{
    if (calibrating_)
        return;
    // Both calls are needed to silence both roles: if both play, the first stops them and sends
    // the application sound again, and the second ends that one with no other flag left to
    // restart.
    PlayVoiceTestSound(false);
    PlayAudioTestSound(false);
    Send(new StopAudioStreamsEvent());
    const bool wasRunning = audioRunning_;
    // Set before RunAudio so that AudioWanted is true while the dialog is up; otherwise the timer
    // could drop a start that was held back. The flag also turns away a second calibration
    // meanwhile.
    calibrating_ = true;
    if (!wasRunning)
        RunAudio(true);
    if (prompts_)
        prompts_->RunCalibrationDialog(parent);
    // Cleared before AudioWanted is asked, or the calibration would count itself as a reason to
    // keep the devices. They are stopped only if they were started here and no conference or test
    // has come to need them since.
    calibrating_ = false;
    if (!wasRunning && !AudioWanted())
        StopAudio();
    calibrationAdvised_ = false;
}
