// Audio: the module's events, device starts and stops, membership and the periodic reports.
#include "mods/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "mods/gcp/gcp_events.h"
#include "mods/network/network.h"
#include "mods/qos/qos_events.h"

namespace
{

// Drives two audio processors from events: the constructor maps each event id to a handler, and
// the handlers pass settings on, start or stop devices, or keep state for later. Three flags carry
// the device logic: running_ says devices are open, runRequested_ says a run event wants them, and
// parametersChanged_ says the stored parameters no longer match the last start. A sound may open
// devices without a run request, and the tick closes them once it ends. The tick also looks for
// device failures and sends the periodic reports. Membership and list changes meet in
// ApplyListRules, which decides whose stream is blocked.
constexpr int32_t kModuleNumber = ModuleNumber::Audio;
constexpr uint32_t kAudioCaptureFlag = 1;

// The conference lists that say who is heard, and the mode in which only the main speaker
// and the leader are.
constexpr int32_t kConferenceModeList = 1;
// Only the first entry of the leader list and of the speaker list counts; the permission list is
// read whole.
constexpr int32_t kLeaderList = 3;
constexpr int32_t kSpeakerList = 4;
constexpr int32_t kAudioPermissionList = 7;
constexpr uint32_t kStrictMode = 2;

// Guards extraNames, which SetExtraDeviceNames writes and Start copies.
std::mutex namesLock;
std::vector<std::string> extraNames;
AudioGroupView* installedView = nullptr;

// Ids connected when the module is built with subscribe on. An id added here needs a SetHandler
// call in the constructor as well. DLMSetDList is absent because ObserveList has it posted
// straight to this module.
const int32_t kSubscribed[] = {EventId::AppTerminate,
                               EventId::SetAudioParams,
                               EventId::RunAudio,
                               EventId::StopAudio,
                               EventId::SetAudioInputVolume,
                               EventId::SetAudioInputMuted,
                               EventId::SetAudioOutputVolume,
                               EventId::SetAudioOutputMuted,
                               EventId::SetAudioMixerInputVolume,
                               EventId::SetAudioMonitor,
                               EventId::PlayWave,
                               EventId::CalibrateAudio,
                               EventId::SetAudioFilters,
                               EventId::StopAudioStreams,
                               EventId::ProfileStartup,
                               EventId::DLMDListCreated,
                               EventId::GcpJoinConfirm,
                               EventId::GcpJoinNotification,
                               EventId::GcpJoinNotificationLate,
                               EventId::GcpLeaveConfirm,
                               EventId::GcpLeaveNotification,
                               EventId::Timer20ms,
                               EventId::QosSetAudioBitRate,
                               EventId::QosSetAudioReceiverList};

double Decibels(double value)
{
    // The logarithm has no finite value at zero and none below it, so those inputs give -144. A
    // level of 1.0 gives 0 dB and 0.01 gives -20 dB. The -144 stays distinct from kNoSignal
    // (-10000), which stands for no measurement.
    return value > 0.0 ? 10.0 * std::log10(value) : -144.0;
}

// Inverse of Decibels for positive values, with the same factor of 10: 0 dB gives 1.0, -10 dB
// gives 0.1 and 10 dB gives 10.0.
double GainOf(double decibels)
{
    return std::pow(10.0, decibels / 10.0);
}

// The second processor plays only: no capture side.
const AudioStreamParameters kNoDevice{};

// Whether sounds need a device of their own: the port does not matter for playback.
bool DiffersForPlayback(const AudioStreamParameters& a, const AudioStreamParameters& b)
{
    // One differing field is enough: the same device at 48000 for voice and 44100 for sounds
    // counts as two outputs and brings in the second processor.
    return a.deviceIndex != b.deviceIndex || a.channels != b.channels || a.sampleRate != b.sampleRate ||
           a.latencyS != b.latencyS;
}

std::string DeviceName(int32_t index)
{
    // The shared pointer is held here so that the list, and the entry pointed into it, stay alive
    // until the name has been copied. No list or an unknown index gives an empty name.
    std::shared_ptr<const AudioDeviceList> list = AudioServer::DeviceList();
    const AudioDeviceInfo* device = list ? list->At(index) : nullptr;
    return device ? device->name : std::string();
}

} // namespace

std::shared_ptr<const AudioDeviceList> Audio::GetDeviceList()
{
    return AudioServer::DeviceList();
}

void Audio::SetExtraDeviceNames(const std::vector<std::string>& names)
{
    // The names take effect at the next Start, which takes its own copy; processors already
    // started are not told.
    std::lock_guard<std::mutex> guard(namesLock);
    extraNames = names;
}

AudioGroupView* Audio::DefaultView()
{
    return installedView;
}

// Install the view before building a module without one of its own: the constructor hands the
// processors the pointer installed at that moment, whereas View() looks it up on each call.
void Audio::SetDefaultView(AudioGroupView* view)
{
    installedView = view;
}

// The second processor gets a send function that does nothing, so whatever it might produce never
// reaches the network. With subscribe false the handlers are still set but nothing is connected,
// so events must be delivered to the module directly.
Audio::Audio(AudioGroupView* view, bool subscribe)
    : MediaModule(kModuleNumber), view_(view),
      main_([this](const RefPtr<NetMessage>& message) { SendDown(message); },
            view != nullptr ? view : installedView),
      second_([](const RefPtr<NetMessage>&) {}, view != nullptr ? view : installedView)
{
    SetMembershipHandlers();
    SetHandler(EventId::AppTerminate, &Audio::OnTerminate);
    SetHandler(EventId::SetAudioParams, &Audio::OnSetParams);
    SetHandler(EventId::RunAudio, &Audio::OnRun);
    SetHandler(EventId::StopAudio, &Audio::OnStop);
    SetHandler(EventId::SetAudioInputVolume, &Audio::OnSetInputVolume);
    SetHandler(EventId::SetAudioInputMuted, &Audio::OnSetInputMuted);
    SetHandler(EventId::SetAudioOutputVolume, &Audio::OnSetOutputVolume);
    SetHandler(EventId::SetAudioOutputMuted, &Audio::OnSetOutputMuted);
    SetHandler(EventId::SetAudioMixerInputVolume, &Audio::OnSetMixerInputVolume);
    SetHandler(EventId::SetAudioMonitor, &Audio::OnSetMonitor);
    SetHandler(EventId::PlayWave, &Audio::OnPlayWave);
    SetHandler(EventId::CalibrateAudio, &Audio::OnCalibrate);
    SetHandler(EventId::SetAudioFilters, &Audio::OnSetFilters);
    SetHandler(EventId::StopAudioStreams, &Audio::OnStopStreams);
    SetHandler(EventId::ProfileStartup, &Audio::OnProfileStartup);
    SetHandler(EventId::DLMDListCreated, &Audio::OnListCreated);
    SetHandler(EventId::Timer20ms, &Audio::OnTick);
    SetHandler(EventId::QosSetAudioBitRate, &Audio::OnSetBitRate);
    SetHandler(EventId::QosSetAudioReceiverList, &Audio::OnSetReceivers);
    // Posted by the list observer to this module alone.
    SetHandler(EventId::DLMSetDList, &Audio::OnListChanged);
    if (subscribe)
    {
        // Connecting comes after the handlers are in place, so no subscribed event can arrive
        // before its handler exists.
        for (int32_t id : kSubscribed)
            Connect(id);
    }
}

Audio::~Audio()
{
    // The view was given this object as the receiver of list changes, so the registration has to
    // end before the object does. The view must therefore outlive the module.
    if (AudioGroupView* view = View())
        view->StopObserving(this);
}

AudioGroupView* Audio::View() const
{
    return view_ != nullptr ? view_ : installedView;
}

void Audio::SetOwnAudioCapability(bool on)
{
    SetOwnMediaCapability(kAudioCaptureFlag, on);
}

bool Audio::Start()
{
    std::vector<std::string> names;
    {
        // The lock is held only for the copy, not while the processors start with the names.
        std::lock_guard<std::mutex> guard(namesLock);
        names = extraNames;
    }
    if (!main_.Start(names))
        return false;
    if (!second_.Start(names))
    {
        // Both processors start or neither does: a failed Start leaves no half-started module
        // behind.
        main_.Stop();
        return false;
    }
    std::shared_ptr<const AudioDeviceList> list = AudioServer::DeviceList();
    // No device parameters are known yet, so the capability rests on whether a default capture
    // device exists. StartDevices later replaces it with the outcome of the real start.
    SetOwnAudioCapability(list && list->defaultCapture >= 0);
    main_.SetEncoder(AudioInfo::GetInstance()->encoder);
    main_.SetBitRate(20000);
    // Sounds are played as they are: the main processor keeps its filters until told.
    second_.SetEchoCancellation(false);
    second_.SetNoiseSuppression(false);
    second_.SetDereverberation(false);
    // Counting from now rather than from zero makes the first reports wait a full interval.
    lastTimeCodeMs_ = lastLevelMs_ = lastBandWidthMs_ = GetTimeMs();
    return true;
}

void Audio::Finish()
{
    main_.Stop();
    second_.Stop();
}

void Audio::OnNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return;
    // Only audio data and audio sync messages reach the processor; other types, like null
    // messages, are dropped.
    if (message->GetType() != AudioDataMessage::kType && message->GetType() != AudioSyncMessage::kType)
        return;
    main_.Receive(message, SourceAddressOf(*message));
}

// Opens the devices for the stored parameters and reports the outcome, success or failure, in one
// AudioRunResultEvent. Both processors are stopped first, so it may be called while devices run.
bool Audio::StartDevices(int32_t reason)
{
    main_.StopDevices();
    second_.StopDevices();
    // Settled before anything opens, because the choice of processor for sounds, the level report
    // and the failure check all go by this flag until the next start.
    separateSound_ = DiffersForPlayback(soundPlayback_, voicePlayback_);
    int32_t code = main_.RunDevices(capture_, voicePlayback_);
    std::string failing;
    if (code != AudioResult::kOk)
    {
        // A capture code names the capture device; any other failure of the main processor is put
        // down to the voice playback device.
        failing =
            DeviceName(AudioResult::IsCaptureCode(code) ? capture_.deviceIndex : voicePlayback_.deviceIndex);
    }
    else if (separateSound_)
    {
        code = second_.RunDevices(kNoDevice, soundPlayback_);
        if (code != AudioResult::kOk)
        {
            // Voice does not run on alone when the sound device fails: the start counts as failed
            // as a whole, and running_ becomes false.
            main_.StopDevices();
            failing = DeviceName(soundPlayback_.deviceIndex);
        }
    }
    // Playback alone is a valid start, but then the member must not be announced as able to send
    // audio.
    SetOwnAudioCapability(code == AudioResult::kOk && capture_.deviceIndex >= 0 && capture_.channels > 0);
    parametersChanged_ = false;
    running_ = code == AudioResult::kOk;
    // Kept so that a failure while running can be reported with the reason of the start it ends.
    lastReason_ = reason;
    SendEvent(RefPtr<Event>(new AudioRunResultEvent(code, reason, failing)));
    SendSilenceLevels();
    return running_.load();
}

void Audio::StopDevices()
{
    main_.StopDevices();
    second_.StopDevices();
    running_ = false;
    SendSilenceLevels();
}

// The second processor is asked only while sounds have their own device; otherwise the main one
// plays them all.
bool Audio::IsPlayingSound()
{
    return main_.IsPlayingWave() || (separateSound_ && second_.IsPlayingWave());
}

void Audio::PlaySound(const PlayWaveEvent& wave)
{
    // Devices opened here leave runRequested_ untouched. When it is false, OnTick closes them
    // after the sound, and a run event arriving in between can take them over.
    if (!running_)
    {
        // A sound while idle starts the devices for itself; without a device it is dropped.
        if ((voicePlayback_.deviceIndex < 0 && soundPlayback_.deviceIndex < 0) || !StartDevices(1))
            return;
    }
    const double gain = GainOf(wave.volume);
    // Built-in data wins over the file name; the name then serves only to identify the sound in a
    // failure event.
    auto play = [&wave, gain](AudioProcessor& processor, bool soundFlag)
    {
        return wave.data != nullptr ? processor.PlayWave(wave.data, wave.size, gain, wave.pan, soundFlag)
                                    : processor.PlayWaveFile(wave.name, gain, wave.pan, soundFlag);
    };
    bool failed = false;
    // Without a separate sound device the main processor plays the sound whatever voiceOutput
    // says, and the soundOutput flag is passed along with it.
    if (wave.voiceOutput || !separateSound_)
        failed = !play(main_, wave.soundOutput);
    if (wave.soundOutput && separateSound_)
    {
        // The second processor is not tried after the main one failed, so a sound meant for both
        // outputs gives at most one failure event.
        if (!failed && play(second_, true))
            return;
        failed = true;
    }
    if (failed)
        SendEvent(RefPtr<Event>(new AudioPlayWaveFailedEvent(wave.name)));
}

// Everyone is heard, except: in the strict conference mode nobody but the main speaker and the
// leader; members the audio permission list names are not heard unless they are one of those two.
// Each member's state is worked out first and set once, so that a list change empties the jitter
// buffer only of the streams whose state it changes.
void Audio::ApplyListRules()
{
    // Without a view both lists stay empty and strict stays false, so every member is unblocked.
    AudioGroupView* view = View();
    bool strict = false;
    std::vector<uint32_t> denied;
    std::vector<uint32_t> allowed;
    if (view != nullptr)
    {
        std::vector<uint32_t> values;
        if (view->ReadMemberList(kConferenceModeList, values) && !values.empty() &&
            values.front() == kStrictMode)
            strict = true;
        // A failed read counts as an empty list, whatever it may have left in the vector.
        if (!view->ReadMemberList(kAudioPermissionList, denied))
            denied.clear();
        for (int32_t kind : {kSpeakerList, kLeaderList})
        {
            // The buffer is shared by the reads, so it is emptied to keep the speaker's entry from
            // passing for the leader's.
            values.clear();
            if (view->ReadMemberList(kind, values) && !values.empty())
                allowed.push_back(values.front());
        }
    }
    auto contains = [](const std::vector<uint32_t>& ids, uint32_t id)
    { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (uint32_t id : Members())
    {
        // Being speaker or leader outweighs both reasons to block. With 5 and 7 denied and 5 the
        // speaker, 5 is heard and 7 is not; in strict mode a member 9 on no list is blocked too.
        const bool blocked = (strict || contains(denied, id)) && !contains(allowed, id);
        main_.SetSpeakerBlocked(id, blocked);
    }
}

// Tells listeners that nothing sounds any more: every entry carries kNoSignal, and the three
// device levels keep that same default. Sent at every start and stop so that no old level stays on
// display.
void Audio::SendSilenceLevels()
{
    auto* levels = new AudioLevelUpdateEvent();
    // The handle owns the event from here on; the plain pointer is kept only to fill in the
    // derived fields.
    RefPtr<Event> handle(levels);
    for (uint32_t id : Members())
    {
        // The event has room for 20 members; those beyond it are left out of the report.
        if (levels->count >= AudioLevelUpdateEvent::kCapacity)
            break;
        levels->entries[static_cast<size_t>(levels->count++)] = {id, AudioLevelUpdateEvent::kNoSignal};
    }
    levels->flag = 1;
    SendEvent(handle);
    main_.ResetLevels();
    second_.ResetLevels();
}

void Audio::SendLevels()
{
    auto* levels = new AudioLevelUpdateEvent();
    RefPtr<Event> handle(levels);
    // Measured levels go through Decibels, so a silent microphone reads -144 here, not the
    // kNoSignal of a stopped device.
    levels->microphone = Decibels(main_.GetInputLevel());
    // With a sound device of its own, each device's whole mix; else the two parts of one mix.
    levels->voicePlayback = Decibels(separateSound_ ? main_.GetTotalLevel() : main_.GetVoiceLevel());
    levels->soundPlayback = Decibels(separateSound_ ? second_.GetTotalLevel() : main_.GetSoundLevel());
    for (uint32_t id : Members())
    {
        if (levels->count >= AudioLevelUpdateEvent::kCapacity)
            break;
        levels->entries[static_cast<size_t>(levels->count++)] = {id, Decibels(main_.GetSpeakerLevel(id))};
    }
    levels->flag = main_.InSilenceState() ? 1 : 0;
    SendEvent(handle);
}

void Audio::SendTimeCodes()
{
    auto* codes = new AudioTimeCodeUpdateEvent();
    RefPtr<Event> handle(codes);
    codes->ownTimeCode = main_.GetOwnTimeCode();
    for (uint32_t id : Members())
    {
        uint16_t timeCode = 0;
        // A member without a time code takes no slot, so count can be smaller than the member list
        // and entries stay packed from index 0. The capacity test comes first and guards the
        // write.
        if (codes->count < AudioTimeCodeUpdateEvent::kCapacity && main_.GetSpeakerTimeCode(id, &timeCode))
            codes->entries[static_cast<size_t>(codes->count++)] = {id, timeCode};
    }
    SendEvent(handle);
}

void Audio::SendBandWidths()
{
    auto* rates = new AudioBandWidthUpdateEvent();
    RefPtr<Event> handle(rates);
    rates->sendBitRate = main_.GetSendBitRate();
    rates->receiverCount = main_.GetReceiverCount();
    for (uint32_t id : Members())
    {
        const int32_t bitRate = main_.GetSpeakerBitRate(id);
        // A negative rate means there is none to report and the member is skipped; a rate of 0 is
        // still listed.
        if (bitRate >= 0 && rates->count < AudioBandWidthUpdateEvent::kCapacity)
            rates->entries[static_cast<size_t>(rates->count++)] = {id, bitRate};
    }
    SendEvent(handle);
}

void Audio::OnTerminate(RefPtr<Event> event)
{
    OnAppTerminate(*event);
}

// Stored for the next start: running devices keep their parameters until then.
void Audio::OnSetParams(RefPtr<Event> event)
{
    const auto& params = static_cast<const SetAudioParamsEvent&>(*event);
    // Compared with the last stored values, not with those the devices opened with. Changing A to
    // B and back to A before a run leaves the flag set, and the next run event restarts the
    // devices. Only StartDevices clears it.
    if (params.capture != capture_ || params.voicePlayback != voicePlayback_ ||
        params.soundPlayback != soundPlayback_)
        parametersChanged_ = true;
    capture_ = params.capture;
    voicePlayback_ = params.voicePlayback;
    soundPlayback_ = params.soundPlayback;
}

// Devices a sound keeps running with unchanged parameters are only taken over.
void Audio::OnRun(RefPtr<Event> event)
{
    // A second run request restarts the devices even with unchanged parameters. Devices that run
    // only for a sound are stopped just when the parameters changed.
    if ((running_ && runRequested_) || parametersChanged_)
        StopDevices();
    if (running_ || StartDevices(static_cast<const RunAudioEvent&>(*event).reason))
        runRequested_ = true;
}

// A sound that plays keeps the devices until the tick sees it end.
void Audio::OnStop(RefPtr<Event> /*event*/)
{
    // Cleared before the sound check, since this is what lets OnTick close the devices once the
    // sound has ended.
    runRequested_ = false;
    if (!IsPlayingSound())
        StopDevices();
}

void Audio::OnPlayWave(RefPtr<Event> event)
{
    PlaySound(static_cast<const PlayWaveEvent&>(*event));
}

void Audio::OnStopStreams(RefPtr<Event> /*event*/)
{
    main_.StopWaves();
    second_.StopWaves();
}

void Audio::OnCalibrate(RefPtr<Event> event)
{
    const auto& calibrate = static_cast<const CalibrateAudioEvent&>(*event);
    if (calibrate.manual)
    {
        main_.SetManualCalibration(calibrate.start);
    }
    else
    {
        main_.StartTimedCalibration(calibrate.durationMs);
    }
}

void Audio::OnSetFilters(RefPtr<Event> event)
{
    const auto& filters = static_cast<const SetAudioFiltersEvent&>(*event);
    // Only the main processor follows these switches; the second keeps the filters off as Start
    // left them.
    main_.SetEchoCancellation(filters.echoCancellation);
    main_.SetNoiseSuppression(filters.noiseSuppression);
    main_.SetDereverberation(filters.dereverberation);
}

void Audio::OnProfileStartup(RefPtr<Event> /*event*/)
{
    main_.ReloadThresholds();
}

void Audio::OnListCreated(RefPtr<Event> event)
{
    // Observing comes first, so the rules are then read from a list whose later changes will be
    // posted here as DLMSetDList.
    if (AudioGroupView* view = View())
        view->ObserveList(*event, this);
    ApplyListRules();
}

void Audio::OnListChanged(RefPtr<Event> /*event*/)
{
    ApplyListRules();
}

void Audio::OnSetInputVolume(RefPtr<Event> event)
{
    main_.SetInputVolume(GainOf(static_cast<const AudioVolumeEvent&>(*event).volume));
}

void Audio::OnSetMixerInputVolume(RefPtr<Event> event)
{
    // Passed on unconverted: this event carries a 0..1 mixer position, while the input volume
    // event carries decibels.
    main_.SetCaptureVolume(static_cast<const AudioVolumeEvent&>(*event).volume);
}

void Audio::OnSetInputMuted(RefPtr<Event> event)
{
    main_.SetInputMuted(static_cast<const AudioSwitchEvent&>(*event).on);
}

void Audio::OnSetOutputVolume(RefPtr<Event> event)
{
    const auto& volume = static_cast<const SetAudioOutputVolumeEvent&>(*event);
    // Both processors take the volume even when the second has no device, so the setting still
    // holds when a later start moves sounds to a device of their own. With voice and sound both
    // false nothing changes.
    for (AudioProcessor* processor : {&main_, &second_})
    {
        if (volume.voice)
            processor->SetVoiceVolume(GainOf(volume.volume));
        if (volume.sound)
            processor->SetSoundVolume(GainOf(volume.volume));
    }
}

void Audio::OnSetOutputMuted(RefPtr<Event> event)
{
    main_.SetOutputMuted(static_cast<const AudioSwitchEvent&>(*event).on);
    second_.SetOutputMuted(static_cast<const AudioSwitchEvent&>(*event).on);
}

void Audio::OnSetMonitor(RefPtr<Event> event)
{
    monitor_ = static_cast<const AudioSwitchEvent&>(*event).on;
    main_.SetMonitor(monitor_);
}

// Switches an active monitor off and on again so that it is set up anew under the own member id
// just given. Callers must set the id first. Does nothing while the monitor is off.
void Audio::RestartMonitor()
{
    if (!monitor_)
        return;
    main_.SetMonitor(false);
    main_.SetMonitor(true);
}

void Audio::OnJoined(uint32_t ownId)
{
    main_.SetOwnMemberId(ownId);
    RestartMonitor();
}

void Audio::OnLeft()
{
    memberCount_ = 0;
    // Outside a conference the own id is 0.
    main_.SetOwnMemberId(0);
    RestartMonitor();
}

void Audio::OnMemberAdded(uint32_t id)
{
    // The speaker is added before ApplyListRules runs, because the rules set the blocked state on
    // speakers by id.
    main_.AddSpeaker(id);
    memberCount_ = static_cast<int32_t>(Members().size());
    // A member who joins while the lists silence others is silenced at once, not at the next
    // change of a list.
    ApplyListRules();
}

void Audio::OnMemberRemoved(uint32_t id, bool /*listed*/)
{
    main_.RemoveSpeaker(id);
    // The rules need no second pass here: whether a remaining member is blocked depends on the
    // lists, not on who else is present. The atomic count lets other threads read the size without
    // touching the member list.
    memberCount_ = static_cast<int32_t>(Members().size());
}

// A device that failed while running: told once, and the module goes on without it.
void Audio::CheckDeviceFailure()
{
    int32_t failure = main_.TakeDeviceFailure();
    int32_t failedIndex =
        AudioResult::IsCaptureCode(failure) ? capture_.deviceIndex : voicePlayback_.deviceIndex;
    // The second processor is asked only if the main one reports nothing and sounds have their own
    // device. The assignment inside the condition replaces the zero, and the index then names the
    // sound device.
    if (failure == 0 && separateSound_ && (failure = second_.TakeDeviceFailure()) != 0)
        failedIndex = soundPlayback_.deviceIndex;
    if (failure == 0)
        return;
    main_.StopDevices();
    second_.StopDevices();
    running_ = false;
    // Dropping the request means the tick does not try to reopen the devices; a new run event or a
    // sound has to.
    runRequested_ = false;
    SetOwnAudioCapability(false);
    SendEvent(RefPtr<Event>(new AudioRunResultEvent(failure, lastReason_, DeviceName(failedIndex))));
    SendSilenceLevels();
}

void Audio::OnTick(RefPtr<Event> /*event*/)
{
    TakeTick();
    // Checked before the reports, so devices found dead in this tick send no further level report.
    if (running_)
        CheckDeviceFailure();
    const uint32_t now = GetTimeMs();
    const AudioInfo* info = AudioInfo::GetInstance();
    // Time codes line up the members' video with their voices: nobody needs them at rest.
    if (now - lastTimeCodeMs_ >= static_cast<uint32_t>(info->timeCodeReportIntervalMs) && WantsTick())
    {
        SendTimeCodes();
        lastTimeCodeMs_ = now;
    }
    if (now - lastLevelMs_ >= static_cast<uint32_t>(info->levelReportIntervalMs))
    {
        if (running_)
            SendLevels();
        // Moves on even when no levels were sent, so levels keep their interval and do not pile up
        // as overdue while the devices are stopped.
        lastLevelMs_ = now;
    }
    if (PeriodDue(now, lastBandWidthMs_, info->bandwidthReportIntervalMs))
    {
        SendBandWidths();
        lastBandWidthMs_ = now;
    }
    // Ends a start made for a sound alone, or one whose stop event came while a sound was playing.
    // It is the last step, so the final levels have already gone out.
    if (running_ && !runRequested_ && !IsPlayingSound())
        StopDevices();
}

// The reports and the device checks are for a conference or running devices; at rest only the
// bandwidth report is due once a second.
bool Audio::WantsTick() const
{
    return running_ || InConference();
}

// Names the time of the next bandwidth report, the one job that remains at rest. With a last
// report at 5000 and an interval of 1000 it gives 6000; the sum wraps with the clock.
bool Audio::NextTickWork(uint32_t* dueMs) const
{
    *dueMs = lastBandWidthMs_ + static_cast<uint32_t>(AudioInfo::GetInstance()->bandwidthReportIntervalMs);
    return true;
}

void Audio::OnSetBitRate(RefPtr<Event> event)
{
    main_.SetBitRate(static_cast<const QosRateEvent&>(*event).bitRate);
}

void Audio::OnSetReceivers(RefPtr<Event> event)
{
    const auto& list = static_cast<const QosReceiverListEvent&>(*event);
    main_.SetReceivers(list.ids.data(), list.count);
}
