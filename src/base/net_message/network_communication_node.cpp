// NetworkCommunicationNode: storing the nodes below and above.
#include "base/net_message/network_communication_node.h"

void NetworkCommunicationNode::SetSender(NetworkCommunicationNode* below)
{
    sender_ = below;
}

void NetworkCommunicationNode::SetReceiver(NetworkCommunicationNode* above, uint16_t /*moduleId*/)
{
    receiver_ = above;
}
