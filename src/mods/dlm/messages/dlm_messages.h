// The sixteen messages of the replicated lists (module 0x1080): list copies, creation, deletion and changes.
//
// Every message starts with its type word (number << 16 | 0x1080), then the fields listed
// above its class, all little-endian, and ends with one dynamic block (a u32 length that
// counts itself), empty (length 4) except in DLMSetDListMessage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/net_message/net_message.h"
#include "mods/dlm/dlist_item.h"

class DList;
class DListManager;

namespace DLMMessageNumber
{
constexpr uint16_t GetAllDList = 1;
constexpr uint16_t CopyDList = 2;
constexpr uint16_t CreateDList = 3;
constexpr uint16_t DeleteDList = 4;
constexpr uint16_t SetDList = 5;
constexpr uint16_t AddAt = 6;
constexpr uint16_t AddBefore = 7;
constexpr uint16_t AddAfter = 8;
constexpr uint16_t Delete = 9;
constexpr uint16_t MoveTo = 10;
constexpr uint16_t MoveAfter = 11;
constexpr uint16_t MoveBefore = 12;
constexpr uint16_t Replace = 13;
constexpr uint16_t ReplaceWithNewMember = 14;
constexpr uint16_t Transaction = 15;
constexpr uint16_t CopyCompressedDList = 16;
} // namespace DLMMessageNumber

constexpr uint32_t DLMType(uint16_t number)
{
    return MakeMessageType(number, ModuleId::DListManager);
}

// Registers the sixteen classes with the message table (safe to call more than once).
void RegisterDLMMessages();

// Creates a list message from received bytes by its number (0: from the type word);
// empty for a number outside 1..16 or unreadable bytes. Registers the classes first.
class DLMMessageFactory : public ModuleMessageFactory
{
public:
    DLMMessageFactory();
};

// A change of one list (numbers 5-14): the list id, the expected version (0 = no check)
// and the request id, which is never serialized (0 on every member but the requester).
class DLMChangeMessage : public NetMessage
{
public:
    explicit DLMChangeMessage(uint32_t type) : NetMessage(type) {}

    // Applies the change to the list with the message's request id.
    virtual void ApplyTo(DList& list) = 0;
    // On the member that owns the list: the list with this id, if installed, applies it.
    void Dispatch(NetworkCommunicationNode* node) override;

    uint32_t listId = 0;
    uint32_t expectedVersion = 0;
    uint32_t requestId = 0; // local only
};

// 1:  u32 requester user id; block
class DLMGetAllDListMessage : public NetMessage
{
public:
    DLMGetAllDListMessage() : NetMessage(DLMType(DLMMessageNumber::GetAllDList)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    uint32_t requesterId = 0;
};

// 2:  u32 list count; u32 index of this list (1-based); u32 list-id counter;
//     the list in its own serialized form; block
class DLMCopyDListMessage : public NetMessage
{
public:
    DLMCopyDListMessage();
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    uint32_t listCount = 0;
    uint32_t index = 0;
    uint32_t listIdCounter = 0;
    RefPtr<DList> list;
};

// 3:  u32 kind; u8 class tag (51 or 102); string name; u32 owner user id; block
class DLMCreateDListMessage : public NetMessage
{
public:
    DLMCreateDListMessage() : NetMessage(DLMType(DLMMessageNumber::CreateDList)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    uint32_t kind = 0;
    uint8_t classTag = 0;
    std::string name;
    uint32_t ownerId = 0;
};

// 4:  u32 list id; u32 kind; block
class DLMDeleteDListMessage : public NetMessage
{
public:
    DLMDeleteDListMessage() : NetMessage(DLMType(DLMMessageNumber::DeleteDList)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    uint32_t listId = 0;
    uint32_t kind = 0;
};

// 5:  u32 list id; u32 version (the expected one, or the creator's for initial content);
//     u32 item count n (at most 250); n items (u32 id, u32 size, bytes, u32 owner);
//     block of length 5 holding u8 initial (1 = the list's initial content)
class DLMSetDListMessage : public DLMChangeMessage
{
public:
    DLMSetDListMessage() : DLMChangeMessage(DLMType(DLMMessageNumber::SetDList)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    void ApplyTo(DList& list) override;
    std::vector<DListItem> items;
    uint8_t initial = 0;
};

// 6:  u32 list id; u32 expected version; u32 item length n (at most 250); n bytes;
//     i32 index (-1 = end); u32 owner user id; block
// 7, 8, 14: the same with the u32 target item id in place of the index.
class DLMItemMessage : public DLMChangeMessage
{
public:
    static constexpr uint32_t kNotCopied = 0xFFFFFFFFu;
    explicit DLMItemMessage(uint32_t type) : DLMChangeMessage(type) {}
    void Serialize() override;
    // Sets the item's bytes.
    void SetItem(const uint8_t* bytes, uint32_t size);
    // False (with one log line) for an item that was not copied into the message.
    bool HasItem() const;

    uint32_t itemLength = kNotCopied;
    uint8_t item[DListItem::kMaxBytes] = {};
    uint32_t position = 0xFFFFFFFFu; // the index (as i32) or the target item id
    uint32_t ownerId = 0;
};

class DLMAddAtMessage : public DLMItemMessage
{
public:
    DLMAddAtMessage() : DLMItemMessage(DLMType(DLMMessageNumber::AddAt)) {}
    void ApplyTo(DList& list) override;
};

class DLMAddBeforeMessage : public DLMItemMessage
{
public:
    DLMAddBeforeMessage() : DLMItemMessage(DLMType(DLMMessageNumber::AddBefore)) { position = 0; }
    void ApplyTo(DList& list) override;
};

class DLMAddAfterMessage : public DLMItemMessage
{
public:
    DLMAddAfterMessage() : DLMItemMessage(DLMType(DLMMessageNumber::AddAfter)) { position = 0; }
    void ApplyTo(DList& list) override;
};

class DLMReplaceWithNewMemberMessage : public DLMItemMessage
{
public:
    DLMReplaceWithNewMemberMessage() : DLMItemMessage(DLMType(DLMMessageNumber::ReplaceWithNewMember))
    {
        position = 0;
    }
    void ApplyTo(DList& list) override;
};

// 9:  u32 list id; u32 item id; u32 expected version; block
class DLMDeleteMessage : public DLMChangeMessage
{
public:
    DLMDeleteMessage() : DLMChangeMessage(DLMType(DLMMessageNumber::Delete)) {}
    void Serialize() override;
    void ApplyTo(DList& list) override;
    uint32_t itemId = 0;
};

// 10: u32 list id; u32 item id; i32 new index (-1 = last); u32 expected version; block
class DLMMoveToMessage : public DLMChangeMessage
{
public:
    DLMMoveToMessage() : DLMChangeMessage(DLMType(DLMMessageNumber::MoveTo)) {}
    void Serialize() override;
    void ApplyTo(DList& list) override;
    uint32_t itemId = 0;
    int32_t newIndex = 0;
};

// 11, 12, 13: u32 list id; u32 item id; u32 target item id; u32 expected version; block
class DLMTwoItemMessage : public DLMChangeMessage
{
public:
    explicit DLMTwoItemMessage(uint32_t type) : DLMChangeMessage(type) {}
    void Serialize() override;
    uint32_t itemId = 0;
    uint32_t targetId = 0;
};

class DLMMoveAfterMessage : public DLMTwoItemMessage
{
public:
    DLMMoveAfterMessage() : DLMTwoItemMessage(DLMType(DLMMessageNumber::MoveAfter)) {}
    void ApplyTo(DList& list) override;
};

class DLMMoveBeforeMessage : public DLMTwoItemMessage
{
public:
    DLMMoveBeforeMessage() : DLMTwoItemMessage(DLMType(DLMMessageNumber::MoveBefore)) {}
    void ApplyTo(DList& list) override;
};

class DLMReplaceMessage : public DLMTwoItemMessage
{
public:
    DLMReplaceMessage() : DLMTwoItemMessage(DLMType(DLMMessageNumber::Replace)) {}
    void ApplyTo(DList& list) override;
};

// 15: u32 list id; u32 expected version; u32 step count n (at most 250); n complete change
//     messages (numbers 5-14) of the same list, each with its own type word; block
class DLMTransactionMessage : public NetMessage
{
public:
    static constexpr uint32_t kMaxSteps = 250;

    DLMTransactionMessage() : NetMessage(DLMType(DLMMessageNumber::Transaction)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    // Runs the transaction on the list (every member, the list manager's thread).
    void ApplyTo(DList& list);

    uint32_t listId = 0;
    uint32_t expectedVersion = 0;
    uint32_t requestId = 0; // local only
    std::vector<RefPtr<NetMessage>> steps;
};

// 16: u32 list count; u32 index of the first list here (1-based); u32 list-id counter;
//     u32 compressed length n (at most 8000); n bytes: the serialized lists one after
//     the other (at most 8000 bytes), bzip2-compressed with block size 1; block
class DLMCopyCompressedDListMessage : public NetMessage
{
public:
    static constexpr uint32_t kMaxBytes = 8000;

    DLMCopyCompressedDListMessage() : NetMessage(DLMType(DLMMessageNumber::CopyCompressedDList)) {}
    void Serialize() override;
    void Dispatch(NetworkCommunicationNode* node) override;
    uint32_t listCount = 0;
    uint32_t firstIndex = 0;
    uint32_t listIdCounter = 0;
    std::vector<uint8_t> compressed;
};
