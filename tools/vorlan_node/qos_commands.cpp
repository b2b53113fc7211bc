// vorlan-node: the QoS module's events and the qos-status, qos-clusters, qos-rows, qos-clients and
// qos-media commands.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/event/core_events.h"
#include "config/config.h"
#include "mods/qos/qos.h"
#include "node_registry.h"

namespace
{

// Builds JSON array text by hand for JsonLine::AddRaw, which the callers use to insert it as a
// nested value. The ids 7 and 9 give "[7,9]" and an empty vector gives "[]". Decimal numbers need
// no quoting or escaping, so plain joining is enough here; it would not be for strings.
std::string IdArray(const std::vector<uint32_t>& ids)
{
    std::string text = "[";
    for (size_t i = 0; i < ids.size(); ++i)
        text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "]";
}

// Shared by the four rate registrations at the end of the file. The cast is unchecked, so register
// this printer only for type ids whose events derive from QosRateEvent.
void PrintRate(const Event& event, JsonLine& line)
{
    line.Add("bitRate", static_cast<const QosRateEvent&>(event).bitRate);
}

// Serves both the audio and the video receiver list event; as in PrintRate, the cast relies on the
// type id it is registered under.
void PrintReceivers(const Event& event, JsonLine& line)
{
    const auto& list = static_cast<const QosReceiverListEvent&>(event);
    // The count is limited to 0..kCapacity before it becomes an iterator offset: a negative count
    // prints an empty array and one above the capacity stops at the capacity. Only the entries in
    // use are printed, not the whole array.
    std::vector<uint32_t> ids(list.ids.begin(), list.ids.begin() + std::clamp(list.count, 0, list.kCapacity));
    line.AddRaw("ids", IdArray(ids));
}

// The clustering flags follow the profile's "gui/network/use_clustering", as the client's
// network settings apply them.
const NodeSetupRegistration kClustering{
    30, [](NodeContext&) { QosApplyClusteringSetting(Config::GetInstance()->GetNetworkUseClustering()); }};

// The id lists go through IdArray and AddRaw so that they appear as JSON arrays, while the plain
// numbers go through Add.
const NodeCommandRegistration kQosStatus{
    {"qos-status", "", "prints the own cluster, the receivers of the own streams and the own rates", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Qos* qos = node.Module<Qos>(ModuleNumber::Qos);
         if (qos == nullptr)
             return node.Error("no QoS module");
         // All fields of the line come from this one result, so the module is asked once per
         // command.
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

// Test tool: every cluster of the group with its head (the first entry, when it may head
// the cluster; 0 otherwise) and its entries in their order.
const NodeCommandRegistration kQosClusters{
    {"qos-clusters", "", "prints every LAN cluster of the group with its head and entries", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Qos* qos = node.Module<Qos>(ModuleNumber::Qos);
         if (qos == nullptr)
             return node.Error("no QoS module");
         const QosStatus status = qos->GetStatus();
         std::string clusters = "[";
         // Builds the nested JSON from the inside out: entry objects are joined into an array,
         // that array goes into a cluster object, and the cluster objects are joined into the
         // outer array. Each closing bracket is added only where the finished text is handed to
         // AddRaw.
         for (const Cluster& cluster : status.clusters)
         {
             std::string entries = "[";
             for (int32_t i = 0; i < cluster.GetCount(); ++i)
             {
                 JsonLine entry;
                 entry.Add("id", cluster.At(i).id)
                     .Add("capacity", cluster.At(i).capacity)
                     .Add("flagged", cluster.At(i).flagged);
                 entries += (i ? "," : "") + entry.Text();
             }
             // The count is tested first because an empty cluster has no entry 0. With entries 7
             // (flagged) and 9 the head is 7; if 7 is not flagged the head is 0, even when 9 is
             // flagged.
             const uint32_t head = cluster.GetCount() > 0 && cluster.At(0).flagged ? cluster.At(0).id : 0;
             JsonLine line;
             line.Add("head", head).AddRaw("entries", entries + "]");
             // The text starts as "[", so a size above 1 means that a cluster is already in it and
             // a comma is due. This range loop has no index to test, unlike the entry loop above.
             clusters += (clusters.size() > 1 ? "," : "") + line.Text();
         }
         JsonLine fields;
         fields.Add("ownId", status.ownId).AddRaw("clusters", clusters + "]");
         node.PrintEvent("QosClusters", fields);
     }}};

// Test tool: every row of the audio and the video matrix as the last recomputation left
// them, the sender with its receivers.
const NodeCommandRegistration kQosRows{
    {"qos-rows", "", "prints every sender of the audio and video matrices with its receivers", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Qos* qos = node.Module<Qos>(ModuleNumber::Qos);
         if (qos == nullptr)
             return node.Error("no QoS module");
         const QosStatus status = qos->GetStatus();
         // Turns one matrix into a complete JSON array, closing bracket included, so the results
         // go straight to AddRaw below. Each row pairs a sender id (first) with its receiver ids
         // (second); a matrix without rows gives "[]".
         auto rows = [](const std::vector<QosStatus::Row>& matrix)
         {
             std::string text = "[";
             for (const QosStatus::Row& row : matrix)
             {
                 JsonLine entry;
                 entry.Add("sender", row.first).AddRaw("to", IdArray(row.second));
                 text += (text.size() > 1 ? "," : "") + entry.Text();
             }
             return text + "]";
         };
         JsonLine fields;
         fields.Add("ownId", status.ownId)
             .AddRaw("audio", rows(status.audioRows))
             .AddRaw("video", rows(status.videoRows));
         node.PrintEvent("QosRows", fields);
     }}};

// Test tool: the capability records the module holds for every member.
const NodeCommandRegistration kQosClients{
    {"qos-clients", "", "prints the bandwidth and media capabilities the QoS module holds for each member", 0,
     0,
     [](NodeContext& node, const NodeArgs&)
     {
         Qos* qos = node.Module<Qos>(ModuleNumber::Qos);
         if (qos == nullptr)
             return node.Error("no QoS module");
         using Q = QosBandWidthCapabilities;
         std::string clients = "[";
         // One object per client record, so the link capacities, the audio and video shares and
         // the media flags of a member stay together under its id.
         for (const QosClientList::Client& client : qos->GetClients())
         {
             JsonLine entry;
             entry.Add("id", client.id)
                 .Add("flags", client.bandWidth.GetFlags())
                 .Add("upload", static_cast<int32_t>(client.bandWidth.GetUploadCapacity()))
                 .Add("download", static_cast<int32_t>(client.bandWidth.GetDownloadCapacity()))
                 .Add("audioUp", static_cast<int32_t>(client.bandWidth.GetUse(Q::kAudio).uploadShare))
                 .Add("audioDown", static_cast<int32_t>(client.bandWidth.GetUse(Q::kAudio).downloadShare))
                 .Add("videoUp", static_cast<int32_t>(client.bandWidth.GetUse(Q::kVideo).uploadShare))
                 .Add("videoDown", static_cast<int32_t>(client.bandWidth.GetUse(Q::kVideo).downloadShare))
                 .Add("mediaFlags", client.media.GetFlags());
             clients += (clients.size() > 1 ? "," : "") + entry.Text();
         }
         JsonLine fields;
         fields.AddRaw("clients", clients + "]");
         node.PrintEvent("QosClients", fields);
     }}};

// Test tool: declares the own media capabilities as the audio and video modules do (flags:
// bit 0 audio capture, bit 1 video capture; rates in kbit/s: video min, max, min and max as
// main speaker, then the same four for audio).
const NodeCommandRegistration kQosMedia{
    {"qos-media", "FLAGS [RATE x8]", "sets the own media capabilities as the media modules declare them", 1,
     9,
     [](NodeContext& node, const NodeArgs& args)
     {
         // The dispatcher's limits of 1 and 9 also let 2 to 8 words through. The rates come as a
         // full set of eight or not at all, so those counts are refused here.
         if (args.size() != 1 && args.size() != 9)
             return node.Error("usage: qos-media FLAGS [RATE x8]");
         int32_t values[9] = {};
         for (size_t i = 0; i < args.size(); ++i)
         {
             char* end = nullptr;
             const long value = std::strtol(args[i].c_str(), &end, 10);
             // Refuses a word without digits (end has not moved), trailing characters as in "12x",
             // and values outside 0..32767. The upper limit is the largest int16_t, the type
             // SetRate is given below. A number too large for long comes back from strtol as
             // LONG_MAX and fails the same test.
             if (end == args[i].c_str() || *end != 0 || value < 0 || value > 32767)
                 return node.Error("bad value: " + args[i]);
             values[i] = static_cast<int32_t>(value);
         }
         // Reached only when every word has parsed, so a bad value leaves the capabilities as they
         // were.
         Config* config = Config::GetInstance();
         // Opens an update that EndCapabilitiesUpdate closes below. Keep early returns out of the
         // lines between the two, or the update stays open.
         QosMediaCapabilities& media = config->BeginCapabilitiesUpdate().EditMediaCapabilities();
         media.SetFlags(static_cast<uint32_t>(values[0]));
         // Word 0 holds the flags, so word i sets rate i - 1: word 1 sets rate 0 (video min) and
         // word 5 sets rate 4 (audio min). With flags alone the loop does not run and no rate is
         // set.
         for (size_t i = 1; i < args.size(); ++i)
             media.SetRate(static_cast<int>(i - 1), static_cast<int16_t>(values[i]));
         config->EndCapabilitiesUpdate();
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
    EventId::QosCapabilitiesChanged, "QosCapabilitiesChangedEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& changed = static_cast<const QosCapabilitiesChangedEvent&>(event);
        // The member id is printed for every change. A reader of the output must expect the two
        // capacity fields to be absent, which differs from a capacity of 0.
        line.Add("memberId", changed.memberId);
        // The link capacities a member announced (kbit/s), when the change carries them.
        if (changed.hasBandWidth)
        {
            line.Add("uploadCapacity", static_cast<int32_t>(changed.bandWidth.GetUploadCapacity()));
            line.Add("downloadCapacity", static_cast<int32_t>(changed.bandWidth.GetDownloadCapacity()));
        }
    }};
// No print function is given, so the line carries only the event name and type id; qos-clusters
// prints the clusters themselves.
const NodeEventPrinterRegistration kClusterUpdate{EventId::QosClusterUpdate, "QosClusterUpdateEvent"};

} // namespace
