// IceCandidate: one address candidate of a member, with its type, priority and base address.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "base/net_message/ipv4_address.h"
#include "base/net_message/network_mask.h"
#include "base/net_message/serializable.h"

//   field          kind
//   address        IPv4 endpoint (0.0.0.0 port 1000 by default)
//   id text        text, a decimal number unique within its list ("ICE" by default)
//   component      u16 (1)
//   priority       u32 (1)
//   type           text: "host", "srflx" or "prflx" ("host")
//   mask           nested NetworkMask
//   base address   IPv4 endpoint (0.0.0.0 port 1000)
class IceCandidate : public Serializable
{
public:
    // Bytes of the shortest candidate on the wire (both texts empty).
    static constexpr uint32_t kMinWireBytes = 6 + 4 + 2 + 4 + 4 + 4 + 6;

    IceCandidate();
    IceCandidate(const sockaddr_in& address, const std::string& idText, uint32_t priority,
                 const std::string& type, const sockaddr_in& baseAddress, uint16_t component);

    void Serialize() override;

    // Same port, address, id text, component, priority and type (the base address and the
    // mask are not compared).
    bool IsEqual(const IceCandidate& other) const;

    const sockaddr_in& GetAddress() const { return address_; }
    void SetAddress(const sockaddr_in& address) { address_ = address; }
    const std::string& GetIdText() const { return idText_; }
    void SetIdText(const std::string& text);
    uint16_t GetComponent() const { return component_; }
    uint32_t GetPriority() const { return priority_; }
    void SetPriority(uint32_t priority) { priority_ = priority; }
    const std::string& GetType() const { return type_; }
    void SetType(const std::string& type);
    uint32_t GetMask() const { return mask_.GetMask(); }
    void SetMask(uint32_t mask) { mask_.SetMask(mask); }
    const sockaddr_in& GetBaseAddress() const { return baseAddress_; }
    void SetBaseAddress(const sockaddr_in& address) { baseAddress_ = address; }
    // Local only: whether the candidate's interface has no hardware address ("yes"/"no").
    const std::string& GetNoHardwareAddress() const { return noHardwareAddress_; }
    void SetNoHardwareAddress(bool noHardwareAddress)
    {
        noHardwareAddress_ = noHardwareAddress ? "yes" : "no";
    }
    uint32_t GetLocalValue() const { return localValue_; }
    void SetLocalValue(uint32_t value) { localValue_ = value; }

private:
    sockaddr_in address_;
    std::string idText_ = "ICE";
    uint16_t component_ = 1;
    uint32_t priority_ = 1;
    std::string type_ = "host";
    NetworkMask mask_;
    sockaddr_in baseAddress_;
    std::string noHardwareAddress_ = "no";
    uint32_t localValue_ = 0;
};
