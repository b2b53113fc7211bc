// The QoS messages: their serialization.
#include "mods/network/qos_messages.h"

void QosLocalBandWidthMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(senderId);
    SerializeObject(bandWidth);
    StartDynamic();
    EndDynamic();
}

void QosLocalMediaCapsMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(senderId);
    SerializeObject(media);
    StartDynamic();
    EndDynamic();
}

void QosDistributionTree::Serialize()
{
    SerializeU32(count);
    // A count above 60 exceeds the array: the pass fails.
    SerializeU32Array(entries, static_cast<int32_t>(count > 0x7FFFFFFF ? 0x7FFFFFFF : count), sizeof entries);
    StartDynamic();
    EndDynamic();
}

void QosAsTreeMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(first);
    SerializeU32(second);
    SerializeObject(tree);
    SerializeU32(third);
    StartDynamic();
    EndDynamic();
}

void QosAsTreeAckMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(first);
    SerializeU32(second);
    StartDynamic();
    EndDynamic();
}
