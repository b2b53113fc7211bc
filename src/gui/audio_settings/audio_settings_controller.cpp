// AudioSettingsController: the lists, the setters, the views and loading and saving the profile's audio
// settings.
#include "gui/audio_settings/audio_settings_controller.h"

#include <wx/control.h>
#include <wx/ctrlsub.h>

#include <algorithm>
#include <cmath>

#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/audio_settings/audio_test_dialogs.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"
#include "mods/audio/audio.h"

namespace
{

// The controller that GetExisting hands out. The first one constructed takes the place, a second
// one leaves it alone, and the destructor clears it only when it points to itself.
AudioSettingsController* existing = nullptr;

constexpr std::array<double, 6> kRates = {11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0};
// An index into kRates, so it must change along with the order or length of that table.
constexpr int32_t kFallbackRatePosition = 5; // 48000 Hz
// Bounds in seconds, 5 ms to 200 ms, applied when a stored playback latency is loaded; a value
// outside them is replaced by the 100 ms default, not clamped to the nearer bound.
constexpr double kMinLatencyS = 0.005;
constexpr double kMaxLatencyS = 0.2;
constexpr double kDefaultLatencyS = 0.1;

} // namespace

// Leaving here keeps the controller from telling a view that is gone. If the controller went
// first, controller_ is already null and this does nothing.
AudioSettingsView::~AudioSettingsView()
{
    DetachFromController();
}

// A second call is harmless because AddView sets controller_. With no controller alive the view
// stays detached, and nothing here tries again later.
void AudioSettingsView::AttachToController()
{
    if (controller_ != nullptr)
        return;
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->AddView(this);
}

void AudioSettingsView::DetachFromController()
{
    if (controller_ != nullptr)
        controller_->RemoveView(this);
}

void AudioSettingsView::TellContainer() const
{
    if (settingsObserver_ != nullptr)
        settingsObserver_->SettingsChanged();
}

AudioSettingsController* AudioSettingsController::GetExisting()
{
    return existing;
}

// Both injected parts may be empty: a missing clock becomes GetTimeMs and missing prompts become
// the real dialogs. The view lists stay empty until InitDeviceList runs.
AudioSettingsController::AudioSettingsController(wxWindow* parent,
                                                 std::unique_ptr<AudioSettingsPrompts> prompts, Clock clock)
    : parent_(parent), prompts_(std::move(prompts)), clock_(clock ? std::move(clock) : Clock(&GetTimeMs))
{
    if (!prompts_)
        prompts_ = std::make_unique<AudioSettingsDialogs>();
    runSpacing_.CountFrom(Now());
    if (existing == nullptr)
        existing = this;
    // From here on a change of language can call Update, which returns at once while there is no
    // device list.
    languageAttachment_.Attach(*Language::GetInstance(), *this);
}

// The order matters: language news stops first, then the views are disabled and cut loose, and the
// test windows close last, when no view points to this controller any more.
AudioSettingsController::~AudioSettingsController()
{
    languageAttachment_.Reset();
    std::vector<AudioSettingsView*> views = views_;
    // The views are disabled while controller_ is still set, so a view that calls back during
    // SetEnabled still reaches a living controller.
    for (AudioSettingsView* view : views)
        view->SetEnabled(false);
    // With controller_ null, a view destroyed later, perhaps by the closing of a test window
    // below, does not call RemoveView on a controller that is gone.
    for (AudioSettingsView* view : views)
        view->controller_ = nullptr;
    views_.clear();
    for (std::unique_ptr<AudioTestWindow>& window : testWindows_)
    {
        if (window)
            window->Close();
        window.reset();
    }
    if (existing == this)
        existing = nullptr;
}

// Passes a change on to the views other than the one it came from. The origin already shows the
// new value, and telling it again could disturb the control the user is working with.
void AudioSettingsController::TellOthers(AudioSettingsView* origin, const ViewCall& call)
{
    // A view may go while it is told (a test dialog closing); the list is copied.
    std::vector<AudioSettingsView*> views = views_;
    for (AudioSettingsView* view : views)
    {
        if (view != origin)
            call(*view);
    }
}

void AudioSettingsController::TellAll(const ViewCall& call)
{
    // AddView refuses null, so a null origin matches no registered view and nobody is skipped.
    TellOthers(nullptr, call);
}

// Brings a new view up to date at once. Duplicates are not looked for here; AttachToController
// avoids them by testing controller_ first.
void AudioSettingsController::AddView(AudioSettingsView* view)
{
    if (view == nullptr)
        return;
    views_.push_back(view);
    // Set before UpdateView because the list notices carry no data: a view told that its devices
    // changed needs the controller to fetch them.
    view->controller_ = this;
    UpdateView(view);
}

void AudioSettingsController::RemoveView(AudioSettingsView* view)
{
    // Erases every entry equal to the pointer, and is harmless for a view that is not in the list.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (view != nullptr && view->controller_ == this)
        view->controller_ = nullptr;
}

// Replays the whole state to one view: first the lists, then the values and switches, and the
// enabled state at the end. A new setting that views show has to be added here too, or views
// attached later will miss it.
void AudioSettingsController::UpdateView(AudioSettingsView* view)
{
    AudioSettingsView& v = *view;
    v.MicrophoneDevicesChanged();
    v.MicrophonePortsChanged();
    v.VoicePlaybackDevicesChanged();
    v.AudioPlaybackDevicesChanged();
    v.MicrophoneSampleRatesChanged();
    v.VoicePlaybackSampleRatesChanged();
    v.AudioPlaybackSampleRatesChanged();
    v.SetMicrophoneMixerVolume(mixerVolume_);
    v.SetMicrophoneVolume(inputVolume_);
    v.SetVoicePlaybackVolume(voice_.volume);
    v.SetAudioPlaybackVolume(sound_.volume);
    NotifyInputAvailability(view);
    NotifyOutputAvailability(view);
    v.SetMicrophoneMuted(inputMuted_);
    v.SetPlaybackMuted(outputMuted_);
    v.SetVoicePlaybackLatency(voice_.latency);
    v.SetAudioPlaybackLatency(sound_.latency);
    v.SetSeparateAudioPlaybackDevice(IsSeparateAudioOutputDevice());
    v.SetEchoCancellation(echoCancellation_);
    v.SetDenoiser(denoiser_);
    v.SetDereverberation(dereverberation_);
    v.SetEnabled(enabled_);
}

void AudioSettingsController::UpdateViews()
{
    std::vector<AudioSettingsView*> views = views_;
    for (AudioSettingsView* view : views)
        UpdateView(view);
    UpdateTestProgress();
    UpdateTestPlaying();
}

void AudioSettingsController::InitDeviceList()
{
    InitDeviceList(Audio::GetDeviceList());
}

// Starts over from a new device list: each selection goes to the default device and its default
// rate, and stored choices come back only through LoadConfig or RevertConfig. A null list becomes
// an empty one, so deviceList_ is set from here on.
void AudioSettingsController::InitDeviceList(std::shared_ptr<const AudioDeviceList> devices)
{
    deviceList_ = devices ? std::move(devices) : std::make_shared<const AudioDeviceList>();
    // The device must be chosen before its ports and rates, since both are looked up through the
    // selected position.
    BuildDeviceList(true, &inputDevices_, &inputDevice_);
    BuildInputPortList();
    BuildSampleRateList(inputDevices_, inputDevice_, &inputRates_, &inputRate_, 0.0);
    for (Playback* role : {&voice_, &sound_})
    {
        BuildDeviceList(false, &role->devices, &role->device);
        BuildSampleRateList(role->devices, role->device, &role->rates, &role->rate, 0.0);
    }
    // Set before UpdateViews, which passes enabled_ on to the views.
    enabled_ = true;
    UpdateViews();
    TellAll([](AudioSettingsView& view) { view.SetEnabled(true); });
}

// Turns an index in the full device list into a position in a filtered one. If device 0 only plays
// and devices 1 and 2 record, the input entries hold indexes 1 and 2, and a default of 2 gives
// position 1. A default that is not listed gives the first entry, an empty list -1.
int32_t AudioSettingsController::DefaultPosition(const std::vector<AudioDeviceEntry>& entries,
                                                 int32_t defaultIndex) const
{
    if (entries.empty())
        return -1;
    for (size_t position = 0; position < entries.size(); ++position)
    {
        if (entries[position].deviceIndex == defaultIndex)
            return static_cast<int32_t>(position);
    }
    return 0;
}

// Lists the devices that have channels in the wanted direction, so a headset with both appears
// among the inputs and the outputs. The positions therefore differ from the indexes in
// deviceList_, and deviceIndex is kept as the way back.
void AudioSettingsController::BuildDeviceList(bool input, std::vector<AudioDeviceEntry>* entries,
                                              int32_t* selection) const
{
    entries->clear();
    const AudioDeviceList& list = *deviceList_;
    for (size_t index = 0; index < list.devices.size(); ++index)
    {
        const AudioDeviceInfo& device = list.devices[index];
        if ((input ? device.inputChannels : device.outputChannels) <= 0)
            continue;
        AudioDeviceEntry entry;
        entry.label = device.name;
        entry.deviceName = device.name;
        // A host API index out of range leaves the name empty instead of reading past the list.
        if (device.hostApi >= 0 && static_cast<size_t>(device.hostApi) < list.hostApis.size())
            entry.hostApiName = list.hostApis[device.hostApi].name;
        entry.deviceIndex = static_cast<int32_t>(index);
        entries->push_back(entry);
    }
    *selection = DefaultPosition(*entries, input ? list.defaultVoiceCapture : list.defaultVoicePlayback);
}

// The way from a selection to its device. It returns null for -1, for a position past the end and
// before a device list is set, so callers test the result and not the position.
const AudioDeviceInfo* AudioSettingsController::DeviceOf(const std::vector<AudioDeviceEntry>& entries,
                                                         int32_t position) const
{
    if (!deviceList_ || position < 0 || static_cast<size_t>(position) >= entries.size())
        return nullptr;
    return deviceList_->At(entries[position].deviceIndex);
}

// Rebuilds the ports of the selected microphone and picks its default port, or the first one if
// the default is out of range. Without a device or ports the selection stays -1.
void AudioSettingsController::BuildInputPortList()
{
    inputPorts_.clear();
    inputPort_ = -1;
    if (const AudioDeviceInfo* device = DeviceOf(inputDevices_, inputDevice_))
    {
        for (size_t port = 0; port < device->ports.size(); ++port)
            inputPorts_.push_back({device->ports[port].name, static_cast<int32_t>(port)});
        if (!inputPorts_.empty())
        {
            const bool valid =
                device->defaultPort >= 0 && static_cast<size_t>(device->defaultPort) < inputPorts_.size();
            inputPort_ = valid ? device->defaultPort : 0;
        }
    }
    // The mixer volume depends on the port just chosen, so it is read again last, also when there
    // is no device and the volume has to fall back.
    UpdateMixerVolume();
}

// Offers the same six rates for whatever device is selected and marks the device's default. A
// keepRate above zero overrides the selection but not the label; zero means that the default is to
// be chosen.
void AudioSettingsController::BuildSampleRateList(const std::vector<AudioDeviceEntry>& devices,
                                                  int32_t device, std::vector<AudioSampleRateEntry>* rates,
                                                  int32_t* selection, double keepRate) const
{
    rates->clear();
    *selection = -1;
    const AudioDeviceInfo* info = DeviceOf(devices, device);
    if (info == nullptr)
        return;
    // Compared as whole numbers, so a default reported with a fraction still matches its entry.
    const int32_t defaultRate = static_cast<int32_t>(info->defaultSampleRate);
    for (double rate : kRates)
    {
        AudioSampleRateEntry entry{std::to_string(static_cast<int32_t>(rate)), rate};
        if (static_cast<int32_t>(rate) == defaultRate)
        {
            entry.label += " " + Translate("[Default]");
            *selection = static_cast<int32_t>(rates->size());
        }
        rates->push_back(entry);
    }
    // A device whose default is not offered, say 96000, gets no "[Default]" label and the
    // selection falls to position 5, which is 48000.
    if (*selection < 0)
        *selection = kFallbackRatePosition;
    if (keepRate > 0.0)
    {
        for (size_t position = 0; position < rates->size(); ++position)
        {
            // An exact comparison of doubles works here because the rates are whole numbers and
            // the kept one was read from such a list.
            if ((*rates)[position].rate == keepRate)
                *selection = static_cast<int32_t>(position);
        }
    }
}

// The volume of the selected port goes before the device's master volume. With neither, the slider
// rests at 0.5 and is reported as unavailable.
void AudioSettingsController::UpdateMixerVolume()
{
    mixerVolume_ = 0.5;
    mixerAvailable_ = false;
    const AudioDeviceInfo* device = DeviceOf(inputDevices_, inputDevice_);
    if (device == nullptr)
        return;
    if (inputPort_ >= 0 && static_cast<size_t>(inputPort_) < device->ports.size() &&
        device->ports[inputPort_].hasVolume)
    {
        mixerVolume_ = device->ports[inputPort_].volume;
        mixerAvailable_ = true;
    }
    else if (device->hasMasterVolume)
    {
        mixerVolume_ = device->masterVolume;
        mixerAvailable_ = true;
    }
}

// Gives a view the labels and the selected position of one list in a single copy, so the view
// holds no reference into vectors that are rebuilt when a device changes.
AudioChoiceList AudioSettingsController::GetList(AudioList list) const
{
    AudioChoiceList choice;
    auto devices = [&choice](const std::vector<AudioDeviceEntry>& entries, int32_t selection)
    {
        for (const AudioDeviceEntry& entry : entries)
            choice.labels.push_back(entry.label);
        choice.selection = selection;
    };
    auto rates = [&choice](const std::vector<AudioSampleRateEntry>& entries, int32_t selection)
    {
        for (const AudioSampleRateEntry& entry : entries)
            choice.labels.push_back(entry.label);
        choice.selection = selection;
    };
    switch (list)
    {
    case AudioList::InputDevices:
        devices(inputDevices_, inputDevice_);
        break;
    case AudioList::InputPorts:
        for (const AudioPortEntry& port : inputPorts_)
            choice.labels.push_back(port.name);
        choice.selection = inputPort_;
        break;
    case AudioList::VoiceDevices:
        devices(voice_.devices, voice_.device);
        break;
    case AudioList::SoundDevices:
        devices(sound_.devices, sound_.device);
        break;
    case AudioList::InputRates:
        rates(inputRates_, inputRate_);
        break;
    case AudioList::VoiceRates:
        rates(voice_.rates, voice_.rate);
        break;
    case AudioList::SoundRates:
        rates(sound_.rates, sound_.rate);
        break;
    }
    return choice;
}

// Fills a control from GetList. The items and the control are passed apart because wxItemContainer
// is not itself a window; a null control leaves the enabled state alone.
void AudioSettingsController::Fill(AudioList list, wxItemContainer* items, wxControl* control) const
{
    const AudioChoiceList choice = GetList(list);
    items->Clear();
    for (const std::string& label : choice.labels)
        items->Append(ToWx(label));
    const bool any = !choice.labels.empty();
    // A selection of -1 or one past the end leaves the control without a selection.
    if (any && choice.selection >= 0 && static_cast<size_t>(choice.selection) < choice.labels.size())
        items->SetSelection(choice.selection);
    if (control != nullptr)
        control->Enable(any);
}

// Any list other than the two playback rate lists is answered with the microphone's rate. No valid
// selection gives 0.0, which BuildSampleRateList reads as nothing to keep.
double AudioSettingsController::GetSelectedRate(AudioList rates) const
{
    const std::vector<AudioSampleRateEntry>* entries = &inputRates_;
    int32_t selection = inputRate_;
    if (rates == AudioList::VoiceRates)
    {
        entries = &voice_.rates;
        selection = voice_.rate;
    }
    else if (rates == AudioList::SoundRates)
    {
        entries = &sound_.rates;
        selection = sound_.rate;
    }
    if (selection < 0 || static_cast<size_t>(selection) >= entries->size())
        return 0.0;
    return (*entries)[selection].rate;
}

// Tells one view, or all of them when the view is null. The mixer has its own flag because a
// device may be present without a volume to set.
void AudioSettingsController::NotifyInputAvailability(AudioSettingsView* view)
{
    auto tell = [this](AudioSettingsView& v)
    {
        v.SetMicrophoneAvailable(inputDevice_ >= 0);
        v.SetMixerAvailable(mixerAvailable_);
    };
    if (view != nullptr)
    {
        tell(*view);
    }
    else
    {
        TellAll(tell);
    }
}

// Works like NotifyInputAvailability for the two playback roles, but then also repeats both
// volumes to all views, whichever view was asked for.
void AudioSettingsController::NotifyOutputAvailability(AudioSettingsView* view)
{
    auto hasDevice = [](const Playback& role)
    { return role.device >= 0 && role.devices[role.device].deviceIndex >= 0; };
    auto tell = [&](AudioSettingsView& v)
    {
        v.SetVoiceAvailable(hasDevice(voice_));
        v.SetAudioAvailable(hasDevice(sound_));
    };
    if (view != nullptr)
    {
        tell(*view);
    }
    else
    {
        TellAll(tell);
    }
    TellAll(
        [this](AudioSettingsView& v)
        {
            v.SetAudioPlaybackVolume(sound_.volume);
            v.SetVoicePlaybackVolume(voice_.volume);
        });
}

// Tells whether the two playback roles use different devices. Without a voice device the answer is
// false; with a voice device but no sound device it is true, as -1 differs from any listed index.
bool AudioSettingsController::IsSeparateAudioOutputDevice() const
{
    if (voice_.device < 0)
        return false;
    const int32_t soundIndex = sound_.device >= 0 ? sound_.devices[sound_.device].deviceIndex : -1;
    return soundIndex != voice_.devices[voice_.device].deviceIndex;
}

// With keepUnchanged the new value still reaches the views and the audio side, but it is not
// marked, so a save of the marked settings leaves the stored value as it was.
void AudioSettingsController::SetMark(int mark, bool keepUnchanged)
{
    if (!keepUnchanged)
        marks_[mark] = true;
}

void AudioSettingsController::SetMarks(bool on)
{
    marks_.fill(on);
}

// A device, port, rate or latency that changed while a test runs takes effect at once.
void AudioSettingsController::AfterSelection(bool clearErrors)
{
    // Device, port and rate changes pass true, because errors reported for the old choice no
    // longer apply; latency changes pass false and keep them.
    if (clearErrors)
        ClearLastErrors();
    if (AnyTestOpen())
        RunAudio(false);
}

// Position counts within inputDevices_, and one out of range is ignored. A new microphone brings
// its own ports, rates and mixer volume, so those are rebuilt first and the views are told
// afterwards, when the state is consistent.
void AudioSettingsController::SetInputDevice(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= inputDevices_.size())
        return;
    inputDevice_ = position;
    BuildInputPortList();
    BuildSampleRateList(inputDevices_, inputDevice_, &inputRates_, &inputRate_, 0.0);
    // The origin is skipped for the device it chose itself, but it is included below, since its
    // port list, rate list and mixer volume are now out of date as well.
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetMicrophoneDevice(position); });
    TellAll(
        [this](AudioSettingsView& v)
        {
            v.MicrophonePortsChanged();
            v.MicrophoneSampleRatesChanged();
            v.SetMicrophoneMixerVolume(mixerVolume_);
        });
    NotifyInputAvailability(nullptr);
    // The port, rate and mixer volume were derived anew with the device, so they are marked with
    // it; otherwise the old device's values would stay stored beside the new device.
    for (int mark : {InputDeviceMark, InputPortMark, InputRateMark, MixerVolumeMark})
        marks_[mark] = true;
    // Only noted here; the advice is given by AdviseCalibration when the settings are saved.
    calibrationAdvised_ = true;
    AfterSelection(true);
}

// A port can have its own volume, so the mixer volume is read again and marked together with the
// port.
void AudioSettingsController::SetInputPort(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= inputPorts_.size())
        return;
    inputPort_ = position;
    UpdateMixerVolume();
    TellOthers(origin, [](AudioSettingsView& v) { v.MicrophonePortsChanged(); });
    TellAll([this](AudioSettingsView& v) { v.SetMicrophoneMixerVolume(mixerVolume_); });
    NotifyInputAvailability(nullptr);
    marks_[InputPortMark] = marks_[MixerVolumeMark] = true;
    calibrationAdvised_ = true;
    AfterSelection(true);
}

// A new voice device also resets its rate to the device default and may change whether both
// playback roles share a device, so views are told of that too.
void AudioSettingsController::SetVoiceOutputDevice(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= voice_.devices.size())
        return;
    voice_.device = position;
    BuildSampleRateList(voice_.devices, voice_.device, &voice_.rates, &voice_.rate, 0.0);
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetVoicePlaybackDevice(position); });
    TellAll([](AudioSettingsView& v) { v.VoicePlaybackSampleRatesChanged(); });
    NotifyOutputAvailability(nullptr);
    const bool separate = IsSeparateAudioOutputDevice();
    TellAll([separate](AudioSettingsView& v) { v.SetSeparateAudioPlaybackDevice(separate); });
    marks_[VoiceDeviceMark] = marks_[VoiceRateMark] = true;
    AfterSelection(true);
}

// The counterpart of SetVoiceOutputDevice for the sound role: the same steps in the same order, so
// a change to one usually belongs in the other.
void AudioSettingsController::SetAudioOutputDevice(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= sound_.devices.size())
        return;
    sound_.device = position;
    BuildSampleRateList(sound_.devices, sound_.device, &sound_.rates, &sound_.rate, 0.0);
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetAudioPlaybackDevice(position); });
    TellAll([](AudioSettingsView& v) { v.AudioPlaybackSampleRatesChanged(); });
    NotifyOutputAvailability(nullptr);
    const bool separate = IsSeparateAudioOutputDevice();
    TellAll([separate](AudioSettingsView& v) { v.SetSeparateAudioPlaybackDevice(separate); });
    marks_[SoundDeviceMark] = marks_[SoundRateMark] = true;
    AfterSelection(true);
}

// Changing the rate alone leaves the list as it is, so the other views get just the position. The
// microphone's rate also calls for a new calibration, unlike the playback rates.
void AudioSettingsController::SetInputSampleRate(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= inputRates_.size())
        return;
    inputRate_ = position;
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetMicrophoneSampleRate(position); });
    marks_[InputRateMark] = true;
    calibrationAdvised_ = true;
    AfterSelection(true);
}

void AudioSettingsController::SetVoiceOutputSampleRate(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= voice_.rates.size())
        return;
    voice_.rate = position;
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetVoicePlaybackSampleRate(position); });
    marks_[VoiceRateMark] = true;
    AfterSelection(true);
}

void AudioSettingsController::SetAudioOutputSampleRate(AudioSettingsView* origin, int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= sound_.rates.size())
        return;
    sound_.rate = position;
    TellOthers(origin, [position](AudioSettingsView& v) { v.SetAudioPlaybackSampleRate(position); });
    marks_[SoundRateMark] = true;
    AfterSelection(true);
}

// Takes seconds, not milliseconds. The value is not limited here; the bounds are applied when the
// latency is loaded.
void AudioSettingsController::SetVoiceOutputLatency(AudioSettingsView* origin, double seconds)
{
    voice_.latency = seconds;
    TellOthers(origin, [seconds](AudioSettingsView& v) { v.SetVoicePlaybackLatency(seconds); });
    marks_[VoiceLatencyMark] = true;
    AfterSelection(false);
}

void AudioSettingsController::SetAudioOutputLatency(AudioSettingsView* origin, double seconds)
{
    sound_.latency = seconds;
    TellOthers(origin, [seconds](AudioSettingsView& v) { v.SetAudioPlaybackLatency(seconds); });
    marks_[SoundLatencyMark] = true;
    AfterSelection(false);
}

// Mixer volume runs from 0.0 to 1.0, unlike the other volumes, which are in decibels. It is sent
// as an event at once, without AfterSelection, so a running test is not started anew for it.
void AudioSettingsController::SetInputMixerVolume(AudioSettingsView* origin, double volume,
                                                  bool keepUnchanged)
{
    mixerVolume_ = volume;
    TellOthers(origin, [volume](AudioSettingsView& v) { v.SetMicrophoneMixerVolume(volume); });
    SetMark(MixerVolumeMark, keepUnchanged);
    Send(new AudioVolumeEvent(EventId::SetAudioMixerInputVolume, volume));
    calibrationAdvised_ = true;
}

void AudioSettingsController::SetInputVolume(AudioSettingsView* origin, double decibels, bool keepUnchanged)
{
    inputVolume_ = decibels;
    TellOthers(origin, [decibels](AudioSettingsView& v) { v.SetMicrophoneVolume(decibels); });
    SetMark(InputVolumeMark, keepUnchanged);
    Send(new AudioVolumeEvent(EventId::SetAudioInputVolume, decibels));
}

void AudioSettingsController::SetVoiceOutputVolume(AudioSettingsView* origin, double decibels,
                                                   bool keepUnchanged)
{
    voice_.volume = decibels;
    TellOthers(origin, [decibels](AudioSettingsView& v) { v.SetVoicePlaybackVolume(decibels); });
    SetMark(VoiceVolumeMark, keepUnchanged);
    // The two flags choose the role the volume is for: voice first, then sound.
    // SetAudioOutputVolume sends them the other way round.
    Send(new SetAudioOutputVolumeEvent(decibels, true, false));
}

void AudioSettingsController::SetAudioOutputVolume(AudioSettingsView* origin, double decibels,
                                                   bool keepUnchanged)
{
    sound_.volume = decibels;
    TellOthers(origin, [decibels](AudioSettingsView& v) { v.SetAudioPlaybackVolume(decibels); });
    SetMark(SoundVolumeMark, keepUnchanged);
    Send(new SetAudioOutputVolumeEvent(decibels, false, true));
}

void AudioSettingsController::SetInputMuted(AudioSettingsView* origin, bool muted, bool keepUnchanged)
{
    inputMuted_ = muted;
    TellOthers(origin, [muted](AudioSettingsView& v) { v.SetMicrophoneMuted(muted); });
    SetMark(InputMuteMark, keepUnchanged);
    Send(new AudioSwitchEvent(EventId::SetAudioInputMuted, muted));
}

void AudioSettingsController::SetOutputMuted(AudioSettingsView* origin, bool muted, bool keepUnchanged)
{
    outputMuted_ = muted;
    TellOthers(origin, [muted](AudioSettingsView& v) { v.SetPlaybackMuted(muted); });
    SetMark(OutputMuteMark, keepUnchanged);
    Send(new AudioSwitchEvent(EventId::SetAudioOutputMuted, muted));
}

void AudioSettingsController::SetEchoCancellation(AudioSettingsView* origin, bool on)
{
    echoCancellation_ = on;
    TellOthers(origin, [on](AudioSettingsView& v) { v.SetEchoCancellation(on); });
    marks_[EchoMark] = true;
    // The event carries all three filter switches, so each of the three setters sends the full
    // state after changing its own member; sent earlier, it would carry the old value.
    Send(new SetAudioFiltersEvent(echoCancellation_, denoiser_, dereverberation_));
    calibrationAdvised_ = true;
}

void AudioSettingsController::SetDenoiser(AudioSettingsView* origin, bool on)
{
    denoiser_ = on;
    TellOthers(origin, [on](AudioSettingsView& v) { v.SetDenoiser(on); });
    marks_[DenoiserMark] = true;
    Send(new SetAudioFiltersEvent(echoCancellation_, denoiser_, dereverberation_));
    calibrationAdvised_ = true;
}

void AudioSettingsController::SetDereverberation(AudioSettingsView* origin, bool on)
{
    dereverberation_ = on;
    TellOthers(origin, [on](AudioSettingsView& v) { v.SetDereverberation(on); });
    marks_[DereverbMark] = true;
    Send(new SetAudioFiltersEvent(echoCancellation_, denoiser_, dereverberation_));
    calibrationAdvised_ = true;
}

// Looks for a stored device in two passes, the exact one first, and returns a position in entries
// or -1. It needs deviceList_ to be set.
int32_t AudioSettingsController::FindDevice(const std::vector<AudioDeviceEntry>& entries, int32_t index,
                                            const std::string& name, const std::string& hostApi) const
{
    const AudioDeviceList& list = *deviceList_;
    int32_t hostApiIndex = -1;
    for (size_t api = 0; api < list.hostApis.size(); ++api)
    {
        if (list.hostApis[api].name == hostApi)
        {
            hostApiIndex = static_cast<int32_t>(api);
            break;
        }
    }
    // The exact pass wants index, name and host API to agree, so it tells apart devices of the
    // same name. It is skipped if the stored host API no longer exists.
    if (hostApiIndex >= 0)
    {
        for (size_t position = 0; position < entries.size(); ++position)
        {
            const AudioDeviceInfo* device = list.At(entries[position].deviceIndex);
            if (entries[position].deviceIndex == index && device != nullptr && device->name == name &&
                device->hostApi == hostApiIndex)
                return static_cast<int32_t>(position);
        }
    }
    // Indexes shift when devices are plugged in or out. A microphone stored at index 3 and now at
    // 5 fails the exact pass, and the first entry with its name is taken here, whatever its host
    // API.
    for (size_t position = 0; position < entries.size(); ++position)
    {
        const AudioDeviceInfo* device = list.At(entries[position].deviceIndex);
        if (device != nullptr && device->name == name)
            return static_cast<int32_t>(position);
    }
    return -1;
}

// Finds the position of a stored rate: 44100 gives 4, while a rate that is not offered gives the
// fallback, 5. The fallback relies on the lists being built whole from kRates or left empty.
int32_t AudioSettingsController::FindSampleRate(const std::vector<AudioSampleRateEntry>& rates, double rate)
{
    if (rates.empty())
        return -1;
    for (size_t position = 0; position < rates.size(); ++position)
    {
        if (rates[position].rate == rate)
            return static_cast<int32_t>(position);
    }
    return kFallbackRatePosition;
}

// The stored port by its index, else by its name, else the device's current port.
void AudioSettingsController::RestoreInputPort(bool neverStored)
{
    Config* config = Config::GetInstance();
    // Relies on LoadInputConfig having chosen the device and built its ports, because inputPort_
    // serves below as the device's default.
    const AudioDeviceInfo* device = DeviceOf(inputDevices_, inputDevice_);
    if (device == nullptr || device->ports.empty())
    {
        inputPort_ = -1;
        return;
    }
    int32_t port = config->GetAudioMicrophoneVoicePortIndex();
    const std::string portName = config->GetAudioMicrophoneVoicePortName();
    if (port < 0 || static_cast<size_t>(port) >= device->ports.size())
    {
        // The advice is only ever switched on here, so a reason found earlier is kept, and a
        // profile that never stored a microphone adds none.
        calibrationAdvised_ = calibrationAdvised_ || !neverStored;
        port = 0;
    }
    // The name decides over the index. If index 1 was stored as "Line" but port 1 is now "Mic",
    // the port named "Line" is searched for, and without one the device's default port stays.
    if (device->ports[port].name != portName)
    {
        auto named = std::find_if(device->ports.begin(), device->ports.end(),
                                  [&portName](const AudioPortInfo& p) { return p.name == portName; });
        if (named != device->ports.end())
        {
            port = static_cast<int32_t>(named - device->ports.begin());
        }
        else
        {
            port = inputPort_;
            calibrationAdvised_ = calibrationAdvised_ || !neverStored;
        }
    }
    inputPort_ = port;
}

// Restores the device first and then what hangs on it. With no microphones listed the device part
// is skipped, and just the marked volumes are read.
void AudioSettingsController::LoadInputConfig(bool report)
{
    Config* config = Config::GetInstance();
    // A profile that never stored a microphone takes the defaults without asking for a
    // calibration (as it reports no missing device): nothing the user chose was lost.
    const bool neverStored = config->GetAudioMicrophoneVoiceDeviceIndex() < 0 &&
                             config->GetAudioMicrophoneVoiceDeviceName().empty();
    if (!inputDevices_.empty())
    {
        const int32_t index = config->GetAudioMicrophoneVoiceDeviceIndex();
        const std::string name = config->GetAudioMicrophoneVoiceDeviceName();
        const int32_t found =
            FindDevice(inputDevices_, index, name, config->GetAudioMicrophoneVoiceHostApiName());
        inputDevice_ = found;
        if (found < 0)
        {
            calibrationAdvised_ = calibrationAdvised_ || !neverStored;
            inputDevice_ = DefaultPosition(inputDevices_, deviceList_->defaultVoiceCapture);
            // Reported only if a device had really been stored. The code names the role: -2000 is
            // the microphone, -1999 voice playback and -1998 sound playback.
            if (report && !name.empty() && index >= 0)
                ReportAudioError(-2000, name);
        }
        BuildSampleRateList(inputDevices_, inputDevice_, &inputRates_, &inputRate_, 0.0);
        // The ports are built before RestoreInputPort, which falls back on the port chosen here,
        // and the mixer volume is read after it, once the port is final.
        BuildInputPortList();
        RestoreInputPort(neverStored);
        UpdateMixerVolume();
        // Replaces the device default that BuildSampleRateList selected with the stored rate.
        inputRate_ = FindSampleRate(inputRates_, config->GetAudioMicrophoneVoiceSampleRate());
    }
    // LoadConfig marks everything beforehand, so there the stored volume is read. On a revert the
    // mark is set only if the volume was changed since the last save.
    if (marks_[MixerVolumeMark])
    {
        mixerVolume_ = config->GetAudioMicrophoneVoiceMixerVolume();
        if (mixerVolume_ < 0.0 || mixerVolume_ > 1.0)
        {
            mixerVolume_ = 0.5;
            calibrationAdvised_ = calibrationAdvised_ || !neverStored;
        }
    }
    if (marks_[InputVolumeMark])
        inputVolume_ = config->GetAudioMicrophoneVoiceVolume();
}

// The stored device of a playback role, else the default (a gone one reported).
void AudioSettingsController::RestorePlaybackDevice(bool voice, bool report)
{
    Config* config = Config::GetInstance();
    Playback& role = voice ? voice_ : sound_;
    const int32_t index =
        voice ? config->GetAudioPlaybackVoiceDeviceIndex() : config->GetAudioPlaybackAudioDeviceIndex();
    const std::string name =
        voice ? config->GetAudioPlaybackVoiceDeviceName() : config->GetAudioPlaybackAudioDeviceName();
    const std::string hostApi =
        voice ? config->GetAudioPlaybackVoiceHostApiName() : config->GetAudioPlaybackAudioHostApiName();
    role.device = FindDevice(role.devices, index, name, hostApi);
    if (role.device >= 0)
        return;
    // Both roles fall back on the default voice playback device, the same default that
    // BuildDeviceList uses for outputs.
    role.device = DefaultPosition(role.devices, deviceList_->defaultVoicePlayback);
    if (report && !name.empty() && index >= 0)
        ReportAudioError(voice ? -1999 : -1998, name);
}

// Loads one playback role, voice or sound. The device comes first because the rate list is built
// for it, and the stored rate is then looked up in that list.
void AudioSettingsController::LoadPlaybackConfig(bool voice, bool report)
{
    Config* config = Config::GetInstance();
    Playback& role = voice ? voice_ : sound_;
    if (!role.devices.empty())
    {
        RestorePlaybackDevice(voice, report);
        BuildSampleRateList(role.devices, role.device, &role.rates, &role.rate, 0.0);
        role.rate = FindSampleRate(role.rates, voice ? config->GetAudioPlaybackVoiceSampleRate()
                                                     : config->GetAudioPlaybackAudioSampleRate());
    }
    // As with the microphone, a volume is read back only if it is marked, while the latency below
    // is read on each load.
    if (marks_[voice ? VoiceVolumeMark : SoundVolumeMark])
        role.volume = voice ? config->GetAudioPlaybackVoiceVolume() : config->GetAudioPlaybackAudioVolume();
    role.latency = voice ? config->GetAudioPlaybackVoiceLatency() : config->GetAudioPlaybackAudioLatency();
    // Written as a negated range test so that a NaN, which fails both comparisons, also ends up at
    // the default.
    if (!(role.latency >= kMinLatencyS && role.latency <= kMaxLatencyS))
        role.latency = kDefaultLatencyS;
}

// Reads back the marked switches, which on a revert are those changed since the last save and on a
// full load all of them. It must run before SaveConfig clears the marks.
void AudioSettingsController::ReloadChangedSwitches()
{
    Config* config = Config::GetInstance();
    if (marks_[InputMuteMark])
        inputMuted_ = config->GetAudioMicrophoneMute();
    if (marks_[OutputMuteMark])
        outputMuted_ = config->GetAudioPlaybackMute();
    if (marks_[EchoMark])
        echoCancellation_ = config->GetAudioEnableAec();
    if (marks_[DenoiserMark])
        denoiser_ = config->GetAudioEnableDenoiser();
    if (marks_[DereverbMark])
        dereverberation_ = config->GetAudioEnableDereverbation();
}

// Loads the whole profile, writes the outcome back, and then tells the views and the audio side.
// With report set, missing devices are reported and the calibration advice is kept for SaveConfig
// to act on.
void AudioSettingsController::LoadConfig(bool report)
{
    configLoaded_ = true;
    // The load steps skip volumes and switches that are not marked, so without this a fresh
    // profile would keep the values of the one before.
    SetMarks(true);
    // Called before InitDeviceList, this leaves an empty list for the code that dereferences
    // deviceList_.
    if (!deviceList_)
        deviceList_ = std::make_shared<const AudioDeviceList>();
    LoadInputConfig(report);
    LoadPlaybackConfig(true, report);
    LoadPlaybackConfig(false, report);
    ReloadChangedSwitches();
    // Writing everything back stores the replacements too, such as a default device in place of a
    // missing one or a latency brought back to 0.1.
    SaveConfig(parent_, true, !report);
    SetMarks(false);
    UpdateViews();
    SendAudioParams();
    if (inConference_)
        RunAudio(true);
}

// Drops unsaved changes by reading the profile again. Devices, ports, rates and latencies are
// always restored; volumes and switches only if marked.
void AudioSettingsController::RevertConfig()
{
    if (!deviceList_)
        deviceList_ = std::make_shared<const AudioDeviceList>();
    LoadInputConfig(false);
    LoadPlaybackConfig(true, false);
    LoadPlaybackConfig(false, false);
    ReloadChangedSwitches();
    // This marks and then clears everything, so it has to follow the reloads that still need to
    // know what changed. Clearing the advice keeps an abandoned change from asking for a
    // calibration.
    SaveConfig(parent_, true, true);
    SetMarks(false);
    UpdateViews();
    calibrationAdvised_ = false;
}

// Copies the marked settings to the profile and leaves the marks alone; SaveConfig clears them.
// The values that are neither a device, port, rate nor latency are left to WriteValues.
void AudioSettingsController::WriteMarked()
{
    Config* config = Config::GetInstance();
    // Without a valid selection an empty entry is returned, so index, name and host API are
    // written together and never mix two devices.
    auto device = [](const std::vector<AudioDeviceEntry>& entries, int32_t position)
    {
        return position >= 0 && static_cast<size_t>(position) < entries.size() ? entries[position]
                                                                               : AudioDeviceEntry{};
    };
    if (marks_[InputDeviceMark])
    {
        const AudioDeviceEntry entry = device(inputDevices_, inputDevice_);
        config->SetAudioMicrophoneVoiceDeviceIndex(entry.deviceIndex);
        config->SetAudioMicrophoneVoiceDeviceName(entry.deviceName);
        config->SetAudioMicrophoneVoiceHostApiName(entry.hostApiName);
    }
    // A mark without a selected rate writes nothing, which keeps the stored rate and avoids
    // indexing with -1.
    if (marks_[InputRateMark] && inputRate_ >= 0)
        config->SetAudioMicrophoneVoiceSampleRate(static_cast<int32_t>(inputRates_[inputRate_].rate));
    if (marks_[InputPortMark])
    {
        const bool any = inputPort_ >= 0 && static_cast<size_t>(inputPort_) < inputPorts_.size();
        // Index and name are stored together because RestoreInputPort tries the index and checks
        // it against the name. No port is stored as -1 with an empty name.
        config->SetAudioMicrophoneVoicePortIndex(any ? inputPorts_[inputPort_].portIndex : -1);
        config->SetAudioMicrophoneVoicePortName(any ? inputPorts_[inputPort_].name : std::string());
    }
    if (marks_[VoiceDeviceMark])
    {
        const AudioDeviceEntry entry = device(voice_.devices, voice_.device);
        config->SetAudioPlaybackVoiceDeviceIndex(entry.deviceIndex);
        config->SetAudioPlaybackVoiceDeviceName(entry.deviceName);
        config->SetAudioPlaybackVoiceHostApiName(entry.hostApiName);
    }
    if (marks_[VoiceRateMark] && voice_.rate >= 0)
        config->SetAudioPlaybackVoiceSampleRate(static_cast<int32_t>(voice_.rates[voice_.rate].rate));
    if (marks_[VoiceLatencyMark])
        config->SetAudioPlaybackVoiceLatency(voice_.latency);
    if (marks_[SoundDeviceMark])
    {
        const AudioDeviceEntry entry = device(sound_.devices, sound_.device);
        config->SetAudioPlaybackAudioDeviceIndex(entry.deviceIndex);
        config->SetAudioPlaybackAudioDeviceName(entry.deviceName);
        config->SetAudioPlaybackAudioHostApiName(entry.hostApiName);
    }
    if (marks_[SoundRateMark] && sound_.rate >= 0)
        config->SetAudioPlaybackAudioSampleRate(static_cast<int32_t>(sound_.rates[sound_.rate].rate));
    if (marks_[SoundLatencyMark])
        config->SetAudioPlaybackAudioLatency(sound_.latency);
    WriteValues();
}

// The counterpart of the marked reads when loading: a setting added here needs its mark tested
// there as well, or a revert will not bring it back.
void AudioSettingsController::WriteValues()
{
    Config* config = Config::GetInstance();
    if (marks_[MixerVolumeMark])
        config->SetAudioMicrophoneVoiceMixerVolume(mixerVolume_);
    if (marks_[InputVolumeMark])
        config->SetAudioMicrophoneVoiceVolume(inputVolume_);
    if (marks_[VoiceVolumeMark])
        config->SetAudioPlaybackVoiceVolume(voice_.volume);
    if (marks_[SoundVolumeMark])
        config->SetAudioPlaybackAudioVolume(sound_.volume);
    if (marks_[InputMuteMark])
        config->SetAudioMicrophoneMute(inputMuted_);
    if (marks_[OutputMuteMark])
        config->SetAudioPlaybackMute(outputMuted_);
    if (marks_[EchoMark])
        config->SetAudioEnableAec(echoCancellation_);
    if (marks_[DenoiserMark])
        config->SetAudioEnableDenoiser(denoiser_);
    if (marks_[DereverbMark])
        config->SetAudioEnableDereverbation(dereverberation_);
}

// Saves the marked settings, or everything with saveAll, and leaves no marks, so the next save or
// revert counts changes from this point.
void AudioSettingsController::SaveConfig(wxWindow* parent, bool saveAll, bool clearAdvice)
{
    if (saveAll)
        SetMarks(true);
    WriteMarked();
    SetMarks(false);
    // Must come before AdviseCalibration, which runs on each save, whether or not anything was
    // written.
    if (clearAdvice)
        calibrationAdvised_ = false;
    AdviseCalibration(parent);
}

// The rates are listed again with "[Default]" in the new language; each role keeps the rate it
// has (a switch of language changes no setting).
void AudioSettingsController::Update()
{
    if (!deviceList_)
        return;
    // All three rates are read before the lists are rebuilt, because rebuilding resets a selection
    // to the device default.
    const double inputRate = GetSelectedRate(AudioList::InputRates);
    const double voiceRate = GetSelectedRate(AudioList::VoiceRates);
    const double soundRate = GetSelectedRate(AudioList::SoundRates);
    // If the default is 44100 and the user chose 22050, a plain rebuild would select position 4;
    // the kept rate puts the selection back to 2. Nothing is marked, and running audio is not
    // restarted.
    BuildSampleRateList(inputDevices_, inputDevice_, &inputRates_, &inputRate_, inputRate);
    BuildSampleRateList(voice_.devices, voice_.device, &voice_.rates, &voice_.rate, voiceRate);
    BuildSampleRateList(sound_.devices, sound_.device, &sound_.rates, &sound_.rate, soundRate);
    TellAll(
        [](AudioSettingsView& v)
        {
            v.MicrophoneSampleRatesChanged();
            v.VoicePlaybackSampleRatesChanged();
            v.AudioPlaybackSampleRatesChanged();
        });
}

// Takes over the newly allocated event by wrapping it in a RefPtr, so callers pass the result of
// new and must not delete it or use it afterwards.
void AudioSettingsController::Send(Event* event)
{
    SendEvent(RefPtr<Event>(event));
}
