// SipOutgoingMessage: the datagram bytes as its whole serialized form.
#include "mods/sip/sip_outgoing_message.h"

bool SipOutgoingMessage::SetData(const void* bytes, size_t length)
{
    data_.clear();
    if (length > kMaxBytes)
        return false;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    data_.assign(begin, begin + length);
    return true;
}

void SipOutgoingMessage::Serialize()
{
    // Reading is not expected (the message only goes down); a reader takes what is there.
    SerializeBytes(data_.data(), static_cast<int32_t>(data_.size()), static_cast<int32_t>(kMaxBytes));
}
