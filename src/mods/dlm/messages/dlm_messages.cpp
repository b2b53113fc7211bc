// The list messages: wire forms, the factory and what each message does on the receiving list manager.
#include "mods/dlm/messages/dlm_messages.h"

#include <cstring>

#include "base/debug/debug.h"
#include "mods/dlm/dlist.h"
#include "mods/dlm/dlist_manager.h"

namespace
{

// The member whose message made a change: the group protocol names it; an own message
// handed back is the own member's.
uint32_t ChangeSender(const NetMessage& message, NetworkCommunicationNode* node)
{
    // A sender named by the group protocol wins, even on a loopback message. A message from
    // elsewhere without one stays 0, so it is not mistaken for the own member's change.
    if (message.GetGroupSender() != 0 || !message.IsLoopback())
        return message.GetGroupSender();
    DListManager* manager = dynamic_cast<DListManager*>(node);
    return manager != nullptr && manager->GetGroupView() != nullptr ? manager->GetGroupView()->GetMyUserID()
                                                                    : 0;
}

} // namespace

namespace
{

template <class T> NetMessage* Create()
{
    return new T();
}

// Creators in message-number order (1..16).
const NetMessageCreator kCreators[16] = {
    &Create<DLMGetAllDListMessage>, &Create<DLMCopyDListMessage>,
    &Create<DLMCreateDListMessage>, &Create<DLMDeleteDListMessage>,
    &Create<DLMSetDListMessage>,    &Create<DLMAddAtMessage>,
    &Create<DLMAddBeforeMessage>,   &Create<DLMAddAfterMessage>,
    &Create<DLMDeleteMessage>,      &Create<DLMMoveToMessage>,
    &Create<DLMMoveAfterMessage>,   &Create<DLMMoveBeforeMessage>,
    &Create<DLMReplaceMessage>,     &Create<DLMReplaceWithNewMemberMessage>,
    &Create<DLMTransactionMessage>, &Create<DLMCopyCompressedDListMessage>,
};

// Gives null both for a null node and for a node that is not a list manager, so callers have to
// test the result before using it.
DListManager* ManagerOf(NetworkCommunicationNode* node)
{
    return dynamic_cast<DListManager*>(node);
}

// The list with this id on the receiving list manager; empty when node is none or has no such list.
RefPtr<DList> ListAt(NetworkCommunicationNode* node, uint32_t listId)
{
    // The returned reference keeps the list alive while a change is applied, even if the manager
    // drops it from its table meanwhile.
    DListManager* manager = ManagerOf(node);
    return manager != nullptr ? manager->GetDList(listId) : RefPtr<DList>();
}

// The steps of a transaction: change messages 5..14 only (no nested transaction, no
// copies or list announcements).
class TransactionStepFactory : public NetMessageFactory
{
public:
    // The type word inside the data decides which step is built; the number argument is ignored. A
    // refused step leaves out empty, which is why out is released first.
    void Create(RefPtr<NetMessage>& out, const uint8_t* data, int32_t length, uint16_t /*number*/) override
    {
        out.Release();
        uint32_t type = 0;
        if (!ReadTypeWord(data, length, type) || ModuleIdOfType(type) != ModuleId::DListManager)
            return;
        const uint16_t number = MessageNumberOfType(type);
        // The range test also protects the table index below: number 5 reads kCreators[4] and 14
        // reads kCreators[13], while 0 would index before the table. Refusing 15 keeps
        // transactions from nesting, so reading cannot recurse.
        if (number < DLMMessageNumber::SetDList || number > DLMMessageNumber::ReplaceWithNewMember)
        {
            DEBUG_ERROR("list transaction dropped: step of message number %u", static_cast<unsigned>(number));
            return;
        }
        CreateAndRead(out, kCreators[number - 1], data, length);
    }
};

} // namespace

// May be called repeatedly, as each DLMMessageFactory does on construction: a type that is already
// registered keeps its creator. Table slots are one below the message number, so number 16 takes
// kCreators[15].
void RegisterDLMMessages()
{
    for (uint16_t number = 1; number <= 16; ++number)
    {
        const uint32_t type = DLMType(number);
        if (NetMessageRegistry::Find(type) == nullptr)
            NetMessageRegistry::Register(type, kCreators[number - 1]);
    }
}

DLMMessageFactory::DLMMessageFactory() : ModuleMessageFactory(ModuleId::DListManager)
{
    RegisterDLMMessages();
}

// ---------------------------------------------------------------------------------------
// Wire forms

void DLMGetAllDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(requesterId);
    StartDynamic();
    EndDynamic();
}

// The message starts with an empty list instead of a null pointer, because Serialize dereferences
// list when writing too.
DLMCopyDListMessage::DLMCopyDListMessage()
    : NetMessage(DLMType(DLMMessageNumber::CopyDList)), list(new DList(0, std::string(), nullptr, 0))
{
    list->SetVersion(0);
}

void DLMCopyDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listCount);
    SerializeU32(index);
    SerializeU32(listIdCounter);
    // Reading fills a new list, so a list that somebody still holds through the old pointer is not
    // overwritten.
    if (IsReading())
        list = RefPtr<DList>(new DList(0, std::string(), nullptr, 0));
    {
        // The list is locked just while its content is serialised; the inner block releases it
        // before the error report.
        SharedObjectLocker lock(list.Get());
        SerializeObject(*list);
    }
    if (IsReading() && HasError())
        DEBUG_ERROR("%s", "list copy dropped: the list does not read (more than 250 items or bytes, or cut)");
    StartDynamic();
    EndDynamic();
}

void DLMCreateDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(kind);
    SerializeU8(classTag);
    SerializeString(name);
    SerializeU32(ownerId);
    StartDynamic();
    EndDynamic();
}

void DLMDeleteDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(kind);
    StartDynamic();
    EndDynamic();
}

// One routine both writes and reads, so the order of the calls is the wire order. The count
// precedes the items because the reader must size the vector before the shared loop can fill it.
void DLMSetDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(expectedVersion);
    uint32_t count = static_cast<uint32_t>(items.size());
    SerializeU32(count);
    if (IsReading())
    {
        items.clear();
        // After a failed read the count means nothing, so it is not even compared with the limit.
        if (HasError())
            return;
        // The count comes from the wire, so it is checked before resize; otherwise a huge number
        // would allocate memory for items that the message does not hold.
        if (count > DList::kMaxItems || !CheckCount(count, 12))
        {
            DEBUG_ERROR("list contents dropped: %u items", count);
            SerializeBytes(nullptr, 1, 0); // marks the read as failed
            return;
        }
        items.resize(count);
    }
    for (DListItem& item : items)
        SerializeObject(item);
    StartDynamic();
    // initial travels after the items, inside the dynamic part, unlike the other fields of this
    // message.
    SerializeU8(initial);
    EndDynamic();
}

void DLMItemMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(expectedVersion);
    SerializeU32(itemLength);
    // The length is checked before any byte is read into the fixed item array. Writing skips this
    // test, since SetItem has already bounded the length or replaced it by kNotCopied.
    if (IsReading() && !HasError() && itemLength > DListItem::kMaxBytes)
    {
        DEBUG_ERROR("list change dropped: item of %u bytes", itemLength);
        SerializeBytes(nullptr, 1, 0); // marks the read as failed
        return;
    }
    // With kNotCopied the length stands alone on the wire: item was not filled, so there are no
    // bytes to send.
    if (itemLength != kNotCopied)
        SerializeBytes(item, static_cast<int32_t>(itemLength), static_cast<int32_t>(sizeof item));
    SerializeU32(position);
    SerializeU32(ownerId);
    StartDynamic();
    EndDynamic();
}

// An oversized item is not cut short: the length becomes kNotCopied and item keeps its former
// bytes, so HasItem must be asked before item is used.
void DLMItemMessage::SetItem(const uint8_t* bytes, uint32_t size)
{
    if (size > sizeof item)
    {
        itemLength = kNotCopied;
        return;
    }
    // memcpy requires valid pointers even for zero bytes; the test lets an empty item come with a
    // null pointer.
    if (size > 0)
        std::memcpy(item, bytes, size);
    itemLength = size;
}

// Guards the ApplyTo methods that carry item bytes: when it returns false they leave the list
// untouched and post no failure themselves. An empty item, length 0, counts as present.
bool DLMItemMessage::HasItem() const
{
    if (itemLength <= DListItem::kMaxBytes)
        return true;
    DEBUG_ERROR("%s", "item couldn't be copied at sender site");
    return false;
}

void DLMDeleteMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(itemId);
    SerializeU32(expectedVersion);
    StartDynamic();
    EndDynamic();
}

void DLMMoveToMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(itemId);
    SerializeU32(newIndex);
    SerializeU32(expectedVersion);
    StartDynamic();
    EndDynamic();
}

void DLMTwoItemMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(itemId);
    SerializeU32(targetId);
    SerializeU32(expectedVersion);
    StartDynamic();
    EndDynamic();
}

// Each step is a complete message with its own type word, read through TransactionStepFactory.
// Reading stops at the first bad step and marks the whole transaction as failed, so it is not
// shortened to the steps that did read.
void DLMTransactionMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listId);
    SerializeU32(expectedVersion);
    uint32_t count = static_cast<uint32_t>(steps.size());
    SerializeU32(count);
    if (IsReading())
    {
        steps.clear();
        if (HasError())
            return;
        // The smallest step (a delete) takes 20 bytes.
        if (count > kMaxSteps || !CheckCount(count, 20))
        {
            DEBUG_ERROR("list transaction dropped: %u steps", count);
            SerializeBytes(nullptr, 1, 0); // marks the read as failed
            return;
        }
        // When reading, this makes empty pointers, which SerializeMessage fills one by one through
        // the factory.
        steps.resize(count);
    }
    TransactionStepFactory factory;
    for (RefPtr<NetMessage>& step : steps)
    {
        SerializeMessage(step, factory);
        // This test has to precede the cast below, because the factory leaves the step pointer
        // empty when it refuses a step.
        if (HasError())
            return;
        // ApplyTo runs the steps on the transaction's list without looking up their own listId. A
        // step for list 9 in a transaction on list 7 would thus change the wrong list, so it fails
        // the read.
        if (IsReading() && static_cast<DLMChangeMessage*>(step.Get())->listId != listId)
        {
            DEBUG_ERROR("list transaction dropped: a step changes list %u, not %u",
                        static_cast<DLMChangeMessage*>(step.Get())->listId, listId);
            SerializeBytes(nullptr, 1, 0); // marks the read as failed
            return;
        }
    }
    StartDynamic();
    EndDynamic();
}

void DLMCopyCompressedDListMessage::Serialize()
{
    NetMessage::Serialize();
    SerializeU32(listCount);
    SerializeU32(firstIndex);
    SerializeU32(listIdCounter);
    uint32_t length = static_cast<uint32_t>(compressed.size());
    SerializeU32(length);
    if (IsReading())
    {
        compressed.clear();
        if (HasError())
            return;
        // As with item counts, the length from the wire is bounded before the buffer is resized to
        // it.
        if (length > kMaxBytes || !CheckCount(length, 1))
        {
            DEBUG_ERROR("compressed list copy dropped: %u compressed bytes", length);
            SerializeBytes(nullptr, 1, 0); // marks the read as failed
            return;
        }
        compressed.resize(length);
    }
    SerializeBytes(compressed.data(), static_cast<int32_t>(compressed.size()),
                   static_cast<int32_t>(kMaxBytes));
    StartDynamic();
    EndDynamic();
}

// ---------------------------------------------------------------------------------------
// Dispatch on the receiving list manager

void DLMGetAllDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    // A member's own request is skipped when it comes back: it asks for copies that another member
    // has to supply.
    DListManager* manager = ManagerOf(node);
    if (manager == nullptr || IsLoopback())
        return;
    // The member whose transfer carried the request is the one that gets the copies.
    const uint32_t requester = GetGroupSender() != 0 ? GetGroupSender() : requesterId;
    manager->SendAllDLists(requester);
}

void DLMCopyDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    DListManager* manager = ManagerOf(node);
    if (manager == nullptr || IsLoopback())
        return;
    // The sender goes along so the manager can tell whose transfer brought the copy; 0 stands for
    // unknown.
    manager->AddInitialDList(listCount, index, list, listIdCounter, GetGroupSender());
}

void DLMCreateDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    DListManager* manager = ManagerOf(node);
    // Runs on the creator as well, since ids are handed out in group order; the last argument
    // tells the manager that the announcement is its own.
    if (manager != nullptr)
        manager->NewDList(kind, classTag, name, ownerId, IsLoopback());
}

void DLMDeleteDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    DListManager* manager = ManagerOf(node);
    if (manager == nullptr)
        return;
    // Applied by every member alike, the sender included, so that the copies stay equal.
    if (!IsLoopback())
    {
        DEBUG_INFO("lists of kind %u (list %u; 0: all) deleted at the request of member %u", kind, listId,
                   GetGroupSender());
    }
    manager->DeleteDList(kind, listId);
}

// Shared path of the changes that do not override Dispatch: find the list, settle the request id,
// name the sender, then let ApplyTo make the change. A change for an unknown list is dropped
// silently.
void DLMChangeMessage::Dispatch(NetworkCommunicationNode* node)
{
    RefPtr<DList> list = ListAt(node, listId);
    if (!list)
        return;
    // Request ids are numbered by the member that asked. Elsewhere the id becomes 0, so that the
    // resulting events cannot be taken for the answer to a local request with the same number.
    if (!IsLoopback())
        requestId = 0;
    // This must be a named local that lives until ApplyTo returns; the observers read the sender
    // while the change is being applied.
    DListChangeSender sender(ChangeSender(*this, node));
    ApplyTo(*list);
}

void DLMSetDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    if (IsLoopback() && initial != 0)
        return; // the creator installed its own list already
    RefPtr<DList> list = ListAt(node, listId);
    if (!list)
        return;
    if (!IsLoopback())
        requestId = 0;
    DListChangeSender sender(ChangeSender(*this, node));
    // A true result means that a placeholder got its first content, and the list is announced
    // then. ManagerOf cannot be null here, because ListAt found the list through the same manager.
    if (list->ApplySetDList(expectedVersion, items, requestId, initial != 0))
        ManagerOf(node)->AnnounceCreated(listId);
}

// Used for a step of a transaction. The result can be ignored because the transaction clears
// initial first, so no placeholder is to be announced.
void DLMSetDListMessage::ApplyTo(DList& list)
{
    list.ApplySetDList(expectedVersion, items, requestId, initial != 0);
}

void DLMAddAtMessage::ApplyTo(DList& list)
{
    if (HasItem())
    {
        // The wire field is unsigned but the list takes a signed position: 0xFFFFFFFF arrives here
        // as -1.
        list.ApplyAddAt(item, itemLength, static_cast<int32_t>(position), ownerId, expectedVersion,
                        requestId);
    }
}

void DLMAddBeforeMessage::ApplyTo(DList& list)
{
    if (HasItem())
        list.ApplyAddBefore(item, itemLength, position, ownerId, expectedVersion, requestId);
}

void DLMAddAfterMessage::ApplyTo(DList& list)
{
    if (HasItem())
        list.ApplyAddAfter(item, itemLength, position, ownerId, expectedVersion, requestId);
}

// Unlike DLMReplaceMessage, which names two items by id, this one brings the bytes and owner of
// the new item along.
void DLMReplaceWithNewMemberMessage::ApplyTo(DList& list)
{
    if (HasItem())
        list.ApplyReplaceWithNewMember(item, itemLength, position, ownerId, expectedVersion, requestId);
}

void DLMDeleteMessage::ApplyTo(DList& list)
{
    list.ApplyDelete(itemId, expectedVersion, requestId);
}

void DLMMoveToMessage::ApplyTo(DList& list)
{
    list.ApplyMoveTo(itemId, newIndex, expectedVersion, requestId);
}

void DLMMoveAfterMessage::ApplyTo(DList& list)
{
    list.ApplyMoveAfter(itemId, targetId, expectedVersion, requestId);
}

void DLMMoveBeforeMessage::ApplyTo(DList& list)
{
    list.ApplyMoveBefore(itemId, targetId, expectedVersion, requestId);
}

void DLMReplaceMessage::ApplyTo(DList& list)
{
    list.ApplyReplace(itemId, targetId, expectedVersion, requestId);
}

void DLMTransactionMessage::Dispatch(NetworkCommunicationNode* node)
{
    RefPtr<DList> list = ListAt(node, listId);
    if (!list)
        return;
    // The steps carry request ids of their own, so clearing the transaction's id alone would leave
    // foreign ids in the events of single steps.
    if (!IsLoopback())
    {
        requestId = 0;
        for (RefPtr<NetMessage>& step : steps)
            static_cast<DLMChangeMessage*>(step.Get())->requestId = 0;
    }
    DListChangeSender sender(ChangeSender(*this, node));
    ApplyTo(*list);
}

// Runs all steps twice on the same list, with RewindApplyTransaction between the passes. A step's
// ApplyTo must therefore leave its message unchanged, or the second pass would do something
// different from the first.
void DLMTransactionMessage::ApplyTo(DList& list)
{
    uint32_t stepRequests = 0;
    for (RefPtr<NetMessage>& step : steps)
    {
        auto* change = static_cast<DLMChangeMessage*>(step.Get());
        // Counts the steps that have a request id: ids 4, 0 and 6 give 2. On members other than
        // the sender the count is 0, because Dispatch has cleared the ids.
        if (change->requestId != 0)
            ++stepRequests;
        if (change->GetMessageNumber() == DLMMessageNumber::SetDList)
            static_cast<DLMSetDListMessage*>(change)->initial = 0; // a step never installs a list
    }
    // When the list refuses to begin, no step runs and neither the rewind nor the end is called.
    if (!list.BeginApplyTransaction(expectedVersion, requestId, stepRequests))
        return;
    for (RefPtr<NetMessage>& step : steps)
        static_cast<DLMChangeMessage*>(step.Get())->ApplyTo(list);
    // The rewind belongs exactly between the two loops, after the last step of the first pass and
    // before the first step of the second.
    list.RewindApplyTransaction();
    for (RefPtr<NetMessage>& step : steps)
        static_cast<DLMChangeMessage*>(step.Get())->ApplyTo(list);
    list.EndApplyTransaction(requestId);
}

void DLMCopyCompressedDListMessage::Dispatch(NetworkCommunicationNode* node)
{
    DListManager* manager = ManagerOf(node);
    if (manager == nullptr || IsLoopback())
        return;
    // The whole message is handed over by reference, because the manager needs the compressed
    // bytes together with the counters that came with them.
    manager->AddCompressedCopy(*this);
}
