// Events as a module thread sends them, and the GUI thread's turn that hands them on: for tests
// of the event bridge and of what subscribes to it.
#pragma once

#include <wx/app.h>

#include <thread>
#include <vector>

#include "base/event/event.h"

// Sends the events, in order, from a thread of their own (as a module does) and returns once
// they are sent.
inline void SendFromModuleThread(const std::vector<RefPtr<Event>>& events)
{
    std::thread module(
        [&]
        {
            EventSender sender;
            for (const RefPtr<Event>& event : events)
                sender.SendEvent(event);
        });
    module.join();
}

// One turn of the GUI thread's event loop: the bridge hands over what was queued.
inline void RunGuiTurn()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}
