// The QoS messages: capabilities every member announces, and the distribution-tree messages.
#pragma once

#include <cstdint>

#include "base/net_message/net_message.h"
#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"

// Wire layouts after the 32-bit type word (an "empty block" is a dynamic block written
// with nothing inside, 04 00 00 00; a reader keeps whatever a later version puts there):
//   QosLocalBandWidthMessage 0x11008: u32 sender id, QosBandWidthCapabilities, empty block
//   QosLocalMediaCapsMessage 0x21008: u32 sender id, QosMediaCapabilities, empty block
//   QosAsTreeMessage         0x31008: u32, u32, QosDistributionTree, u32, empty block
//   QosAsTreeAckMessage      0x41008: u32, u32, empty block
// Their Dispatch does nothing: the QoS module handles them by type.

class QosLocalBandWidthMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(1, ModuleId::Qos);
    QosLocalBandWidthMessage() : NetMessage(kType) {}
    void Serialize() override;

    uint32_t senderId = 0;
    QosBandWidthCapabilities bandWidth;
};

class QosLocalMediaCapsMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(2, ModuleId::Qos);
    QosLocalMediaCapsMessage() : NetMessage(kType) {}
    void Serialize() override;

    uint32_t senderId = 0;
    QosMediaCapabilities media;
};

// u32 entry count, that many u32 entries (at most 60; more fails the read or write), an
// empty block.
class QosDistributionTree : public Serializable
{
public:
    static constexpr uint32_t kMaxEntries = 60;
    void Serialize() override;

    uint32_t count = 0;
    uint32_t entries[kMaxEntries] = {};
};

class QosAsTreeMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(3, ModuleId::Qos);
    QosAsTreeMessage() : NetMessage(kType) {}
    void Serialize() override;

    uint32_t first = 0;
    uint32_t second = 0;
    QosDistributionTree tree;
    uint32_t third = 0;
};

class QosAsTreeAckMessage : public NetMessage
{
public:
    static constexpr uint32_t kType = MakeMessageType(4, ModuleId::Qos);
    QosAsTreeAckMessage() : NetMessage(kType) {}
    void Serialize() override;

    uint32_t first = 0;
    uint32_t second = 0;
};
