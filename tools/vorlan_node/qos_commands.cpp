// vorlan-node: the QoS module's events and the qos-status command.
#include <algorithm>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "config/config.h"
#include "mods/qos/qos.h"
#include "node_registry.h"

namespace
{

std::string IdArray(const std::vector<uint32_t>& ids)
{
    std::string text = "[";
    for (size_t i = 0; i < ids.size(); ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "]";
}

void PrintRate(const Event& event, JsonLine& line)
{
    line.Add("bitRate", static_cast<const QosRateEvent&>(event).bitRate);
}

void PrintReceivers(const Event& event, JsonLine& line)
{
    const auto& list = static_cast<const QosReceiverListEvent&>(event);
    std::vector<uint32_t> ids(list.ids.begin(), list.ids.begin() + std::clamp(list.count, 0, list.kCapacity));
    line.AddRaw("ids", IdArray(ids));
}

// The clustering flags follow the profile's "gui/network/use_clustering", as the client's
// network settings apply them.
const NodeSetupRegistration kClustering{
    30, [](NodeContext&) { QosApplyClusteringSetting(Config::GetInstance()->GetNetworkUseClustering()); }};

const NodeCommandRegistration kQosStatus{
    {"qos-status", "", "prints the own cluster, the receivers of the own streams and the own rates", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Qos* qos = node.Module<Qos>(ModuleNumber::Qos);
         if (qos == nullptr)
             return node.Error("no QoS module");
         const QosStatus status = qos->GetStatus();
         JsonLine fields;
         fields.Add("ownId", status.ownId)
             .AddRaw("cluster", IdArray(status.cluster))
             .AddRaw("audioTo", IdArray(status.audioTo))
             .AddRaw("videoTo", IdArray(status.videoTo))
             .Add("audioBps", status.audioBps)
             .Add("videoBps", status.videoBps)
             .Add("ftmBps", status.ftmBps);
         node.PrintEvent("QosStatus", fields);
     }}};

const NodeEventPrinterRegistration kAudioRate{EventId::QosSetAudioBitRate, "QosSetAudioBitRateEvent",
                                              PrintRate};
const NodeEventPrinterRegistration kVideoRate{EventId::QosSetVideoBitRate, "QosSetVideoBitRateEvent",
                                              PrintRate};
const NodeEventPrinterRegistration kFtmRate{EventId::QosSetFtmBandWidth, "QosSetFtmBandWidthEvent",
                                            PrintRate};
const NodeEventPrinterRegistration kWbRate{EventId::QosSetWBBandWidth, "QosSetWBBandWidthEvent", PrintRate};
const NodeEventPrinterRegistration kAudioReceivers{EventId::QosSetAudioReceiverList,
                                                   "QosSetAudioReceiverListEvent", PrintReceivers};
const NodeEventPrinterRegistration kVideoReceivers{EventId::QosSetVideoReceiverList,
                                                   "QosSetVideoReceiverListEvent", PrintReceivers};
const NodeEventPrinterRegistration kCapabilities{
    EventId::QosCapabilitiesChanged, "QosCapabilitiesChangedEvent", [](const Event& event, JsonLine& line) {
        line.Add("memberId", static_cast<const QosCapabilitiesChangedEvent&>(event).memberId);
    }};
const NodeEventPrinterRegistration kClusterUpdate{EventId::QosClusterUpdate, "QosClusterUpdateEvent"};

} // namespace
