// BinaryBuddyPool: block splitting, free lists per order and the rebuild on the last free.
#include "mods/network/binary_buddy_pool.h"

#include <cstring>
#include <new>

#include "base/debug/debug.h"

namespace
{

constexpr int kMinOrder = 3; // 8 bytes: room for the free-list link
constexpr int kMaxOrder = 30;
constexpr std::align_val_t kArenaAlignment{4096};

int OrderFor(size_t bytes)
{
    int order = kMinOrder;
    while (order < kMaxOrder && (size_t{1} << order) < bytes)
        ++order;
    return order;
}

} // namespace

BinaryBuddyPool::BinaryBuddyPool(size_t arenaSize, size_t smallestBlock, size_t largestBlock)
{
    smallestOrder_ = OrderFor(smallestBlock);
    largestOrder_ = OrderFor(largestBlock);
    if (largestOrder_ < smallestOrder_)
        largestOrder_ = smallestOrder_;

    const size_t largest = size_t{1} << largestOrder_;
    largestBlockCount_ = (arenaSize + largest - 1) / largest;
    if (largestBlockCount_ == 0)
        largestBlockCount_ = 1;
    arenaBytes_ = largestBlockCount_ * largest;
    arena_ = static_cast<uint8_t*>(::operator new(arenaBytes_, kArenaAlignment));

    const size_t orders = static_cast<size_t>(largestOrder_ - smallestOrder_ + 1);
    freeLists_.assign(orders, nullptr);
    useCounts_.assign(orders, 0);
    handedOut_.assign(arenaBytes_ >> smallestOrder_, false);
    splitLargest_.reserve(largestBlockCount_);
    Rebuild();
}

BinaryBuddyPool::~BinaryBuddyPool()
{
    ::operator delete(arena_, kArenaAlignment);
}

void BinaryBuddyPool::PushFree(int order, uint8_t* block)
{
    uint8_t*& head = freeLists_[order - smallestOrder_];
    std::memcpy(block, &head, sizeof head);
    head = block;
}

uint8_t* BinaryBuddyPool::PopFree(int order)
{
    uint8_t*& head = freeLists_[order - smallestOrder_];
    uint8_t* block = head;
    if (block)
        std::memcpy(&head, block, sizeof head);
    return block;
}

void BinaryBuddyPool::Rebuild()
{
    for (auto& head : freeLists_)
        head = nullptr;
    for (auto& count : useCounts_)
        count = 0;
    handedOut_.assign(handedOut_.size(), false);
    splitLargest_.clear();
    // Push from the top so that the list runs in address order.
    const size_t largest = size_t{1} << largestOrder_;
    for (size_t i = largestBlockCount_; i-- > 0;)
        PushFree(largestOrder_, arena_ + i * largest);
}

uint8_t* BinaryBuddyPool::TakeBlock(int order)
{
    if (order > largestOrder_)
        return nullptr;
    uint8_t* block = PopFree(order);
    if (!block)
    {
        block = TakeBlock(order + 1);
        if (!block)
            return nullptr;
        if (order + 1 == largestOrder_)
            splitLargest_.push_back(block);
        // Keep the first half, the second half becomes a free block of this order.
        PushFree(order, block + (size_t{1} << order));
    }
    const uint32_t header = static_cast<uint32_t>(order);
    std::memcpy(block, &header, sizeof header);
    return block;
}

size_t BinaryBuddyPool::CellIndex(const uint8_t* block) const
{
    return static_cast<size_t>(block - arena_) >> smallestOrder_;
}

void* BinaryBuddyPool::Allocate(size_t size)
{
    DEBUG_CHECK_THREAD(thread_, "BinaryBuddyPool");
    const size_t largest = size_t{1} << largestOrder_;
    if (size > largest - kHeaderBytes)
        return nullptr;
    int order = smallestOrder_;
    while ((size_t{1} << order) < size + kHeaderBytes)
        ++order;
    uint8_t* block = TakeBlock(order);
    if (!block)
        return nullptr;
    ++useCounts_[order - smallestOrder_];
    handedOut_[CellIndex(block)] = true;
    return block + kHeaderBytes;
}

bool BinaryBuddyPool::Contains(const void* p) const
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return q >= arena_ + kHeaderBytes && q < arena_ + arenaBytes_;
}

void BinaryBuddyPool::Free(void* p)
{
    DEBUG_CHECK_THREAD(thread_, "BinaryBuddyPool");
    if (!p)
        return;
    if (!Contains(p))
    {
        DEBUG_ERROR("refused to free %p: not inside the pool", p);
        return;
    }
    uint8_t* block = static_cast<uint8_t*>(p) - kHeaderBytes;
    const size_t offset = static_cast<size_t>(block - arena_);
    const size_t cellMask = (size_t{1} << smallestOrder_) - 1;
    if ((offset & cellMask) != 0 || !handedOut_[offset >> smallestOrder_])
    {
        DEBUG_ERROR("refused to free %p: not a block handed out by the pool", p);
        return;
    }
    uint32_t order = 0;
    std::memcpy(&order, block, sizeof order);
    if (order < static_cast<uint32_t>(smallestOrder_) || order > static_cast<uint32_t>(largestOrder_) ||
        (offset & ((size_t{1} << order) - 1)) != 0)
    {
        DEBUG_ERROR("refused to free %p: block header damaged (order %u)", p, order);
        return;
    }
    handedOut_[offset >> smallestOrder_] = false;
    PushFree(static_cast<int>(order), block);
    --useCounts_[order - smallestOrder_];

    if (keepFlag_ || splitLargest_.empty())
        return; // kept, or nothing was split: every largest block is back on its list
    for (int32_t count : useCounts_)
    {
        if (count != 0)
            return;
    }
    RestoreSplitBlocks();
}

void BinaryBuddyPool::RestoreSplitBlocks()
{
    // Every free block below the largest order is a piece of one of the split blocks, and
    // nothing is handed out: the pieces are forgotten and the split blocks are whole again.
    // This costs one step per split block, not a pass over the arena.
    for (int order = smallestOrder_; order < largestOrder_; ++order)
        freeLists_[order - smallestOrder_] = nullptr;
    for (uint8_t* block : splitLargest_)
        PushFree(largestOrder_, block);
    splitLargest_.clear();
}

size_t BinaryBuddyPool::FreeBlocks(int order) const
{
    if (order < smallestOrder_ || order > largestOrder_)
        return 0;
    size_t count = 0;
    for (uint8_t* block = freeLists_[order - smallestOrder_]; block;)
    {
        ++count;
        uint8_t* next = nullptr;
        std::memcpy(&next, block, sizeof next);
        block = next;
    }
    return count;
}

int32_t BinaryBuddyPool::UseCount(int order) const
{
    if (order < smallestOrder_ || order > largestOrder_)
        return 0;
    return useCounts_[order - smallestOrder_];
}
