// ContextMember: one long-lived object of the client, owned by whoever holds the member (the
// application's context, the headless node, a test), and the slot its class's GetInstance
// accessor reads.
#pragma once

#include <atomic>
#include <typeinfo>
#include <utility>

// A GetInstance call while no member of the class exists, or a second member of a class that
// has one: a programming fault. Logged (with the class name), then the process ends.
[[noreturn]] void ContextMemberFault(const std::type_info& type, bool duplicate);

// Makes the object in place and publishes it to T's accessor for as long as the member lives.
// The slot is cleared before the object's destructor runs, so that nothing reaches an object
// that is being taken down. Neither copied nor moved: the slot names this member's object.
template <class T> class ContextMember
{
public:
    template <class... Args> explicit ContextMember(Args&&... args) : object_(std::forward<Args>(args)...)
    {
        T* expected = nullptr;
        if (!Slot().compare_exchange_strong(expected, &object_))
            ContextMemberFault(typeid(T), true);
    }
    ~ContextMember() { Slot().store(nullptr); }
    ContextMember(const ContextMember&) = delete;
    ContextMember& operator=(const ContextMember&) = delete;

    T& Get() { return object_; }
    const T& Get() const { return object_; }

    // The live member's object; a fault when there is none.
    static T* Require()
    {
        T* object = Slot().load();
        if (object == nullptr)
            ContextMemberFault(typeid(T), false);
        return object;
    }
    // The live member's object, or null.
    static T* Find() { return Slot().load(); }

private:
    static std::atomic<T*>& Slot()
    {
        static std::atomic<T*> slot{nullptr};
        return slot;
    }

    T object_;
};
