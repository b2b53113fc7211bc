// GuiTick: the GUI's 100 ms tick handed on to the parts of the GUI that count time in it.
#pragma once

#include <functional>
#include <vector>

// Owned by the GUI controller; the event bridge calls OnTimer100ms. A receiver may connect or
// disconnect receivers (itself included) from within its tick: one connected during a tick
// runs from the next tick on, one disconnected during a tick does not run in it any more.
class GuiTick
{
public:
    using Receiver = std::function<void()>;

    // The id for Disconnect.
    int Connect(Receiver receiver);
    void Disconnect(int id);
    // One tick for every receiver, in the order they connected.
    void OnTimer100ms();

private:
    struct Entry
    {
        int id;
        Receiver receiver;
    };
    bool IsConnected(int id) const;

    std::vector<Entry> receivers_;
    int nextId_ = 1;
};
