// DListManager: the list manager thread; list ids in group order, announcements, copies for joining members.
//
// This is the module's public header: it brings in the lists, their observers and events
// and the list messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/safe_queue.h"
#include "base/queue/shared_object.h"
#include "base/thread/thread.h"
#include "base/thread/thread_annotations.h"
#include "mods/dlm/dlist.h"
#include "mods/dlm/dlist_group_view.h"
#include "mods/dlm/dlist_observer.h"
#include "mods/dlm/dlm_events.h"
#include "mods/dlm/messages/dlm_messages.h"

// Owns the table of installed lists. Every list change leaves through SendDLMMessage to
// the group protocol (the lower node) and comes back through ReceiveNetMessage; the
// manager's thread dispatches each message in group order, so the same list gets the same
// id and the same content on every member.
//
// Synchronisation state: 0 not in a group (messages to send wait), 1 joining (waiting for
// the copies of all lists; other messages are held and replayed after the copies), 2
// synchronised.
class DListManager : public EventHandler,
                     public NetworkCommunicationNode,
                     public RecursiveSharedObject,
                     public Thread
{
public:
    static constexpr uint32_t kCompressedCopyCapability = 0x200;
    static constexpr uint32_t kCopyBufferBytes = DLMCopyCompressedDListMessage::kMaxBytes;
    static constexpr int32_t kNotInGroup = 0;
    static constexpr int32_t kJoining = 1;
    static constexpr int32_t kSynchronised = 2;

    // The process-wide manager over GroupInfo, created on first use.
    static DListManager* GetInstance();
    // Deletes it (its thread must have ended).
    static void DeleteInstance();

    // view: the member table (null: GroupInfo). subscribe: take the group events from the
    // event distributor (tests that run several members in one process feed them through
    // Receive instead).
    explicit DListManager(DListGroupView* view = nullptr, bool subscribe = true);
    ~DListManager() override;

    // EventReceiver: queues the event.
    void Receive(const RefPtr<Event>& event) override;
    // NetworkCommunicationNode: nothing is forwarded downwards through the manager.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    // A message delivered by the group protocol (its thread): held while joining, else queued.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // ---- for the lists' users (any thread) ----
    // A new list (a DList when duplicates are allowed, else a UniqueItemDList), announced
    // to the group; null when the owner is neither 0 nor a member.
    RefPtr<DList> CreateDList(uint32_t kind, const std::string& name, DListObserver* observer,
                              uint32_t ownerId, bool duplicatesAllowed);
    // Announces a list made by the caller; false when its owner is neither 0 nor a member,
    // or the announcement was refused.
    bool AddDList(const RefPtr<DList>& list);
    RefPtr<DList> GetDList(uint32_t listId);
    // The n-th (0-based) unlocked list of the kind in table order, or null.
    RefPtr<DList> GetDListByKind(uint32_t kind, int n);
    int CountDLists(uint32_t kind);
    // Every installed list, in table order.
    std::vector<RefPtr<DList>> GetDLists();
    // Sends through the group protocol, or keeps the message until the member is in a group;
    // false when the group protocol refused it (its queue is full) or there is none.
    virtual bool SendDLMMessage(const RefPtr<NetMessage>& message);

    // ---- what the list messages do (the manager's thread) ----
    void NewDList(uint32_t kind, uint8_t classTag, const std::string& name, uint32_t ownerId, bool own);
    // Removes every list of the kind (listId 0) or the one with that id.
    void DeleteDList(uint32_t kind, uint32_t listId);
    void SendAllDLists(uint32_t requesterId);
    void SendCompressedCopyDListMessage(uint32_t requesterId);
    // Installs one copied list; sender: the member whose transfer carried it (0: unknown).
    void AddInitialDList(uint32_t listCount, uint32_t index, const RefPtr<DList>& list,
                         uint32_t listIdCounter, uint32_t sender);
    void AddCompressedCopy(DLMCopyCompressedDListMessage& message);
    // A placeholder received its initial content: announce it.
    void AnnounceCreated(uint32_t listId);

    DListGroupView* GetGroupView() const { return view_; }
    int32_t GetSyncState() const { return syncState_.load(); }
    uint32_t GetAskedMemberId();
    uint32_t GetListIdCounter();

    // Where the manager's events (67, 68, 69, 31) go; by default to the event distributor.
    void SetEventSink(std::function<void(const RefPtr<Event>&)> sink) { sink_ = std::move(sink); }
    // Handles the queued objects in the calling thread, while the thread does not run;
    // returns how many were handled.
    int ProcessQueued();

protected:
    void Entry() override;

private:
    void OnAppTerminate(RefPtr<Event> event);
    void OnJoinConfirm(RefPtr<Event> event);
    void OnLeaveConfirm(RefPtr<Event> event);
    void OnLeaveNotification(RefPtr<Event> event);

    void Publish(Event* event);
    void HandleMessage(const RefPtr<NetMessage>& message);
    // Asks the first other member (except leaving) for copies; alone: synchronised at once.
    void RequestCopies(uint32_t leaving) REQUIRES(this);
    void FinishSynchronisation();
    // Removes the lists a member owned and its items from the other lists.
    void RemoveMemberData(uint32_t member);
    void FlushWaitingMessages();
    bool ValidOwner(uint32_t ownerId);
    RefPtr<DList> MakeCopy(const DList& source);
    void SendCopy(uint32_t requesterId, uint32_t listCount, uint32_t index, const RefPtr<DList>& list)
        REQUIRES(this);
    static bool IsCopyMessage(const NetMessage& message);

    DListGroupView* view_;
    SafeQueue<QueueObject> queue_;
    std::atomic<bool> terminated_{false};
    std::vector<RefPtr<DList>> lists_ GUARDED_BY(this);
    std::vector<RefPtr<DList>> pendingLists_ GUARDED_BY(this);
    uint32_t listIdCounter_ GUARDED_BY(this) = 0;
    uint32_t askedMemberId_ GUARDED_BY(this) = 0;
    // Members that left while the copies travelled: copies sent before the asked member
    // learnt of it still hold their lists and items.
    std::vector<uint32_t> departedWhileJoining_ GUARDED_BY(this);

    // Guards syncState_'s changes away from and into 1 together with heldMessages_.
    Mutex heldLock_;
    std::atomic<int32_t> syncState_{kNotInGroup};
    std::vector<RefPtr<NetMessage>> heldMessages_ GUARDED_BY(heldLock_);

    // Requests send while holding their list's lock, so the waiting messages have a lock
    // of their own rather than the manager's.
    Mutex waitingLock_;
    std::vector<RefPtr<NetMessage>> waitingMessages_ GUARDED_BY(waitingLock_);

    std::vector<uint8_t> copyBuffer_;
    std::vector<uint8_t> compressBuffer_;
    std::vector<uint8_t> expandBuffer_;
    std::function<void(const RefPtr<Event>&)> sink_;
};
