// Video: the video module thread; capture, send and receive of video in a conference.
//
// This is the module's public header: it brings in the video events, the settings record and
// the group view the application installs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mods/video/processor/video_processor.h"
#include "mods/video/video_events.h"
#include "mods/video/video_group_view.h"
#include "mods/video/video_info.h"

// Turns the events of the rest of the system into calls on its VideoProcessor: capture
// parameters and start/stop, membership, QoS rates and receivers, the performance level and
// the 20 ms tick that paces the decoded output. It reports VideoRunResultEvent,
// VideoBandWidthUpdateEvent and its start; the processor sends the coded pictures through the
// lower node (the network module).
class Video : public MediaModule
{
public:
    static constexpr int32_t kThreadPriority = 5;

    explicit Video(VideoGroupView* view = nullptr, bool subscribe = true);
    ~Video() override;

    VideoProcessor& GetProcessor() { return processor_; }
    int32_t GetEffectiveBitRate() const { return effectiveBitRate_; }
    int32_t GetBoxWidth() const { return boxWidth_; }
    int32_t GetBoxHeight() const { return boxHeight_; }
    int32_t GetLevelMaxScale() const { return levelMaxScale_; }
    // The capture parameters a start resolves the stored ones to (the device list of VideoInfo).
    VideoStreamParameters ResolveParameters();

    // Re-reads the conference lists now (the module also does so on list events and once a second).
    void RefreshStreamStates() { UpdateStreamStates(); }
    // Starts the processor as the thread does before its loop (tests).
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
    void OnSetPerformanceLevel(RefPtr<Event> event);
    void OnSetParams(RefPtr<Event> event);
    void OnRun(RefPtr<Event> event);
    void OnStop(RefPtr<Event> event);
    void OnSetVerticalFlip(RefPtr<Event> event);
    void OnSetHorizontalFlip(RefPtr<Event> event);
    void OnSetTransmit(RefPtr<Event> event);
    void OnSetInputProperty(RefPtr<Event> event);
    void OnAudioTimeCodes(RefPtr<Event> event);
    void OnTick(RefPtr<Event> event);
    void OnCapture(RefPtr<Event> event);
    void OnSetBitRate(RefPtr<Event> event);
    void OnSetReceivers(RefPtr<Event> event);
    void SetLevel(int32_t level);
    void ApplyRate();
    void UpdateEncoderBox();
    void StartCapture(int32_t reason);
    void StopCapture();
    void SendBandWidth();
    // Suspends the streams of members on the video permission list that are not speakers, and
    // resumes the others; only a stream whose state changes is touched (and flushed).
    void UpdateStreamStates();
    // The view given to the module, else the installed one.
    VideoGroupView* View() const { return view_ != nullptr ? view_ : VideoGroupView::Default(); }

    VideoProcessor processor_;
    int32_t effectiveBitRate_ = 100000;
    int32_t qosBitRate_ = 100000;
    int32_t boxWidth_ = 0;
    int32_t boxHeight_ = 0;
    int32_t performanceLevel_ = -1;
    int32_t levelMaxBitRate_ = VideoInfo::maxSendBitRate;
    int32_t requestedScale_ = 1;
    int32_t levelMaxScale_ = VideoInfo::maxWidth / VideoInfo::minWidth;
    int32_t levelFrameRate_ = VideoInfo::maxFrameRate;
    uint32_t lastBandWidthEvent_ = 0;
    VideoStreamParameters captureParams_;
    VideoGroupView* view_ = nullptr;
    bool running_ = false;
};
