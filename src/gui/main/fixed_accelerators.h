// FixedAccelerators: the program's shortcuts that hold in every language.
#pragma once

class wxWindow;

// Ctrl+Q quit, Ctrl+I invite, Ctrl+T chat, Ctrl+Y arrange again, Ctrl+L raise all video
// windows, F1 manual: bound by key code, never from the menu labels.
class FixedAccelerators
{
public:
    // Sets them as the window's accelerator table.
    static void SetOn(wxWindow* window);
};
