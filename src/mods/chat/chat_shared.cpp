// ChatShared and ChatRoom: adding entries and clearing member ids under the history's lock.
#include "mods/chat/chat_shared.h"

#include <chrono>

#include "base/thread/thread_annotations.h"

namespace
{
// Keeps one chat history for the process, created on demand and bounded in length. instanceLock
// guards just the pointer; the room's contents are guarded by the ChatShared object's own lock, so
// a pointer from GetInstance must not be used after DeleteInstance.
Mutex instanceLock;
ChatShared* instance GUARDED_BY(instanceLock) = nullptr;
} // namespace

ChatMessage::ChatMessage()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Cut to whole seconds: 12345 ms is stored as 12000.
    timeStampMs = std::chrono::duration_cast<std::chrono::seconds>(now).count() * 1000;
}

int32_t ChatRoom::Add(std::unique_ptr<ChatMessage> entry)
{
    if (entries_.size() >= kMaxEntries)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
    // Counts on past the limit: the 1001st entry returns 1001 while 1000 are held.
    return ++count_;
}

ChatShared* ChatShared::GetInstance()
{
    MutexLock guard(instanceLock);
    if (instance == nullptr)
        instance = new ChatShared();
    return instance;
}

void ChatShared::DeleteInstance()
{
    MutexLock guard(instanceLock);
    delete instance;
    instance = nullptr;
}

ChatRoom& ChatShared::GetChatRoom(uint32_t /*keyLow*/, uint32_t /*keyHigh*/)
{
    return room_;
}

std::pair<bool, int32_t> ChatShared::AddMessage(std::unique_ptr<ChatMessage> entry)
{
    SharedObjectLocker lock(this);
    return {true, room_.Add(std::move(entry))};
}

void ChatShared::ClearMemberIds()
{
    SharedObjectLocker lock(this);
    for (std::unique_ptr<ChatMessage>& entry : room_.entries_)
    {
        entry->senderId = 0;
        entry->peerId = 0;
    }
}
