// InstallChat: the chat family's ties to the main window, the event bridge and the notices.
#include "gui/main/chat_wiring.h"

#include <wx/sizer.h>

#include "base/event/event.h"
#include "gui/chat/chat_controller.h"
#include "gui/conference_control/conference_model.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "mods/chat/chat_shared.h"

namespace
{
constexpr int kChatWindowId = 127;
}

void InstallChat(Gui* gui)
{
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
