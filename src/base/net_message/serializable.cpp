// Serializable: the field operations and the two entry points of a read or write pass.
#include "base/net_message/serializable.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/debug/debug.h"
#include "base/net_message/ipv4_endpoint.h"
#include "base/net_message/net_message.h"
#include "base/net_message/string_copy.h"

namespace
{

void PutLe(uint8_t* at, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t* at, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

} // namespace

Serializable::Serializable(const Serializable& other) : tails_(other.tails_) {}

Serializable& Serializable::operator=(const Serializable& other)
{
    if (this == &other)
        return *this;
    tails_ = other.tails_;
    nextTail_ = 0;
    return *this;
}

uint8_t* Serializable::WriteTo(uint8_t* buffer, int32_t capacity)
{
    if (capacity < 0 || (buffer == nullptr && capacity > 0))
        return nullptr;
    BeginPass(false, buffer, capacity);
    Serialize();
    if (error_)
        return nullptr;
    return start_ + cursor_;
}

const uint8_t* Serializable::ReadFrom(const uint8_t* buffer, int32_t length, bool allowRemainder)
{
    if (buffer == nullptr || length < 0)
        return nullptr;
    // Reading never writes through start_.
    BeginPass(true, const_cast<uint8_t*>(buffer), length);
    tails_.clear();
    Serialize();
    if (error_)
        return nullptr;
    if (!allowRemainder && cursor_ != capacity_)
    {
        errorText_ = "bytes left after the object";
        return nullptr;
    }
    return buffer + cursor_;
}

void Serializable::BeginPass(bool reading, uint8_t* start, int64_t capacity)
{
    reading_ = reading;
    blockOpen_ = false;
    start_ = start;
    cursor_ = 0;
    capacity_ = capacity;
    blockStart_ = blockEnd_ = 0;
    nextTail_ = 0;
    error_ = false;
    errorText_ = nullptr;
}

void Serializable::Fail(const char* why)
{
    if (!error_)
        errorText_ = why;
    error_ = true;
}

int64_t Serializable::Limit() const
{
    return (reading_ && blockOpen_) ? blockEnd_ : capacity_;
}

bool Serializable::AtBlockEnd() const
{
    return reading_ && blockOpen_ && cursor_ == blockEnd_;
}

bool Serializable::Fits(int64_t size)
{
    if (error_)
        return false;
    if (reading_ && blockOpen_)
    {
        if (cursor_ == blockEnd_)
            return false; // absent: the field keeps its default
        if (cursor_ + size > blockEnd_)
        {
            Fail("field runs past the end of its block");
            return false;
        }
    }
    if (cursor_ + size > capacity_)
    {
        Fail("field runs past the end of the buffer");
        return false;
    }
    return true;
}

bool Serializable::CheckCount(uint64_t count, uint64_t minItemBytes)
{
    if (!reading_ || error_)
        return !error_;
    const int64_t remaining = Limit() - cursor_;
    if (remaining < 0 || (minItemBytes > 0 && count > static_cast<uint64_t>(remaining) / minItemBytes))
    {
        Fail("item count larger than the remaining bytes allow");
        return false;
    }
    return true;
}

void Serializable::SerializeWord(uint64_t& value, int size)
{
    if (!Fits(size))
        return;
    if (reading_)
    {
        value = GetLe(start_ + cursor_, size);
    }
    else
    {
        PutLe(start_ + cursor_, value, size);
    }
    cursor_ += size;
}

// A text needs its 4-byte length, its bytes and one byte of room for the terminating zero
// that the encoder puts behind it (not part of the field: the next field overwrites it).
void Serializable::SerializeString(std::string& text)
{
    if (!Fits(4))
        return;
    if (reading_)
    {
        const uint64_t n = GetLe(start_ + cursor_, 4);
        if (cursor_ + 4 + static_cast<int64_t>(n) > Limit())
        {
            Fail("text length runs past the end of the data");
            return;
        }
        const char* bytes = reinterpret_cast<const char*>(start_ + cursor_ + 4);
        if (IsValidUtf8(bytes, static_cast<size_t>(n)))
        {
            text.assign(bytes, static_cast<size_t>(n)); // own buffer, no temporary
        }
        else
        {
            text.clear();
        }
        cursor_ += 4 + static_cast<int64_t>(n);
        return;
    }
    const int64_t n = static_cast<int64_t>(text.size());
    const bool fits = cursor_ + 4 + n + 1 <= capacity_;
    if (!fits || !IsValidUtf8(text.data(), text.size()))
    {
        PutLe(start_ + cursor_, 0, 4);
        cursor_ += 4;
        if (!text.empty())
            Fail(fits ? "text is not valid UTF-8" : "text does not fit");
        return;
    }
    PutLe(start_ + cursor_, static_cast<uint64_t>(n), 4);
    if (n > 0)
        std::memcpy(start_ + cursor_ + 4, text.data(), static_cast<size_t>(n));
    cursor_ += 4 + n;
}

void Serializable::SerializeBytes(uint8_t* data, int32_t length, int32_t capacity)
{
    if (error_)
        return;
    if (length < 0 || length > capacity)
    {
        Fail("byte count larger than its array");
        return;
    }
    if (length == 0)
        return;
    if (!Fits(length))
        return;
    if (reading_)
    {
        std::memcpy(data, start_ + cursor_, static_cast<size_t>(length));
    }
    else
    {
        std::memcpy(start_ + cursor_, data, static_cast<size_t>(length));
    }
    cursor_ += length;
}

void Serializable::SerializeU32Array(uint32_t* values, int32_t count, int32_t capacityBytes)
{
    if (error_)
        return;
    if (count < 0 || 4 * static_cast<int64_t>(count) > capacityBytes)
    {
        Fail("value count larger than its array");
        return;
    }
    if (count == 0)
        return;
    if (!Fits(4 * static_cast<int64_t>(count)))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* at = start_ + cursor_ + 4 * i;
        if (reading_)
        {
            values[i] = static_cast<uint32_t>(GetLe(at, 4));
        }
        else
        {
            PutLe(at, values[i], 4);
        }
    }
    cursor_ += 4 * static_cast<int64_t>(count);
}

//   offset  size  field
//   0       4     address (first octet most significant) ^ kEndpointAddressMask
//   4       2     port ^ kEndpointPortMask
void Serializable::SerializeIPv4Endpoint(sockaddr_in& address)
{
    if (!Fits(6))
        return;
    uint8_t* at = start_ + cursor_;
    if (reading_)
    {
        const uint32_t host = static_cast<uint32_t>(GetLe(at, 4)) ^ kEndpointAddressMask;
        const uint16_t port = static_cast<uint16_t>(GetLe(at + 4, 2)) ^ kEndpointPortMask;
        address = Ipv4Endpoint(host, port).ToSockaddr();
    }
    else
    {
        const Ipv4Endpoint endpoint = Ipv4Endpoint::FromSockaddr(address);
        PutLe(at, endpoint.address ^ kEndpointAddressMask, 4);
        PutLe(at + 4, static_cast<uint16_t>(endpoint.port ^ kEndpointPortMask), 2);
    }
    cursor_ += 6;
}

void Serializable::SerializeObject(Serializable& object)
{
    if (error_)
        return;
    if (&object == this)
    {
        DEBUG_ASSERT("%s", "an object cannot contain itself");
        Fail("object nested in itself");
        return;
    }
    if (AtBlockEnd())
        return; // absent: keeps its defaults
    const int64_t limit = Limit();
    if (cursor_ > limit)
    {
        Fail("nested object starts past the end of the data");
        return;
    }
    const int32_t room = static_cast<int32_t>(limit - cursor_);
    const bool ok = reading_ ? object.ReadFrom(start_ + cursor_, room, true) != nullptr
                             : object.WriteTo(start_ + cursor_, room) != nullptr;
    if (!ok)
    {
        Fail(object.GetErrorText() ? object.GetErrorText() : "nested object failed");
        return;
    }
    cursor_ += object.GetPassLength();
}

void Serializable::SerializeMessage(RefPtr<NetMessage>& message, NetMessageFactory& factory)
{
    if (error_)
        return;
    if (AtBlockEnd())
        return; // absent
    const int64_t limit = Limit();
    if (cursor_ > limit)
    {
        Fail("nested message starts past the end of the data");
        return;
    }
    const int32_t room = static_cast<int32_t>(limit - cursor_);
    if (reading_)
    {
        RefPtr<NetMessage> created;
        factory.Create(created, start_ + cursor_, room, 0);
        if (!created)
        {
            Fail("nested message could not be read");
            return;
        }
        message = created;
        cursor_ += message->GetPassLength();
        return;
    }
    if (!message)
    {
        Fail("no message to write");
        return;
    }
    if (message->WriteTo(start_ + cursor_, room) == nullptr)
    {
        Fail("nested message does not fit");
        return;
    }
    cursor_ += message->GetPassLength();
}

//   offset  size  field
//   0       4     L: bytes from this word to the block's end, the word included
//   4       L-4   the block's fields, then any kept tail
void Serializable::StartDynamic()
{
    if (error_)
        return;
    if (blockOpen_)
        DEBUG_ASSERT("%s", "recursive StartDynamic blocks are not allowed");
    blockOpen_ = false;
    blockStart_ = cursor_;
    if (cursor_ + 4 > capacity_)
    {
        Fail("block length runs past the end of the buffer");
        return;
    }
    if (reading_)
    {
        const int64_t length = static_cast<int64_t>(GetLe(start_ + cursor_, 4));
        if (length < 4 || blockStart_ + length > capacity_)
        {
            Fail("block length points outside the data");
            return;
        }
        blockEnd_ = blockStart_ + length;
    }
    else
    {
        PutLe(start_ + cursor_, 0, 4);
    }
    blockOpen_ = true;
    cursor_ += 4;
}

void Serializable::EndDynamic()
{
    if (error_)
        return;
    if (!blockOpen_)
    {
        DEBUG_ASSERT("%s", "missing StartDynamic");
        return;
    }
    blockOpen_ = false;
    if (reading_)
    {
        if (cursor_ > blockEnd_)
        {
            Fail("fields run past the end of their block");
            return;
        }
        // The i-th kept tail always belongs to the i-th block, so an empty one is kept too.
        if (static_cast<int>(tails_.size()) < kMaxKeptTails)
            tails_.emplace_back(start_ + cursor_, start_ + blockEnd_);
        cursor_ = blockEnd_;
        return;
    }
    if (nextTail_ < static_cast<int>(tails_.size()))
    {
        const std::vector<uint8_t>& tail = tails_[nextTail_];
        if (cursor_ + static_cast<int64_t>(tail.size()) > capacity_)
        {
            Fail("kept block tail does not fit");
            return;
        }
        if (!tail.empty())
            std::memcpy(start_ + cursor_, tail.data(), tail.size());
        cursor_ += static_cast<int64_t>(tail.size());
        ++nextTail_;
    }
    PutLe(start_ + blockStart_, static_cast<uint64_t>(cursor_ - blockStart_), 4);
}
