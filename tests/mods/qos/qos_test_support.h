// Fixtures for the QoS computation tests: a group of a given size, conference lists in
// memory, members and client records built from a few numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/net_message/member_directory.h"
#include "mods/qos/clustering/cluster_manager.h"
#include "mods/qos/qos_client_list.h"
#include "mods/qos/qos_list_source.h"

// The member factor of the budget reads the group size through the member directory.
class SizedGroup : public MemberDirectory
{
public:
    explicit SizedGroup(int size) : size_(size) { MemberDirectory::Install(this); }
    ~SizedGroup() override { MemberDirectory::Install(nullptr); }
    bool IsMember(uint32_t) override { return false; }
    bool GetMemberAddress(uint32_t, sockaddr_in&) override { return false; }
    int GetOtherMembers(uint32_t*, sockaddr_in*, int) override { return 0; }
    int GetGroupSize() override { return size_; }

private:
    int size_;
};

// Conference lists for one test, installed while it lives.
class TestLists : public QosMemoryListSource
{
public:
    TestLists() { QosListSource::Install(this); }
    ~TestLists() override { QosListSource::Install(nullptr); }

    void Members(int32_t kind, std::initializer_list<uint32_t> ids, int32_t n = 0,
                 const std::string& name = "")
    {
        QosListView view;
        view.name = name;
        view.values = ids;
        Set(kind, n, view);
    }
    // The connection-type list of owner (the n-th list of kind 11): the members it reaches
    // over the LAN.
    void Lan(int32_t n, uint32_t owner, std::initializer_list<uint32_t> lanMembers)
    {
        QosListView view;
        view.name = std::to_string(owner);
        for (uint32_t id : lanMembers)
        {
            view.values.push_back(id);
            view.types.push_back(QosListKind::LanConnectionType);
        }
        Set(QosListKind::ConnectionTypes, n, view);
    }
    // Every pair of the ids is LAN-connected both ways (lists numbered from first).
    void OneLan(std::initializer_list<uint32_t> ids, int32_t first = 0)
    {
        int32_t n = first;
        for (uint32_t owner : ids)
        {
            QosListView view;
            view.name = std::to_string(owner);
            for (uint32_t id : ids)
            {
                if (id == owner)
                    continue;
                view.values.push_back(id);
                view.types.push_back(QosListKind::LanConnectionType);
            }
            Set(QosListKind::ConnectionTypes, n++, view);
        }
    }
};

// Members: the others in order, then the own id.
inline QosMembers MakeMembers(std::initializer_list<uint32_t> others, uint32_t ownId)
{
    QosMembers members;
    for (uint32_t id : others)
        members.others[members.otherCount++] = id;
    members.ownId = ownId;
    return members;
}

// A member's record: link capacities (kbit/s), clustering flags, media flags.
struct ClientSpec
{
    uint32_t id;
    int32_t upload = 256;
    int32_t download = 1024;
    uint32_t bandWidthFlags = 0;
    uint32_t mediaFlags = 3;
};

inline UserInfo MakeRecord(const ClientSpec& spec)
{
    UserInfo record;
    record.SetId(spec.id);
    QosBandWidthCapabilities& bandWidth = record.EditCapabilities().EditBandWidthCapabilities();
    bandWidth.SetFlags(spec.bandWidthFlags);
    bandWidth.SetBandWidth(spec.upload, spec.download, 100, 100);
    record.EditCapabilities().EditMediaCapabilities().SetFlags(spec.mediaFlags);
    return record;
}

// A client list with one client per spec; the members are the specs' ids, the last one
// the own member.
inline QosClientList MakeClients(const std::vector<ClientSpec>& specs, QosMembers& members)
{
    members = QosMembers();
    for (size_t i = 0; i + 1 < specs.size(); ++i)
        members.others[members.otherCount++] = specs[i].id;
    members.ownId = specs.empty() ? 0 : specs.back().id;
    QosClientList clients;
    clients.Update(members,
                   [&specs](uint32_t id, UserInfo& record)
                   {
                       for (const ClientSpec& spec : specs)
                       {
                           if (spec.id == id)
                           {
                               record = MakeRecord(spec);
                               return true;
                           }
                       }
                       return false;
                   });
    return clients;
}

// A record as a peer sends it: flags, capacities and the audio and video shares (kbit/s);
// the base shares are 15, every other share 0. Built from its wire form, so that the
// fields a peer controls are set exactly.
struct ReceivedShares
{
    uint32_t flags = 0;
    int16_t upload = 256, download = 1024;
    int16_t audioUp = 0, audioDown = 0, videoUp = 0, videoDown = 0;
};

inline QosBandWidthCapabilities MakeReceivedRecord(const ReceivedShares& s)
{
    std::vector<uint8_t> bytes;
    auto u16 = [&bytes](int32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v)
    {
        u16(static_cast<int32_t>(v & 0xFFFF));
        u16(static_cast<int32_t>(v >> 16));
    };
    u32(s.flags);
    u16(s.upload), u16(s.download), u16(s.upload), u16(s.download);
    // base, video, audio, file transfer, whiteboard, fifth use: upload, download
    u16(15), u16(15), u16(s.videoUp), u16(s.videoDown), u16(s.audioUp), u16(s.audioDown);
    for (int i = 0; i < 6; ++i)
        u16(0);
    u32(4 + 24); // dynamic block: the exclusive shares
    for (int i = 0; i < 12; ++i)
        u16(0);
    QosBandWidthCapabilities record;
    record.ReadFrom(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    return record;
}
