// RefPtr<T>: the shared, thread-safe reference-counted handle for events, messages and lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// A handle to a heap object shared by every copy of the handle. The count lives in a
// counter object of its own; copies and releases may happen in any thread at the same
// time. The object is deleted exactly once, by the release that brings the count to 0.
//
// The counter is polymorphic and remembers how to delete the object, so a handle to a
// type that is only declared (class NetMessage;) can be copied, stored and released
// without the full class; only the construction from a raw pointer needs it.
template <class T> class RefPtr
{
public:
    RefPtr() = default;

    // Takes ownership of an object just created with new; null gives an empty handle.
    explicit RefPtr(T* object)
    {
        if (object != nullptr)
        {
            counter_ = new OwningCounter(object);
        }
    }

    RefPtr(const RefPtr& other) : counter_(other.counter_) { AddReference(); }

    RefPtr(RefPtr&& other) noexcept : counter_(other.counter_) { other.counter_ = nullptr; }

    ~RefPtr() { Release(); }

    RefPtr& operator=(const RefPtr& other)
    {
        if (counter_ == other.counter_)
        {
            return *this; // same object (or both empty): no count changes
        }
        Counter* shared = other.counter_;
        if (shared != nullptr)
        {
            shared->count.fetch_add(1, std::memory_order_relaxed);
        }
        Release();
        counter_ = shared;
        return *this;
    }

    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this == &other)
        {
            return *this;
        }
        if (counter_ == other.counter_)
        {
            other.Release(); // two references to one object become one
            return *this;
        }
        Release();
        counter_ = other.counter_;
        other.counter_ = nullptr;
        return *this;
    }

    // Drops this handle's reference; the handle is empty afterwards.
    void Release()
    {
        Counter* counter = counter_;
        counter_ = nullptr;
        if (counter == nullptr)
        {
            return;
        }
        if (counter->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete counter; // deletes the object through the counter
        }
    }

    // The object, or null for an empty handle.
    T* Get() const { return counter_ != nullptr ? counter_->object : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return counter_ != nullptr; }
    bool IsEmpty() const { return counter_ == nullptr; }

    // Number of handles sharing the object (0 for an empty handle); for diagnostics and tests.
    int32_t GetCount() const
    {
        return counter_ != nullptr ? counter_->count.load(std::memory_order_acquire) : 0;
    }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.counter_ == b.counter_; }
    friend bool operator!=(const RefPtr& a, const RefPtr& b) { return a.counter_ != b.counter_; }

private:
    struct Counter
    {
        explicit Counter(T* o) : object(o) {}
        virtual ~Counter() = default;
        T* object;
        std::atomic<int32_t> count{1};
    };

    struct OwningCounter final : Counter
    {
        explicit OwningCounter(T* o) : Counter(o) {}
        ~OwningCounter() override { delete this->object; }
    };

    void AddReference()
    {
        if (counter_ != nullptr)
        {
            counter_->count.fetch_add(1, std::memory_order_relaxed);
        }
    }

    Counter* counter_ = nullptr;
};
