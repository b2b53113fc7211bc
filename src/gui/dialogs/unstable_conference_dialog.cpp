// UnstableConferenceDialog: the unstable-conference warning with Leave and Ignore.
#include "gui/dialogs/unstable_conference_dialog.h"

#include <wx/iconbndl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/resources.h"

namespace
{
// Warns of an unstable conference and runs the caller's leave action unless the user ignores the
// warning. The dialog only turns a click or a close into a result; Warn holds the flow, from the
// check of shown_ through running the dialog to calling onLeave.
constexpr int kTextId = 5105;
} // namespace

UnstableConferenceDialog::UnstableConferenceDialog(const std::string& text)
    : Dialog(nullptr, wxID_ANY, "Error", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "unstable_conference_dialog"),
      text_(text)
{
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("vorlan_16_logo"));
    icons.AddIcon(GetResourceIcon("vorlan_logo"));
    SetIcons(icons);
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);
    column->Add(factory->CreateLabel(content, kTextId, "UnstableConferenceDescription", 0, -1), 1,
                wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(10);
    content->SetSizer(column);

    Button* leave = factory->CreateButton(this, kLeaveId, "Leave Conference", 0);
    Button* ignore = factory->CreateButton(this, kIgnoreId, "Ignore", 0);
    leave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kResultLeave); });
    ignore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kResultIgnore); });
    // Closing the window counts as Ignore, so dismissing the warning does not leave the
    // conference.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kResultIgnore); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(leave, 0, wxALL, 5);
    buttons->Add(ignore, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    InitLayoutWithButtons(content, buttons, "Unstable Conference");
}

bool UnstableConferenceWarning::Warn(const std::string& text, void (*onLeave)(), Shower show)
{
    // False means no dialog was made and onLeave was not called; true means the warning ran,
    // whichever answer came.
    if (shown_)
        return false;
    // Set before the dialog runs, because a modal loop handles events and Warn may be called again
    // from one of them. Set afterwards, a second warning could open on top of the first.
    shown_ = true;
    UnstableConferenceDialog dialog(text);
    dialog.Centre();
    // A given show function replaces ShowModal and gets the finished, centred dialog; its return
    // value is treated just like a modal result.
    const int result = show ? show(dialog) : dialog.ShowModal();
    // Any result but Ignore leaves, not kResultLeave alone. A null onLeave is allowed and skipped.
    if (result != UnstableConferenceDialog::kResultIgnore && onLeave)
        onLeave();
    return true;
}
