// Serializable: one Serialize operation that both writes and reads a compact, little-endian wire form.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/event/ref_ptr.h"

class NetMessage;
class NetMessageFactory;

// Base of everything that crosses the network.
//
// A derived class lists its fields in wire order in Serialize(), calling one Serialize*
// operation per field. The same Serialize() reads while ReadFrom() runs and writes while
// WriteTo() runs. Wire rules:
//
//   field kind        bytes
//   8/16/32-bit       1/2/4, little-endian, no alignment
//   text string       u32 byte length n, then n bytes of UTF-8, no terminator
//   byte array        exactly the given number of bytes (the count is a separate field)
//   u32 array         4 bytes per value (the count is a separate field)
//   IPv4 endpoint     u32 address ^ kEndpointAddressMask, u16 port ^ kEndpointPortMask
//   nested object     its own fields, nothing around them
//   nested message    its own serialized form, nothing around it
//   dynamic block     u32 length L counting its own 4 bytes, then fields up to the block's end
//
// Dynamic blocks make records extensible: a reader that meets the block's end before a
// field leaves that field at its constructor default; a reader that stops before the
// block's end keeps the unread bytes (a "tail", for up to kMaxKeptTails blocks) and
// writes them back at the end of the same block when the object is written again.
//
// A pass stops at the first field that does not fit; the entry point then returns null.
// Every length and count is checked against the bytes that remain, in 64-bit arithmetic,
// before anything is allocated or copied. One object must not be used by two threads at once.
class Serializable
{
public:
    static constexpr int kMaxKeptTails = 16;
    // The masks that endpoints are XOR-ed with on the wire (the same for every peer).
    static constexpr uint32_t kEndpointAddressMask = 0x5A3CC3A5u;
    static constexpr uint16_t kEndpointPortMask = 0x96E1u;

    Serializable() = default;
    Serializable(const Serializable& other);
    Serializable& operator=(const Serializable& other);
    virtual ~Serializable() = default;

    // Lists the fields in wire order.
    virtual void Serialize() = 0;

    // Writes the object into buffer; returns one past the last byte written, or null when
    // it does not fit (the buffer is never grown) or capacity is negative.
    uint8_t* WriteTo(uint8_t* buffer, int32_t capacity);

    // Reads the object from buffer; returns one past the last byte read, or null when the
    // data is malformed, or when allowRemainder is false and bytes remain after the object.
    // Drops the tails kept by an earlier read.
    const uint8_t* ReadFrom(const uint8_t* buffer, int32_t length, bool allowRemainder);

    // Bytes read or written by the last pass (its cursor minus its start).
    int32_t GetPassLength() const { return static_cast<int32_t>(cursor_); }

    // Why the last pass failed, or null when it did not.
    const char* GetErrorText() const { return errorText_; }

    // Number of block tails kept by the last read.
    int GetKeptTailCount() const { return static_cast<int>(tails_.size()); }

protected:
    bool IsReading() const { return reading_; }
    bool HasError() const { return error_; }

    void SerializeU8(uint8_t& value) { SerializeInteger(value); }
    void SerializeU8(int8_t& value) { SerializeInteger(value); }
    void SerializeU16(uint16_t& value) { SerializeInteger(value); }
    void SerializeU16(int16_t& value) { SerializeInteger(value); }
    void SerializeU32(uint32_t& value) { SerializeInteger(value); }
    void SerializeU32(int32_t& value) { SerializeInteger(value); }
    void SerializeString(std::string& text);
    void SerializeBytes(uint8_t* data, int32_t length, int32_t capacity);
    void SerializeU32Array(uint32_t* values, int32_t count, int32_t capacityBytes);
    void SerializeIPv4Endpoint(sockaddr_in& address);
    void SerializeObject(Serializable& object);
    void SerializeMessage(RefPtr<NetMessage>& message, NetMessageFactory& factory);
    void StartDynamic();
    void EndDynamic();

    // For a counted list read from the wire: true when count items of at least
    // minItemBytes each can still fit into the bytes that remain (the open block or the
    // buffer); otherwise sets the error flag. Always true while writing. Call it before
    // reserving room for the items.
    bool CheckCount(uint64_t count, uint64_t minItemBytes);

    // Whether the next field is absent: reading inside an open block whose end the
    // cursor has reached.
    bool AtBlockEnd() const;

private:
    // Applies the three rules every field obeys; true when size bytes may be used now.
    bool Fits(int64_t size);
    // Resets the state of a pass over capacity bytes at start (the kept tails stay).
    void BeginPass(bool reading, uint8_t* start, int64_t capacity);
    void Fail(const char* why);
    int64_t Limit() const; // end of the open block while reading in it, else the capacity

    // One little-endian integer field of size bytes; a read that does not fit leaves value as it was.
    void SerializeWord(uint64_t& value, int size);
    template <typename T> void SerializeInteger(T& value)
    {
        using Unsigned = std::make_unsigned_t<T>;
        uint64_t word = static_cast<Unsigned>(value);
        SerializeWord(word, static_cast<int>(sizeof(T)));
        value = static_cast<T>(static_cast<Unsigned>(word));
    }

    // State of one pass; never serialized.
    bool reading_ = false;
    bool blockOpen_ = false;
    uint8_t* start_ = nullptr;
    int64_t cursor_ = 0; // offset from start_
    int64_t capacity_ = 0;
    int64_t blockStart_ = 0;
    int64_t blockEnd_ = 0;
    std::vector<std::vector<uint8_t>> tails_;
    int nextTail_ = 0;
    bool error_ = false;
    const char* errorText_ = nullptr;
};
