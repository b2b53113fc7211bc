// QueueObject and its kinds: the entries of a module's input queue.
#pragma once

#include <cstdint>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/queue/fifo.h"

class NetMessage;

// Kinds of queued objects.
namespace QueueObjectKind
{
constexpr int32_t Event = 0;
constexpr int32_t NetMessage = 1;
constexpr int32_t HttpRequest = 2;
} // namespace QueueObjectKind

// An entry of an input queue: the links and the kind; the derived class holds the payload.
class QueueObject : public Elem
{
public:
    explicit QueueObject(int32_t kind) : kind_(kind) {}
    virtual ~QueueObject() = default;

    QueueObject(const QueueObject&) = delete;
    QueueObject& operator=(const QueueObject&) = delete;

    int32_t GetKind() const { return kind_; }

private:
    const int32_t kind_;
};

// Kind 0: an event; holds one reference to it.
class EventQueueObject : public QueueObject
{
public:
    explicit EventQueueObject(const RefPtr<Event>& event) : QueueObject(QueueObjectKind::Event), event_(event)
    {
    }

    const RefPtr<Event>& GetEvent() const { return event_; }

private:
    RefPtr<Event> event_;
};

// Kind 1: a network message (received, or to be sent by the network module); holds one
// reference to it. NetMessage may stay an incomplete type here.
class NetMessageQueueObject : public QueueObject
{
public:
    explicit NetMessageQueueObject(const RefPtr<NetMessage>& message)
        : QueueObject(QueueObjectKind::NetMessage), message_(message)
    {
    }

    const RefPtr<NetMessage>& GetMessage() const { return message_; }

private:
    RefPtr<NetMessage> message_;
};
