// Subject: attach, deferred detach, the notification walks and scoped attachments.
#include "base/subject/subject.h"

#include <algorithm>

#include "base/debug/debug.h"

// Calls observers through index walks that survive attaches and detaches made by the observers
// themselves. While depth_ is above 0, observers_ may grow but not shrink: Detach only records the
// observer in pendingDetach_, the walks skip it, and RemoveDetached erases it once depth_ is back
// at 0. Scoped attachments and their subject know each other, so whichever ends first clears the
// other's pointer.
Subject::~Subject()
{
    for (ScopedAttachment* attachment : attachments_)
    {
        attachment->Forget();
    }
}

void Subject::Attach(Observer* observer)
{
    if (observer == nullptr)
    {
        DEBUG_ASSERT("observer == 0");
        return;
    }
    if (depth_ > 0)
    {
        auto pending = std::find(pendingDetach_.begin(), pendingDetach_.end(), observer);
        if (pending != pendingDetach_.end())
        {
            pendingDetach_.erase(pending); // cancels the deferred detach; still attached
            return;
        }
    }
    observers_.push_back(observer);
}

void Subject::Detach(Observer* observer)
{
    auto entry = std::find(observers_.begin(), observers_.end(), observer);
    if (entry == observers_.end())
    {
        return;
    }
    if (depth_ > 0)
    {
        pendingDetach_.push_back(observer);
        return;
    }
    observers_.erase(entry);
}

bool Subject::IsPendingDetach(const Observer* observer) const
{
    return std::find(pendingDetach_.begin(), pendingDetach_.end(), observer) != pendingDetach_.end();
}

template <class Call> void Subject::WalkForward(Call call)
{
    depth_++;
    // Indexed, with the size read anew each round: an observer may call Attach from its update,
    // and the push_back can reallocate the array, which would invalidate iterators.
    for (size_t i = 0; i < observers_.size(); i++)
    {
        Observer* observer = observers_[i];
        if (IsPendingDetach(observer))
        {
            continue;
        }
        call(observer);
    }
    depth_--;
    RemoveDetached();
}

void Subject::NotifyValue(int32_t aspect, int32_t value)
{
    WalkForward([&](Observer* observer) { observer->ExplicitUpdate(aspect, value); });
}

void Subject::NotifyText(int32_t aspect, const std::string& text)
{
    WalkForward([&](Observer* observer) { observer->UpdateText(aspect, text); });
}

void Subject::NotifyValues(int32_t aspect, int32_t value1, int32_t value2, int32_t value3, int32_t value4)
{
    WalkForward([&](Observer* observer) { observer->UpdateValues(aspect, value1, value2, value3, value4); });
}

void Subject::NotifyNumber(int32_t number)
{
    WalkForward([&](Observer* observer) { observer->UpdateNumber(number); });
}

void Subject::Notify()
{
    depth_++;
    // The array does not shrink while depth_ > 0, so these positions stay valid.
    for (size_t i = observers_.size(); i-- > 0;)
    {
        Observer* observer = observers_[i];
        if (IsPendingDetach(observer))
        {
            continue;
        }
        observer->Update();
    }
    depth_--;
    RemoveDetached();
}

void Subject::RemoveDetached()
{
    // An inner notification that ends here leaves depth_ at 1 or more; erasing now would shift
    // entries under the outer walk's index, making it skip an observer.
    if (depth_ > 0)
    {
        return;
    }
    for (Observer* pending : pendingDetach_)
    {
        // One mark takes out one entry, so an observer attached twice and detached once during a
        // walk keeps its other entry.
        auto entry = std::find(observers_.begin(), observers_.end(), pending);
        if (entry != observers_.end())
        {
            observers_.erase(entry);
        }
    }
    pendingDetach_.clear();
}

void ScopedAttachment::Attach(Subject& subject, Observer& observer)
{
    if (subject_ == &subject && observer_ == &observer)
    {
        return;
    }
    Reset();
    subject.Attach(&observer);
    subject.attachments_.push_back(this);
    subject_ = &subject;
    observer_ = &observer;
}

void ScopedAttachment::Reset()
{
    if (subject_ == nullptr)
    {
        return;
    }
    std::vector<ScopedAttachment*>& list = subject_->attachments_;
    // Leaves the subject's list too, or the subject's destructor would call Forget on an
    // attachment that may no longer exist.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    subject_->Detach(observer_);
    subject_ = nullptr;
    observer_ = nullptr;
}
