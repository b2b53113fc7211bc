// Message factories: building messages from received bytes, and the table of message classes by type word.
#pragma once

#include <cstdint>

#include "base/event/ref_ptr.h"

class NetMessage;

// Creates a new, empty message object of one class.
using NetMessageCreator = NetMessage* (*)();

// Builds a message from received bytes. Number 0 means: take the message number from
// the data's type word. On success out holds the message, which knows how many bytes it
// consumed (GetPassLength); otherwise out is empty and the caller drops the data.
class NetMessageFactory
{
public:
    virtual ~NetMessageFactory() = default;
    virtual void Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length, uint16_t number) = 0;

    // The type word at the start of data; false when fewer than 4 bytes are there.
    static bool ReadTypeWord(const uint8_t* data, int32_t length, uint32_t& type);
    // Creates a message with creator and reads it from data (bytes may follow it). out
    // is empty when the read fails.
    static void CreateAndRead(RefPtr<NetMessage>& out, NetMessageCreator creator, const uint8_t* data,
                              int32_t length);
};

// The process-wide table of message classes by type word. Each module registers its own
// classes when it is built into the program (before its messages can arrive); a module
// that is not part of the build registers nothing, and its messages are unknown.
// Safe to use from any thread.
class NetMessageRegistry
{
public:
    // Registers creator for typeWord. A number of 0, a null creator or a second,
    // different creator for the same type word is reported and refused.
    static bool Register(uint32_t typeWord, NetMessageCreator creator);

    // Registers message class T under the type word that its default constructor sets.
    template <class T> static bool Register()
    {
        T probe;
        return Register(probe.GetType(), [] { return static_cast<NetMessage*>(new T()); });
    }

    // The creator of typeWord, or null.
    static NetMessageCreator Find(uint32_t typeWord);
    // Whether some message class of moduleId is registered.
    static bool HasModule(uint16_t moduleId);
};

// The factory of one module: creates the module's registered classes by message number
// and reads them from the data. An unknown number or unreadable data gives an empty handle.
class ModuleMessageFactory : public NetMessageFactory
{
public:
    explicit ModuleMessageFactory(uint16_t moduleId) : moduleId_(moduleId) {}
    void Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length, uint16_t number) override;
    uint16_t GetModuleId() const { return moduleId_; }

private:
    uint16_t moduleId_;
};
