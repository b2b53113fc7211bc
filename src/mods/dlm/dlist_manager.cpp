// DListManager: the list table, announcements, copies for joining members, leaves and the thread loop.
#include "mods/dlm/dlist_manager.h"

#include <algorithm>
#include <cstdlib>

#include "base/bzip2/bzip2.h"
#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/gcp/gcp_events.h"

namespace
{

// Keeps this member's table of replicated lists in step with the group. A new list waits in
// pendingLists_ until its own announcement comes back and gives it an id; other members install a
// locked placeholder. syncState_ steers the message paths: outside a group outgoing messages wait,
// and while joining incoming ones are held until another member's copies have filled lists_. Locks
// nest in the order manager, list, then heldLock_ or waitingLock_, and methods that already hold
// the manager's lock take it again.
Mutex instanceLock;
DListManager* instance GUARDED_BY(instanceLock) = nullptr;

constexpr int32_t kModuleNumber = ModuleNumber::DListManager;
constexpr int kCompressionBlockSize = 1;

} // namespace

DListManager* DListManager::GetInstance()
{
    MutexLock guard(instanceLock);
    if (instance == nullptr)
        instance = new DListManager();
    return instance;
}

void DListManager::DeleteInstance()
{
    MutexLock guard(instanceLock);
    delete instance;
    instance = nullptr;
}

// The handlers are set in either case, but the events are connected only when subscribe is true;
// otherwise the group events have to be handed in from outside. A null view is replaced by the
// default of this moment, so a later SetDefault does not reach view_.
DListManager::DListManager(DListGroupView* view, bool subscribe)
    : view_(view != nullptr ? view : DListGroupView::Default()), copyBuffer_(kCopyBufferBytes),
      compressBuffer_(kCopyBufferBytes), expandBuffer_(kCopyBufferBytes)
{
    RegisterDLMMessages();
    SetHandler(EventId::AppTerminate, &DListManager::OnAppTerminate);
    SetHandler(EventId::GcpJoinConfirm, &DListManager::OnJoinConfirm);
    SetHandler(EventId::GcpLeaveConfirm, &DListManager::OnLeaveConfirm);
    SetHandler(EventId::GcpLeaveNotification, &DListManager::OnLeaveNotification);
    if (subscribe)
    {
        Connect(EventId::AppTerminate);
        Connect(EventId::GcpJoinConfirm);
        Connect(EventId::GcpLeaveConfirm);
        Connect(EventId::GcpLeaveNotification);
    }
}

DListManager::~DListManager()
{
    // The handles move to a local vector so that the manager's lock is free again before the lists
    // are touched. Lists still held elsewhere become unregistered and apply their requests at once
    // instead of reaching a deleted manager.
    std::vector<RefPtr<DList>> lists;
    {
        SharedObjectLocker lock(this);
        lists.swap(lists_);
        pendingLists_.clear();
    }
    for (RefPtr<DList>& list : lists)
        list->SetManager(nullptr);
}

void DListManager::Publish(Event* event)
{
    RefPtr<Event> handle(event);
    if (sink_)
    {
        sink_(handle);
    }
    else
    {
        SendEvent(handle);
    }
}

// ---------------------------------------------------------------------------------------
// Thread, queue and message paths

void DListManager::Receive(const RefPtr<Event>& event)
{
    queue_.Push(new EventQueueObject(event));
}

void DListManager::SendNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "This module isn't allowed to forward network messages");
}

bool DListManager::IsCopyMessage(const NetMessage& message)
{
    return message.GetType() == DLMType(DLMMessageNumber::CopyDList) ||
           message.GetType() == DLMType(DLMMessageNumber::CopyCompressedDList);
}

void DListManager::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return;
    {
        // The state test and the push share heldLock_ with the swap in FinishSynchronisation, so a
        // message either belongs to the held batch or goes to the queue. Without the lock it could
        // be appended after the swap and stay there unhandled. Copies pass because they are what
        // ends the join.
        MutexLock guard(heldLock_);
        if (syncState_.load() == kJoining && !IsCopyMessage(*message))
        {
            heldMessages_.push_back(message);
            return;
        }
    }
    queue_.Push(new NetMessageQueueObject(message));
}

void DListManager::HandleMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return;
    // A message queued before the own join began is older than the own request for the
    // copies: the copies already hold its effect.
    if (syncState_.load() == kJoining && !IsCopyMessage(*message))
        return;
    message->Dispatch(this);
}

void DListManager::Entry()
{
    Publish(new ModuleInitializedEvent(kModuleNumber));
    RunModuleLoop(
        queue_, *this, [this] { return terminated_.load(); },
        [this](const RefPtr<NetMessage>& message) { HandleMessage(message); });
}

int DListManager::ProcessQueued()
{
    int handled = 0;
    // Does the same handling as Entry, but on the caller's thread and without waiting. Objects
    // queued by the handling itself are processed and counted too.
    while (QueueObject* object = queue_.TryPop())
    {
        HandleQueueObject(object, *this,
                          [this](const RefPtr<NetMessage>& message) { HandleMessage(message); });
        ++handled;
    }
    return handled;
}

bool DListManager::SendDLMMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return false;
    // Only kNotInGroup parks the message, and true then means kept for later, not sent. While
    // joining, messages do go out, which the request for the copies depends on.
    if (syncState_.load() == kNotInGroup)
    {
        MutexLock guard(waitingLock_);
        waitingMessages_.push_back(message);
        return true;
    }
    if (sender_ == nullptr)
    {
        DEBUG_ERROR("list message 0x%X not sent: no group protocol below", message->GetType());
        return false;
    }
    if (sender_->TrySendNetMessage(message))
        return true;
    DEBUG_ERROR("list message 0x%X not sent: the group protocol's queue is full", message->GetType());
    return false;
}

void DListManager::FlushWaitingMessages()
{
    std::vector<RefPtr<NetMessage>> waiting;
    {
        // The batch is taken out before sending, because SendDLMMessage locks waitingLock_ itself
        // and appends to waitingMessages_ again when the member is outside a group.
        MutexLock guard(waitingLock_);
        waiting.swap(waitingMessages_);
    }
    for (RefPtr<NetMessage>& message : waiting)
    {
        // Addressed while the member was alone: to all other members of the group now.
        if (message->IsBroadcast())
            message->SetBroadcast();
        SendDLMMessage(message);
    }
}

// ---------------------------------------------------------------------------------------
// The table

bool DListManager::ValidOwner(uint32_t ownerId)
{
    return ownerId == 0 || view_->IsMember(ownerId);
}

// The returned list is not registered yet: it sits in pendingLists_ without a manager, so requests
// on it apply at once. NewDList moves it to the table when the announcement comes back. An empty
// handle means an invalid owner or an announcement that could not be sent.
RefPtr<DList> DListManager::CreateDList(uint32_t kind, const std::string& name, DListObserver* observer,
                                        uint32_t ownerId, bool duplicatesAllowed)
{
    if (!ValidOwner(ownerId))
        return RefPtr<DList>();
    RefPtr<DList> list(duplicatesAllowed ? new DList(kind, name, observer, ownerId)
                                         : new UniqueItemDList(kind, name, observer, ownerId));
    list->SetGroupView(view_);
    if (!AddDList(list))
        return RefPtr<DList>();
    return list;
}

bool DListManager::AddDList(const RefPtr<DList>& list)
{
    SharedObjectLocker lock(this);
    if (!list || !ValidOwner(list->GetOwnerId()))
        return false;
    SharedObjectLocker listLock(list.Get());
    list->SetGroupView(view_);
    list->SetHome(this);
    // The list has to be pending before its announcement goes out, since NewDList looks for it
    // there when the announcement returns.
    pendingLists_.push_back(list);
    RefPtr<NetMessage> handle(new DLMCreateDListMessage());
    auto* message = static_cast<DLMCreateDListMessage*>(handle.Get());
    message->kind = list->GetKind();
    message->classTag = list->GetClassTag();
    message->name = list->GetName();
    message->ownerId = list->GetOwnerId();
    message->SetBroadcast();
    if (syncState_.load() == kSynchronised)
    {
        if (!SendDLMMessage(handle))
        {
            // The manager's lock has been held since the push, so the last entry is still this
            // list.
            pendingLists_.pop_back();
            return false;
        }
    }
    else
    {
        // Stored directly rather than through SendDLMMessage, which would send it at once in the
        // kJoining state. It goes out when the join finishes or a group is created.
        MutexLock guard(waitingLock_);
        waitingMessages_.push_back(handle);
    }
    return true;
}

RefPtr<DList> DListManager::GetDList(uint32_t listId)
{
    SharedObjectLocker lock(this);
    for (RefPtr<DList>& list : lists_)
    {
        if (list->GetListId() == listId)
            return list;
    }
    return RefPtr<DList>();
}

RefPtr<DList> DListManager::GetDListByKind(uint32_t kind, int n)
{
    SharedObjectLocker lock(this);
    for (RefPtr<DList>& list : lists_)
    {
        // The decrement comes last, so n counts only unlocked lists of the kind. With kinds 5, 6,
        // 5 (locked), 5 and n = 1, the first list lowers n to 0, the next two are passed over and
        // the fourth is returned.
        if (list->GetKind() == kind && !list->IsLocked() && n-- == 0)
            return list;
    }
    return RefPtr<DList>();
}

int DListManager::CountDLists(uint32_t kind)
{
    SharedObjectLocker lock(this);
    int count = 0;
    for (RefPtr<DList>& list : lists_)
    {
        if (list->GetKind() == kind && !list->IsLocked())
            ++count;
    }
    return count;
}

std::vector<RefPtr<DList>> DListManager::GetDLists()
{
    SharedObjectLocker lock(this);
    // The result is a copy of the table, so the caller can walk it without the lock while its
    // handles keep the lists alive.
    return lists_;
}

uint32_t DListManager::GetAskedMemberId()
{
    SharedObjectLocker lock(this);
    return askedMemberId_;
}

uint32_t DListManager::GetListIdCounter()
{
    SharedObjectLocker lock(this);
    return listIdCounter_;
}

void DListManager::NewDList(uint32_t kind, uint8_t classTag, const std::string& name, uint32_t ownerId,
                            bool own)
{
    SharedObjectLocker lock(this);
    // Every announcement takes the next id on every member, whether or not it installs a
    // list here, so that the ids stay equal across the group.
    const uint32_t listId = ++listIdCounter_;
    if (own)
    {
        if (pendingLists_.empty())
        {
            DEBUG_ERROR("%s", "No pending DList available");
            return;
        }
        // The match is expected at the front. One further back is logged but still used; with none
        // of this kind the id stays consumed and nothing is installed.
        auto match = std::find_if(pendingLists_.begin(), pendingLists_.end(),
                                  [kind](const RefPtr<DList>& list) { return list->GetKind() == kind; });
        if (match != pendingLists_.begin())
        {
            DEBUG_ERROR("Wrong DList type: received %u buffered %u", kind, pendingLists_.front()->GetKind());
            if (match == pendingLists_.end())
                return;
        }
        RefPtr<DList> list = *match;
        pendingLists_.erase(match);
        // The list's lock is held from here past SetManager. Until a manager is set, requests
        // change the list directly, and one slipping in after GetItems would take effect here but
        // be absent from the content sent to the others.
        SharedObjectLocker listLock(list.Get());
        lists_.push_back(list);
        list->SetListId(listId);
        RefPtr<NetMessage> handle(new DLMSetDListMessage());
        auto* content = static_cast<DLMSetDListMessage*>(handle.Get());
        content->listId = listId;
        content->expectedVersion = list->GetVersion();
        content->items = list->GetItems();
        content->initial = 1;
        handle->SetBroadcast();
        SendDLMMessage(handle);
        list->SetManager(this);
        Publish(new DLMDListCreatedEvent(list));
        return;
    }
    RefPtr<DList> list(classTag == DList::kClassTag ? new DList(kind, name, nullptr, ownerId)
                                                    : new UniqueItemDList(kind, name, nullptr, ownerId));
    list->SetGroupView(view_);
    list->SetHome(this);
    list->SetListId(listId);
    // The placeholder takes its place in the table under the announced id, but GetDListByKind and
    // CountDLists pass over it while it is locked, that is, until its initial content arrives.
    list->SetLocked(true);
    lists_.push_back(list);
}

void DListManager::AnnounceCreated(uint32_t listId)
{
    // The list is looked up again by id and may have been deleted in the meantime; then nothing is
    // published.
    RefPtr<DList> list = GetDList(listId);
    if (list)
        Publish(new DLMDListCreatedEvent(list));
}

// With listId 0 all lists of the kind go; otherwise kind and id must both match. For kinds 3, 5, 3
// and a call with kind 3 and id 0, the first and last are removed; i stays put after an erase
// because the next list slides into that slot.
void DListManager::DeleteDList(uint32_t kind, uint32_t listId)
{
    SharedObjectLocker lock(this);
    for (size_t i = 0; i < lists_.size();)
    {
        RefPtr<DList> list = lists_[i];
        if (list->GetKind() != kind || (listId != 0 && list->GetListId() != listId))
        {
            ++i;
            continue;
        }
        // Handles to the list may outlive its place in the table, so it is locked first and the
        // apply checks turn down later changes.
        list->SetLocked(true);
        lists_.erase(lists_.begin() + static_cast<std::ptrdiff_t>(i));
        Publish(new DLMDListDeletedEvent(static_cast<int32_t>(kind), static_cast<int32_t>(listId)));
    }
}

// ---------------------------------------------------------------------------------------
// Copies for a joining member

RefPtr<DList> DListManager::MakeCopy(const DList& source)
{
    // The tag decides, not the object's class: a list read from a compressed copy is a plain DList
    // object whatever tag it carries, and has to become a UniqueItemDList here to keep refusing
    // duplicates.
    if (source.GetClassTag() == DList::kUniqueClassTag)
        return RefPtr<DList>(new UniqueItemDList(source));
    return RefPtr<DList>(new DList(source));
}

void DListManager::SendCopy(uint32_t requesterId, uint32_t listCount, uint32_t index,
                            const RefPtr<DList>& list)
{
    RefPtr<NetMessage> handle(new DLMCopyDListMessage());
    auto* copy = static_cast<DLMCopyDListMessage*>(handle.Get());
    copy->listCount = listCount;
    copy->index = index;
    copy->listIdCounter = listIdCounter_;
    if (list)
    {
        // The message gets its own copy, made under the list's lock, so later changes to the list
        // do not reach what is sent.
        SharedObjectLocker listLock(list.Get());
        copy->list = MakeCopy(*list);
    }
    if (!handle->AddMember(requesterId))
    {
        DEBUG_ERROR("list copy for member %u not sent: no such member", requesterId);
        return;
    }
    SendDLMMessage(handle);
}

void DListManager::SendAllDLists(uint32_t requesterId)
{
#ifdef VORLAN_TEST_HOOKS
    // Test builds: a member that answers only the first N requests for copies.
    static int answered = 0;
    if (const char* limit = std::getenv("VORLAN_TEST_IGNORE_LIST_REQUESTS");
        limit && answered++ >= std::atoi(limit))
    {
        DEBUG_INFO("test hook: request for the lists of member %u left unanswered", requesterId);
        return;
    }
#endif
    SharedObjectLocker lock(this);
    // An empty table is still answered, as copy 0 of 0, because the joining member stays in
    // kJoining until an answer completes.
    if (lists_.empty())
    {
        SendCopy(requesterId, 0, 0, RefPtr<DList>());
        return;
    }
    UserInfo requester;
    if (!view_->GetUserInfo(requesterId, requester))
        return;
    if (requester.GetCapabilities().GetFlags() & kCompressedCopyCapability)
    {
        SendCompressedCopyDListMessage(requesterId);
        return;
    }
    const uint32_t count = static_cast<uint32_t>(lists_.size());
    for (uint32_t i = 0; i < count; ++i)
        SendCopy(requesterId, count, i + 1, lists_[i]);
}

// Packs as many whole lists as fit into each compressed message and numbers all lists from 1 in
// table order. With five lists of which the third is too large, lists 1 and 2 share a message with
// firstIndex 1, list 3 goes alone as index 3, and lists 4 and 5 share one with firstIndex 4. The
// manager's lock keeps the table, and so the numbering and count, fixed throughout.
void DListManager::SendCompressedCopyDListMessage(uint32_t requesterId)
{
    SharedObjectLocker lock(this);
    const uint32_t count = static_cast<uint32_t>(lists_.size());
    size_t next = 0;
    int compressedCopies = 0;
    int plainCopies = 0;
    while (next < count)
    {
        const size_t first = next;
        uint32_t used = 0;
        while (next < count)
        {
            DList& list = *lists_[next];
            SharedObjectLocker listLock(&list);
            uint8_t* end =
                list.WriteTo(copyBuffer_.data() + used, static_cast<int32_t>(kCopyBufferBytes - used));
            if (end == nullptr)
                break;
            used = static_cast<uint32_t>(end - copyBuffer_.data());
            ++next;
        }
        if (next == first)
        {
            // A list too large for a compressed copy travels alone, uncompressed.
            SendCopy(requesterId, count, static_cast<uint32_t>(next + 1), lists_[next]);
            ++next;
            ++plainCopies;
            continue;
        }
        // Passes the buffer's capacity in and holds the compressed length afterwards, so it is set
        // anew for each message.
        uint32_t compressedLength = kCopyBufferBytes;
        Bzip2 bzip2;
        if (!bzip2.Compress(compressBuffer_.data(), compressedLength, copyBuffer_.data(), used,
                            kCompressionBlockSize))
        {
            // Lists that do not shrink below the buffer travel uncompressed.
            DEBUG_ERROR("%s", "ERROR while decompression of DLMCopyCompressedDListMessage");
            for (size_t i = first; i < next; ++i)
                SendCopy(requesterId, count, static_cast<uint32_t>(i + 1), lists_[i]);
            plainCopies += static_cast<int>(next - first);
            continue;
        }
        RefPtr<NetMessage> handle(new DLMCopyCompressedDListMessage());
        auto* message = static_cast<DLMCopyCompressedDListMessage*>(handle.Get());
        message->listCount = count;
        message->firstIndex = static_cast<uint32_t>(first + 1);
        message->listIdCounter = listIdCounter_;
        message->compressed.assign(compressBuffer_.begin(), compressBuffer_.begin() + compressedLength);
        if (!handle->AddMember(requesterId))
        {
            DEBUG_ERROR("list copy for member %u not sent: no such member", requesterId);
            return;
        }
        SendDLMMessage(handle);
        ++compressedCopies;
    }
    DEBUG_INFO("%u lists for member %u: %d compressed copies, %d lists uncompressed", count, requesterId,
               compressedCopies, plainCopies);
}

void DListManager::AddCompressedCopy(DLMCopyCompressedDListMessage& message)
{
    SharedObjectLocker lock(this);
    uint32_t length = kCopyBufferBytes;
    Bzip2 bzip2;
    if (message.compressed.empty() ||
        !bzip2.Decompress(expandBuffer_.data(), length, message.compressed.data(),
                          static_cast<uint32_t>(message.compressed.size())))
    {
        DEBUG_ERROR("%s", "ERROR while decompression of DLMCopyCompressedDListMessage");
        return;
    }
    // The lists lie back to back without separators. Each read reports through GetPassLength how
    // many bytes it took, which gives the start of the next list, and index counts up from
    // firstIndex. A list that cannot be read ends the loop, since the start of the next one is
    // then unknown.
    uint32_t offset = 0;
    uint32_t index = message.firstIndex;
    while (offset < length)
    {
        RefPtr<DList> list(new DList(0, std::string(), nullptr, 0));
        if (list->ReadFrom(expandBuffer_.data() + offset, static_cast<int32_t>(length - offset), true) ==
            nullptr)
        {
            DEBUG_ERROR("%s", "ERROR occured while deserialize DLMCopyCompressedDListMessage");
            return;
        }
        offset += static_cast<uint32_t>(list->GetPassLength());
        AddInitialDList(message.listCount, index++, list, message.listIdCounter, message.GetGroupSender());
    }
}

void DListManager::AddInitialDList(uint32_t listCount, uint32_t index, const RefPtr<DList>& list,
                                   uint32_t listIdCounter, uint32_t sender)
{
    SharedObjectLocker lock(this);
    if (syncState_.load() != kJoining)
    {
        DEBUG_ERROR("list copy from member %u dropped: no copies were asked for", sender);
        return;
    }
    // After the asked member has left and another was asked, a late copy from the first must not
    // mix with the new set. Sender 0 skips this check.
    if (sender != 0 && sender != askedMemberId_)
    {
        DEBUG_ERROR("list copy from member %u dropped: member %u was asked", sender, askedMemberId_);
        return;
    }
    // Copies count from 1, so 2 of 3 passes while 0 of 3 and 4 of 3 are dropped. An empty table
    // comes as 0 of 0 without a list: it adds nothing and ends the join below.
    if (index > listCount || (listCount != 0 && index == 0) || (listCount != 0 && !list))
    {
        DEBUG_ERROR("list copy dropped: list %u of %u", index, listCount);
        return;
    }
    if (listCount != 0)
    {
        for (RefPtr<DList>& installed : lists_)
        {
            if (installed->GetListId() == list->GetListId())
            {
                DEBUG_ERROR("list copy dropped: list %u is installed already", list->GetListId());
                return;
            }
        }
        RefPtr<DList> copy;
        {
            SharedObjectLocker listLock(list.Get());
            copy = MakeCopy(*list);
        }
        copy->SetLocked(false);
        copy->SetGroupView(view_);
        copy->SetHome(this);
        copy->SetManager(this);
        // The source may have been a placeholder still waiting for its content. The copy is
        // unlocked all the same, and this mark lets that content fill it later.
        copy->SetInstalledFromCopy(true);
        lists_.push_back(copy);
        if (index > 1 && listIdCounter_ != listIdCounter)
            DEBUG_ERROR("%s", "id for the next List changed");
        Publish(new DLMDListCreatedEvent(copy));
    }
    // Taking over the sender's counter makes the next announcement get the same id here as
    // elsewhere: a counter of 7 gives 8.
    listIdCounter_ = listIdCounter;
    // The highest index ends the join, so the copies have to arrive in index order.
    if (index == listCount)
        FinishSynchronisation();
}

void DListManager::FinishSynchronisation()
{
    SharedObjectLocker lock(this);
    askedMemberId_ = 0;
    std::vector<RefPtr<NetMessage>> held;
    {
        MutexLock guard(heldLock_);
        held.swap(heldMessages_);
        syncState_.store(kSynchronised);
    }
    // The copies may have been made before the sender handled these departures, so they can still
    // hold lists and items of members that are gone.
    for (uint32_t member : departedWhileJoining_)
        RemoveMemberData(member);
    departedWhileJoining_.clear();
    // Everything up to the own (latest) request for the copies is contained in them.
    size_t start = 0;
    // For held messages A, own request, B the loop sets start to 2 and only B is dispatched. If
    // the own request is not among them, start stays 0 and the whole batch is skipped as already
    // contained in the copies.
    for (size_t i = 0; i < held.size(); ++i)
    {
        if (held[i]->IsLoopback() && held[i]->GetType() == DLMType(DLMMessageNumber::GetAllDList))
            start = i + 1;
    }
    if (start == 0)
        start = held.size();
    for (size_t i = start; i < held.size(); ++i)
        held[i]->Dispatch(this);
    // Waiting announcements go out only now that the state is kSynchronised and the id counter
    // matches the group's.
    FlushWaitingMessages();
    Publish(new DLMInitialisedEvent());
}

// Asks the first listed member that is neither this one nor the leaving one, which the view may
// still list. With ids 7, 9, 12, own id 7 and 9 leaving, member 12 is asked. Passing 0 excludes
// nobody else.
void DListManager::RequestCopies(uint32_t leaving)
{
    uint32_t ids[8] = {};
    const int count = view_->GetMemberIds(ids, 8);
    const uint32_t own = view_->GetMyUserID();
    uint32_t asked = 0;
    for (int i = 0; i < count && asked == 0; ++i)
    {
        if (ids[i] != own && ids[i] != leaving)
            asked = ids[i];
    }
    if (asked == 0)
    {
        // Nobody left to ask: the own (empty) table is the group's.
        FinishSynchronisation();
        return;
    }
    // Set before the request goes out, because AddInitialDList compares the sender of each copy
    // with it.
    askedMemberId_ = asked;
    RefPtr<NetMessage> handle(new DLMGetAllDListMessage());
    static_cast<DLMGetAllDListMessage*>(handle.Get())->requesterId = own;
    if (!handle->AddMember(asked))
        DEBUG_ERROR("request for the lists not addressed: member %u unknown", asked);
    SendDLMMessage(handle);
}

// ---------------------------------------------------------------------------------------
// Group events

void DListManager::OnAppTerminate(RefPtr<Event> event)
{
    if (static_cast<const AppTerminateEvent&>(*event).moduleNumber != kModuleNumber)
        return;
    MutexLock guard(heldLock_);
    terminated_.store(true);
    syncState_.store(kNotInGroup);
}

void DListManager::OnJoinConfirm(RefPtr<Event> event)
{
    const auto& confirm = static_cast<const GcpJoinConfirmEvent&>(*event);
    SharedObjectLocker lock(this);
    if (confirm.ownJoinFlag != 0)
    {
        {
            MutexLock guard(heldLock_);
            heldMessages_.clear();
            // The state has to change before RequestCopies: in kNotInGroup the request would be
            // parked in waitingMessages_ and the join would never get its copies.
            syncState_.store(kJoining);
        }
        departedWhileJoining_.clear();
        RequestCopies(0);
        return;
    }
    // A new group has no other member to copy from, so the own table counts as complete at once.
    // The join of another member sets neither flag and changes nothing here.
    if (confirm.groupCreatedFlag != 0)
    {
        {
            MutexLock guard(heldLock_);
            syncState_.store(kSynchronised);
        }
        FlushWaitingMessages();
    }
}

void DListManager::OnLeaveConfirm(RefPtr<Event> /*event*/)
{
    SharedObjectLocker lock(this);
    {
        MutexLock guard(heldLock_);
        syncState_.store(kNotInGroup);
        heldMessages_.clear();
    }
    // Each round removes at least the front list, so the loop ends, and every list gets its
    // deleted event.
    while (!lists_.empty())
        DeleteDList(lists_.front()->GetKind(), 0);
    pendingLists_.clear();
    departedWhileJoining_.clear();
    {
        MutexLock guard(waitingLock_);
        waitingMessages_.clear();
    }
    askedMemberId_ = 0;
}

void DListManager::OnLeaveNotification(RefPtr<Event> event)
{
    const uint32_t member = static_cast<const GcpLeaveNotificationEvent&>(*event).memberId;
    SharedObjectLocker lock(this);
    if (syncState_.load() == kJoining && member == askedMemberId_)
    {
        // The asked member left before its copies were complete. The partial set is dropped, as
        // its lists would be refused as already installed when the next member sends them.
        while (!lists_.empty())
            DeleteDList(lists_.front()->GetKind(), lists_.front()->GetListId());
        {
            MutexLock guard(heldLock_);
            // These messages precede the new request, so the new copies will contain their effect.
            heldMessages_.clear();
        }
        RequestCopies(member);
        return;
    }
    // Copies still to come may mention this member, so its id is kept for FinishSynchronisation;
    // the call below cleans those already installed.
    if (syncState_.load() == kJoining)
        departedWhileJoining_.push_back(member);
    RemoveMemberData(member);
}

void DListManager::RemoveMemberData(uint32_t member)
{
    SharedObjectLocker lock(this);
    for (size_t i = 0; i < lists_.size();)
    {
        RefPtr<DList> list = lists_[i];
        if (list->GetOwnerId() == member)
        {
            DeleteDList(list->GetKind(), list->GetListId());
            // DeleteDList erases from lists_ and shifts the positions, so the walk restarts. Lists
            // visited before are merely cleared of the member's items again, which finds nothing
            // new.
            i = 0;
            continue;
        }
        list->DeleteItemsOfOwner(member);
        ++i;
    }
}
