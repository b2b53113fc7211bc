// StunMessage: the STUN message kit's message record, encoder, parser and binding answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/net_message/ipv4_endpoint.h"

// An IPv4 endpoint as the STUN kit handles it: address and port in host byte order.
using StunEndpoint = Ipv4Endpoint;

// The 16-byte transaction id: the 32-bit magic cookie followed by 12 random bytes.
using StunTransactionId = std::array<uint8_t, 16>;
// The 12 bytes behind the cookie; an answer is matched to its request by them.
using StunResponseId = std::array<uint8_t, 12>;

// Protocol constants.
constexpr uint32_t kStunMagicCookie = 0x2112A442;
constexpr uint16_t kStunDefaultPort = 3478;
constexpr size_t kStunHeaderSize = 20;
constexpr size_t kStunMaxUsernameLength = 256;
constexpr size_t kStunEncodeBufferSize = 2048;

constexpr uint16_t kStunBindingRequest = 0x0001;
constexpr uint16_t kStunBindingResponse = 0x0101;
constexpr uint16_t kStunBindingErrorResponse = 0x0111;

constexpr uint16_t kStunAttrMappedAddress = 0x0001;
constexpr uint16_t kStunAttrResponseAddress = 0x0002;
constexpr uint16_t kStunAttrChangeRequest = 0x0003;
constexpr uint16_t kStunAttrSourceAddress = 0x0004;
constexpr uint16_t kStunAttrChangedAddress = 0x0005;
constexpr uint16_t kStunAttrUsername = 0x0006;
constexpr uint16_t kStunAttrErrorCode = 0x0009;
constexpr uint16_t kStunAttrXorMappedAddress = 0x0020;
constexpr uint16_t kStunAttrServer = 0x8022;
constexpr uint16_t kStunAttrOtherAddress = 0x802C; // RFC 5780's name and place for CHANGED-ADDRESS

// CHANGE-REQUEST flag bits.
constexpr uint32_t kStunChangeIpFlag = 0x04;
constexpr uint32_t kStunChangePortFlag = 0x02;

// The software name this client puts into the SERVER attribute of its answers.
extern const char* const kStunServerSoftwareName;

// One STUN message: header and the attributes the kit knows. An attribute that the
// message does not carry has its has... flag clear.
struct StunMessage
{
    uint16_t type = 0;
    StunTransactionId transactionId{};

    bool hasMappedAddress = false;
    StunEndpoint mappedAddress;
    bool hasResponseAddress = false;
    StunEndpoint responseAddress;
    bool hasChangeRequest = false;
    uint32_t changeRequestFlags = 0;
    bool hasSourceAddress = false;
    StunEndpoint sourceAddress;
    bool hasChangedAddress = false;
    StunEndpoint changedAddress;
    bool hasUsername = false;
    std::vector<uint8_t> username;
    bool hasErrorCode = false;
    uint16_t errorCode = 0; // class * 100 + number
    std::string errorReason;
    // Stored decoded: the endpoint, not its XOR-ed wire form.
    bool hasXorMappedAddress = false;
    StunEndpoint xorMappedAddress;
    bool hasServer = false;
    std::string server;
    bool hasOtherAddress = false;
    StunEndpoint otherAddress;

    // The 12 transaction id bytes behind the cookie.
    StunResponseId GetResponseId() const;
    // True when the first four id bytes hold the magic cookie, in network or in reversed order.
    bool HasMagicCookie() const;
    // The mapped endpoint of an answer: MAPPED-ADDRESS, replaced by XOR-MAPPED-ADDRESS when
    // that is present and differs. False when the answer carries neither.
    bool GetMappedEndpoint(StunEndpoint& mapped) const;
    // The server's other address for change requests: CHANGED-ADDRESS, or OTHER-ADDRESS from
    // servers that follow RFC 5780. False when neither names a usable endpoint.
    bool GetChangedEndpoint(StunEndpoint& changed) const;
};

// The server description that the binding answer needs: the address the answer names as
// its source and the one it names as the changed address.
struct StunServerDescription
{
    StunEndpoint primary;
    StunEndpoint alternate;
};

// Fills buffer with random bytes from the kernel's generator.
void StunRandomBytes(void* buffer, size_t length);

// A Binding Request with a fresh random transaction id behind the cookie, a CHANGE-REQUEST
// attribute with the given flags and a USERNAME when username is not null. False when the
// USERNAME is longer than kStunMaxUsernameLength.
bool StunBuildBindingRequest(StunMessage& request, const uint8_t* username, size_t usernameLength,
                             bool changeIp, bool changePort);

// Encodes the message into buffer; returns the encoded length, 0 when it does not fit.
size_t StunEncodeMessage(const StunMessage& message, uint8_t* buffer, size_t capacity);

// Parses one datagram. False when the bytes are not one complete, well-formed STUN message;
// why is written to reason when it is given.
bool StunParseMessage(const uint8_t* data, size_t length, StunMessage& message,
                      std::string* reason = nullptr);

// The server-side answer to a binding request from the endpoint from: a Binding Response
// with the request's transaction id, MAPPED-ADDRESS (the sender), XOR-MAPPED-ADDRESS (when
// the request carries the cookie), SOURCE-ADDRESS and CHANGED-ADDRESS from the server
// description, the echoed USERNAME and the SERVER attribute. False for anything that is not
// a binding request.
bool StunBuildBindingAnswer(const StunMessage& request, const StunEndpoint& from,
                            const StunServerDescription& server, StunMessage& response);

// Parses "host" or "host:port" (default port 3478); the host is a dotted address or a name
// that is resolved to its first IPv4 address. False when it does not resolve.
bool StunParseServerName(const std::string& name, StunEndpoint& server,
                         uint16_t defaultPort = kStunDefaultPort);
