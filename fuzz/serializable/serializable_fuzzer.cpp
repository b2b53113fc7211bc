// Reads member records, candidate lists and messages from arbitrary bytes; whatever reads
// must write, read again and write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/net_message/net_message.h"
#include "member/user_info.h"

namespace
{

// A chat-like message: a text and an extensible block with a u32 and a text.
class FuzzTextMessage : public NetMessage
{
public:
    FuzzTextMessage() : NetMessage(MakeMessageType(3, ModuleId::Chat)) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        SerializeString(text);
        StartDynamic();
        SerializeU32(value);
        SerializeString(more);
        EndDynamic();
    }
    std::string text, more;
    uint32_t value = 0;
};

// A list-module message with a byte array counted by a field of its own.
class FuzzBytesMessage : public NetMessage
{
public:
    FuzzBytesMessage() : NetMessage(MakeMessageType(1, ModuleId::DListManager)) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        SerializeU32(count);
        SerializeBytes(bytes, static_cast<int32_t>(count), sizeof bytes);
        SerializeIPv4Endpoint(address);
    }
    uint32_t count = 0;
    uint8_t bytes[64] = {};
    sockaddr_in address = MakeIPv4Address(0, 0);
};

// A group data transfer: two u32, an empty block, a block with one nested message.
class FuzzCarrierMessage : public NetMessage
{
public:
    FuzzCarrierMessage() : NetMessage(MakeMessageType(7, ModuleId::Gcp)) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        SerializeU32(a);
        SerializeU32(b);
        StartDynamic();
        EndDynamic();
        StartDynamic();
        SerializeMessage(nested, factory);
        EndDynamic();
    }
    uint32_t a = 0, b = 0;
    RefPtr<NetMessage> nested;
    ManagedMessageFactory factory;
};

const bool registered =
    NetMessageRegistry::Register<FuzzTextMessage>() && NetMessageRegistry::Register<FuzzBytesMessage>();

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Writes a read object, reads the bytes back into a fresh copy and checks that the copy
// writes the same bytes.
template <class T> void RoundTrip(T& object, size_t inputSize)
{
    std::vector<uint8_t> first(inputSize + 65536), second(inputSize + 65536);
    uint8_t* end = object.WriteTo(first.data(), static_cast<int32_t>(first.size()));
    Check(end != nullptr);
    const int32_t length = static_cast<int32_t>(end - first.data());
    T again;
    Check(again.ReadFrom(first.data(), length, false) != nullptr);
    uint8_t* end2 = again.WriteTo(second.data(), static_cast<int32_t>(second.size()));
    Check(end2 != nullptr && end2 - second.data() == length);
    Check(std::memcmp(first.data(), second.data(), static_cast<size_t>(length)) == 0);
}

// Whether a read object can be written again: a carrier whose nested message was absent
// holds no message, and writing it fails by design.
template <class T> bool Writable(const T&)
{
    return true;
}
bool Writable(const FuzzCarrierMessage& carrier)
{
    return static_cast<bool>(carrier.nested);
}

template <class T> void ReadRecord(const uint8_t* data, size_t size)
{
    T object;
    if (object.ReadFrom(data, static_cast<int32_t>(size), true) == nullptr)
        return;
    Check(object.GetPassLength() >= 0 && static_cast<size_t>(object.GetPassLength()) <= size);
    if (Writable(object))
        RoundTrip(object, size);
}

void ReadThroughFactory(const uint8_t* data, size_t size)
{
    ManagedMessageFactory factory;
    RefPtr<NetMessage> message;
    factory.Create(message, data, static_cast<int32_t>(size), 0);
    if (!message)
        return;
    Check(static_cast<size_t>(message->GetPassLength()) <= size);
    std::vector<uint8_t> out(size + 65536);
    Check(message->WriteTo(out.data(), static_cast<int32_t>(out.size())) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!registered || size < 1 || size > (1u << 20))
        return 0;
    const uint8_t kind = data[0];
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (kind % 8)
    {
    case 0:
        ReadRecord<UserInfo>(body, length);
        break;
    case 1:
        ReadRecord<IceCandidateList>(body, length);
        break;
    case 2:
        ReadRecord<IceCandidateGroupList>(body, length);
        break;
    case 3:
        ReadRecord<Capabilities>(body, length);
        break;
    case 4:
        ReadRecord<QosBandWidthCapabilities>(body, length);
        break;
    case 5:
        ReadRecord<FuzzCarrierMessage>(body, length);
        break;
    case 6:
        ReadThroughFactory(body, length);
        break;
    case 7:
        ReadRecord<FuzzTextMessage>(body, length);
        break;
    }
    return 0;
}
