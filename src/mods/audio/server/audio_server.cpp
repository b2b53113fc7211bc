// AudioServer: PCM set-up, the two device threads and their stop protocol, the shared device list.
#include "mods/audio/server/audio_server.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "base/debug/debug.h"
#include "base/thread/thread.h"
#include "mods/audio/server/audio_alsa_mixer.h"

// A device thread: runs its loop until the server asks it to stop; the loop waits on the
// PCM for at most kWaitMs at a time, so a stop takes effect within that time plus one
// client callback.
class AudioDeviceThread : public Thread
{
public:
    explicit AudioDeviceThread(std::function<void()> body) : body_(std::move(body)) {}
    ~AudioDeviceThread() override
    {
        while (!Wait(5000))
            DEBUG_ERROR("audio device thread %s does not end", GetName().c_str());
    }

protected:
    void Entry() override { body_(); }

private:
    std::function<void()> body_;
};

namespace
{

constexpr int kWaitMs = 20;
// The sound server is woken for every period a device moves (a request and a write for playback,
// a fragment for capture, and the renders of the sink behind them), and at a block per wake
// (2.7 ms at 48 kHz) the moving costs more than the processing; the client still gets 128-frame
// blocks. Playback periods are at most this long; a longer one only adds to the delay.
constexpr int kMaxPeriodMs = 20;
// Each wake of the capture thread moves this much sound (in whole blocks): a captured block waits
// at most that long before it is handed on.
constexpr int kCaptureTransferMs = 16;
// A running stream that delivers or takes nothing for this long has stopped answering.
constexpr int64_t kStallMs = 2000;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Applies the stream format: 16-bit interleaved at the record's channels and whole rate,
// periods of period frames (or the nearest the device gives), a buffer of bufferFrames or the
// nearest the device gives; the device thread wakes once availMin frames (at least a block, at
// most the granted buffer) can be moved, and the stream starts by itself once startFrames (at
// most the granted buffer) are written. The buffer granted goes to *granted. Returns the step
// that failed: 1 the format (the device refuses it), 2 anything else, 0 success.
int SetFormat(snd_pcm_t* pcm, const AudioStreamParameters& parameters, snd_pcm_uframes_t bufferFrames,
              snd_pcm_uframes_t period, snd_pcm_uframes_t availMin, snd_pcm_uframes_t startFrames,
              snd_pcm_uframes_t* granted)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0)
        return 2;
    snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(parameters.channels)) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(parameters.sampleRate), 0) < 0)
        return 1;
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    snd_pcm_uframes_t buffer = bufferFrames;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (snd_pcm_hw_params(pcm, hw) < 0)
        return 2;
    *granted = bufferFrames;
    snd_pcm_hw_params_get_buffer_size(hw, granted);
    availMin = std::max<snd_pcm_uframes_t>(AudioServer::kBlockFrames, std::min(availMin, *granted));
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0 || snd_pcm_sw_params_set_avail_min(pcm, sw, availMin) < 0)
        return 2;
    // The server starts the stream itself once the sound it keeps queued is written; a stream
    // that started on its first block would run dry while the rest is written.
    snd_pcm_sw_params_set_start_threshold(pcm, sw, std::min(startFrames, *granted));
    if (snd_pcm_sw_params(pcm, sw) < 0)
        return 2;
    return 0;
}

// Wakes the device thread once frames (at least a block) can be moved; false when the device
// refuses it.
bool SetAvailMin(snd_pcm_t* pcm, snd_pcm_uframes_t frames)
{
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
           snd_pcm_sw_params_set_avail_min(
               pcm, sw, std::max<snd_pcm_uframes_t>(AudioServer::kBlockFrames, frames)) >= 0 &&
           snd_pcm_sw_params(pcm, sw) >= 0;
}

// The device's period in frames (0 when unknown).
snd_pcm_uframes_t PeriodOf(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = 0;
    int dir = 0;
    if (snd_pcm_hw_params_current(pcm, hw) < 0 || snd_pcm_hw_params_get_period_size(hw, &period, &dir) < 0)
        return 0;
    return period;
}

// Sleeps for the time frames take to play or arrive at the rate, at least 1 ms and at most
// kWaitMs.
void SleepForFrames(snd_pcm_sframes_t frames, double sampleRate)
{
    const double ms = sampleRate > 0.0 ? 1000.0 * static_cast<double>(frames) / sampleRate : kWaitMs;
    std::this_thread::sleep_for(std::chrono::microseconds(
        static_cast<int64_t>(1000.0 * std::min<double>(kWaitMs, std::max(1.0, ms)))));
}

// The frames the capture thread moves per wake: whole blocks of at least kCaptureTransferMs.
snd_pcm_uframes_t CaptureTransferFrames(double sampleRate)
{
    const auto block = static_cast<snd_pcm_uframes_t>(AudioServer::kBlockFrames);
    const auto wanted = static_cast<snd_pcm_uframes_t>(sampleRate * kCaptureTransferMs / 1000.0);
    return std::max(block, (wanted + block - 1) / block * block);
}

// The playback period for a latency of askedFrames: whole blocks (at least one) of at most
// kMaxPeriodMs and half the latency, so that a queue of two periods and a block exceeds the
// latency by at most a block.
snd_pcm_uframes_t PlaybackPeriod(double sampleRate, snd_pcm_uframes_t askedFrames)
{
    const auto block = static_cast<snd_pcm_uframes_t>(AudioServer::kBlockFrames);
    const auto longest =
        std::min(static_cast<snd_pcm_uframes_t>(sampleRate * kMaxPeriodMs / 1000.0), askedFrames / 2);
    return std::max(block, longest / block * block);
}

int32_t CardOf(snd_pcm_t* pcm)
{
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    return snd_pcm_info(pcm, info) >= 0 ? snd_pcm_info_get_card(info) : -1;
}

} // namespace

std::mutex AudioServer::sharedLock_;
std::shared_ptr<const AudioDeviceList> AudioServer::sharedList_;
int AudioServer::instances_ = 0;

AudioServer::AudioServer()
{
    std::lock_guard<std::mutex> lock(sharedLock_);
    ++instances_;
}

AudioServer::~AudioServer()
{
    std::lock_guard<std::mutex> lock(sharedLock_);
    if (--instances_ == 0)
        sharedList_.reset();
}

void AudioServer::Terminate()
{
    Stop();
    std::lock_guard<std::mutex> lock(sharedLock_);
    sharedList_.reset();
}

std::shared_ptr<const AudioDeviceList> AudioServer::DeviceList()
{
    std::lock_guard<std::mutex> lock(sharedLock_);
    return sharedList_;
}

void AudioServer::SetDeviceList(std::shared_ptr<const AudioDeviceList> list)
{
    std::lock_guard<std::mutex> lock(sharedLock_);
    sharedList_ = std::move(list);
}

AudioServerAlsa::AudioServerAlsa() = default;

AudioServerAlsa::~AudioServerAlsa()
{
    Stop();
}

bool AudioServerAlsa::Init(const std::vector<std::string>& extraNames)
{
    {
        std::lock_guard<std::mutex> lock(sharedLock_);
        if (sharedList_)
            return true;
    }
    auto list =
        std::make_shared<AudioDeviceList>(AudioDeviceList::Build(AudioDeviceList::ProbeAlsa(extraNames)));
    std::lock_guard<std::mutex> lock(sharedLock_);
    if (!sharedList_)
        sharedList_ = list;
    return true;
}

int32_t AudioServerAlsa::CaptureBufferCount(double latencyS, double sampleRate)
{
    return (static_cast<int32_t>(latencyS * sampleRate) + kBlockFrames - 1) / kBlockFrames;
}

int32_t AudioServerAlsa::PlaybackFramesPerHalf(double latencyS, double sampleRate)
{
    return ((static_cast<int32_t>(latencyS * sampleRate) + 255) / 256) * kBlockFrames;
}

int32_t AudioServerAlsa::Run(const AudioStreamParameters& capture, const AudioStreamParameters& playback,
                             AudioClient* client)
{
    list_ = DeviceList();
    if (!list_)
        DEBUG_ASSERT("AudioServerAlsa not initialized");
    if (running_)
        DEBUG_ASSERT("Called Run() but already running");
    client_ = client;
    captureParameters_ = capture;
    playbackParameters_ = playback;
    capturePrepared_ = playbackPrepared_ = false;
    stopDevices_ = false;
    failure_ = 0;
    playbackWaits_ = playbackBlocks_ = playbackEmptyWaits_ = playbackPolls_ = 0;
    playbackPendingStart_ = playbackPending_ = 0;
    playbackBufferFrames_ = playbackPeriodFrames_ = 0;
    if (capture.deviceIndex >= 0 && capture.channels > 0)
    {
        const int32_t code = PrepareCapture();
        if (code != AudioResult::kOk)
        {
            StopCapture();
            return code;
        }
        captureMixer_ = std::make_unique<AudioAlsaMixer>();
        const AudioDeviceInfo* device = list_->At(capture.deviceIndex);
        captureVolumeAvailable_ = captureMixer_->OpenForPcm(device->name, CardOf(capture_)) &&
                                  captureMixer_->SetUpCapture(capture.portIndex);
        capturePrepared_ = true;
    }
    if (playback.deviceIndex >= 0 && playback.channels > 0)
    {
        const int32_t code = PreparePlayback();
        if (code != AudioResult::kOk)
        {
            StopPlayback();
            StopCapture();
            return code;
        }
        playbackMixer_ = std::make_unique<AudioAlsaMixer>();
        const AudioDeviceInfo* device = list_->At(playback.deviceIndex);
        playbackVolumeAvailable_ =
            playbackMixer_->OpenForPcm(device->name, CardOf(playback_)) && playbackMixer_->SetUpPlayback();
        playbackPrepared_ = true;
    }
    if (capturePrepared_)
    {
        captureThread_ = std::make_unique<AudioDeviceThread>([this] { CaptureLoop(); });
        if (snd_pcm_start(capture_) < 0 || !captureThread_->Run("audio-capture", kDeviceThreadPriority))
        {
            StopPlayback();
            StopCapture();
            return AudioResult::kCaptureFailed;
        }
    }
    if (playbackPrepared_)
    {
        playbackThread_ = std::make_unique<AudioDeviceThread>([this] { PlaybackLoop(); });
        if (!playbackThread_->Run("audio-playback", kDeviceThreadPriority))
        {
            StopPlayback();
            StopCapture();
            return AudioResult::kPlaybackFailed;
        }
    }
    running_ = true;
    return AudioResult::kOk;
}

int32_t AudioServerAlsa::PrepareCapture()
{
    const AudioDeviceInfo* device = list_ ? list_->At(captureParameters_.deviceIndex) : nullptr;
    if (!device || device->hostApi != 0)
        return AudioResult::kCaptureNotFound;
    const int opened =
        snd_pcm_open(&capture_, device->name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (opened < 0)
    {
        capture_ = nullptr;
        DEBUG_ERROR("capture device %s does not open: %s", LogSafeText(device->name).c_str(),
                    snd_strerror(opened));
        if (opened == -EBUSY)
            return AudioResult::kCaptureBusy;
        if (opened == -ENOENT || opened == -ENODEV || opened == -ENXIO)
            return AudioResult::kCaptureNotFound;
        return AudioResult::kCaptureFailed;
    }
    captureBufferCount_ = CaptureBufferCount(captureParameters_.latencyS, captureParameters_.sampleRate);
    // A captured block is handed on once its transfer is in, so the capture buffer only has to
    // hold what may come while the thread is not running: at least four transfers.
    const snd_pcm_uframes_t transfer = CaptureTransferFrames(captureParameters_.sampleRate);
    const auto transferBlocks = static_cast<int32_t>(transfer / kBlockFrames);
    captureBufferCount_ = std::max<int32_t>({captureBufferCount_, 2, 4 * transferBlocks});
    captureBufferCount_ = (captureBufferCount_ + transferBlocks - 1) / transferBlocks * transferBlocks;
    snd_pcm_uframes_t granted = 0;
    const int failed = SetFormat(
        capture_, captureParameters_, static_cast<snd_pcm_uframes_t>(captureBufferCount_) * kBlockFrames,
        transfer, transfer, static_cast<snd_pcm_uframes_t>(captureBufferCount_) * kBlockFrames, &granted);
    if (failed == 1)
        return AudioResult::kCaptureFormatRefused;
    if (failed != 0)
        return AudioResult::kCaptureFailed;
    captureTransferFrames_ = static_cast<int32_t>(std::min(transfer, granted / 2));
    captureTransferFrames_ = std::max(kBlockFrames, captureTransferFrames_ / kBlockFrames * kBlockFrames);
    captureBlock_.assign(static_cast<size_t>(captureTransferFrames_ * captureParameters_.channels), 0);
    return AudioResult::kOk;
}

int32_t AudioServerAlsa::PreparePlayback()
{
    const AudioDeviceInfo* device = list_ ? list_->At(playbackParameters_.deviceIndex) : nullptr;
    if (!device || device->hostApi != 1)
        return AudioResult::kPlaybackOpenFailed;
    const int opened =
        snd_pcm_open(&playback_, device->name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened < 0)
    {
        playback_ = nullptr;
        DEBUG_ERROR("playback device %s does not open: %s", LogSafeText(device->name).c_str(),
                    snd_strerror(opened));
        return AudioResult::kPlaybackOpenFailed;
    }
    framesPerHalf_ = PlaybackFramesPerHalf(playbackParameters_.latencyS, playbackParameters_.sampleRate);
    if (framesPerHalf_ < kBlockFrames)
        framesPerHalf_ = kBlockFrames;
    // The thread wakes once a period has played and writes a period in one write, so the sound
    // queued on the device runs from the queue less a period up to the queue: the latency the
    // settings ask (the half of the double buffer that stays queued), or two periods and a block
    // where that is longer. The device's buffer may be longer than the queue (the sound server's
    // plugin wants three periods in it), but by less than a period: that plugin marks the device
    // writable as soon as a period fits its buffer, and would wake the thread again and again.
    const auto asked = static_cast<snd_pcm_uframes_t>(framesPerHalf_);
    const snd_pcm_uframes_t period = PlaybackPeriod(playbackParameters_.sampleRate, asked);
    const snd_pcm_uframes_t queued = std::max(asked, 2 * period + kBlockFrames);
    const snd_pcm_uframes_t buffer = period * std::max<snd_pcm_uframes_t>(3, (queued + period - 1) / period);
    framesPerHalf_ = static_cast<int32_t>(queued);
    snd_pcm_uframes_t granted = 0;
    const int failed = SetFormat(playback_, playbackParameters_, buffer, period, period, queued, &granted);
    if (failed != 0)
    {
        DEBUG_ERROR("playback device %s refuses %d Hz, %d channels, %d frames",
                    LogSafeText(device->name).c_str(), static_cast<int>(playbackParameters_.sampleRate),
                    playbackParameters_.channels, framesPerHalf_);
        return failed == 1 ? AudioResult::kPlaybackFormatRefused : AudioResult::kPlaybackFailed;
    }
    playbackBufferFrames_ = static_cast<int32_t>(granted);
    playbackPeriodFrames_ = static_cast<int32_t>(PeriodOf(playback_));
    // A device that gives a longer period than asked (one of whole powers of two, say) is woken
    // a period later: the queue then holds two of its periods and a block, within its buffer.
    const int32_t longest = std::max(framesPerHalf_, 2 * playbackPeriodFrames_ + kBlockFrames);
    if (playbackBufferFrames_ < longest)
    {
        DEBUG_INFO("playback device %s gives %d frames for the %d asked", LogSafeText(device->name).c_str(),
                   playbackBufferFrames_, longest);
    }
    framesPerHalf_ =
        std::max(kBlockFrames, std::min(longest, playbackBufferFrames_) / kBlockFrames * kBlockFrames);
    // A write moves a period in whole blocks (at least one, at most the queue).
    playbackTransferBlocks_ =
        std::clamp(playbackPeriodFrames_ / kBlockFrames, 1, std::max(1, framesPerHalf_ / kBlockFrames));
    playbackBlock_.assign(
        static_cast<size_t>(playbackTransferBlocks_ * kBlockFrames * playbackParameters_.channels), 0);
    // The part of the buffer beyond the queue stays free: the thread wakes once a write fits
    // besides it.
    if (!SetAvailMin(playback_, granted - static_cast<snd_pcm_uframes_t>(framesPerHalf_) +
                                    static_cast<snd_pcm_uframes_t>(playbackTransferBlocks_ * kBlockFrames)))
    {
        DEBUG_ERROR("playback device %s refuses its wake-up level", LogSafeText(device->name).c_str());
        return AudioResult::kPlaybackFailed;
    }
    // The buffer starts filled from the client, as the stream will play it first.
    for (int32_t written = 0; written + kBlockFrames <= framesPerHalf_; written += kBlockFrames)
    {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(playback_);
        if (avail < kBlockFrames)
            break;
        client_->ProcessPlayback(playbackBlock_.data(), kBlockFrames, playbackParameters_);
        snd_pcm_sframes_t put = snd_pcm_writei(playback_, playbackBlock_.data(), kBlockFrames);
        if (put == -EPIPE && snd_pcm_recover(playback_, static_cast<int>(put), 1) >= 0)
            put = snd_pcm_writei(playback_, playbackBlock_.data(), kBlockFrames);
        if (put < 0)
        {
            DEBUG_ERROR("playback device %s takes no sound: %s", LogSafeText(device->name).c_str(),
                        snd_strerror(static_cast<int>(put)));
            return AudioResult::kPlaybackFailed;
        }
    }
    if (snd_pcm_state(playback_) == SND_PCM_STATE_PREPARED)
    {
        const int started = snd_pcm_start(playback_);
        if (started < 0)
        {
            DEBUG_ERROR("playback device %s does not start: %s", LogSafeText(device->name).c_str(),
                        snd_strerror(started));
            return AudioResult::kPlaybackFailed;
        }
    }
    return AudioResult::kOk;
}

void AudioServerAlsa::Fail(int32_t code)
{
    int32_t none = 0;
    if (failure_.compare_exchange_strong(none, code))
    {
        DEBUG_ERROR("audio %s device stopped answering (%d)",
                    AudioResult::IsCaptureCode(code) ? "capture" : "playback", code);
    }
}

bool AudioServerAlsa::ReadCaptureTransfers(int ready, int32_t& filled, int64_t& lastProgressMs)
{
    const int32_t channels = captureParameters_.channels;
    const int32_t transfer = captureTransferFrames_;
    bool readAny = false;
    while (!stopDevices_)
    {
        const snd_pcm_sframes_t got = snd_pcm_readi(capture_, captureBlock_.data() + filled * channels,
                                                    static_cast<snd_pcm_uframes_t>(transfer - filled));
        if (got == -EAGAIN || got == 0)
        {
            // Woken before a transfer was there (as a sound server's plugin may): the rest is
            // waited for by time.
            if (ready > 0 && !readAny)
                SleepForFrames(transfer - filled, captureParameters_.sampleRate);
            break;
        }
        if (got < 0)
        {
            if (snd_pcm_recover(capture_, static_cast<int>(got), 1) < 0 || snd_pcm_start(capture_) < 0)
                return false;
            break;
        }
        lastProgressMs = NowMs();
        readAny = true;
        filled += static_cast<int32_t>(got);
        filled = HandOnCapturedBlocks(filled);
    }
    return true;
}

void AudioServerAlsa::CaptureLoop()
{
    int32_t filled = 0;
    int64_t lastProgressMs = NowMs();
    while (!stopDevices_)
    {
        const int ready = snd_pcm_wait(capture_, kWaitMs);
        if (ready < 0)
        {
            if (snd_pcm_recover(capture_, ready, 1) < 0 || snd_pcm_start(capture_) < 0)
                return Fail(AudioResult::kCaptureFailed);
            continue;
        }
        if (!ReadCaptureTransfers(ready, filled, lastProgressMs))
            return Fail(AudioResult::kCaptureFailed);
        if (NowMs() - lastProgressMs > kStallMs)
            return Fail(AudioResult::kCaptureFailed);
    }
}

int32_t AudioServerAlsa::HandOnCapturedBlocks(int32_t filled)
{
    const int32_t channels = captureParameters_.channels;
    int32_t done = 0;
    for (; done + kBlockFrames <= filled; done += kBlockFrames)
        client_->ProcessCapture(captureBlock_.data() + done * channels, kBlockFrames, captureParameters_);
    const int32_t rest = filled - done;
    if (rest > 0 && done > 0)
        std::copy_n(captureBlock_.begin() + done * channels, rest * channels, captureBlock_.begin());
    return rest;
}

void AudioServerAlsa::FillPlaybackTransfer(int32_t avail)
{
    const int32_t channels = playbackParameters_.channels;
    const int32_t blocks = std::min(playbackTransferBlocks_, avail / kBlockFrames);
    for (int32_t i = 0; i < blocks; ++i)
    {
        client_->ProcessPlayback(playbackBlock_.data() + i * kBlockFrames * channels, kBlockFrames,
                                 playbackParameters_);
        playbackBlocks_.fetch_add(1, std::memory_order_relaxed);
    }
    playbackPendingStart_ = 0;
    playbackPending_ = blocks * kBlockFrames;
}

long AudioServerAlsa::PlaybackRoom(long avail) const
{
    return avail < 0 ? avail : avail - (playbackBufferFrames_ - framesPerHalf_);
}

snd_pcm_sframes_t AudioServerAlsa::WaitForPlaybackRoom(int64_t lastProgressMs)
{
    while (!stopDevices_)
    {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(playback_);
        if (avail < 0)
            return avail;
        if (PlaybackRoom(avail) >= kBlockFrames)
        {
            playbackWaits_.fetch_add(1, std::memory_order_relaxed);
            return PlaybackRoom(avail);
        }
        if (NowMs() - lastProgressMs > kStallMs)
            break;
        playbackPolls_.fetch_add(1, std::memory_order_relaxed);
        const int ready = snd_pcm_wait(playback_, kWaitMs);
        if (ready < 0)
            return ready;
        const snd_pcm_sframes_t after = snd_pcm_avail_update(playback_);
        if (after < 0)
            return after;
        // Some plugins (the sound server's) mark the device writable before a block fits the
        // queue: the rest is waited for by time, not by asking the device again at once.
        const snd_pcm_sframes_t room = PlaybackRoom(after);
        if (ready > 0 && room < kBlockFrames)
            SleepForFrames(kBlockFrames - room, playbackParameters_.sampleRate);
    }
    playbackWaits_.fetch_add(1, std::memory_order_relaxed);
    playbackEmptyWaits_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

bool AudioServerAlsa::WritePlaybackTransfers(long avail, int64_t& lastProgressMs)
{
    while (avail >= kBlockFrames && !stopDevices_)
    {
        // The blocks that fit, up to a transfer, go to the device in one write; what it did
        // not take is written first the next time.
        if (playbackPending_ == 0)
            FillPlaybackTransfer(static_cast<int32_t>(avail));
        const int32_t channels = playbackParameters_.channels;
        const snd_pcm_sframes_t put =
            snd_pcm_writei(playback_, playbackBlock_.data() + playbackPendingStart_ * channels,
                           static_cast<snd_pcm_uframes_t>(playbackPending_));
        if (put == -EAGAIN)
            break;
        if (put < 0)
        {
            if (snd_pcm_recover(playback_, static_cast<int>(put), 1) < 0)
                return false;
            break;
        }
        lastProgressMs = NowMs();
        playbackPendingStart_ += static_cast<int32_t>(put);
        playbackPending_ -= static_cast<int32_t>(put);
        avail -= put;
    }
    return true;
}

void AudioServerAlsa::PlaybackLoop()
{
    int64_t lastProgressMs = NowMs();
    while (!stopDevices_)
    {
        snd_pcm_sframes_t avail = WaitForPlaybackRoom(lastProgressMs);
        if (avail < 0)
        {
            if (snd_pcm_recover(playback_, static_cast<int>(avail), 1) < 0)
                return Fail(AudioResult::kPlaybackFailed);
            avail = PlaybackRoom(snd_pcm_avail_update(playback_));
        }
        if (!WritePlaybackTransfers(avail, lastProgressMs))
            return Fail(AudioResult::kPlaybackFailed);
        if (snd_pcm_state(playback_) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(playback_);
        if (NowMs() - lastProgressMs > kStallMs)
            return Fail(AudioResult::kPlaybackFailed);
    }
}

int64_t AudioServerAlsa::CaptureDelayFrames()
{
    snd_pcm_sframes_t delay = 0;
    return capture_ != nullptr && snd_pcm_delay(capture_, &delay) >= 0 ? delay : -1;
}

int64_t AudioServerAlsa::PlaybackDelayFrames()
{
    snd_pcm_sframes_t delay = 0;
    return playback_ != nullptr && snd_pcm_delay(playback_, &delay) >= 0 ? delay : -1;
}

void AudioServerAlsa::StopCapture()
{
    captureMixer_.reset();
    captureVolumeAvailable_ = false;
    stopDevices_ = true;
    captureThread_.reset(); // waits until the loop has ended
    if (capture_)
    {
        snd_pcm_drop(capture_);
        snd_pcm_close(capture_);
        capture_ = nullptr;
    }
    capturePrepared_ = false;
}

void AudioServerAlsa::StopPlayback()
{
    playbackMixer_.reset();
    playbackVolumeAvailable_ = false;
    stopDevices_ = true;
    playbackThread_.reset();
    if (playback_)
    {
        snd_pcm_drop(playback_);
        snd_pcm_close(playback_);
        playback_ = nullptr;
    }
    playbackPrepared_ = false;
}

void AudioServerAlsa::Stop()
{
    if (!running_)
        return;
    StopCapture();
    StopPlayback();
    running_ = false;
}

void AudioServerAlsa::SetPlaybackVolume(double volume)
{
    if (playbackMixer_ && playbackVolumeAvailable_)
        playbackMixer_->SetPlaybackVolume(volume);
}

void AudioServerAlsa::SetCaptureVolume(double volume)
{
    if (captureMixer_ && captureVolumeAvailable_)
        captureMixer_->SetCaptureVolume(volume);
}

double AudioServerAlsa::GetPlaybackVolume()
{
    return playbackMixer_ && playbackVolumeAvailable_ ? playbackMixer_->GetPlaybackVolume() : 0.5;
}

double AudioServerAlsa::GetCaptureVolume()
{
    return captureMixer_ && captureVolumeAvailable_ ? captureMixer_->GetCaptureVolume() : 0.5;
}
