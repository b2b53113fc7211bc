// StunMessage: encoding, parsing and answering of STUN binding messages.
#include "mods/ice/stun_message.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/random.h>
#include <unistd.h>

// RFC 3489 wants the SERVER attribute's length to be a multiple of 4.
constexpr char kServerName[] = "Vorlan peer STUN";
// sizeof counts the terminating zero, hence the minus 1: the text has 16 characters, and 16 % 4 is
// 0. A new text of another length stops the build here.
static_assert((sizeof kServerName - 1) % 4 == 0, "SERVER text must fill whole words");
const char* const kStunServerSoftwareName = kServerName;

namespace
{
constexpr uint8_t kFamilyIpv4 = 0x01;
constexpr uint8_t kFamilyIpv6 = 0x02;
constexpr size_t kAttributeHeaderSize = 4;
constexpr size_t kIpv4AddressValueSize = 8;
constexpr size_t kIpv6AddressValueSize = 20;
constexpr size_t kMaxServerLength = 763; // RFC 5389 bound for SOFTWARE
constexpr size_t kMaxErrorReasonLength = 763;

uint16_t ReadU16(const uint8_t* p)
{
    // Reading byte by byte works at any alignment and on any host byte order: 0x21, 0x12 gives
    // 0x2112.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t ReadU32(const uint8_t* p)
{
    // The casts come before the shifts because a uint8_t is promoted to signed int, and a first
    // byte of 0x80 or more shifted by 24 would reach the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
size_t Padded(size_t length)
{
    // Rounds up to the next multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
    return (length + 3) & ~static_cast<size_t>(3);
}

// Appends attributes to a caller buffer; any attribute that does not fit marks the writer
// as failed and every later call does nothing.
class AttributeWriter
{
public:
    // The capacity must be at least kStunHeaderSize, because size_ starts there and Begin
    // subtracts it from the capacity. StunEncodeMessage checks this before it makes a writer.
    AttributeWriter(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    bool Failed() const { return failed_; }
    size_t Size() const { return size_; }

    // Attribute header: type (2), length (2), then the value padded to 4 bytes with zeros.
    uint8_t* Begin(uint16_t type, size_t valueLength)
    {
        // The length field on the wire has 16 bits, so a longer value cannot be described.
        if (failed_ || valueLength > 0xFFFF)
        {
            failed_ = true;
            return nullptr;
        }
        size_t total = kAttributeHeaderSize + Padded(valueLength);
        // Compares with the room left instead of adding to size_. As size_ does not pass
        // capacity_, the subtraction cannot wrap.
        if (total > capacity_ - size_)
        {
            failed_ = true;
            return nullptr;
        }
        uint8_t* p = buffer_ + size_;
        WriteU16(p, type);
        // The header carries the length without padding, so a reader can tell value from filler: a
        // 5-byte value is written as length 5 but takes 4 + 8 = 12 bytes.
        WriteU16(p + 2, static_cast<uint16_t>(valueLength));
        // Clears the reserved bytes as well as the padding. Address and ErrorCode rely on this and
        // leave their reserved bytes unwritten, so no old buffer content goes out.
        memset(p + kAttributeHeaderSize, 0, Padded(valueLength));
        size_ += total;
        return p + kAttributeHeaderSize;
    }

    // Address value: reserved (1), family (1), port (2), address (4).
    void Address(uint16_t type, const StunEndpoint& endpoint)
    {
        uint8_t* p = Begin(type, kIpv4AddressValueSize);
        if (!p)
            return;
        p[1] = kFamilyIpv4;
        WriteU16(p + 2, endpoint.port);
        WriteU32(p + 4, endpoint.address);
    }

    void U32(uint16_t type, uint32_t value)
    {
        uint8_t* p = Begin(type, 4);
        if (p)
            WriteU32(p, value);
    }

    void Bytes(uint16_t type, const uint8_t* data, size_t length)
    {
        uint8_t* p = Begin(type, length);
        // An empty value still gets its attribute header. The length test keeps memcpy from being
        // called with the null pointer that an empty vector may return.
        if (p && length)
            memcpy(p, data, length);
    }

    // Error code value: reserved (2), class (1), number (1), reason phrase.
    void ErrorCode(uint16_t code, const std::string& reason)
    {
        uint8_t* p = Begin(kStunAttrErrorCode, 4 + reason.size());
        if (!p)
            return;
        // The code is split into hundreds and rest: 420 becomes class 4 and number 20. The class
        // has three bits on the wire.
        p[2] = static_cast<uint8_t>((code / 100) & 0x07);
        p[3] = static_cast<uint8_t>(code % 100);
        memcpy(p + 4, reason.data(), reason.size());
    }

private:
    uint8_t* buffer_;
    size_t capacity_;
    // Starts behind the header, whose 20 bytes stay free until StunEncodeMessage fills them in
    // last.
    size_t size_ = kStunHeaderSize;
    bool failed_ = false;
};

void SetReason(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
}

// Reads an address value. Returns false for a malformed value; an IPv6 address is
// well-formed but not taken (present stays false).
bool ReadAddress(const uint8_t* value, size_t length, bool& present, StunEndpoint& endpoint)
{
    // Must come before the family byte is read, since a shorter value may end before it.
    if (length < 4)
        return false;
    uint8_t family = value[1];
    // Accepting the value lets the rest of the message be parsed. As present stays false, a later
    // IPv4 attribute of the same type can still fill the field.
    if (family == kFamilyIpv6)
        return length == kIpv6AddressValueSize;
    if (family != kFamilyIpv4 || length != kIpv4AddressValueSize)
        return false;
    // Written after all checks, so a refused value leaves the endpoint as it was.
    endpoint.port = ReadU16(value + 2);
    endpoint.address = ReadU32(value + 4);
    present = true;
    return true;
}
} // namespace

StunResponseId StunMessage::GetResponseId() const
{
    StunResponseId id;
    // Skips the 4 cookie bytes; the 12 copied ones end exactly at the id's 16.
    memcpy(id.data(), transactionId.data() + 4, id.size());
    return id;
}

bool StunMessage::HasMagicCookie() const
{
    uint32_t first = ReadU32(transactionId.data());
    // Swaps the four bytes, so an id that starts 0x42 0xA4 0x12 0x21, the cookie written in
    // little-endian order, is recognised too.
    uint32_t reversed =
        ((first & 0xFF) << 24) | ((first & 0xFF00) << 8) | ((first >> 8) & 0xFF00) | (first >> 24);
    return first == kStunMagicCookie || reversed == kStunMagicCookie;
}

bool StunMessage::GetMappedEndpoint(StunEndpoint& mapped) const
{
    // The XOR-ed form wins because some NATs rewrite plain addresses they find in a payload, which
    // spoils MAPPED-ADDRESS but not this one.
    if (hasXorMappedAddress)
    {
        mapped = xorMappedAddress;
        return true;
    }
    if (hasMappedAddress)
    {
        mapped = mappedAddress;
        return true;
    }
    return false;
}

bool StunMessage::GetChangedEndpoint(StunEndpoint& changed) const
{
    // A zero address or port cannot be sent to, so such a CHANGED-ADDRESS counts as missing and
    // OTHER-ADDRESS gets its turn.
    if (hasChangedAddress && changedAddress.address != 0 && changedAddress.port != 0)
    {
        changed = changedAddress;
        return true;
    }
    if (hasOtherAddress && otherAddress.address != 0 && otherAddress.port != 0)
    {
        changed = otherAddress;
        return true;
    }
    return false;
}

void StunRandomBytes(void* buffer, size_t length)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    // getrandom may deliver fewer bytes than asked for, so the loop goes on behind the bytes
    // already filled. A length of 0 does nothing.
    while (length > 0)
    {
        ssize_t got = getrandom(p, length, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // No getrandom (very old kernel): the same generator through its device file.
            int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
            {
                got = read(fd, p, length);
                close(fd);
            }
            // Catches a failed open too: got then still holds the negative result of getrandom. A
            // short read is fine, as the loop fetches the rest.
            if (got <= 0)
                abort(); // without a random source no transaction id may be made
        }
        p += got;
        length -= static_cast<size_t>(got);
    }
}

bool StunBuildBindingRequest(StunMessage& request, const uint8_t* username, size_t usernameLength,
                             bool changeIp, bool changePort)
{
    // Checked before request is touched, so a refused call leaves the caller's message unchanged.
    // Without a username the length is ignored.
    if (username && usernameLength > kStunMaxUsernameLength)
        return false;
    request = StunMessage();
    request.type = kStunBindingRequest;
    // The id is kept in wire order, so encoder and parser copy it byte for byte with no
    // conversion.
    WriteU32(request.transactionId.data(), kStunMagicCookie);
    StunRandomBytes(request.transactionId.data() + 4, request.transactionId.size() - 4);
    request.hasChangeRequest = true;
    // The attribute is sent even when both flags are clear, with value 0; with both set the value
    // is 0x04 | 0x02 = 0x06.
    request.changeRequestFlags = (changeIp ? kStunChangeIpFlag : 0) | (changePort ? kStunChangePortFlag : 0);
    if (username)
    {
        request.hasUsername = true;
        request.username.assign(username, username + usernameLength);
    }
    return true;
}

// Wire layout (all fields big-endian):
//   offset  size  field
//   0       2     message type (top two bits 0)
//   2       2     message length: bytes of attributes behind the header
//   4       16    transaction id (magic cookie 0x21 0x12 0xA4 0x42, then 12 random bytes)
//   20      ...   attributes: type (2), length (2), value padded to a multiple of 4
// Address attributes: reserved (1), family 0x01 (1), port (2), address (4); the
// XOR-MAPPED-ADDRESS port is XOR-ed with 0x2112 and its address with 0x2112A442.
size_t StunEncodeMessage(const StunMessage& message, uint8_t* buffer, size_t capacity)
{
    if (!buffer || capacity < kStunHeaderSize)
        return 0;
    // The attributes go first and the header last, because its length field is known only once
    // they are all written.
    AttributeWriter writer(buffer, capacity);
    if (message.hasMappedAddress)
        writer.Address(kStunAttrMappedAddress, message.mappedAddress);
    if (message.hasXorMappedAddress)
    {
        // Works on a copy, since the message keeps the plain endpoint. Port 5000 (0x1388) goes out
        // as 0x1388 ^ 0x2112 = 0x329A.
        StunEndpoint x = message.xorMappedAddress;
        x.port ^= static_cast<uint16_t>(kStunMagicCookie >> 16);
        x.address ^= kStunMagicCookie;
        writer.Address(kStunAttrXorMappedAddress, x);
    }
    if (message.hasResponseAddress)
        writer.Address(kStunAttrResponseAddress, message.responseAddress);
    if (message.hasChangeRequest)
        writer.U32(kStunAttrChangeRequest, message.changeRequestFlags);
    if (message.hasSourceAddress)
        writer.Address(kStunAttrSourceAddress, message.sourceAddress);
    if (message.hasChangedAddress)
        writer.Address(kStunAttrChangedAddress, message.changedAddress);
    if (message.hasUsername)
        writer.Bytes(kStunAttrUsername, message.username.data(), message.username.size());
    if (message.hasErrorCode)
        writer.ErrorCode(message.errorCode, message.errorReason);
    if (message.hasServer)
    {
        writer.Bytes(kStunAttrServer, reinterpret_cast<const uint8_t*>(message.server.data()),
                     message.server.size());
    }
    if (message.hasOtherAddress)
        writer.Address(kStunAttrOtherAddress, message.otherAddress);
    // One check covers all the writer calls above, as a failure sticks. The buffer may then hold
    // some attributes but no header, so its content must not be used.
    if (writer.Failed() || writer.Size() - kStunHeaderSize > 0xFFFF)
        return 0;
    WriteU16(buffer, message.type & 0x3FFF);
    // The length leaves out the header: a request with just CHANGE-REQUEST has 28 bytes and says
    // 8.
    WriteU16(buffer + 2, static_cast<uint16_t>(writer.Size() - kStunHeaderSize));
    memcpy(buffer + 4, message.transactionId.data(), message.transactionId.size());
    return writer.Size();
}

namespace
{
// The address field and its flag that an address attribute fills, or null for another type.
// XOR-MAPPED-ADDRESS is not among them: its value is XOR-ed.
StunEndpoint* AddressField(uint16_t type, StunMessage& message, bool*& present)
{
    switch (type)
    {
    case kStunAttrMappedAddress:
        present = &message.hasMappedAddress;
        return &message.mappedAddress;
    case kStunAttrResponseAddress:
        present = &message.hasResponseAddress;
        return &message.responseAddress;
    case kStunAttrSourceAddress:
        present = &message.hasSourceAddress;
        return &message.sourceAddress;
    case kStunAttrChangedAddress:
        present = &message.hasChangedAddress;
        return &message.changedAddress;
    case kStunAttrOtherAddress:
        present = &message.hasOtherAddress;
        return &message.otherAddress;
    default:
        // present is left untouched here, so a caller may use it only after a non-null result.
        return nullptr;
    }
}

bool ReadXorMappedAddress(const uint8_t* value, size_t length, StunMessage& message)
{
    if (!ReadAddress(value, length, message.hasXorMappedAddress, message.xorMappedAddress))
        return false;
    // An accepted IPv6 value leaves the flag clear and the endpoint unset, so there is nothing to
    // decode.
    if (message.hasXorMappedAddress)
    {
        message.xorMappedAddress.port ^= static_cast<uint16_t>(kStunMagicCookie >> 16);
        message.xorMappedAddress.address ^= kStunMagicCookie;
    }
    return true;
}

// Reads a value of the attributes that are no plain address. Returns false for a malformed
// value; the value's checks hold for a repeated attribute too, which is not taken.
bool ReadOtherAttribute(uint16_t type, const uint8_t* value, size_t length, StunMessage& message)
{
    switch (type)
    {
    case kStunAttrXorMappedAddress:
        // The flag test also guards the stored endpoint: with the flag already set, a repeated
        // IPv6 value would make ReadXorMappedAddress XOR the endpoint a second time and spoil it.
        return message.hasXorMappedAddress || ReadXorMappedAddress(value, length, message);
    case kStunAttrChangeRequest:
        if (length != 4)
            return false;
        // The value is taken before the flag is set, because the flag is what tells a first
        // attribute from a repeat.
        if (!message.hasChangeRequest)
            message.changeRequestFlags = ReadU32(value);
        message.hasChangeRequest = true;
        return true;
    case kStunAttrUsername:
        if (!message.hasUsername)
            message.username.assign(value, value + length);
        message.hasUsername = true;
        return true;
    case kStunAttrErrorCode:
        // The test for 4 comes first so that length - 4 cannot wrap below zero.
        if (length < 4 || length - 4 > kMaxErrorReasonLength)
            return false;
        if (!message.hasErrorCode)
        {
            // The reverse of the writer's split: class 4 and number 20 give 420. The % 100 keeps
            // an oversized number from spilling into the class.
            message.errorCode = static_cast<uint16_t>((value[2] & 0x07) * 100 + value[3] % 100);
            message.errorReason.assign(reinterpret_cast<const char*>(value + 4), length - 4);
        }
        message.hasErrorCode = true;
        return true;
    case kStunAttrServer:
        if (length > kMaxServerLength)
            return false;
        if (!message.hasServer)
            message.server.assign(reinterpret_cast<const char*>(value), length);
        message.hasServer = true;
        return true;
    default:
        return true; // attributes the kit does not use are skipped
    }
}

// Reads one attribute value into the message; only the first of a repeated attribute counts.
// Returns false for a malformed value.
bool ReadAttribute(uint16_t type, const uint8_t* value, size_t length, StunMessage& message)
{
    bool* present = nullptr;
    // Plain address attributes are handled here and the other types below. Once the field is
    // filled, the short circuit keeps a repeat from overwriting it.
    if (StunEndpoint* endpoint = AddressField(type, message, present))
        return *present || ReadAddress(value, length, *present, *endpoint);
    return ReadOtherAttribute(type, value, length, message);
}

// Checks the header against the datagram and takes its type and transaction id.
bool ReadHeader(const uint8_t* data, size_t length, StunMessage& message, std::string* reason)
{
    if (!data || length < kStunHeaderSize)
    {
        SetReason(reason, "shorter than a STUN header");
        return false;
    }
    uint16_t type = ReadU16(data);
    // STUN message types have their top two bits clear, which tells them from many other protocols
    // on the same port.
    if (type & 0xC000)
    {
        SetReason(reason, "message type has its top bits set");
        return false;
    }
    uint64_t bodyLength = ReadU16(data + 2);
    // The match must be exact, so trailing bytes are refused as well as missing ones: a length
    // field of 8 needs a datagram of 28 bytes. The parser's loop relies on it.
    if (kStunHeaderSize + bodyLength != length)
    {
        SetReason(reason, "message length does not match the datagram");
        return false;
    }
    message.type = type;
    memcpy(message.transactionId.data(), data + 4, message.transactionId.size());
    return true;
}
} // namespace

bool StunParseMessage(const uint8_t* data, size_t length, StunMessage& message, std::string* reason)
{
    // Clears what an earlier use of the record left behind. After a failure the message may hold
    // the attributes read so far, so callers go by the return value.
    message = StunMessage();
    if (!ReadHeader(data, length, message, reason))
        return false;
    size_t offset = kStunHeaderSize;
    // A bare header is a valid message: the loop then does not run.
    while (offset < length)
    {
        uint64_t remaining = length - offset;
        if (remaining < kAttributeHeaderSize)
        {
            SetReason(reason, "attribute header cut off");
            return false;
        }
        uint16_t attrType = ReadU16(data + offset);
        uint64_t attrLength = ReadU16(data + offset + 2);
        // The check above ensures at least 4 bytes remain, so the subtraction cannot wrap. This
        // bounds every read of the value that follows.
        if (attrLength > remaining - kAttributeHeaderSize)
        {
            SetReason(reason, "attribute longer than the message");
            return false;
        }
        size_t valueLength = static_cast<size_t>(attrLength);
        if (!ReadAttribute(attrType, data + offset + kAttributeHeaderSize, valueLength, message))
        {
            SetReason(reason, "malformed attribute value");
            return false;
        }
        // The value is padded to 4 bytes; a last attribute may come without its padding.
        uint64_t step = kAttributeHeaderSize + Padded(valueLength);
        // A 5-byte value at the end without padding has a step of 12 but 9 bytes remaining; the
        // step becomes 9 and the loop ends exactly at length.
        if (step > remaining)
            step = remaining;
        offset += static_cast<size_t>(step);
    }
    return true;
}

bool StunBuildBindingAnswer(const StunMessage& request, const StunEndpoint& from,
                            const StunServerDescription& server, StunMessage& response)
{
    // Cleared before the type check, so a refused request leaves an empty response. request and
    // response must be different objects, or this would wipe the request.
    response = StunMessage();
    if (request.type != kStunBindingRequest)
        return false;
    response.type = kStunBindingResponse;
    // Copied whole, so a client that uses no cookie also finds its own id in the answer.
    response.transactionId = request.transactionId;
    response.hasMappedAddress = true;
    response.mappedAddress = from;
    // The cookie marks a client that can be expected to know the XOR-ed form; others get
    // MAPPED-ADDRESS alone. The endpoint is stored plain and StunEncodeMessage applies the XOR.
    if (request.HasMagicCookie())
    {
        response.hasXorMappedAddress = true;
        response.xorMappedAddress = from;
    }
    response.hasSourceAddress = true;
    response.sourceAddress = server.primary;
    response.hasChangedAddress = true;
    response.changedAddress = server.alternate;
    if (request.hasUsername)
    {
        response.hasUsername = true;
        response.username = request.username;
    }
    response.hasServer = true;
    response.server = kStunServerSoftwareName;
    return true;
}

bool StunParseServerName(const std::string& name, StunEndpoint& server, uint16_t defaultPort)
{
    std::string host = name;
    uint16_t port = defaultPort;
    size_t colon = name.rfind(':');
    if (colon != std::string::npos)
    {
        host = name.substr(0, colon);
        std::string portText = name.substr(colon + 1);
        // Digits only, because strtoul would also take signs and leading spaces. Five digits give
        // at most 99999, which cannot overflow, and the range check below then refuses 0 and
        // anything over 65535.
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        unsigned long value = strtoul(portText.c_str(), nullptr, 10);
        if (value == 0 || value > 0xFFFF)
            return false;
        port = static_cast<uint16_t>(value);
    }
    if (host.empty())
        return false;
    in_addr dotted{};
    // A dotted address is tried first, so it needs no resolver. The name lookup below may block
    // the calling thread.
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
    {
        server.address = ntohl(dotted.s_addr);
        server.port = port;
        return true;
    }
    addrinfo hints{};
    // Limits the results to IPv4, which the cast to sockaddr_in below depends on.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const sockaddr_in* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // Must be read before freeaddrinfo, since first points into the list it frees. server is
    // written only on success, here as in the dotted case.
    server.address = ntohl(first->sin_addr.s_addr);
    server.port = port;
    freeaddrinfo(found);
    return true;
}
