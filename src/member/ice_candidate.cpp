// IceCandidate: defaults, wire form and equality.
#include "member/ice_candidate.h"

#include "base/net_message/string_copy.h"

namespace
{
// Builds address candidates, moves them over the wire and compares them. One Serialize handles
// both directions, so its field order is the wire order. The local fields noHardwareAddress_ and
// localValue_ are not in it, so reading leaves them untouched.
constexpr uint16_t kDefaultPort = 1000;
}

IceCandidate::IceCandidate()
    : address_(MakeIPv4Address(0, kDefaultPort)), baseAddress_(MakeIPv4Address(0, kDefaultPort))
{
}

IceCandidate::IceCandidate(const sockaddr_in& address, const std::string& idText, uint32_t priority,
                           const std::string& type, const sockaddr_in& baseAddress, uint16_t component)
    : address_(address), idText_(CopyString(idText)), component_(component), priority_(priority),
      type_(CopyString(type)), baseAddress_(baseAddress)
{
}

void IceCandidate::Serialize()
{
    SerializeIPv4Endpoint(address_);
    SerializeString(idText_);
    SerializeU16(component_);
    SerializeU32(priority_);
    SerializeString(type_);
    // Neither constructor sets the mask, so it holds its NetworkMask default until SetMask or a
    // read.
    SerializeObject(mask_);
    SerializeIPv4Endpoint(baseAddress_);
}

bool IceCandidate::IsEqual(const IceCandidate& other) const
{
    // Port and address are compared as stored, without byte swapping, and the rest of sockaddr_in
    // is left out.
    return address_.sin_port == other.address_.sin_port &&
           address_.sin_addr.s_addr == other.address_.sin_addr.s_addr && idText_ == other.idText_ &&
           component_ == other.component_ && priority_ == other.priority_ && type_ == other.type_;
}

void IceCandidate::SetIdText(const std::string& text)
{
    AssignStringCopy(idText_, text);
}
void IceCandidate::SetType(const std::string& type)
{
    AssignStringCopy(type_, type);
}
