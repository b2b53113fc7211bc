// VideoProcessor: the captured pictures to the preview and the receivers, received video to its streams.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "base/bandwidth/qos_band_width_estimator.h"
#include "base/event/ref_ptr.h"
#include "mods/network/network.h"
#include "mods/video/processor/video_client_stream.h"
#include "mods/video/processor/video_input_processor.h"
#include "mods/video/server/video_server.h"
#include "mods/video/video_group_view.h"

// Sets or clears the video capture bit of the own media capabilities.
void SetOwnVideoCapability(bool on);

// Every operation holds the processor's lock. Coded pictures go out through send (the video
// module's lower node); decoded and preview pictures go to the event distributor.
class VideoProcessor
{
public:
    static constexpr int kMaxReceivers = 20;
    using Send = std::function<void(const RefPtr<NetMessage>&)>;

    VideoProcessor(Send send, VideoGroupView* view = nullptr, VideoClientStream::Clock clock = nullptr);

    bool Init();
    bool SetEncoder(int32_t index);
    void SetEncoderBox(int32_t width, int32_t height);
    void SetBitRate(int32_t bitRate);
    void SetMaxBitRate(int32_t bitRate);
    void SetMirror(bool on);
    void SetFlip(bool on);
    void SetTransmit(bool on);
    void SetTimeCodeOffset(uint16_t offset);
    void SetInputProperty(int32_t property, double value, bool automatic);
    int32_t StartCapture(const VideoStreamParameters& parameters);
    void StopCapture();
    void SetOwnId(uint32_t id);
    void SetReceivers(const uint32_t* ids, int32_t count);

    void AddClient(uint32_t memberId);
    void RemoveClient(uint32_t memberId);
    void SetClientSuspended(uint32_t memberId, bool suspended);
    void ResumeAllClients();
    // A member's audio time code, offered to its receive stream.
    void OfferTimeCode(uint32_t memberId, uint16_t timeCode);
    // Whether the member's stream is suspended, and the pictures waiting in it (-1: no stream).
    bool IsClientSuspended(uint32_t memberId);
    int GetClientWaiting(uint32_t memberId);
    int32_t GetClientBitRate(uint32_t memberId);
    double GetClientPacketRate(uint32_t memberId);
    void ProcessOutput();
    // True while a received picture waits to be played.
    bool HasWaitingOutput() const;

    int32_t GetSendBitRate();
    double GetSendPacketRate();
    int32_t GetReceiverCount();
    // The rate the encoder runs with (0: none set up yet) and the send chain's frame rate.
    int32_t GetEncoderBitRate();
    int32_t GetEncoderFrameRate();

    // A captured picture (the processor takes it), made at captureMs (0: now); the preview
    // carries that time.
    void OnFrame(VideoFrame* frame, const VideoStreamParameters& parameters, uint32_t captureMs = 0);
    // A received video message; from: the address it came from (null: not known).
    void OnVideoData(const RefPtr<NetMessage>& message, const sockaddr_in* from);

    VideoServer& GetServer() { return server_; }
    int32_t GetBitRateCap() const { return bitRateCap_; }

private:
    // The own video range and receiver count in the bandwidth capabilities QoS announces.
    void UpdateBandWidthCapabilities();
    VideoGroupView* View() const { return view_ != nullptr ? view_ : VideoGroupView::Default(); }
    uint32_t Now() const;

    mutable std::recursive_mutex lock_;
    Send send_;
    VideoGroupView* view_;
    VideoClientStream::Clock clock_;
    VideoInputProcessor input_;
    VideoOutputProcessor output_;
    VideoServer server_;
    uint16_t nextSequence_ = 0;
    uint16_t codecId_ = 0;
    bool transmit_ = true;
    uint32_t ownId_ = 0;
    uint32_t directReceivers_[kMaxReceivers] = {};
    uint32_t clusterReceivers_[kMaxReceivers] = {};
    int32_t directCount_ = 0;
    int32_t clusterCount_ = 0;
    QosBandWidthEstimator sendEstimator_;
    int32_t bitRateCap_ = 2500000;
    double frameRate_ = 30;
};
