// ScopedAttachment: an observer's attachment to a subject that ends with the attachment's scope.
#pragma once

class Observer;
class Subject;

// Attaches an observer to a subject and detaches it again when the attachment is reset,
// attached elsewhere or destroyed; no hand-kept "attached" flags. When the subject goes first,
// it tells its attachments, which then hold nothing (a later subject at the same address is not
// taken for the old one). Belongs to the subject's thread; neither copied nor moved.
class ScopedAttachment
{
public:
    ScopedAttachment() = default;
    ScopedAttachment(Subject& subject, Observer& observer) { Attach(subject, observer); }
    ~ScopedAttachment() { Reset(); }

    ScopedAttachment(const ScopedAttachment&) = delete;
    ScopedAttachment& operator=(const ScopedAttachment&) = delete;

    // Detaches from the present subject (if any) and attaches observer to subject; nothing
    // changes when it is attached there already.
    void Attach(Subject& subject, Observer& observer);
    // Detaches now (a detach during a notification is deferred, as Subject::Detach does).
    void Reset();

    bool IsAttached() const { return subject_ != nullptr; }
    // The subject attached to, or null (never attached, reset, or the subject is gone).
    Subject* GetSubject() const { return subject_; }

private:
    friend class Subject;
    // Called by a subject that is destroyed while attached.
    void Forget() { subject_ = nullptr; }

    Subject* subject_ = nullptr;
    Observer* observer_ = nullptr;
};
