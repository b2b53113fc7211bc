// FiFo: linking, unlinking and moving queued objects.
#include "base/queue/fifo.h"

#include "base/debug/debug.h"

void FiFo::PushBack(Elem* object)
{
    if (object == nullptr)
    {
        DEBUG_ASSERT("push of a null object");
        return;
    }
    object->next = nullptr;
    object->previous = back_;
    if (back_ != nullptr)
    {
        back_->next = object;
    }
    else
    {
        front_ = object;
    }
    back_ = object;
    count_++;
    if (count_ == 0)
    {
        DEBUG_ASSERT("possible SafeQueue overflow");
    }
}

Elem* FiFo::PopFront()
{
    Elem* object = front_;
    if (object == nullptr)
    {
        return nullptr;
    }
    front_ = object->next;
    if (front_ != nullptr)
    {
        front_->previous = nullptr;
    }
    else
    {
        back_ = nullptr;
    }
    object->next = nullptr;
    object->previous = nullptr;
    count_--;
    return object;
}

uint32_t FiFo::Prepend(FiFo& other)
{
    if (&other == this || other.front_ == nullptr)
    {
        return 0;
    }
    uint32_t moved = other.count_;
    other.back_->next = front_;
    if (front_ != nullptr)
    {
        front_->previous = other.back_;
    }
    else
    {
        back_ = other.back_;
    }
    front_ = other.front_;
    count_ += moved;
    other.front_ = nullptr;
    other.back_ = nullptr;
    other.count_ = 0;
    return moved;
}
