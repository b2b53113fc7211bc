// DList and UniqueItemDList: requests, the apply side, transactions and the serialized form.
#include "mods/dlm/dlist.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "mods/dlm/dlist_group_view.h"
#include "mods/dlm/dlist_manager.h"
#include "mods/dlm/dlist_observer.h"
#include "mods/dlm/messages/dlm_messages.h"

// Keeps an ordered list of serialized items that is changed through messages. A request such as
// AddAt checks its arguments and builds a message; Submit then applies it at once, collects it in
// the open transaction or hands it to the manager for sending. The Apply methods make the change,
// advance version_ and tell the observers, which are called with the list's lock held. version_
// and pendingCount_ tie the two sides together: a request can state the version it expects, and
// applying or failing it settles its pending count. A transaction holds the lock from begin to
// commit.
void DListSubject::Attach(DListObserver* observer)
{
    SharedObjectLocker lock(this);
    if (observer != nullptr)
        observers_.push_back(observer);
}

// Removes one entry, so an observer attached twice stays attached once; an unknown one is ignored.
// Must not be called from inside a notification, which is then iterating over observers_.
void DListSubject::Detach(DListObserver* observer)
{
    SharedObjectLocker lock(this);
    auto found = std::find(observers_.begin(), observers_.end(), observer);
    if (found != observers_.end())
        observers_.erase(found);
}

// Calls one notification on every observer in attach order, unless notifications are held back.
#define DLIST_NOTIFY(call)                                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (!quiet_)                                                                                         \
        {                                                                                                    \
            for (DListObserver * observer : observers_)                                                      \
                observer->call;                                                                              \
        }                                                                                                    \
    } while (0)

DList::DList(uint32_t kind, const std::string& name, DListObserver* observer, uint32_t ownerId)
    : groupView_(DListGroupView::Default()), kind_(kind), name_(name), ownerId_(ownerId)
{
    // Attach skips a null observer, so a list may be made without one.
    Attach(observer);
}

// The copy starts without observers, since the DListSubject part is default-constructed, and an
// open transaction is not carried over. Version, pending count and item ids are copied, so the
// copy continues from the same state.
DList::DList(const DList& other)
    : DListSubject(), Serializable(other), classTag_(other.classTag_), manager_(other.manager_),
      home_(other.home_), groupView_(other.groupView_), kind_(other.kind_), listId_(other.listId_),
      version_(other.version_), pendingCount_(other.pendingCount_), nextRequestId_(other.nextRequestId_),
      name_(other.name_), ownerId_(other.ownerId_), locked_(other.locked_),
      installedFromCopy_(other.installedFromCopy_), items_(other.items_), backupItems_(other.backupItems_),
      errorCount_(other.errorCount_), savedVersion_(other.savedVersion_),
      savedPendingCount_(other.savedPendingCount_)
{
}

DList::~DList() = default;

// One routine serves both directions, and the order of the calls is the wire order. The item count
// is sent twice, and a reader accepts the list only when both values agree.
void DList::Serialize()
{
    SerializeU32(kind_);
    SerializeU32(listId_);
    SerializeU8(classTag_);
    SerializeU32(version_);
    SerializeString(name_);
    SerializeU32(ownerId_);
    uint32_t itemCount = static_cast<uint32_t>(items_.size());
    SerializeU32(itemCount);
    uint32_t count = itemCount;
    SerializeU32(count);
    if (IsReading())
    {
        // The old items go first, so a read refused below leaves the list empty instead of holding
        // stale items.
        items_.clear();
        // 12 bytes is the smallest item; more than 250 items is no list of this system.
        if (HasError() || count != itemCount || count > kMaxItems || !CheckCount(count, 12))
        {
            SerializeBytes(nullptr, 1, 0); // marks the read as failed
            return;
        }
        // Gives the loop below one default item per entry to read into; when writing, the loop
        // runs over the existing items.
        items_.resize(count);
    }
    for (DListItem& item : items_)
        SerializeObject(item);
    // An error in the middle of the items must not leave a partly read list.
    if (IsReading() && HasError())
        items_.clear();
}

// ---------------------------------------------------------------------------------------
// Requests

uint32_t DList::TakeRequestId()
{
    const uint32_t id = nextRequestId_;
    // Skips 0 on wrap-around, because 0 is returned for a refused request and tells the apply side
    // that nothing is pending: after 0xFFFFFFFF comes 1.
    nextRequestId_ = nextRequestId_ == 0xFFFFFFFFu ? 1 : nextRequestId_ + 1;
    return id;
}

bool DList::ValidOwner(uint32_t ownerId)
{
    // Owner 0 means no owner and passes even without a group view.
    return ownerId == 0 || (groupView_ != nullptr && groupView_->IsMember(ownerId));
}

bool DList::SerializeItem(Serializable& item, uint8_t* buffer, uint32_t& size)
{
    // WriteTo returns the end of what it wrote, or null on failure; an item of 20 bytes gives end
    // = buffer + 20, hence size 20.
    uint8_t* end = item.WriteTo(buffer, static_cast<int32_t>(kMaxItemBytes));
    if (end == nullptr)
    {
        ++errorCount_;
        return false;
    }
    size = static_cast<uint32_t>(end - buffer);
    return true;
}

// Numbers the message and passes it on; returns the request id, or 0 when sending failed. The
// callers hold the list's lock, because version, pending count and request id must be taken
// together.
uint32_t DList::Submit(DLMChangeMessage* message, bool checkVersion)
{
    // The reference keeps the message alive through this call, also when it is applied directly
    // and nothing else holds it.
    RefPtr<NetMessage> handle(message);
    // Each pending request is taken to advance the version by one before this one applies: at
    // version 7 with 2 pending, this one expects 9. It must be computed before pendingCount_
    // includes this request.
    const uint32_t expected = version_ + static_cast<uint32_t>(pendingCount_);
    ++pendingCount_;
    const uint32_t requestId = TakeRequestId();
    message->listId = listId_;
    // 0 switches the version check in CanApply off.
    message->expectedVersion = checkVersion ? expected : 0;
    message->requestId = requestId;
    if (manager_ == nullptr)
    {
        // Without a manager the list is local and the change is applied right here. The id is
        // returned even if the apply side refuses the change; the observers learn the outcome.
        message->ApplyTo(*this);
        return requestId;
    }
    if (quiet_ && openTransaction_)
    {
        // The step is not sent by itself but travels inside the transaction. Its pending count
        // stays raised, so the next step expects one version more.
        static_cast<DLMTransactionMessage*>(openTransaction_.Get())->steps.push_back(handle);
        return requestId;
    }
    handle->SetBroadcast();
    if (!manager_->SendDLMMessage(handle))
    {
        --pendingCount_; // never applied
        return 0;
    }
    return requestId;
}

uint32_t DList::Append(Serializable& item, uint32_t ownerId, bool checkVersion)
{
    return AddAt(item, -1, ownerId, checkVersion);
}

uint32_t DList::Prepend(Serializable& item, uint32_t ownerId, bool checkVersion)
{
    return AddAt(item, 0, ownerId, checkVersion);
}

// The raised error count also makes CommitTransaction drop a transaction that is open at this
// time.
uint32_t DList::Refuse()
{
    ++errorCount_;
    return 0;
}

template <class Message>
uint32_t DList::SubmitItem(Serializable& item, uint32_t position, uint32_t ownerId, bool checkVersion)
{
    uint8_t buffer[kMaxItemBytes];
    uint32_t size = 0;
    // SerializeItem has already counted the error, so Refuse is not used here.
    if (!SerializeItem(item, buffer, size))
        return 0;
    auto* message = new Message();
    message->SetItem(buffer, size);
    // position is an index for DLMAddAtMessage, but an item id for the other message types used
    // with this template.
    message->position = position;
    message->ownerId = ownerId;
    return Submit(message, checkVersion);
}

template <class Message> uint32_t DList::SubmitTwoItems(int32_t index, int32_t targetIndex, bool checkVersion)
{
    SharedObjectLocker lock(this);
    if (locked_ || !ValidIndex(index) || !ValidIndex(targetIndex) || index == targetIndex)
        return Refuse();
    auto* message = new Message();
    // Ids are sent instead of indexes, because requests applied before this one may shift the
    // positions.
    message->itemId = items_[static_cast<size_t>(index)].itemId;
    message->targetId = items_[static_cast<size_t>(targetIndex)].itemId;
    return Submit(message, checkVersion);
}

uint32_t DList::AddAt(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion)
{
    SharedObjectLocker lock(this);
    // Only an early check: pending adds are not in items_ yet, so with one place left two adds can
    // pass here, and ApplyAddAt has to check again.
    if (locked_ || items_.size() >= kMaxItems || !ValidOwner(ownerId))
        return Refuse();
    // The -1 of Append is cast to 0xFFFFFFFF here; ApplyAddAt takes its index as signed and puts a
    // negative one at the end.
    return SubmitItem<DLMAddAtMessage>(item, static_cast<uint32_t>(index), ownerId, checkVersion);
}

uint32_t DList::AddBefore(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion)
{
    SharedObjectLocker lock(this);
    if (locked_ || items_.size() >= kMaxItems || !ValidOwner(ownerId) || !ValidIndex(index))
        return Refuse();
    return SubmitItem<DLMAddBeforeMessage>(item, items_[static_cast<size_t>(index)].itemId, ownerId,
                                           checkVersion);
}

uint32_t DList::AddAfter(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion)
{
    SharedObjectLocker lock(this);
    if (locked_ || items_.size() >= kMaxItems || !ValidOwner(ownerId) || !ValidIndex(index))
        return Refuse();
    return SubmitItem<DLMAddAfterMessage>(item, items_[static_cast<size_t>(index)].itemId, ownerId,
                                          checkVersion);
}

uint32_t DList::Delete(Serializable& item, bool checkVersion)
{
    SharedObjectLocker lock(this);
    if (locked_)
        return Refuse();
    // IndexOf and DeleteAt take the lock again, so it must be one its holder can take repeatedly.
    // Holding it throughout keeps the index valid between the two calls. Of several items with
    // equal bytes, the first is deleted.
    const int32_t index = IndexOf(item);
    if (index < 0)
        return Refuse();
    return DeleteAt(index, checkVersion);
}

uint32_t DList::DeleteAt(int32_t index, bool checkVersion)
{
    SharedObjectLocker lock(this);
    if (locked_ || !ValidIndex(index))
        return Refuse();
    auto* message = new DLMDeleteMessage();
    message->itemId = items_[static_cast<size_t>(index)].itemId;
    return Submit(message, checkVersion);
}

uint32_t DList::MoveTo(int32_t index, int32_t newIndex, bool checkVersion)
{
    SharedObjectLocker lock(this);
    const int32_t count = static_cast<int32_t>(items_.size());
    // -1 asks for the end. The item is taken out before it is put back, so the largest index is
    // count - 1: with 4 items, 3 is the last place and 4 is refused.
    if (locked_ || !ValidIndex(index) || newIndex < -1 || newIndex >= count || newIndex == index)
        return Refuse();
    auto* message = new DLMMoveToMessage();
    message->itemId = items_[static_cast<size_t>(index)].itemId;
    message->newIndex = newIndex;
    return Submit(message, checkVersion);
}

uint32_t DList::MoveBefore(int32_t index, int32_t targetIndex, bool checkVersion)
{
    return SubmitTwoItems<DLMMoveBeforeMessage>(index, targetIndex, checkVersion);
}

uint32_t DList::MoveAfter(int32_t index, int32_t targetIndex, bool checkVersion)
{
    return SubmitTwoItems<DLMMoveAfterMessage>(index, targetIndex, checkVersion);
}

uint32_t DList::Replace(int32_t index, int32_t replacedIndex, bool checkVersion)
{
    return SubmitTwoItems<DLMReplaceMessage>(index, replacedIndex, checkVersion);
}

uint32_t DList::ReplaceWithNewMember(Serializable& item, int32_t index, uint32_t ownerId, bool checkVersion)
{
    SharedObjectLocker lock(this);
    // There is no test against kMaxItems, since the number of items stays the same.
    if (locked_ || !ValidIndex(index) || !ValidOwner(ownerId))
        return Refuse();
    return SubmitItem<DLMReplaceWithNewMemberMessage>(item, items_[static_cast<size_t>(index)].itemId,
                                                      ownerId, checkVersion);
}

uint32_t DList::SetDList(const RefPtr<DList>& source)
{
    SharedObjectLocker lock(this);
    if (locked_ || !source)
        return 0;
    auto* message = new DLMSetDListMessage();
    {
        // The source is locked second, after this list, and only for the copy. Its list id is
        // changed to this list's.
        SharedObjectLocker sourceLock(source.Get());
        source->listId_ = listId_;
        message->items = source->items_;
    }
    // The version check is always on here, because ApplySetDList compares the version exactly and
    // does not take 0 as "no check".
    return Submit(message, true);
}

// ---------------------------------------------------------------------------------------
// Reads

int32_t DList::IndexOfData(const uint8_t* bytes, uint32_t size)
{
    SharedObjectLocker lock(this);
    for (size_t i = 0; i < items_.size(); ++i)
    {
        if (items_[i].SameBytes(bytes, size))
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t DList::IndexOf(Serializable& item)
{
    uint8_t buffer[kMaxItemBytes];
    uint8_t* end = item.WriteTo(buffer, static_cast<int32_t>(kMaxItemBytes));
    // A failed write reads as "not found" and, unlike in SerializeItem, is not counted as an
    // error.
    if (end == nullptr)
        return -1;
    return IndexOfData(buffer, static_cast<uint32_t>(end - buffer));
}

std::vector<uint8_t> DList::GetItemData(int32_t index)
{
    SharedObjectLocker lock(this);
    if (!ValidIndex(index))
    {
        // A bad index counts as an error, so during an open transaction it also makes the commit
        // drop everything.
        ++errorCount_;
        return {};
    }
    return items_[static_cast<size_t>(index)].data;
}

uint32_t DList::GetItemSize(int32_t index)
{
    SharedObjectLocker lock(this);
    if (!ValidIndex(index))
    {
        ++errorCount_;
        return 0;
    }
    return items_[static_cast<size_t>(index)].GetSize();
}

DListItem DList::GetItem(int32_t index)
{
    SharedObjectLocker lock(this);
    if (!ValidIndex(index))
    {
        ++errorCount_;
        return DListItem();
    }
    return items_[static_cast<size_t>(index)];
}

std::vector<DListItem> DList::GetItems()
{
    SharedObjectLocker lock(this);
    // Returns a copy, so the caller can go through the items without holding the lock.
    return items_;
}

// ---------------------------------------------------------------------------------------
// Apply side

void DList::AdvanceVersion()
{
    // Version 0 is kept free for "no check", so the counter wraps from 0xFFFFFFFF to 1.
    version_ = version_ == 0xFFFFFFFFu ? 1 : version_ + 1;
    // A change ends the state in which ApplySetDList still takes initial content for a list
    // installed from a copy.
    installedFromCopy_ = false;
}

int32_t DList::PositionOf(uint32_t itemId) const
{
    for (size_t i = 0; i < items_.size(); ++i)
    {
        if (items_[i].itemId == itemId)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool DList::CanApply(uint32_t expectedVersion)
{
    return !locked_ && (expectedVersion == 0 || expectedVersion == version_);
}

// Settles a request that could not be applied. With requestId 0 nothing is pending here, so
// neither the count nor the observers are touched. Passing false for countError leaves errorCount_
// as it is.
void DList::FailApply(uint32_t requestId, bool countError)
{
    if (countError)
        ++errorCount_;
    if (requestId == 0)
        return;
    --pendingCount_;
    DLIST_NOTIFY(OnFailed(listId_, requestId));
}

// Called before the notification, so that observers already see the settled pending count.
void DList::Succeeded(uint32_t requestId)
{
    if (requestId != 0)
        --pendingCount_;
}

bool DList::InsertNew(const uint8_t* bytes, uint32_t size, int32_t position, uint32_t ownerId)
{
    if (size > kMaxItemBytes || bytes == nullptr)
        return false;
    // The version before the advance becomes the item's id: at version 5 the new item gets id 5
    // and the version becomes 6. Lists that apply the same changes in the same order therefore
    // arrive at the same ids.
    items_.insert(items_.begin() + position, DListItem(version_, bytes, size, ownerId));
    AdvanceVersion();
    return true;
}

// Replaces all items. Returns true only when the content filled a locked placeholder; in that case
// the observers are not called, and the caller learns of it from the result.
bool DList::ApplySetDList(uint32_t expectedVersion, const std::vector<DListItem>& items, uint32_t requestId,
                          bool initial)
{
    SharedObjectLocker lock(this);
    // Initial content fills a placeholder, or a list installed from a copy of one (the
    // copy was taken before the content arrived at the member that sent it).
    const bool initialContent =
        initial && version_ == 1 && (locked_ || (installedFromCopy_ && items_.empty()));
    if (initial && !initialContent)
        return false; // the list already holds its content
    if (!initialContent && (locked_ || expectedVersion != version_ || items.size() > kMaxItems))
    {
        FailApply(requestId, false);
        return false;
    }
    const bool wasPlaceholder = locked_;
    items_.clear();
    // Also clears installedFromCopy_, so a second initial content is turned away even when the
    // first one was empty.
    AdvanceVersion();
    for (const DListItem& item : items)
    {
        items_.push_back(item);
        if (!initialContent)
        {
            // Fresh ids as in InsertNew, but after the advance above: three items set at version 5
            // get 6, 7 and 8, and the version ends at 9. Initial content keeps the ids it came
            // with.
            items_.back().itemId = version_;
            AdvanceVersion();
        }
    }
    if (initialContent)
    {
        // Overwrites the advance made above: the list takes over the version that came with the
        // content, so that later version checks agree with it.
        version_ = expectedVersion;
        if (wasPlaceholder)
        {
            locked_ = false;
            // From now on Submit sends through this manager instead of applying requests on the
            // spot.
            manager_ = home_;
            return true;
        }
        DLIST_NOTIFY(OnSetDList(listId_, 0));
        return false;
    }
    Succeeded(requestId);
    DLIST_NOTIFY(OnSetDList(listId_, requestId));
    return false;
}

void DList::ApplyAddAt(const uint8_t* bytes, uint32_t size, int32_t index, uint32_t ownerId,
                       uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    if (!CanApply(expectedVersion) || items_.size() >= kMaxItems || !ValidOwner(ownerId))
    {
        FailApply(requestId);
        return;
    }
    const int32_t count = static_cast<int32_t>(items_.size());
    // With 3 items, index 1 stays 1, while -1, 3 and 7 all become 3, the end. The observers get
    // this resolved position, not the requested index.
    const int32_t position = (index < 0 || index >= count) ? count : index;
    if (!InsertNew(bytes, size, position, ownerId))
    {
        FailApply(requestId);
        return;
    }
    Succeeded(requestId);
    DLIST_NOTIFY(OnAddAt(listId_, bytes, size, position, requestId));
}

void DList::ApplyAddBeside(const uint8_t* bytes, uint32_t size, uint32_t targetId, int32_t offset,
                           uint32_t ownerId, uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t target = PositionOf(targetId);
    // InsertNew stands last in the chain because it changes the list: it may run only when the
    // checks before it have passed. With the target at index 2, offset 0 inserts at 2 and offset 1
    // at 3.
    if (!CanApply(expectedVersion) || items_.size() >= kMaxItems || !ValidOwner(ownerId) || target < 0 ||
        !InsertNew(bytes, size, target + offset, ownerId))
    {
        FailApply(requestId);
        return;
    }
    Succeeded(requestId);
    DLIST_NOTIFY(OnAddAt(listId_, bytes, size, target + offset, requestId));
}

void DList::ApplyAddBefore(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                           uint32_t expectedVersion, uint32_t requestId)
{
    ApplyAddBeside(bytes, size, targetId, 0, ownerId, expectedVersion, requestId);
}

void DList::ApplyAddAfter(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                          uint32_t expectedVersion, uint32_t requestId)
{
    ApplyAddBeside(bytes, size, targetId, 1, ownerId, expectedVersion, requestId);
}

void DList::ApplyDelete(uint32_t itemId, uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t position = PositionOf(itemId);
    if (!CanApply(expectedVersion) || position < 0)
    {
        FailApply(requestId);
        return;
    }
    // Copied before the erase, because the observers are given a pointer to the removed bytes.
    const DListItem removed = items_[static_cast<size_t>(position)];
    items_.erase(items_.begin() + position);
    AdvanceVersion();
    Succeeded(requestId);
    DLIST_NOTIFY(OnDelete(listId_, removed.data.data(), removed.GetSize(), position, requestId));
}

void DList::ApplyMoveTo(uint32_t itemId, int32_t newIndex, uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t position = PositionOf(itemId);
    if (!CanApply(expectedVersion) || position < 0)
    {
        FailApply(requestId);
        return;
    }
    DListItem moved = items_[static_cast<size_t>(position)];
    items_.erase(items_.begin() + position);
    const int32_t count = static_cast<int32_t>(items_.size());
    // newIndex counts positions in the list without the moved item: in A B C D, moving A to 2
    // leaves B C D and then gives B C A D.
    const int32_t target = (newIndex < 0 || newIndex > count) ? count : newIndex;
    items_.insert(items_.begin() + target, std::move(moved));
    AdvanceVersion();
    Succeeded(requestId);
    DLIST_NOTIFY(OnMoveTo(listId_, position, target, requestId));
}

void DList::ApplyMoveBeside(uint32_t itemId, uint32_t targetId, int32_t offset, uint32_t expectedVersion,
                            uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t position = PositionOf(itemId);
    // An item cannot be its own target: once it is taken out, the second lookup below would not
    // find it.
    if (!CanApply(expectedVersion) || position < 0 || itemId == targetId || PositionOf(targetId) < 0)
    {
        FailApply(requestId);
        return;
    }
    DListItem moved = items_[static_cast<size_t>(position)];
    items_.erase(items_.begin() + position);
    // Looked up again, since the erase may have shifted the target: in A B C, moving A after C
    // finds C at 1 and inserts at 2, giving B C A.
    const int32_t target = PositionOf(targetId) + offset;
    items_.insert(items_.begin() + target, std::move(moved));
    AdvanceVersion();
    Succeeded(requestId);
    DLIST_NOTIFY(OnMoveTo(listId_, position, target, requestId));
}

void DList::ApplyMoveAfter(uint32_t itemId, uint32_t targetId, uint32_t expectedVersion, uint32_t requestId)
{
    ApplyMoveBeside(itemId, targetId, 1, expectedVersion, requestId);
}

void DList::ApplyMoveBefore(uint32_t itemId, uint32_t targetId, uint32_t expectedVersion, uint32_t requestId)
{
    ApplyMoveBeside(itemId, targetId, 0, expectedVersion, requestId);
}

void DList::ApplyReplace(uint32_t itemId, uint32_t replacedId, uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t position = PositionOf(itemId);
    if (!CanApply(expectedVersion) || position < 0 || itemId == replacedId || PositionOf(replacedId) < 0)
    {
        FailApply(requestId);
        return;
    }
    DListItem moved = items_[static_cast<size_t>(position)];
    items_.erase(items_.begin() + position);
    // The list gets one item shorter: in A B C, replacing C by A leaves B C, finds C at 1 and
    // gives B A. The observers get A's old index 0 and its new index 1.
    const int32_t target = PositionOf(replacedId);
    items_[static_cast<size_t>(target)] = std::move(moved);
    AdvanceVersion();
    Succeeded(requestId);
    DLIST_NOTIFY(OnReplace(listId_, position, target, requestId));
}

void DList::ApplyReplaceWithNewMember(const uint8_t* bytes, uint32_t size, uint32_t targetId,
                                      uint32_t ownerId, uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    const int32_t target = PositionOf(targetId);
    // Size and bytes are checked before the erase, because a refusal by InsertNew would come too
    // late: the old item would already be gone.
    if (!CanApply(expectedVersion) || !ValidOwner(ownerId) || target < 0 || size > kMaxItemBytes ||
        bytes == nullptr)
    {
        FailApply(requestId);
        return;
    }
    items_.erase(items_.begin() + target);
    InsertNew(bytes, size, target, ownerId);
    Succeeded(requestId);
    DLIST_NOTIFY(OnReplaceWithNewMember(listId_, bytes, size, target, requestId));
}

// Removes items without a request: version_ and pendingCount_ stay as they are, so requests under
// way still meet the version they expect. The observers get request id 0.
void DList::DeleteItemsOfOwner(uint32_t userId)
{
    SharedObjectLocker lock(this);
    for (size_t i = 0; i < items_.size();)
    {
        if (items_[i].ownerId != userId)
        {
            ++i;
            continue;
        }
        const DListItem removed = items_[i];
        // i is not advanced after an erase, since the next item now stands at i.
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        DLIST_NOTIFY(OnDelete(listId_, removed.data.data(), removed.GetSize(), static_cast<int32_t>(i), 0));
    }
}

void DList::SetLocked(bool locked)
{
    SharedObjectLocker lock(this);
    locked_ = locked;
}

bool DList::IsLocked()
{
    SharedObjectLocker lock(this);
    return locked_;
}

void DList::SetManager(DListManager* manager)
{
    SharedObjectLocker lock(this);
    manager_ = manager;
}

// ---------------------------------------------------------------------------------------
// Transactions

bool DList::BeginTransaction()
{
    // On success the lock is taken twice and given back once, so one hold remains.
    // CommitTransaction must therefore be called by the same thread, and other threads wait for
    // the list until then.
    Lock();
    // quiet_ is set while a transaction is open, so a nested one is refused. Without a manager
    // there is nothing to send the transaction through.
    if (manager_ == nullptr || quiet_ || locked_)
    {
        Unlock();
        return false;
    }
    Lock(); // held until CommitTransaction
    errorCount_ = 0;
    quiet_ = true;
    // Taken before the steps raise the count; CommitTransaction goes back to it when the
    // transaction is dropped, and uses it for the expected version.
    savedPendingCount_ = pendingCount_;
    auto* transaction = new DLMTransactionMessage();
    transaction->listId = listId_;
    openTransaction_ = RefPtr<NetMessage>(transaction);
    Unlock();
    return true;
}

uint32_t DList::CommitTransaction(bool checkVersion)
{
    Lock();
    if (!openTransaction_)
    {
        Unlock();
        return 0;
    }
    RefPtr<NetMessage> handle = openTransaction_;
    // From here on Submit no longer collects steps; handle keeps the transaction alive.
    openTransaction_.Release();
    quiet_ = false;
    if (manager_ == nullptr || errorCount_ != 0)
    {
        // Dropped: the requests collected into it will never be applied, so they no
        // longer count as pending.
        pendingCount_ = savedPendingCount_;
        // One Unlock is for this call, the other for the hold left by BeginTransaction. Each path
        // that found an open transaction needs both.
        Unlock();
        Unlock();
        return 0;
    }
    auto* transaction = static_cast<DLMTransactionMessage*>(handle.Get());
    // The version check is made before any step applies, so the transaction expects the
    // version that the requests pending before it leave, not counting its own steps.
    transaction->expectedVersion = checkVersion ? version_ + static_cast<uint32_t>(savedPendingCount_) : 0;
    // The transaction is pending on top of its steps: 3 steps with nothing pending before make 4.
    // At version 7 the next checked request then expects 11, which 3 steps and the advance in
    // EndApplyTransaction reach.
    ++pendingCount_;
    const uint32_t requestId = TakeRequestId();
    transaction->requestId = requestId;
    handle->SetBroadcast();
    DListManager* manager = manager_;
    if (!manager->SendDLMMessage(handle))
    {
        pendingCount_ = savedPendingCount_; // never applied
        Unlock();
        Unlock();
        return 0;
    }
    Unlock();
    Unlock();
    return requestId;
}

bool DList::BeginApplyTransaction(uint32_t expectedVersion, uint32_t requestId, uint32_t stepRequests)
{
    // On true the lock stays held until EndApplyTransaction; on false it has been released, and
    // EndApplyTransaction must not be called.
    Lock();
    if (locked_)
    {
        Unlock();
        return false;
    }
    if (expectedVersion != 0 && expectedVersion != version_)
    {
        // A transaction of 3 steps takes 4 off the count, the same number that its steps and
        // CommitTransaction put on.
        if (requestId != 0)
        {
            // Neither the transaction nor its steps will be applied.
            pendingCount_ -= 1 + static_cast<int32_t>(stepRequests);
            DLIST_NOTIFY(OnFailed(listId_, requestId));
        }
        Unlock();
        return false;
    }
    savedVersion_ = version_;
    savedPendingCount_ = pendingCount_;
    // The full copy lets RewindApplyTransaction restore the list, and quiet_ keeps the observers
    // from hearing of steps that may be undone.
    backupItems_ = items_;
    errorCount_ = 0;
    quiet_ = true;
    return true;
}

// Undoes the steps run since BeginApplyTransaction and lets notifications through again. The
// pending count goes back too, so the same steps can be applied once more and settle it again. The
// lock stays held, and errorCount_ keeps the errors of the undone steps.
bool DList::RewindApplyTransaction()
{
    items_ = backupItems_;
    backupItems_.clear();
    version_ = savedVersion_;
    pendingCount_ = savedPendingCount_;
    quiet_ = false;
    return true;
}

void DList::EndApplyTransaction(uint32_t requestId)
{
    if (requestId != 0)
        --pendingCount_;
    // The transaction itself counts as one version besides those of its steps, to match the
    // pending count it was given.
    AdvanceVersion();
    Unlock();
}

// ---------------------------------------------------------------------------------------
// UniqueItemDList

UniqueItemDList::UniqueItemDList(uint32_t kind, const std::string& name, DListObserver* observer,
                                 uint32_t ownerId)
    : DList(kind, name, observer, ownerId)
{
    // Replaces the tag left by the base constructor; Serialize writes it with the list, and
    // copying keeps it.
    classTag_ = kUniqueClassTag;
}

// True means the request is finished: its failure has been settled, and the caller must not apply
// it. A duplicate is not counted in errorCount_.
bool UniqueItemDList::RefusedAsDuplicate(const uint8_t* bytes, uint32_t size, uint32_t requestId)
{
    if (!HasItemData(bytes, size))
        return false;
    FailApply(requestId, false);
    return true;
}

void UniqueItemDList::ApplyAddAt(const uint8_t* bytes, uint32_t size, int32_t index, uint32_t ownerId,
                                 uint32_t expectedVersion, uint32_t requestId)
{
    // Locked before the duplicate test, so that no equal item can be added between the test and
    // the insertion; the base method locks again.
    SharedObjectLocker lock(this);
    if (!RefusedAsDuplicate(bytes, size, requestId))
        DList::ApplyAddAt(bytes, size, index, ownerId, expectedVersion, requestId);
}

void UniqueItemDList::ApplyAddBefore(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                                     uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    if (!RefusedAsDuplicate(bytes, size, requestId))
        DList::ApplyAddBefore(bytes, size, targetId, ownerId, expectedVersion, requestId);
}

void UniqueItemDList::ApplyAddAfter(const uint8_t* bytes, uint32_t size, uint32_t targetId, uint32_t ownerId,
                                    uint32_t expectedVersion, uint32_t requestId)
{
    SharedObjectLocker lock(this);
    if (!RefusedAsDuplicate(bytes, size, requestId))
        DList::ApplyAddAfter(bytes, size, targetId, ownerId, expectedVersion, requestId);
}

void UniqueItemDList::ApplyReplaceWithNewMember(const uint8_t* bytes, uint32_t size, uint32_t targetId,
                                                uint32_t ownerId, uint32_t expectedVersion,
                                                uint32_t requestId)
{
    // The test comes before the base method erases the target, so a refused duplicate leaves the
    // list unchanged.
    SharedObjectLocker lock(this);
    if (!RefusedAsDuplicate(bytes, size, requestId))
        DList::ApplyReplaceWithNewMember(bytes, size, targetId, ownerId, expectedVersion, requestId);
}
