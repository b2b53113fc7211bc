// AudioServer: one capture and one playback stream on ALSA, driven in 128-frame blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mods/audio/audio_stream_parameters.h"
#include "mods/audio/server/audio_device_list.h"

class AudioAlsaMixer;
class AudioDeviceThread;
typedef struct _snd_pcm snd_pcm_t;

// Result codes of AudioServer::Run: capture codes lie in -1000..-996, playback codes above.
namespace AudioResult
{
constexpr int32_t kOk = 0;
constexpr int32_t kPlaybackOpenFailed = -993;
constexpr int32_t kPlaybackFormatRefused = -994;
constexpr int32_t kPlaybackFailed = -995;
constexpr int32_t kCaptureBusy = -997;
constexpr int32_t kCaptureNotFound = -998;
constexpr int32_t kCaptureFormatRefused = -999;
constexpr int32_t kCaptureFailed = -1000;

inline bool IsCaptureCode(int32_t code)
{
    return code >= -1000 && code <= -996;
}
} // namespace AudioResult

// Called by the server's device threads: capture and playback run concurrently with each
// other and with the caller of Run and Stop; frames is always AudioServer::kBlockFrames.
class AudioClient
{
public:
    virtual ~AudioClient() = default;
    virtual void ProcessCapture(const int16_t* samples, int32_t frames,
                                const AudioStreamParameters& parameters) = 0;
    virtual void ProcessPlayback(int16_t* samples, int32_t frames,
                                 const AudioStreamParameters& parameters) = 0;
};

class AudioServer
{
public:
    static constexpr int32_t kBlockFrames = 128;
    static constexpr int kDeviceThreadPriority = 80;

    AudioServer();
    virtual ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // Builds the process's device list once (extra PCM names are probed when the hints
    // do not list them); true when it exists afterwards.
    virtual bool Init(const std::vector<std::string>& extraNames = {}) = 0;
    // Stop, then frees the shared device list.
    virtual void Terminate();
    virtual int32_t Run(const AudioStreamParameters& capture, const AudioStreamParameters& playback,
                        AudioClient* client) = 0;
    virtual void Stop() {}
    virtual void SetPlaybackVolume(double) {}
    virtual void SetCaptureVolume(double) {}

    // The shared list (null before Init); it stays valid for the holders of the pointer.
    static std::shared_ptr<const AudioDeviceList> DeviceList();
    // Installs a list in place of the enumeration (tools that know their devices).
    static void SetDeviceList(std::shared_ptr<const AudioDeviceList> list);

protected:
    static std::mutex sharedLock_;
    static std::shared_ptr<const AudioDeviceList> sharedList_;
    static int instances_;
};

class AudioServerAlsa : public AudioServer
{
public:
    AudioServerAlsa();
    ~AudioServerAlsa() override;

    bool Init(const std::vector<std::string>& extraNames = {}) override;
    int32_t Run(const AudioStreamParameters& capture, const AudioStreamParameters& playback,
                AudioClient* client) override;
    void Stop() override;
    void SetPlaybackVolume(double volume) override;
    void SetCaptureVolume(double volume) override;
    double GetPlaybackVolume();
    double GetCaptureVolume();

    bool IsRunning() const { return running_; }
    bool HasCaptureVolume() const { return captureVolumeAvailable_; }
    bool HasPlaybackVolume() const { return playbackVolumeAvailable_; }
    // A device that failed while running (it disappeared or stopped answering): its
    // result code, once; 0 when none failed since the last call.
    int32_t TakeFailure() { return failure_.exchange(0); }

    // Frames the capture device holds that were not read yet, and the frames the playback
    // device holds before the next one written (-1 when unknown). For the device threads'
    // callbacks only.
    int64_t CaptureDelayFrames();
    int64_t PlaybackDelayFrames();

    // The playback buffer the device granted and its period, in frames (0 before a start).
    int32_t PlaybackBufferFrames() const { return playbackBufferFrames_; }
    int32_t PlaybackPeriodFrames() const { return playbackPeriodFrames_; }
    // The playback thread's waits for room so far, the blocks it wrote, the waits that ended
    // without room for a block (a stop or a stalled device), and the times it asked the device
    // to wake it.
    int64_t PlaybackWaits() const { return playbackWaits_.load(); }
    int64_t PlaybackPolls() const { return playbackPolls_.load(); }
    int64_t PlaybackBlocks() const { return playbackBlocks_.load(); }
    int64_t PlaybackEmptyWaits() const { return playbackEmptyWaits_.load(); }

    // Buffers of 128 frames that cover the capture latency, and the playback half in frames.
    static int32_t CaptureBufferCount(double latencyS, double sampleRate);
    static int32_t PlaybackFramesPerHalf(double latencyS, double sampleRate);

private:
    int32_t PrepareCapture();
    int32_t PreparePlayback();
    void StopCapture();
    void StopPlayback();
    void CaptureLoop();
    // Reads what the capture device holds after a wait that gave ready, into captureBlock_ from
    // filled on, handing whole blocks on; false when the device cannot be recovered.
    bool ReadCaptureTransfers(int ready, int32_t& filled, int64_t& lastProgressMs);
    // Hands the whole blocks of the filled frames in captureBlock_ to the client and moves the
    // rest to its start; returns the frames left.
    int32_t HandOnCapturedBlocks(int32_t filled);
    void PlaybackLoop();
    // Writes blocks while room frames fit one; false when the device cannot be recovered.
    bool WritePlaybackTransfers(long room, int64_t& lastProgressMs);
    // Fills playbackBlock_ with as many blocks from the client as fit into avail frames, up to
    // a transfer, and makes them the frames pending for the device.
    void FillPlaybackTransfer(int32_t avail);
    // The frames that can be written without queuing more than the latency asked, from the
    // device's room (negative when the queue holds more; an error code stays as it is).
    long PlaybackRoom(long avail) const;
    // Waits until a block can be written: the frames that can (at least a block), 0 after a
    // stop or when nothing played since lastProgressMs for the stall time, or an error code.
    long WaitForPlaybackRoom(int64_t lastProgressMs);
    void Fail(int32_t code);

    AudioStreamParameters captureParameters_;
    AudioStreamParameters playbackParameters_;
    AudioClient* client_ = nullptr;
    std::shared_ptr<const AudioDeviceList> list_;
    bool running_ = false;
    bool capturePrepared_ = false;
    bool playbackPrepared_ = false;
    std::atomic<int32_t> failure_{0};
    std::atomic<bool> stopDevices_{false};

    snd_pcm_t* capture_ = nullptr;
    std::vector<int16_t> captureBlock_; // one transfer
    int32_t captureTransferFrames_ = AudioServer::kBlockFrames;
    int32_t captureBufferCount_ = 0;
    std::unique_ptr<AudioDeviceThread> captureThread_;
    std::unique_ptr<AudioAlsaMixer> captureMixer_;
    bool captureVolumeAvailable_ = false;

    snd_pcm_t* playback_ = nullptr;
    std::vector<int16_t> playbackBlock_; // one transfer
    int32_t playbackTransferBlocks_ = 1;
    int32_t playbackPendingStart_ = 0; // frames of playbackBlock_ already written
    int32_t playbackPending_ = 0;      // frames of playbackBlock_ still to write
    int32_t framesPerHalf_ = 0;        // the sound kept queued on the device, at most
    int32_t playbackBufferFrames_ = 0; // the buffer the device granted
    int32_t playbackPeriodFrames_ = 0;
    std::atomic<int64_t> playbackWaits_{0};
    std::atomic<int64_t> playbackBlocks_{0};
    std::atomic<int64_t> playbackEmptyWaits_{0};
    std::atomic<int64_t> playbackPolls_{0};
    std::unique_ptr<AudioDeviceThread> playbackThread_;
    std::unique_ptr<AudioAlsaMixer> playbackMixer_;
    bool playbackVolumeAvailable_ = false;
};
