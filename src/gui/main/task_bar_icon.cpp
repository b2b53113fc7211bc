// TaskBarIcon: the tray icon's picture, tool tip, click and menu.
#include "gui/main/task_bar_icon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/menu.h>

#include "base/debug/debug.h"
#include "config/config.h"
#include "gui/controls/main_commands.h"
#include "gui/dialogs/dialog.h"
#include "gui/main/gui_controller.h"
#include "languages/service/language.h"

namespace
{
const char kProductName[] = "VORLAN";
constexpr int kIconSize = 22;

// The program's mark: a white "V" on the program's orange.
wxIcon MakeIcon()
{
    wxBitmap bitmap(kIconSize, kIconSize);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(249, 158, 52)));
        dc.Clear();
        dc.SetPen(wxPen(*wxWHITE, 3));
        dc.DrawLine(5, 5, kIconSize / 2, kIconSize - 5);
        dc.DrawLine(kIconSize / 2, kIconSize - 5, kIconSize - 5, 5);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

} // namespace

TaskBarIcon::TaskBarIcon()
{
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &TaskBarIcon::OnLeftClick, this);
    Bind(wxEVT_MENU, &TaskBarIcon::OnMenu, this);
    UpdateToolTip(false);
    if (!shown_)
        DEBUG_ERROR("the tray icon could not be shown");
}

TaskBarIcon::~TaskBarIcon()
{
    RemoveIcon();
}

void TaskBarIcon::UpdateToolTip(bool inConference)
{
    Config* config = Config::GetInstance();
    const std::string name = config->FormatDisplayName(
        config->GetUserInfoForename(), config->GetUserInfoSurname(), config->GetUserInfoNickname());
    toolTip_ = kProductName;
    if (!name.empty())
        toolTip_ += " - " + name;
    toolTip_ += "\n" + Translate(inConference ? "In conference" : "Not in conference");
    shown_ = SetIcon(MakeIcon(), ToWx(toolTip_));
}

wxMenu* TaskBarIcon::CreatePopupMenu()
{
    auto* menu = new wxMenu();
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsApplicationHidden())
    {
        menu->Append(MainCommand::ShowApplication, ToWx(Translate("Show Program")));
    }
    else
    {
        menu->Append(MainCommand::HideApplication, ToWx(Translate("Hide Program")));
    }
    menu->AppendSeparator();
    menu->Append(MainCommand::Quit, ToWx(Translate("Quit program")));
    return menu;
}

void TaskBarIcon::OnLeftClick(wxTaskBarIconEvent& event)
{
    (void)event;
    GuiController* controller = GuiController::GetInstance();
    RunCommand(controller->IsApplicationHidden() ? MainCommand::ShowApplication
                                                 : MainCommand::HideApplication);
}

void TaskBarIcon::OnMenu(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

void TaskBarIcon::RunCommand(int id)
{
    // While a modal dialog is open (the hide hint, a question) its answer comes first: a
    // command from the icon would open a second modal loop on top of it, and ending the lower
    // one then leaves the program stuck in the upper one. The open dialog is brought forward.
    if (Dialog* modal = Dialog::GetTopModalDialog())
    {
        DEBUG_INFO("tray command %d held back while a modal dialog is open", id);
        modal->Raise();
        return;
    }
    GuiController* controller = GuiController::GetInstance();
    if (id == MainCommand::ShowApplication)
    {
        controller->ShowApplication();
    }
    else if (id == MainCommand::HideApplication)
    {
        controller->HideApplication();
    }
    else if (id == MainCommand::Quit)
    {
        // The quit question is modal: it runs once the menu's handler has returned.
        CallAfter([] { GuiController::GetInstance()->QuitProgram(false, false); });
    }
}
