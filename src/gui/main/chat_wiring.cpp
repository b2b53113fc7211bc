// InstallChat: the chat family's ties to the main window, the event bridge and the notices.
#include "gui/main/chat_wiring.h"

#include <wx/sizer.h>

#include <algorithm>
#include <vector>

#include "base/event/event.h"
#include "gui/chat/chat_controller.h"
#include "gui/conference_control/conference_model.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "mods/chat/chat_events.h"
#include "mods/chat/chat_shared.h"

namespace
{
constexpr int kChatWindowId = 127;

// A new history entry reaches the chat window; a line another member wrote brings the pop-up,
// as the notification settings allow.
void OnChatMessage(const ChatMessageEvent& message)
{
    ChatController* chat = ChatController::GetExisting();
    if (chat == nullptr)
        return;
    if (!chat->OnChatMessage(message))
        return;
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
} // namespace

void SubscribeChatEvents(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(bridge.Subscribe<ChatMessageEvent>(EventId::ChatMessage, &OnChatMessage));
}

void InstallChat(Gui* gui)
{
    SubscribeChatEvents(*InternalEventController::GetInstance());
    wxWindow* pane = gui->GetChatPanel();
    if (pane == nullptr || ChatController::GetExisting() != nullptr)
        return;
    ChatController::Surroundings around;
    around.send = [](const RefPtr<Event>& event) { EventDistributor::GetInstance()->Dispatch(event); };
    around.reading = [] { GuiController::GetInstance()->ChatRead(); };
    auto* controller = new ChatController(*ConferenceModel::GetInstance(), std::move(around));
    GroupChatWindow* window =
        controller->CreateChatWindow(pane, kChatWindowId, ChatShared::GetInstance(), 0, 0);
    if (window == nullptr)
    {
        delete controller;
        return;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    pane->SetSizer(sizer);
    pane->Layout();
    window->Bind(wxEVT_DESTROY,
                 [window, controller](wxWindowDestroyEvent& event)
                 {
                     event.Skip();
                     if (event.GetEventObject() == window)
                         delete controller;
                 });
    controller->RebuildAll();
}
