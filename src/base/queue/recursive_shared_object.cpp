// RecursiveSharedObject: a lock with an owner and a depth.
#include "base/debug/debug.h"
#include "base/queue/shared_object.h"

// A mutex held only briefly guards owner, depth and waiter count; a thread finding the lock taken
// sleeps on released_ until the depth is 0.
void RecursiveSharedObject::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(guard_);
    if (depth_ > 0 && owner_ == self)
    {
        depth_++;
        return;
    }
    waiting_++;
    released_.wait(guard, [this] { return depth_ == 0; });
    waiting_--;
    depth_ = 1;
    owner_ = self;
}

void RecursiveSharedObject::Unlock()
{
    std::unique_lock<std::mutex> guard(guard_);
    if (depth_ <= 0)
    {
        guard.unlock();
        DEBUG_ASSERT("tried to unlock unlocked object %lx",
                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
        return;
    }
    depth_--;
    if (depth_ > 0)
    {
        return;
    }
    owner_ = std::thread::id();
    // Read while guard_ is still held, since waiting_ belongs to it; the notify comes after the
    // unlock so the woken thread need not block on guard_ again.
    bool someoneWaits = waiting_ > 0;
    guard.unlock();
    if (someoneWaits)
    {
        released_.notify_one();
    }
}

int32_t RecursiveSharedObject::GetLockDepth()
{
    std::lock_guard<std::mutex> guard(guard_);
    return depth_;
}
