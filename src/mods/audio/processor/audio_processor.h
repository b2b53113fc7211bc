// AudioProcessor: one sound device's engine: capture to packets, sending, relaying, receiving, playback.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "base/bandwidth/qos_band_width_estimator.h"
#include "base/net_message/net_message.h"
#include "mods/audio/filter/audio_echo_canceller.h"
#include "mods/audio/processor/audio_input_processor.h"
#include "mods/audio/processor/audio_output_processor.h"
#include "mods/audio/processor/audio_packetizer.h"
#include "mods/audio/processor/audio_path_trace.h"
#include "mods/audio/server/audio_server.h"

class AudioGroupView;
class AudioPacketMessage;

// The client of one device server. The capture thread packetises the microphone and sends the
// packets to the receivers QoS chose: the unflagged packet to one head per other LAN cluster
// and to members in no cluster, a copy flagged as relayed to the members of the own cluster.
// A received packet is taken only from the member it names at one of that member's known
// addresses (a relayed copy from a member of the group), relayed once inside the own cluster
// and filed in its sender's speaker stream. Every operation takes the processor's lock,
// except the device starts and stops, which a device thread may be waiting for inside a
// callback.
class AudioProcessor : public AudioClient
{
public:
    static constexpr int kMaxReceivers = 20;
    using Send = std::function<void(const RefPtr<NetMessage>& message)>;

    explicit AudioProcessor(Send send, AudioGroupView* view = nullptr);
    ~AudioProcessor() override;
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    // Buffers and the device list (extra PCM names are probed when the hints miss them).
    bool Start(const std::vector<std::string>& extraDeviceNames = {});
    void Stop();
    int32_t RunDevices(const AudioStreamParameters& capture, const AudioStreamParameters& playback);
    void StopDevices();
    // A device that failed while running, once (0: none).
    int32_t TakeDeviceFailure() { return server_.TakeFailure(); }
    void SetCaptureVolume(double volume);

    bool SetEncoder(int32_t codecIndex);
    void SetBitRate(int32_t bitRate);
    // The rate last granted and the frames each packet carries at it.
    int32_t GetBitRate();
    int32_t GetFramesPerPacket();
    void SetReceivers(const uint32_t* ids, int32_t count);
    // A received AudioDataMessage or AudioSyncMessage and the address it came from.
    void Receive(const RefPtr<NetMessage>& message, const sockaddr_in* from);

    void SetOwnMemberId(uint32_t id);
    uint32_t GetOwnMemberId();
    void SetInputVolume(double gain);
    void SetInputMuted(bool muted);
    void SetVoiceVolume(double gain);
    void SetSoundVolume(double gain);
    void SetOutputMuted(bool muted);
    void AddSpeaker(uint32_t id);
    void RemoveSpeaker(uint32_t id);
    void SetSpeakerBlocked(uint32_t id, bool blocked);
    // Whether the member's stream exists and is blocked (not heard).
    bool IsSpeakerBlocked(uint32_t id);
    // The members whose streams are blocked, in stream order.
    std::vector<uint32_t> GetBlockedSpeakers();
    // How often the member's stream was emptied by a change of its blocked state.
    int64_t GetSpeakerBlockFlushes(uint32_t id);
    double GetSpeakerLevel(uint32_t id);
    bool GetSpeakerTimeCode(uint32_t id, uint16_t* timeCode);
    int32_t GetSpeakerBitRate(uint32_t id);
    uint16_t GetOwnTimeCode();
    double GetInputLevel();
    double GetTotalLevel();
    double GetVoiceLevel();
    double GetSoundLevel();
    void ResetLevels();
    bool InSilenceState();
    void SetMonitor(bool on);
    void SetEchoCancellation(bool on);
    void SetNoiseSuppression(bool on);
    void SetDereverberation(bool on);
    void SetManualCalibration(bool on);
    void StartTimedCalibration(double milliseconds);
    void ReloadThresholds();
    bool PlayWave(const uint8_t* data, int64_t size, double gain, double pan, bool sound);
    bool PlayWaveFile(const std::string& name, double gain, double pan, bool sound);
    void StopWaves();
    bool IsPlayingWave();
    int32_t GetSendBitRate();
    // How long received packets wait before they are played (the longest of the last ones).
    int32_t GetLongestPacketWaitMs();
    int32_t GetReceiverCount();

    void ProcessCapture(const int16_t* samples, int32_t frames,
                        const AudioStreamParameters& parameters) override;
    void ProcessPlayback(int16_t* samples, int32_t frames, const AudioStreamParameters& parameters) override;

    // Fills a message from a packet record and back.
    static void ToMessage(const AudioPacket& packet, AudioPacketMessage* message);
    static void FromMessage(const AudioPacketMessage& message, bool sync, AudioPacket* packet);

private:
    void SendPacket(const AudioPacket& packet);
    void UpdateBandWidthCapabilities();
    void TracePlayback(const int16_t* samples, int32_t frames, const AudioStreamParameters& parameters);

    Send send_;
    AudioGroupView* view_;
    std::recursive_mutex lock_;
    AudioEchoCanceller echoCanceller_;
    AudioInputProcessor input_;
    AudioOutputProcessor output_;
    AudioPacketizer packetizer_;
    AudioServerAlsa server_;
    QosBandWidthEstimator sendEstimator_;
    uint32_t ownId_ = 0;
    int32_t bitRate_ = 0;
    bool monitor_ = false;
    bool started_ = false;
    std::atomic<bool> capturing_{false}; // the devices run with a capture side
    uint32_t heads_[kMaxReceivers] = {};
    int32_t headCount_ = 0;
    uint32_t direct_[kMaxReceivers] = {};
    int32_t directCount_ = 0;

    // Delay tracing of test builds (null: none).
    AudioPathTrace* trace_ = AudioPathTrace::Get();
    AudioOnsetDetector captureOnsets_{kTraceThreshold, kTraceQuietFrames};
    AudioOnsetDetector playbackOnsets_{kTraceThreshold, kTraceQuietFrames};
    static constexpr int32_t kTraceThreshold = 2000;
    static constexpr int32_t kTraceQuietFrames = 2400;
    std::map<uint32_t, int64_t> tracedPlays_; // packets played per member when last traced
};
