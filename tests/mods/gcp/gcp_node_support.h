// Test support for groups of vorlan-node processes: starting them, forming a group by
// invitation, reading every member's table and the delivered group test messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/node_process.h"
#include "support/wait_until.h"

namespace gcp_test
{

// One member's view: state, own id and the member ids in ring order.
struct Table
{
    std::string state;
    uint64_t ownId = 0;
    std::vector<uint64_t> ids;
    bool ok = false;
};

inline Table ReadTable(NodeProcess& node, int timeoutMs = 3000)
{
    Table table;
    auto line = node.Ask("members", "Members", timeoutMs);
    if (!line)
        return table;
    table.ok = true;
    table.state = line->Get("state").AsString();
    table.ownId = static_cast<uint64_t>(line->Get("ownId").AsNumber());
    for (const JsonValue& member : line->Get("members").Items())
        table.ids.push_back(static_cast<uint64_t>(member.Get("id").AsNumber()));
    return table;
}

// True once every node shows the same ids, count members, each holding its own id.
inline bool SameTables(const std::vector<NodeProcess*>& nodes, size_t count, int timeoutMs,
                       std::vector<uint64_t>* ids = nullptr)
{
    return WaitUntil(
        [&]
        {
            std::vector<uint64_t> first;
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                Table table = ReadTable(*nodes[i]);
                if (!table.ok || table.ids.size() != count || table.ownId == 0)
                    return false;
                if (i == 0)
                    first = table.ids;
                else if (table.ids != first)
                    return false;
            }
            if (ids != nullptr)
                *ids = first;
            return true;
        },
        timeoutMs);
}

inline std::unique_ptr<NodeProcess> StartNode(const std::vector<std::string>& args = {})
{
    auto node = std::make_unique<NodeProcess>();
    NodeProcess::Options options;
    options.args = args;
    if (!node->Start(options))
    {
        ADD_FAILURE() << node->LastError();
        return nullptr;
    }
    return node;
}

// The inviter invites one peer (which answers by itself) and both see the join complete.
inline bool Admit(NodeProcess& inviter, NodeProcess& invitee, int timeoutMs = 20000)
{
    inviter.Send("invite " + invitee.Address());
    auto confirm = invitee.WaitFor(
        [](const JsonValue& line)
        { return line.Get("event").AsString() == "GcpJoinConfirmEvent" && line.Get("ownJoin").AsBool(); },
        timeoutMs);
    return confirm.has_value();
}

// One delivered group test message.
struct Delivered
{
    uint64_t sender;
    uint64_t counter;
    bool crcOk;
    bool operator==(const Delivered& other) const
    {
        return sender == other.sender && counter == other.counter;
    }
};

// The group test messages a node delivered so far, in delivery order.
inline std::vector<Delivered> DeliveredAt(NodeProcess& node)
{
    std::vector<Delivered> delivered;
    for (const std::string& text : node.OutputLines())
    {
        if (text.find("\"GroupTestDelivered\"") == std::string::npos)
            continue;
        auto line = JsonValue::Parse(text);
        if (!line)
            continue;
        delivered.push_back({static_cast<uint64_t>(line->Get("sender").AsNumber()),
                             static_cast<uint64_t>(line->Get("counter").AsNumber()),
                             line->Get("crcOk").AsBool()});
    }
    return delivered;
}

// What the total-order checker is told of one sender: how many messages it handed to the
// group, and whether it survived (a killed sender may have handed more than it sent).
struct SenderRecord
{
    uint64_t id;
    uint64_t handed;
    bool survived;
};

// Checks the deliveries of the surviving members: one sequence, the same at every one of
// them, without duplicates, each sender's messages in its own order from its first one
// on with intact payloads; a surviving sender's messages all there, a killed sender's a
// prefix of what it handed. Returns what is wrong, or an empty text.
inline std::string CheckTotalOrder(const std::vector<std::vector<Delivered>>& survivors,
                                   const std::vector<SenderRecord>& senders)
{
    if (survivors.empty())
        return "no surviving member";
    const std::vector<Delivered>& order = survivors[0];
    for (size_t i = 1; i < survivors.size(); ++i)
    {
        if (survivors[i].size() != order.size())
            return "member " + std::to_string(i) + " delivered " + std::to_string(survivors[i].size()) +
                   " messages, member 0 " + std::to_string(order.size());
        for (size_t k = 0; k < order.size(); ++k)
        {
            if (!(survivors[i][k] == order[k]))
                return "member " + std::to_string(i) + " differs from member 0 at delivery " +
                       std::to_string(k);
        }
    }
    for (const SenderRecord& sender : senders)
    {
        uint64_t next = 1;
        for (const Delivered& d : order)
        {
            if (d.sender != sender.id)
                continue;
            if (!d.crcOk)
                return "a damaged payload from " + std::to_string(sender.id);
            if (d.counter != next)
                return "sender " + std::to_string(sender.id) + ": counter " + std::to_string(d.counter) +
                       " where " + std::to_string(next) + " was due";
            ++next;
        }
        const uint64_t delivered = next - 1;
        if (sender.survived ? delivered != sender.handed : delivered > sender.handed)
            return "sender " + std::to_string(sender.id) + ": " + std::to_string(delivered) + " of " +
                   std::to_string(sender.handed) + " delivered";
    }
    size_t known = 0;
    for (const Delivered& d : order)
    {
        for (const SenderRecord& sender : senders)
            known += d.sender == sender.id ? 1 : 0;
    }
    if (known != order.size())
        return "deliveries from an unknown sender";
    return std::string();
}

// Whether part is order itself with at most `missing` of its entries left out, between
// the first and the last entry of part (a member excluded while a message was outstanding
// may lack that one).
inline bool IsSubsequenceMissingAtMost(const std::vector<Delivered>& part,
                                       const std::vector<Delivered>& order, size_t missing)
{
    size_t k = 0;
    size_t skipped = 0;
    bool started = false;
    for (const Delivered& d : part)
    {
        while (k < order.size() && !(order[k] == d))
        {
            if (started)
                ++skipped;
            ++k;
        }
        if (k == order.size())
            return false;
        started = true;
        ++k;
    }
    return skipped <= missing;
}

} // namespace gcp_test
