// VideoClientStream: one member's received video, ordered, played out after a delay and decoded.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bandwidth/qos_band_width_estimator.h"
#include "base/event/ref_ptr.h"
#include "mods/network/network.h"
#include "mods/video/codec/video_encoder.h"
#include "mods/video/processor/video_frame.h"

// The video message a handle holds, or null for another message.
inline VideoDataMessage* AsVideoData(const RefPtr<NetMessage>& message)
{
    return message && message->GetType() == VideoDataMessage::kType
               ? static_cast<VideoDataMessage*>(message.Get())
               : nullptr;
}

// A stream of pictures.
class VideoStream
{
public:
    virtual ~VideoStream() = default;
    // At most one picture per call (per 20 ms tick); null when none is due. finished is false.
    virtual VideoFrame* GetFrame(bool& finished) = 0;
    virtual void OfferTimeCode(uint16_t timeCode) { (void)timeCode; }
};

// Packets go into a ring of 128 slots by the low 7 bits of their sequence number. A packet
// is due at its time code plus the offset that maps the sender's clock to ours (the fixed
// playout delay included); old, late and repeated pictures are dropped, and after a loss of
// sync the stream waits for a key frame. The clock is injectable for tests.
class VideoClientStream : public VideoStream
{
public:
    static constexpr int kSlots = 128;
    static constexpr uint32_t kSyncIntervalMs = 5000;
    static constexpr uint16_t kPlayoutDelayMs = 50;
    static constexpr int32_t kMaxLatenessMs = 200;
    static constexpr int32_t kMinWidth = 64, kMaxWidth = 1600, kMinHeight = 48, kMaxHeight = 1200;
    static constexpr int32_t kEstimatorWindowMs = 3000;
    static constexpr int32_t kPacketHeaderBytes = 17;
    // Sequence distances from the last picture taken beyond which the ring starts over.
    static constexpr int16_t kResyncAhead = 64;
    static constexpr int16_t kResyncBehind = 256;

    using Clock = uint32_t (*)();

    explicit VideoClientStream(uint32_t memberId, Clock clock = nullptr);

    // A VideoDataMessage (any other message is ignored).
    void AddPacket(const RefPtr<NetMessage>& message);
    VideoFrame* GetFrame(bool& finished) override;
    void SetSuspended(bool suspended);
    void Flush();

    uint32_t GetMemberId() const { return memberId_; }
    bool IsSuspended() const { return suspended_; }
    // Pictures waiting in the ring.
    int GetWaitingCount() const;
    const QosBandWidthEstimator& GetEstimator() const { return estimator_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }

private:
    struct Slot
    {
        RefPtr<NetMessage> message; // a VideoDataMessage
        bool filled = false;
    };

    // What becomes of the next picture in the ring.
    enum class Verdict
    {
        Wait, // not yet due: it stays
        Drop, // late, older than the last played or of a size out of range: cleared
        Play, // decoded now
    };

    // The first filled slot from the read position on, or -1.
    int NextFilledSlot() const;
    // Decides on the picture in slot; for a picture that is played it also readies the
    // decoder and the picture size.
    Verdict Judge(int slot, const VideoDataMessage& message, uint32_t now);
    // Decodes the picture and clears its slot: the frame, or null before the first key
    // frame or for a picture that does not decode.
    VideoFrame* Decode(int slot, const VideoDataMessage& message);
    void SetDecoder(int32_t codec);
    void SetPictureSize(int32_t width, int32_t height);
    void Clear(int slot);
    uint32_t Now() const;

    Slot slots_[kSlots];
    int waiting_ = 0; // filled slots
    std::unique_ptr<VideoDecoder> decoder_;
    int32_t decoderCodec_ = 0;
    bool keyFrameSeen_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    VideoColorFormat format_ = VideoColorFormat::Yuv420p;
    uint16_t timeOffset_ = 0;
    bool synced_ = false;
    uint32_t lastSync_ = 0;
    int readPosition_ = 0;
    uint32_t memberId_;
    bool suspended_ = false;
    bool started_ = false;
    uint16_t lastSequence_ = 0;
    QosBandWidthEstimator estimator_;
    Clock clock_;
};

// The receive streams of all members whose video this client may receive.
class VideoOutputProcessor
{
public:
    static constexpr int kMaxStreams = 20;

    explicit VideoOutputProcessor(VideoClientStream::Clock clock = nullptr) : clock_(clock) {}
    virtual ~VideoOutputProcessor() = default;

    void AddClient(uint32_t memberId);
    void RemoveClient(uint32_t memberId);
    void SetClientSuspended(uint32_t memberId, bool suspended);
    void ResumeAll();
    void OfferTimeCode(uint32_t memberId, uint16_t timeCode);
    int32_t GetClientBitRate(uint32_t memberId) const;
    double GetClientPacketRate(uint32_t memberId) const;
    // To the stream of the message's sender; dropped when there is none.
    void Deliver(const RefPtr<NetMessage>& message);
    // One tick: each stream's due picture goes to the subscribers of VideoFrameEvent.
    void Process();
    int GetStreamCount() const { return static_cast<int>(streams_.size()); }
    // True while a stream holds a picture: only then has a tick something to play.
    bool HasWaitingPictures() const;
    // The member's stream, or null.
    const VideoClientStream* GetStream(uint32_t memberId) const { return Find(memberId); }

private:
    VideoClientStream* Find(uint32_t memberId) const;

    std::vector<std::unique_ptr<VideoClientStream>> streams_;
    VideoClientStream::Clock clock_;
};
