// ChatShared and ChatRoom: the process-wide chat history of the last 1000 entries.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "base/queue/shared_object.h"
#include "mods/chat/chat_events.h"

// The entries, oldest first. Each entry's running number is the count of entries ever
// added right after it was; dropped entries keep their numbers.
class ChatRoom
{
public:
    static constexpr size_t kMaxEntries = 1000;

    // Appends the entry (dropping the oldest when 1000 are held); its running number.
    int32_t Add(std::unique_ptr<ChatMessage> entry);

    const std::deque<std::unique_ptr<ChatMessage>>& Entries() const { return entries_; }
    int32_t GetCount() const { return count_; }
    // The running number of the oldest entry held.
    int32_t GetFirstNumber() const { return count_ - static_cast<int32_t>(entries_.size()) + 1; }

private:
    friend class ChatShared;
    std::deque<std::unique_ptr<ChatMessage>> entries_;
    int32_t count_ = 0;
};

// Every access to the room holds this object's lock (the chat thread adds, the GUI reads).
class ChatShared : public SharedObject
{
public:
    // The process-wide history, created on first use.
    static ChatShared* GetInstance();
    static void DeleteInstance();

    ChatShared() = default;

    // The room (the key is accepted and ignored); the caller holds the lock.
    ChatRoom& GetChatRoom(uint32_t keyLow = 0, uint32_t keyHigh = 0);
    // Adds the entry under the lock: (true, its running number).
    std::pair<bool, int32_t> AddMessage(std::unique_ptr<ChatMessage> entry);
    // Under the lock, no stored entry names a member any more.
    void ClearMemberIds();

private:
    ChatRoom room_;
};
