// QosBandWidthSelector: the own audio and video send rates, the file-transfer and whiteboard bandwidth.
#pragma once

#include <cstdint>

#include "mods/qos/clustering/cluster_manager.h"
#include "mods/qos/qos_client_counter.h"
#include "mods/qos/qos_client_list.h"
#include "mods/qos/qos_connection_set.h"

// Balances each receiver's download budget among all streams it receives over the
// wide-area link (the main speaker's count twice), divides the own upload share among the
// own receivers, and keeps every rate within the own media limits. Capability records are
// kbit/s; every result is bit/s. Runs on the QoS thread; called in the order audio, video,
// file transfer, whiteboard within one recomputation.
class QosBandWidthSelector
{
public:
    QosBandWidthSelector(const QosClientList& clients, const QosBandWidthCapabilities& ownBandWidth,
                         const QosMediaCapabilities& ownMedia, QosConnectionSet& connections,
                         ClusterManager& clusters);

    void SetMemberCount(int32_t count) { memberCount_ = count; }
    void SetOwnId(uint32_t id) { ownId_ = id; }
    void SetMainSpeaker(uint32_t id) { mainSpeakerId_ = id; }
    uint32_t GetMainSpeaker() const { return mainSpeakerId_; }

    int32_t GetAudioBitRate();
    int32_t GetVideoBitRate();
    // Uses the totals of the audio and video rates just computed.
    int32_t GetFtmBandWidth();
    int32_t GetWBBandWidth();

    // Streams each member receives over the wide-area link, by one matrix. Hold the
    // connection set's lock.
    QosClientCounter CountStreams(const QosConnectionMatrix& matrix);

private:
    struct MediaLimits
    {
        int32_t minimum, maximum, speakerMinimum, speakerMaximum; // kbit/s
    };
    int32_t SelectRate(const QosConnectionMatrix& matrix, QosBandWidthCapabilities::Use use,
                       const MediaLimits& limits, int32_t& total);

    const QosClientList& clients_;
    const QosBandWidthCapabilities& ownBandWidth_;
    const QosMediaCapabilities& ownMedia_;
    QosConnectionSet& connections_;
    ClusterManager& clusters_;
    uint32_t ownId_ = 0;
    uint32_t mainSpeakerId_ = 0;
    int32_t memberCount_ = 0;
    int32_t audioTotal_ = 0;
    int32_t videoTotal_ = 0;
};
