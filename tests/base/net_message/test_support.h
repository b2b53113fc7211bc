// Helpers for the message-layer tests: a record whose fields a test lists, buffers, hex dumps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/net_message/serializable.h"
#include "support/log_capture.h"

using Bytes = std::vector<uint8_t>;

// A Serializable whose Serialize runs the fields the test gives it.
class Probe : public Serializable
{
public:
    explicit Probe(std::function<void(Probe&)> body = nullptr) : body_(std::move(body)) {}
    void Serialize() override
    {
        if (body_)
            body_(*this);
    }
    using Serializable::CheckCount;
    using Serializable::EndDynamic;
    using Serializable::HasError;
    using Serializable::SerializeBytes;
    using Serializable::SerializeIPv4Endpoint;
    using Serializable::SerializeMessage;
    using Serializable::SerializeObject;
    using Serializable::SerializeString;
    using Serializable::SerializeU16;
    using Serializable::SerializeU32;
    using Serializable::SerializeU32Array;
    using Serializable::SerializeU8;
    using Serializable::StartDynamic;

private:
    std::function<void(Probe&)> body_;
};

// Writes an object into a buffer of the given capacity; empty on failure.
inline bool WriteAll(Serializable& object, Bytes& out, int32_t capacity = 4096)
{
    out.assign(static_cast<size_t>(capacity), 0xEE);
    uint8_t* end = object.WriteTo(out.data(), capacity);
    if (end == nullptr)
    {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(end - out.data()));
    return true;
}

inline bool ReadAll(Serializable& object, const Bytes& in, bool allowRemainder = false)
{
    // A copy on the heap of exactly the input's size, so that ASan sees any read past it.
    std::vector<uint8_t> exact(in);
    const uint8_t* data = exact.empty() ? reinterpret_cast<const uint8_t*>("") : exact.data();
    return object.ReadFrom(data, static_cast<int32_t>(exact.size()), allowRemainder) != nullptr;
}

inline std::string Hex(const Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}
