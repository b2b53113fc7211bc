// The module loop over a SafeQueue of events and network messages.
#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/queue/safe_queue.h"

void HandleQueueObject(QueueObject* object, EventReceiver& receiver,
                       const std::function<void(const RefPtr<NetMessage>&)>& onNetMessage)
{
    if (object == nullptr)
    {
        return;
    }
    switch (object->GetKind())
    {
    case QueueObjectKind::Event:
        receiver.HandleEvent(static_cast<EventQueueObject*>(object)->GetEvent());
        break;
    case QueueObjectKind::NetMessage:
        if (onNetMessage)
        {
            onNetMessage(static_cast<NetMessageQueueObject*>(object)->GetMessage());
        }
        break;
    default:
        DEBUG_ASSERT("Unknown queue object type: %i.", static_cast<int>(object->GetKind()));
        break;
    }
    delete object;
}

void RunModuleLoop(SafeQueue<QueueObject>& queue, EventReceiver& receiver,
                   const std::function<bool()>& stopRequested,
                   const std::function<void(const RefPtr<NetMessage>&)>& onNetMessage)
{
    while (!stopRequested())
    {
        HandleQueueObject(queue.Pop(), receiver, onNetMessage);
    }
}
