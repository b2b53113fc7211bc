// DList and UniqueItemDList: the replicated list, changed only by changes that come back through the group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/event/ref_ptr.h"
#include "base/net_message/serializable.h"
#include "base/queue/shared_object.h"
#include "mods/dlm/dlist_item.h"

class DListGroupView;
class DListManager;
class DListObserver;
class DLMChangeMessage;
class DLMTransactionMessage;
class NetMessage;

// The observers of a list and the list's recursive lock. quiet: on the request side a
// transaction is open; on the apply side observers are not notified.
class DListSubject : public RecursiveSharedObject
{
public:
    void Attach(DListObserver* observer);
    void Detach(DListObserver* observer);

protected:
    bool quiet_ = false;
    std::vector<DListObserver*> observers_; // not owned, in attach order
};

// An ordered list of opaque items (at most 250, each at most 250 bytes) that every member
// holds in the same state.
//
// A request (AddAt, Delete, MoveTo ...) on a registered list only builds a change message
// and hands it to the list manager; the list changes when the group delivers the change
// back, on every member in the same order (the Apply* operations, run by the manager's
// thread). A list that is not registered applies each request at once. A request returns
// its request id, 0 when refused; with checkVersion the change fails on every member
// unless the list still has the version this member expected. Only the requester learns
// of a failure (OnFailed).
//
// Serialized form (copies of lists):
//   size      field
//   4         kind
//   4         listId
//   1         classTag (51 DList, 102 UniqueItemDList)
//   4         version
//   4 + n     name (u32 length, UTF-8 bytes)
//   4         ownerId
//   4         itemCount
//   4         item count n (equal to itemCount, at most 250)
//   ...       n items: u32 itemId, u32 size, size bytes, u32 ownerId
class DList : public DListSubject, public Serializable
{
public:
    static constexpr uint8_t kClassTag = 51;
    static constexpr uint8_t kUniqueClassTag = 102;
    static constexpr uint32_t kMaxItems = 250;
    static constexpr uint32_t kMaxItemBytes = DListItem::kMaxBytes;

    DList(uint32_t kind, const std::string& name, DListObserver* observer, uint32_t ownerId);
    // Copies every field but the observers.
    DList(const DList& other);
    ~DList() override;

    DList& operator=(const DList&) = delete;

    void Serialize() override;

    // ---- requests (caller's thread); request id, 0 when refused ----
    uint32_t Find(Serializable& item) { return static_cast<uint32_t>(IndexOf(item)); }
    uint32_t Append(Serializable& item, uint32_t ownerId, bool checkVersion);
    uint32_t Prepend(Serializable& item, uint32_t ownerId, bool checkVersion);
    uint32_t AddAt(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion);
    uint32_t AddBefore(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion);
    uint32_t AddAfter(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion);
    uint32_t Delete(Serializable& item, bool checkVersion);
    uint32_t DeleteAt(int32_t index, bool checkVersion);
    uint32_t MoveToEnd(int32_t index, bool checkVersion) { return MoveTo(index, -1, checkVersion); }
    uint32_t MoveToFront(int32_t index, bool checkVersion) { return MoveTo(index, 0, checkVersion); }
    uint32_t MoveTo(int32_t index, int32_t newIndex, bool checkVersion);
    uint32_t MoveBefore(int32_t index, int32_t targetIndex, bool checkVersion);
    uint32_t MoveAfter(int32_t index, int32_t targetIndex, bool checkVersion);
    uint32_t Replace(int32_t index, int32_t replacedIndex, bool checkVersion);
    uint32_t ReplaceWithNewMember(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion);
    // A transaction holds the list's lock from Begin to Commit or End, across the calls
    // (which the lock analysis does not follow).
    bool BeginTransaction() NO_THREAD_SAFETY_ANALYSIS;
    uint32_t CommitTransaction(bool checkVersion) NO_THREAD_SAFETY_ANALYSIS;
    uint32_t SetDList(const RefPtr<DList>& source);

    // ---- reads (under the lock; an index outside the list raises errorCount) ----
    // Each read returns values taken under the lock: the list may change on another thread
    // (the manager's) as soon as the call returns, so no read hands out a pointer into it.
    int32_t IndexOfData(const uint8_t* bytes, uint32_t size);
    int32_t IndexOf(Serializable& item);
    // A copy of the item's bytes; empty for an index outside the list.
    std::vector<uint8_t> GetItemData(int32_t index);
    uint32_t GetItemSize(int32_t index);
    DListItem GetItem(int32_t index);

    // ---- apply side (list manager's thread; or at once for an unregistered list) ----
    // True when it was a placeholder's initial content: the list became usable (the
    // caller announces it, outside the list's lock).
    bool ApplySetDList(uint32_t expectedVersion, const std::vector<DListItem>& items, uint32_t requestId,
                       bool initial);
    virtual void ApplyAddAt(const uint8_t* bytes, uint32_t size, int32_t index, uint32_t ownerId,
                            uint32_t expectedVersion, uint32_t requestId);
    virtual void ApplyAddBefore(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                                uint32_t expectedVersion, uint32_t requestId);
    virtual void ApplyAddAfter(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                               uint32_t expectedVersion, uint32_t requestId);
    void ApplyDelete(uint32_t itemId, uint32_t expectedVersion, uint32_t requestId);
    void ApplyMoveTo(uint32_t itemId, int32_t newIndex, uint32_t expectedVersion, uint32_t requestId);
    void ApplyMoveAfter(uint32_t itemId, uint32_t targetId, uint32_t expectedVersion, uint32_t requestId);
    void ApplyMoveBefore(uint32_t itemId, uint32_t targetId, uint32_t expectedVersion, uint32_t requestId);
    void ApplyReplace(uint32_t itemId, uint32_t replacedId, uint32_t expectedVersion, uint32_t requestId);
    virtual void ApplyReplaceWithNewMember(const uint8_t* bytes, uint32_t size, uint32_t targetId,
                                           uint32_t ownerId, uint32_t expectedVersion, uint32_t requestId);
    // A received transaction: Begin (true: it may be applied, the list stays locked),
    // steps, Rewind, steps again, End. stepRequests: the request ids its steps carry.
    bool BeginApplyTransaction(uint32_t expectedVersion, uint32_t requestId,
                               uint32_t stepRequests = 0) NO_THREAD_SAFETY_ANALYSIS;
    bool RewindApplyTransaction();
    void EndApplyTransaction(uint32_t requestId) NO_THREAD_SAFETY_ANALYSIS;

    // Removes every item of the member (a member left); the version stays.
    void DeleteItemsOfOwner(uint32_t userId);

    void SetLocked(bool locked);
    bool IsLocked();

    // ---- the manager's side ----
    // Registers the list with its manager (null: unregistered, requests apply at once).
    void SetManager(DListManager* manager);
    DListManager* GetManager() const { return manager_; }
    // The manager whose table holds the list (also while it is a placeholder).
    void SetHome(DListManager* home) { home_ = home; }
    void SetGroupView(DListGroupView* view) { groupView_ = view; }
    void SetListId(uint32_t id) { listId_ = id; }
    void SetVersion(uint32_t version) { version_ = version; }
    // Installed from a copy: initial content that arrives later may still fill it.
    void SetInstalledFromCopy(bool fromCopy) { installedFromCopy_ = fromCopy; }
    bool IsInstalledFromCopy() const { return installedFromCopy_; }

    uint32_t GetKind() const { return kind_; }
    uint32_t GetListId() const { return listId_; }
    uint8_t GetClassTag() const { return classTag_; }
    uint32_t GetVersion() const { return version_; }
    const std::string& GetName() const { return name_; }
    uint32_t GetOwnerId() const { return ownerId_; }
    uint32_t GetItemCount() const { return static_cast<uint32_t>(items_.size()); }
    int32_t GetPendingCount() const { return pendingCount_; }
    uint32_t GetErrorCount() const { return errorCount_; }
    // A copy of the items (under the lock).
    std::vector<DListItem> GetItems();

protected:
    // Whether an item with these bytes is in the list (UniqueItemDList's check).
    bool HasItemData(const uint8_t* bytes, uint32_t size) { return IndexOfData(bytes, size) >= 0; }
    // A change failed: raise errorCount (when countError) and tell the requester.
    void FailApply(uint32_t requestId, bool countError = true);
    void Succeeded(uint32_t requestId);

    uint8_t classTag_ = kClassTag;

private:
    // Common request steps after the checks: expected version, pending count, request id;
    // sends the message (registered) or applies it at once.
    uint32_t Submit(DLMChangeMessage* message, bool checkVersion);
    // A refused request: raises errorCount; 0.
    uint32_t Refuse();
    // Submits a Message carrying the item's bytes, position (an index or a target item id)
    // and owner; 0 (errorCount raised) when the item does not serialize into one.
    template <class Message>
    uint32_t SubmitItem(Serializable& item, uint32_t position, uint32_t ownerId, bool checkVersion);
    // Submits a Message naming the items at index and targetIndex (two other items of the list).
    template <class Message> uint32_t SubmitTwoItems(int32_t index, int32_t targetIndex, bool checkVersion);
    // Serializes item into buffer; false (errorCount raised) when it does not fit.
    bool SerializeItem(Serializable& item, uint8_t* buffer, uint32_t& size);
    bool ValidOwner(uint32_t ownerId);
    bool ValidIndex(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(items_.size()); }
    // The position of the item with this id, -1 when none.
    int32_t PositionOf(uint32_t itemId) const;
    // The common apply checks: not locked, the expected version (0: none) matches.
    bool CanApply(uint32_t expectedVersion);
    bool InsertNew(const uint8_t* bytes, uint32_t size, int32_t position, uint32_t ownerId);
    // Adds before (offset 0) or after (offset 1) the item targetId.
    void ApplyAddBeside(const uint8_t* bytes, uint32_t size, uint32_t targetId, int32_t offset,
                        uint32_t ownerId, uint32_t expectedVersion, uint32_t requestId);
    // Moves the item itemId before (offset 0) or after (offset 1) the item targetId.
    void ApplyMoveBeside(uint32_t itemId, uint32_t targetId, int32_t offset, uint32_t expectedVersion,
                         uint32_t requestId);
    void AdvanceVersion();
    uint32_t TakeRequestId();

    DListManager* manager_ = nullptr;
    DListManager* home_ = nullptr;
    DListGroupView* groupView_ = nullptr;
    uint32_t kind_ = 0;
    uint32_t listId_ = 0;
    uint32_t version_ = 1;
    int32_t pendingCount_ = 0;
    uint32_t nextRequestId_ = 1;
    std::string name_;
    uint32_t ownerId_ = 0;
    bool locked_ = false;
    bool installedFromCopy_ = false;
    RefPtr<NetMessage> openTransaction_;
    std::vector<DListItem> items_;
    std::vector<DListItem> backupItems_;
    uint32_t errorCount_ = 0;
    uint32_t savedVersion_ = 0;
    int32_t savedPendingCount_ = 0;
};

// A list that refuses, when a change is applied, an item whose bytes equal those of an
// item already in it (the change fails without raising errorCount).
class UniqueItemDList : public DList
{
public:
    UniqueItemDList(uint32_t kind, const std::string& name, DListObserver* observer, uint32_t ownerId);
    UniqueItemDList(const DList& other) : DList(other) { classTag_ = kUniqueClassTag; }

    void ApplyAddAt(const uint8_t* bytes, uint32_t size, int32_t index, uint32_t ownerId,
                    uint32_t expectedVersion, uint32_t requestId) override;
    void ApplyAddBefore(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                        uint32_t expectedVersion, uint32_t requestId) override;
    void ApplyAddAfter(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                       uint32_t expectedVersion, uint32_t requestId) override;
    void ApplyReplaceWithNewMember(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                                   uint32_t expectedVersion, uint32_t requestId) override;

private:
    // True (the change failed, errorCount unchanged) when an item with these bytes is in the list.
    bool RefusedAsDuplicate(const uint8_t* bytes, uint32_t size, uint32_t requestId);
};
