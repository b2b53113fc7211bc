// FixedAccelerators: the fixed accelerator table.
#include "gui/main/fixed_accelerators.h"

#include <wx/accel.h>
#include <wx/window.h>

#include <iterator>

#include "gui/controls/main_commands.h"

void FixedAccelerators::SetOn(wxWindow* window)
{
    // Bound by key code, never from the menu labels, so that they hold in every language.
    wxAcceleratorEntry entries[] = {
        wxAcceleratorEntry(wxACCEL_CTRL, 'Q', MainCommand::Quit),
        wxAcceleratorEntry(wxACCEL_CTRL, 'I', MainCommand::Invite),
        wxAcceleratorEntry(wxACCEL_CTRL, 'T', MainCommand::Chat),
        wxAcceleratorEntry(wxACCEL_CTRL, 'Y', MainCommand::ArrangeAgain),
        wxAcceleratorEntry(wxACCEL_CTRL, 'L', MainCommand::RaiseAll),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, MainCommand::Manual),
    };
    window->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}
