// What a vorlan-node's status commands answer, read into plain values: the QoS status, matrices
// and member records, and the item counts of its lists. Each returns its "ok" false (or an empty
// map) when the node did not answer within 3 s.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/node_process.h"

namespace node_queries
{
// The ids of a JSON array of numbers, sorted.
inline std::vector<uint64_t> SortedIds(const JsonValue& array)
{
    std::vector<uint64_t> ids;
    for (const JsonValue& id : array.Items())
        ids.push_back(static_cast<uint64_t>(id.AsInt()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// "qos-status": the own id, the own cluster and receivers (sorted ids), the media rates.
struct QosStatus
{
    bool ok = false;
    uint64_t ownId = 0;
    std::vector<uint64_t> cluster, audioTo, videoTo;
    int64_t audioBps = -1, videoBps = -1, ftmBps = -1;
};

inline QosStatus ReadQosStatus(NodeProcess& node)
{
    QosStatus status;
    auto line = node.Ask("qos-status", "QosStatus");
    if (!line)
        return status;
    status.ok = true;
    status.ownId = static_cast<uint64_t>(line->Get("ownId").AsInt());
    status.cluster = SortedIds(line->Get("cluster"));
    status.audioTo = SortedIds(line->Get("audioTo"));
    status.videoTo = SortedIds(line->Get("videoTo"));
    status.audioBps = line->Get("audioBps").AsInt();
    status.videoBps = line->Get("videoBps").AsInt();
    status.ftmBps = line->Get("ftmBps").AsInt();
    return status;
}

// "qos-rows": the audio and video matrices, sender -> receivers.
using QosMatrix = std::map<uint64_t, std::set<uint64_t>>;

struct QosRows
{
    bool ok = false;
    QosMatrix audio, video;
};

inline QosMatrix ReadQosMatrix(const JsonValue& rows)
{
    QosMatrix matrix;
    for (const JsonValue& row : rows.Items())
    {
        const std::vector<uint64_t> to = SortedIds(row.Get("to"));
        matrix[static_cast<uint64_t>(row.Get("sender").AsInt())].insert(to.begin(), to.end());
    }
    return matrix;
}

inline QosRows ReadQosRows(NodeProcess& node)
{
    QosRows rows;
    auto line = node.Ask("qos-rows", "QosRows");
    if (!line)
        return rows;
    rows.ok = true;
    rows.audio = ReadQosMatrix(line->Get("audio"));
    rows.video = ReadQosMatrix(line->Get("video"));
    return rows;
}

// The entries of the array member of the event that answers command (none without an answer).
inline std::vector<JsonValue> AskEntries(NodeProcess& node, const std::string& command,
                                         const std::string& event, const std::string& array)
{
    auto line = node.Ask(command, event);
    return line ? line->Get(array).Items() : std::vector<JsonValue>();
}

// "qos-clients": the record the node holds for each member, by member id.
inline std::map<uint64_t, JsonValue> ReadQosClients(NodeProcess& node)
{
    std::map<uint64_t, JsonValue> clients;
    for (const JsonValue& client : AskEntries(node, "qos-clients", "QosClients", "clients"))
        clients[static_cast<uint64_t>(client.Get("id").AsInt())] = client;
    return clients;
}

// "list-dump": the items of each list, by list id.
inline std::map<int64_t, int64_t> ListItemCounts(NodeProcess& node)
{
    std::map<int64_t, int64_t> counts;
    for (const JsonValue& list : AskEntries(node, "list-dump", "Lists", "lists"))
        counts[list.Get("id").AsInt()] = list.Get("items").AsInt();
    return counts;
}
} // namespace node_queries
