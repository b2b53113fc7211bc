// Elem and FiFo: the intrusive doubly linked list under every queue.
#pragma once

#include <cstdint>

// The link part of a queued object.
class Elem
{
public:
    Elem* next = nullptr;     // towards the back
    Elem* previous = nullptr; // towards the front
};

// A list of objects linked through their Elem part; it does not own them.
class FiFo
{
public:
    FiFo() = default;
    virtual ~FiFo() = default;

    FiFo(const FiFo&) = delete;
    FiFo& operator=(const FiFo&) = delete;

    // Appends at the back. A count that wraps to 0 is reported; the object is appended.
    void PushBack(Elem* object);
    // Unlinks and returns the front object, or null when empty.
    Elem* PopFront();
    // Moves all objects of other in front of this list's objects, keeping their order;
    // returns how many were moved.
    uint32_t Prepend(FiFo& other);

    Elem* GetFront() const { return front_; }
    Elem* GetBack() const { return back_; }
    uint32_t GetCount() const { return count_; }
    bool IsEmpty() const { return front_ == nullptr; }

private:
    Elem* front_ = nullptr;
    Elem* back_ = nullptr;
    uint32_t count_ = 0;
};
