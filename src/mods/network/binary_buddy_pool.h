// BinaryBuddyPool: fixed-size pool of power-of-two blocks for the reassembly buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/thread/thread_checker.h"

// A memory pool: hands out blocks and takes them back.
class AbstractPool
{
public:
    virtual ~AbstractPool() = default;
    // size usable bytes, or null when none are left.
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* block) = 0;
};

// One aligned arena cut into blocks of the largest order. Larger blocks are split on
// demand; freed blocks go back to the list of their order and are never merged with
// their buddies. When the last handed-out block comes back, the pool is whole largest
// blocks again, unless the keep flag is set: the largest blocks split since then are put
// back (at a cost per split block; a pool whose blocks were never split is left as it is).
//
// A handed-out block of order k is 2^k bytes; its first 4 bytes hold k and the caller
// gets the address behind them, so it serves up to 2^k - 4 bytes. A free block's first
// 8 bytes link it to the next free block of its order.
//
// Used by one thread only (checked in debug builds); no locks.
class BinaryBuddyPool : public AbstractPool
{
public:
    // arenaSize is rounded up to whole blocks of largestBlock bytes; block sizes are
    // rounded up to powers of two (at least 8 bytes).
    BinaryBuddyPool(size_t arenaSize, size_t smallestBlock, size_t largestBlock);
    ~BinaryBuddyPool() override;

    BinaryBuddyPool(const BinaryBuddyPool&) = delete;
    BinaryBuddyPool& operator=(const BinaryBuddyPool&) = delete;

    void* Allocate(size_t size) override;
    // Null does nothing. A pointer that is not a block currently handed out by this pool
    // (outside the arena, not at a block start, already freed) is refused with a log line.
    void Free(void* block) override;

    // The pool passes to the next thread that uses it (for example the one that tears its
    // owner down once the owner's thread has ended).
    void HandOver() { thread_.Detach(); }

    // While set, Free never rebuilds the pool.
    void SetKeep(bool keep) { keepFlag_ = keep; }
    bool GetKeep() const { return keepFlag_; }

    // Introspection for tests and statistics.
    int SmallestOrder() const { return smallestOrder_; }
    int LargestOrder() const { return largestOrder_; }
    size_t FreeBlocks(int order) const; // entries on the free list of that order
    int32_t UseCount(int order) const;  // blocks of that order handed out
    size_t LargestBlockCount() const { return largestBlockCount_; }
    bool Contains(const void* p) const;

    // The bytes of one block header in front of the caller's area.
    static constexpr size_t kHeaderBytes = 4;

private:
    void Rebuild();
    void RestoreSplitBlocks();
    uint8_t* TakeBlock(int order);
    void PushFree(int order, uint8_t* block);
    uint8_t* PopFree(int order);
    // Index of the smallest-order cell at which a block starts.
    size_t CellIndex(const uint8_t* block) const;

    uint8_t* arena_ = nullptr; // aligned to kArenaAlignment
    size_t arenaBytes_ = 0;    // largestBlockCount << largestOrder
    size_t largestBlockCount_ = 0;
    int smallestOrder_ = 3;
    int largestOrder_ = 3;
    bool keepFlag_ = false;
    std::vector<uint8_t*> freeLists_; // per order, smallest first
    std::vector<int32_t> useCounts_;  // per order, smallest first
    // One mark per smallest-order cell: a handed-out block starts there. Lets Free refuse
    // pointers that are not live blocks of this pool (a double free included).
    std::vector<bool> handedOut_;
    ThreadChecker thread_; // Allocate and Free run on the thread that owns the pool
    // Largest blocks split into smaller ones since the pool was last whole.
    std::vector<uint8_t*> splitLargest_;
};
