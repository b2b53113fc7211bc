// The QoS module's events: the own send rates, the receivers of the own streams, cluster and capability
// changes.
#pragma once

#include <array>
#include <cstdint>

#include "base/event/event.h"
#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"

// Who consumes what:
//   103 QosSetAudioBitRateEvent      audio module: the own audio send rate, bit/s
//   104 QosSetVideoBitRateEvent      video module: the own video send rate, bit/s
//   105 QosSetAudioReceiverListEvent audio module: the members that receive the own audio
//   106 QosSetVideoReceiverListEvent video module: the members that receive the own video
//   107 QosSetFtmBandWidthEvent      file transfer: the upload bandwidth it may use, bit/s
//   108 QosSetWBBandWidthEvent       whiteboard: its upload bandwidth, bit/s
//   110 QosCapabilitiesChangedEvent  GUI: a member's capabilities changed (its id)
//   111 QosClusterUpdateEvent        audio, video, file transfer: the clusters were rebuilt
// The rate events come only when a value changes (a first value of 0 is never sent);
// 111, 105 and 106 follow every recomputation, in this order, after the rate events.
// A receiver list never holds the own member id. The sender relays through cluster
// heads itself: it sends to the ids ClusterManager::ExtractClusterHeads leaves of the
// list (plus the direct ones in its LAN).

// A rate in bit/s.
class QosRateEvent : public Event
{
public:
    QosRateEvent(int32_t typeId, int32_t bitRate) : Event(typeId), bitRate(bitRate) {}
    const int32_t bitRate;
};

class QosSetAudioBitRateEvent : public QosRateEvent
{
public:
    explicit QosSetAudioBitRateEvent(int32_t bitRate) : QosRateEvent(EventId::QosSetAudioBitRate, bitRate) {}
};

class QosSetVideoBitRateEvent : public QosRateEvent
{
public:
    explicit QosSetVideoBitRateEvent(int32_t bitRate) : QosRateEvent(EventId::QosSetVideoBitRate, bitRate) {}
};

class QosSetFtmBandWidthEvent : public QosRateEvent
{
public:
    explicit QosSetFtmBandWidthEvent(int32_t bitRate) : QosRateEvent(EventId::QosSetFtmBandWidth, bitRate) {}
};

class QosSetWBBandWidthEvent : public QosRateEvent
{
public:
    explicit QosSetWBBandWidthEvent(int32_t bitRate) : QosRateEvent(EventId::QosSetWBBandWidth, bitRate) {}
};

// Member ids (up to 20) and their count.
class QosReceiverListEvent : public Event
{
public:
    static constexpr int32_t kCapacity = 20;
    explicit QosReceiverListEvent(int32_t typeId) : Event(typeId) { ids.fill(0); }
    std::array<uint32_t, kCapacity> ids;
    int32_t count = 0;
};

class QosSetAudioReceiverListEvent : public QosReceiverListEvent
{
public:
    QosSetAudioReceiverListEvent() : QosReceiverListEvent(EventId::QosSetAudioReceiverList) {}
};

class QosSetVideoReceiverListEvent : public QosReceiverListEvent
{
public:
    QosSetVideoReceiverListEvent() : QosReceiverListEvent(EventId::QosSetVideoReceiverList) {}
};

// A member's capabilities changed; the records that changed come along, so that a receiver
// need not read the member table under its lock.
class QosCapabilitiesChangedEvent : public Event
{
public:
    explicit QosCapabilitiesChangedEvent(uint32_t memberId,
                                         const QosBandWidthCapabilities* bandWidth = nullptr,
                                         const QosMediaCapabilities* media = nullptr)
        : Event(EventId::QosCapabilitiesChanged), memberId(memberId), hasBandWidth(bandWidth != nullptr),
          hasMedia(media != nullptr)
    {
        if (bandWidth != nullptr)
            this->bandWidth = *bandWidth;
        if (media != nullptr)
            this->media = *media;
    }
    const uint32_t memberId;
    const bool hasBandWidth;
    const bool hasMedia;
    QosBandWidthCapabilities bandWidth;
    QosMediaCapabilities media;
};

class QosClusterUpdateEvent : public Event
{
public:
    QosClusterUpdateEvent() : Event(EventId::QosClusterUpdate) {}
};
