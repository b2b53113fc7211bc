// AudioSettingsController: the GUI's model of the sound devices, volumes, mutes and filters, and when audio
// runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/timer/start_spacing.h"
#include "gui/audio_settings/audio_settings_view.h"
#include "gui/audio_settings/audio_view_values.h"

struct AudioDeviceList;
class wxWindow;
class wxItemContainer;
class wxControl;

struct AudioDeviceEntry
{
    std::string label; // shown in the list: the device name
    std::string deviceName;
    std::string hostApiName;
    int32_t deviceIndex = -1; // position in the module's device list
};

struct AudioPortEntry
{
    std::string name;
    int32_t portIndex = -1; // position in the device's port array
};

struct AudioSampleRateEntry
{
    std::string label;
    double rate = 0.0; // Hz
};

// The seven lists the views show.
enum class AudioList
{
    InputDevices,
    InputPorts,
    VoiceDevices,
    SoundDevices,
    InputRates,
    VoiceRates,
    SoundRates
};

// What a list control shows: the labels in order and the selected position (-1: none).
struct AudioChoiceList
{
    std::vector<std::string> labels;
    int32_t selection = -1;
};

// The three tests the controller opens.
enum class AudioTest
{
    Microphone,
    VoicePlayback,
    SoundPlayback
};

// An open test dialog as the controller drives it.
class AudioTestWindow
{
public:
    virtual ~AudioTestWindow() = default;
    virtual AudioSettingsView& View() = 0;
    virtual void ShowModeless() = 0;
    virtual void Raise() = 0;
    virtual void RunModal() = 0;
    // Ends a modal loop that runs (result 0) and destroys the window (deferred).
    virtual void Close() = 0;
};

// The boxes and dialogs the controller shows; the views' folder gives the real ones, tests
// their own. All modal, in the GUI thread.
class AudioSettingsPrompts
{
public:
    virtual ~AudioSettingsPrompts() = default;
    // A warning box with one OK button.
    virtual void ShowDeviceError(wxWindow* parent, const std::string& caption,
                                 const std::string& message) = 0;
    // The calibration offer; true when the user chose "Start calibration".
    virtual bool OfferCalibration(wxWindow* parent, const std::string& caption,
                                  const std::string& message) = 0;
    // Runs the calibration dialog to its end (it tells the audio module when it starts and ends).
    virtual void RunCalibrationDialog(wxWindow* parent) = 0;
    // A new test dialog, centred on the parent, not shown yet (null: none).
    virtual AudioTestWindow* CreateTestDialog(AudioTest test, wxWindow* parent) = 0;
};

// The audio roles' devices, the microphone port, the rates, latencies, volumes, mutes and
// filters; built from the audio module's device list, restored from and written to the
// profile, sent to the audio module as events, kept in step in every attached view. It also
// decides when the audio devices run: in a conference, while a test is open and during a
// calibration; starts come at most every 500 ms, later ones folded into one that the 100 ms
// tick performs (and that a stop cancels). One controller exists at a time; views attach to
// it (GetExisting). GUI thread only.
class AudioSettingsController : public EventSender, public Observer
{
public:
    static constexpr int kMarkCount = 18;
    static constexpr int32_t kStartSpacingMs = 500;
    static constexpr int32_t kTestSoundPeriodMs = 11990;
    static constexpr double kSilence = -10000.0;
    using Clock = std::function<uint32_t()>;

    // parent: of the boxes the controller shows on its own (the main window). prompts null:
    // the real boxes and dialogs (gui/audio_settings/audio_test_dialogs.h).
    explicit AudioSettingsController(wxWindow* parent,
                                     std::unique_ptr<AudioSettingsPrompts> prompts = nullptr,
                                     Clock clock = Clock());
    ~AudioSettingsController() override;
    AudioSettingsController(const AudioSettingsController&) = delete;
    AudioSettingsController& operator=(const AudioSettingsController&) = delete;

    static AudioSettingsController* GetExisting();

    void AddView(AudioSettingsView* view);
    void RemoveView(AudioSettingsView* view);
    void UpdateView(AudioSettingsView* view);
    void UpdateViews();

    // The lists from the audio module's device list (after it reported its start), or from
    // the list given.
    void InitDeviceList();
    void InitDeviceList(std::shared_ptr<const AudioDeviceList> devices);
    bool IsEnabled() const { return enabled_; }

    AudioChoiceList GetList(AudioList list) const;
    // Fills a list control with a list: cleared, the labels appended, the current position
    // selected; enabled only when the list has entries.
    void Fill(AudioList list, wxItemContainer* items, wxControl* control) const;

    void SetInputDevice(AudioSettingsView* origin, int32_t position);
    void SetInputPort(AudioSettingsView* origin, int32_t position);
    void SetVoiceOutputDevice(AudioSettingsView* origin, int32_t position);
    void SetAudioOutputDevice(AudioSettingsView* origin, int32_t position);
    void SetInputSampleRate(AudioSettingsView* origin, int32_t position);
    void SetVoiceOutputSampleRate(AudioSettingsView* origin, int32_t position);
    void SetAudioOutputSampleRate(AudioSettingsView* origin, int32_t position);
    void SetVoiceOutputLatency(AudioSettingsView* origin, double seconds);
    void SetAudioOutputLatency(AudioSettingsView* origin, double seconds);
    // keepUnchanged: the change mark stays as it was (quick settings bar, tests).
    void SetInputMixerVolume(AudioSettingsView* origin, double volume, bool keepUnchanged);
    void SetInputVolume(AudioSettingsView* origin, double decibels, bool keepUnchanged);
    void SetVoiceOutputVolume(AudioSettingsView* origin, double decibels, bool keepUnchanged);
    void SetAudioOutputVolume(AudioSettingsView* origin, double decibels, bool keepUnchanged);
    void SetInputMuted(AudioSettingsView* origin, bool muted, bool keepUnchanged);
    void SetOutputMuted(AudioSettingsView* origin, bool muted, bool keepUnchanged);
    void SetEchoCancellation(AudioSettingsView* origin, bool on);
    void SetDenoiser(AudioSettingsView* origin, bool on);
    void SetDereverberation(AudioSettingsView* origin, bool on);
    bool IsSeparateAudioOutputDevice() const;
    // What the "Filter noise" box shows of the three filter switches.
    FilterBoxState GetFilterState() const
    {
        return AudioViewValues::FilterState(echoCancellation_, denoiser_, dereverberation_);
    }

    // report: a stored device that is gone is reported (off during the first-run wizard).
    void LoadConfig(bool report);
    // Drops the unapplied changes (Cancel of the options window).
    void RevertConfig();
    // Writes the marked settings (saveAll: every one); clearAdvice drops a pending calibration
    // offer, else it is made now.
    void SaveConfig(wxWindow* parent, bool saveAll, bool clearAdvice);
    void MarkCalibrationAdvised() { calibrationAdvised_ = true; }
    // Language switch: the rate lists get their "[Default]" marks in the new language.
    void Update() override;

    void SetInConference(bool inConference);
    void OnRunResult(const Event& event);
    void OnLevels(const Event& event);
    void OnTimer100ms();
    // Whether the 100 ms tick has work (a pending start, a test sound playing).
    bool WantsTick() const;

    void PlayVoiceTestSound(bool play);
    void PlayAudioTestSound(bool play);
    void ShowVoiceInputTest(wxWindow* parent, bool show, AudioSettingsObserver* observer, bool modal);
    void ShowVoiceOutputTest(wxWindow* parent, bool show, AudioSettingsObserver* observer, bool modal);
    void ShowAudioOutputTest(wxWindow* parent, bool show, AudioSettingsObserver* observer, bool modal);
    // Closes the three tests (the options window's OK, Cancel and close box; the wizard).
    void CloseTests();
    void AdviseCalibration(wxWindow* parent);
    void RunCalibration(wxWindow* parent);
    // True when a box was shown (a code is shown once until a start succeeds or a device changes).
    bool ReportAudioError(int32_t code, const std::string& deviceName);

    // Read by tests and the views.
    bool IsAudioRunning() const { return audioRunning_; }
    bool IsRunPending() const { return runSpacing_.IsHeld(); }
    bool IsCalibrationAdvised() const { return calibrationAdvised_; }
    bool IsTestOpen(AudioTest test) const { return testOpen_[static_cast<int>(test)]; }
    bool IsMarked(int mark) const { return marks_[mark]; }
    double GetMixerVolume() const { return mixerVolume_; }
    double GetInputVolume() const { return inputVolume_; }
    double GetSelectedRate(AudioList rates) const;

private:
    enum Mark
    {
        InputDeviceMark,
        InputPortMark,
        VoiceDeviceMark,
        SoundDeviceMark,
        MixerVolumeMark,
        InputVolumeMark,
        VoiceVolumeMark,
        SoundVolumeMark,
        InputRateMark,
        VoiceRateMark,
        SoundRateMark,
        VoiceLatencyMark,
        SoundLatencyMark,
        InputMuteMark,
        OutputMuteMark,
        EchoMark,
        DenoiserMark,
        DereverbMark
    };
    // One playback role's lists and values.
    struct Playback
    {
        std::vector<AudioDeviceEntry> devices;
        int32_t device = -1;
        std::vector<AudioSampleRateEntry> rates;
        int32_t rate = -1;
        double volume = 0.0;
        double latency = 0.1;
    };

    void BuildDeviceList(bool input, std::vector<AudioDeviceEntry>* entries, int32_t* selection) const;
    void BuildInputPortList();
    // keepRate > 0: the entry of that rate is kept selected when there is one.
    void BuildSampleRateList(const std::vector<AudioDeviceEntry>& devices, int32_t device,
                             std::vector<AudioSampleRateEntry>* rates, int32_t* selection,
                             double keepRate) const;
    void UpdateMixerVolume();
    int32_t FindDevice(const std::vector<AudioDeviceEntry>& entries, int32_t index, const std::string& name,
                       const std::string& hostApi) const;
    static int32_t FindSampleRate(const std::vector<AudioSampleRateEntry>& rates, double rate);
    int32_t DefaultPosition(const std::vector<AudioDeviceEntry>& entries, int32_t defaultIndex) const;
    const struct AudioDeviceInfo* DeviceOf(const std::vector<AudioDeviceEntry>& entries,
                                           int32_t position) const;
    void LoadInputConfig(bool report);
    void LoadPlaybackConfig(bool voice, bool report);
    void ReloadChangedSwitches();
    void WriteMarked();
    void WriteValues();
    void RestoreInputPort(bool neverStored);
    void RestorePlaybackDevice(bool voice, bool report);
    void SetMark(int mark, bool keepUnchanged);
    void SetMarks(bool on);
    void AfterSelection(bool clearErrors);

    void NotifyInputAvailability(AudioSettingsView* view);
    void NotifyOutputAvailability(AudioSettingsView* view);
    using ViewCall = std::function<void(AudioSettingsView&)>;
    void TellOthers(AudioSettingsView* origin, const ViewCall& call);
    void TellAll(const ViewCall& call);

    // Run control.
    bool AudioWanted() const;
    bool AnyTestOpen() const;
    void RunAudio(bool reportErrors);
    void StopAudio();
    void SendAudioParams();
    void SendAudioState();
    void ClearLastErrors();
    void ResetLevels();
    void PlayTestSound(bool applicationSound);
    void PlayRoleTestSound(bool applicationSound, bool play);
    void UpdateTestProgress();
    void UpdateTestPlaying();
    void ShowTest(AudioTest test, wxWindow* parent, bool show, AudioSettingsObserver* observer, bool modal);
    void OpenTest(AudioTest test, wxWindow* parent, AudioSettingsObserver* observer, bool modal);
    void CloseTest(AudioTest test);
    void Send(Event* event);
    uint32_t Now() const { return clock_(); }

    wxWindow* parent_;
    std::unique_ptr<AudioSettingsPrompts> prompts_;
    Clock clock_;
    std::shared_ptr<const AudioDeviceList> deviceList_;
    std::array<std::unique_ptr<AudioTestWindow>, 3> testWindows_;

    std::vector<AudioDeviceEntry> inputDevices_;
    int32_t inputDevice_ = -1;
    std::vector<AudioPortEntry> inputPorts_;
    int32_t inputPort_ = -1;
    std::vector<AudioSampleRateEntry> inputRates_;
    int32_t inputRate_ = -1;
    Playback voice_;
    Playback sound_;

    double mixerVolume_ = 1.0;
    double inputVolume_ = 0.0;
    bool inputMuted_ = false;
    bool outputMuted_ = false;
    bool echoCancellation_ = true;
    bool denoiser_ = true;
    bool dereverberation_ = true;

    std::vector<AudioSettingsView*> views_;
    std::array<bool, kMarkCount> marks_{};
    bool mixerAvailable_ = false;
    bool calibrationAdvised_ = false;
    StartSpacing runSpacing_{kStartSpacingMs};
    bool enabled_ = false;
    std::array<bool, 3> testOpen_{};
    bool voiceSoundPlaying_ = false;
    bool appSoundPlaying_ = false;
    uint32_t voiceSoundStartMs_ = 0;
    uint32_t appSoundStartMs_ = 0;
    bool inConference_ = false;
    bool audioRunning_ = false;
    bool calibrating_ = false;
    bool configLoaded_ = false;
    ScopedAttachment languageAttachment_;
};
