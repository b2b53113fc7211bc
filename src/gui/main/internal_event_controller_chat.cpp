// InternalEventController: the chat module's new history entries, handed to the chat window.
#include <algorithm>

#include "gui/chat/chat_controller.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "mods/chat/chat_events.h"

void InternalEventController::ConnectChatEvents()
{
    EventReceiver::Connect(EventId::ChatMessage, &InternalEventController::OnChatMessage);
}

void InternalEventController::OnChatMessage(RefPtr<Event> event)
{
    ChatController* chat = ChatController::GetExisting();
    if (chat == nullptr)
        return;
    const auto& message = static_cast<const ChatMessageEvent&>(*event);
    if (!chat->OnChatMessage(message))
        return;
    // A line another member wrote: the pop-up, as the notification settings allow.
    GuiController* controller = GuiController::GetExisting();
    if (controller == nullptr)
        return;
    controller->SetChatUnread();
    // One new-message pop-up at a time: a burst of lines must not bury the desktop in windows
    // (the open pop-up already says that messages arrived).
    static const NotificationWindow* open = nullptr;
    const auto& shown = controller->GetNotifications();
    if (open != nullptr && std::find(shown.begin(), shown.end(), open) != shown.end())
        return;
    open = nullptr;
    if (controller->ShowNotificationIfEnabled(NotificationKind::ReceivedChatMessage,
                                              ChatController::SenderName(message.message), "",
                                              "New message") &&
        !shown.empty())
        open = shown.back();
}
