// Lockable objects guarding shared state, and the scope lock that holds them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/thread/thread_annotations.h"

// An object with Lock and Unlock. The lock may be taken again by the thread that holds
// it (each Lock needs its own Unlock on the same thread).
class CAPABILITY("mutex") SharedObject
{
public:
    SharedObject() = default;
    virtual ~SharedObject() = default;

    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    virtual void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { mutex_.lock(); }
    virtual void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// A SharedObject that counts how deep its owning thread holds it. Other threads wait
// until the depth is back at 0. Unlocking an object that is not locked is reported and
// ignored.
class RecursiveSharedObject : public SharedObject
{
public:
    RecursiveSharedObject() = default;
    ~RecursiveSharedObject() override = default;

    void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS override;
    void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS override;

    // How deep the lock is held now (0 when free).
    int32_t GetLockDepth();

private:
    std::mutex guard_;
    std::condition_variable released_;
    std::thread::id owner_;
    int32_t depth_ = 0;
    int32_t waiting_ = 0;
};

// Holds an object's lock for the length of a scope.
class SCOPED_CAPABILITY SharedObjectLocker
{
public:
    explicit SharedObjectLocker(SharedObject* object) ACQUIRE(object) NO_THREAD_SAFETY_ANALYSIS
        : object_(object)
    {
        if (object_ != nullptr)
        {
            object_->Lock();
            locked_ = true;
        }
    }
    explicit SharedObjectLocker(SharedObject& object) ACQUIRE(object) : SharedObjectLocker(&object) {}

    virtual ~SharedObjectLocker() RELEASE() NO_THREAD_SAFETY_ANALYSIS
    {
        if (locked_)
        {
            object_->Unlock();
            locked_ = false;
        }
    }

    SharedObjectLocker(const SharedObjectLocker&) = delete;
    SharedObjectLocker& operator=(const SharedObjectLocker&) = delete;

private:
    bool locked_ = false;
    SharedObject* object_;
};
