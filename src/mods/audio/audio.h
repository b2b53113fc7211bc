// Audio: the audio module thread; members hear each other through its AudioProcessor.
//
// This is the module's public header: it brings in the audio events, the settings record and
// the group view the application installs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mods/audio/audio_events.h"
#include "mods/audio/audio_group_view.h"
#include "mods/audio/audio_info.h"
#include "mods/audio/processor/audio_processor.h"
#include "mods/audio/server/audio_device_list.h"

// Turns the events of the rest of the system into calls on the main processor: device
// parameters and start/stop, membership, QoS rates and receivers, volumes, sounds, the
// conference lists that say who is heard, the 20 ms tick that paces the level, time-code and
// bandwidth reports. A second processor plays sounds (rings, joins, leaves) when the user
// chose a sound device apart from the voice device. Devices that fail while running are
// reported once by AudioRunResultEvent, and the module goes on without them.
class Audio : public MediaModule
{
public:
    static constexpr int32_t kThreadPriority = 70;

    explicit Audio(AudioGroupView* view = nullptr, bool subscribe = true);
    ~Audio() override;

    AudioProcessor& GetProcessor() { return main_; }
    AudioProcessor& GetSoundProcessor() { return second_; }
    // Whether sounds have a device of their own (the second processor runs); module thread.
    bool HasSeparateSoundOutput() const { return separateSound_; }
    // Safe from any thread.
    bool IsRunning() const { return running_.load(); }
    int32_t MemberCount() const { return memberCount_.load(); }

    // The sound devices found when the module started (null before): the list stays valid for
    // its holders. Read by the settings views once the module reported its start.
    static std::shared_ptr<const AudioDeviceList> GetDeviceList();
    // PCM names the enumeration probes when the device hints do not list them.
    static void SetExtraDeviceNames(const std::vector<std::string>& names);
    // The installed view (null: none; then no relaying and every sender is refused).
    static AudioGroupView* DefaultView();
    static void SetDefaultView(AudioGroupView* view);

    bool Start() override;

protected:
    void Finish() override;
    void OnNetMessage(const RefPtr<NetMessage>& message) override;
    bool WantsTick() const override;
    bool NextTickWork(uint32_t* dueMs) const override;
    MediaGroupView* GroupView() const override { return View(); }
    void OnJoined(uint32_t ownId) override;
    void OnLeft() override;
    void OnMemberAdded(uint32_t id) override;
    void OnMemberRemoved(uint32_t id, bool listed) override;

private:
    // One handler per event.
    void OnTerminate(RefPtr<Event> event);
    void OnSetParams(RefPtr<Event> event);
    void OnRun(RefPtr<Event> event);
    void OnStop(RefPtr<Event> event);
    void OnPlayWave(RefPtr<Event> event);
    void OnStopStreams(RefPtr<Event> event);
    void OnCalibrate(RefPtr<Event> event);
    void OnSetFilters(RefPtr<Event> event);
    void OnProfileStartup(RefPtr<Event> event);
    void OnListCreated(RefPtr<Event> event);
    void OnListChanged(RefPtr<Event> event);
    void OnSetInputVolume(RefPtr<Event> event);
    void OnSetMixerInputVolume(RefPtr<Event> event);
    void OnSetInputMuted(RefPtr<Event> event);
    void OnSetOutputVolume(RefPtr<Event> event);
    void OnSetOutputMuted(RefPtr<Event> event);
    void OnSetMonitor(RefPtr<Event> event);
    void OnTick(RefPtr<Event> event);
    void OnSetBitRate(RefPtr<Event> event);
    void OnSetReceivers(RefPtr<Event> event);

    bool StartDevices(int32_t reason);
    void StopDevices();
    void CheckDeviceFailure();
    void RestartMonitor();
    void SendSilenceLevels();
    void SendLevels();
    void SendTimeCodes();
    void SendBandWidths();
    void SetOwnAudioCapability(bool on);
    void PlaySound(const PlayWaveEvent& wave);
    bool IsPlayingSound();
    void ApplyListRules();
    AudioGroupView* View() const;

    AudioGroupView* view_;
    AudioProcessor main_;
    AudioProcessor second_;
    AudioStreamParameters capture_;
    AudioStreamParameters voicePlayback_;
    AudioStreamParameters soundPlayback_;
    std::atomic<bool> running_{false};
    std::atomic<int32_t> memberCount_{0};
    bool runRequested_ = false;
    bool parametersChanged_ = false;
    bool monitor_ = false;
    bool separateSound_ = false;
    int32_t lastReason_ = 0;
    uint32_t lastTimeCodeMs_ = 0;
    uint32_t lastLevelMs_ = 0;
    uint32_t lastBandWidthMs_ = 0;
};
