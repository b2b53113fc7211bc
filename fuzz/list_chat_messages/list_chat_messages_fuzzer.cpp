// Reads list and chat messages from arbitrary bytes as the group protocol hands them up: whatever reads must
// write, read again and write the same bytes, and then act on a list manager (copies on one that is joining)
// and a chat module without harm.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_critical_error_trap.h"
#include "mods/chat/chat.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"

namespace
{

// Two members, 1 (the own one) and 2.
class TwoMembers : public DListGroupView
{
public:
    bool IsMember(uint32_t id) override { return id == 1 || id == 2; }
    uint32_t GetMyUserID() override { return 1; }
    int GetMemberIds(uint32_t* ids, int capacity) override
    {
        int count = 0;
        for (uint32_t id : {1u, 2u})
        {
            if (count < capacity)
                ids[count++] = id;
        }
        return count;
    }
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        if (!IsMember(id))
            return false;
        record = UserInfo();
        record.SetId(id);
        return true;
    }
};

std::vector<uint8_t> Write(NetMessage& message)
{
    std::vector<uint8_t> bytes(1 << 16);
    uint8_t* end = message.WriteTo(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (end == nullptr)
        abort(); // what was read must write
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCriticalErrorTrap trap;
    static bool once = []
    {
        RegisterDLMMessages();
        RegisterChatMessages();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    // The first byte: whether the message comes back to its own sender.
    const bool loopback = (data[0] & 1) != 0;
    ++data;
    --size;

    RefPtr<NetMessage> message;
    ManagedMessageFactory().Create(message, data, static_cast<int32_t>(size), 0);
    if (!message || message->GetPassLength() == 0)
        return 0;
    const std::vector<uint8_t> first = Write(*message);
    RefPtr<NetMessage> again;
    ManagedMessageFactory().Create(again, first.data(), static_cast<int32_t>(first.size()), 0);
    if (!again || Write(*again) != first)
        abort(); // written bytes must read back to the same bytes

    static TwoMembers members;
    message->SetLoopback(loopback);
    message->SetGroupSender(loopback ? 1 : 2);
    if (message->GetModuleId() == ModuleId::DListManager)
    {
        DListManager manager(&members, false);
        const uint16_t number = message->GetMessageNumber();
        if (number == DLMMessageNumber::CopyDList || number == DLMMessageNumber::CopyCompressedDList)
        {
            // Copies reach a member that has just joined and asked member 2 for them.
            auto joined = new GcpJoinConfirmEvent();
            joined->ownJoinFlag = 1;
            manager.Receive(RefPtr<Event>(joined));
            manager.ProcessQueued();
        }
        else
        {
            // Two usable lists (ids 1 and 2) with a few items, and one placeholder (id 3).
            for (uint8_t classTag : {DList::kClassTag, DList::kUniqueClassTag, DList::kClassTag})
                manager.NewDList(4, classTag, "", 0, false);
            for (uint32_t listId : {1u, 2u})
            {
                std::vector<DListItem> items;
                for (uint8_t value = 0; value < 4; ++value)
                    items.push_back(DListItem(listId * 10 + value, &value, 1, value % 2 ? 2 : 0));
                manager.GetDList(listId)->ApplySetDList(5, items, 0, true);
            }
        }
        message->Dispatch(&manager);
        manager.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(2)));
        manager.ProcessQueued();
    }
    else if (message->GetModuleId() == ModuleId::Chat)
    {
        ChatShared history;
        Chat chat(&members, &history, false);
        chat.SetEventSink([](const RefPtr<Event>&) {});
        message->Dispatch(&chat);
    }
    return 0;
}
