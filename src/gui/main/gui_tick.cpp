// GuiTick: the receivers of the GUI tick.
#include "gui/main/gui_tick.h"

#include <algorithm>

int GuiTick::Connect(Receiver receiver)
{
    const int id = nextId_++;
    receivers_.push_back({id, std::move(receiver)});
    return id;
}

void GuiTick::Disconnect(int id)
{
    receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                    [id](const Entry& entry) { return entry.id == id; }),
                     receivers_.end());
}

bool GuiTick::IsConnected(int id) const
{
    return std::any_of(receivers_.begin(), receivers_.end(),
                       [id](const Entry& entry) { return entry.id == id; });
}

void GuiTick::OnTimer100ms()
{
    // A copy: the receivers may change the list while they run.
    const std::vector<Entry> receivers = receivers_;
    for (const Entry& entry : receivers)
    {
        if (IsConnected(entry.id))
            entry.receiver();
    }
}
