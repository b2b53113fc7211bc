// Subject: an observable object with numbered notifications and deferred detach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

// Observers are called synchronously in the notifying thread. A detach during a
// notification (also one that an observer itself starts) only marks the observer: it is
// skipped from then on and removed when the outermost notification ends. Re-attaching a
// marked observer during the notification cancels the detach. Not locked: one thread,
// or the owner's lock.
class Subject
{
public:
    Subject() = default;
    // Tells the scoped attachments still on it that it is gone.
    virtual ~Subject();

    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // Appends the observer (no duplicate check); a null observer is reported.
    virtual void Attach(Observer* observer);
    // Removes the first entry of the observer, or marks it while a notification runs.
    virtual void Detach(Observer* observer);

    // Walk first to last, reaching observers attached during the walk.
    virtual void NotifyValue(int32_t aspect, int32_t value);
    virtual void NotifyText(int32_t aspect, const std::string& text);
    virtual void NotifyValues(int32_t aspect, int32_t value1, int32_t value2, int32_t value3, int32_t value4);
    // Walk last to first over the observers present when it starts.
    virtual void Notify();
    virtual void NotifyNumber(int32_t number);

    // Removes the marked observers unless a notification still runs.
    virtual void RemoveDetached();

    size_t GetObserverCount() const { return observers_.size(); }

private:
    friend class ScopedAttachment;

    bool IsPendingDetach(const Observer* observer) const;
    template <class Call> void WalkForward(Call call);

    std::vector<Observer*> observers_;
    std::vector<Observer*> pendingDetach_;
    int32_t depth_ = 0;
    std::vector<ScopedAttachment*> attachments_; // the scoped attachments on this subject
};
