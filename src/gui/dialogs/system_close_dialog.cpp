// SystemCloseDialog: the quit-or-hide question of the main window.
#include "gui/dialogs/system_close_dialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "config/config.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"

namespace
{
// Asks whether to quit, hide or stay, and ends its modal loop with the answer. The three buttons,
// Escape and the close box all lead to Choose, so storing and ending happen in one place. Choose
// writes the configuration before it ends the loop, so the code after ShowModal already finds the
// new settings.
constexpr int kTextId = 5105;
} // namespace

SystemCloseDialog::SystemCloseDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : Dialog(parent, id, titleKey, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
             "system_close_dialog")
{
    // The title stays the product's name in every language.
    SetLabelKey(std::string());
    // This replaces the title the base made from titleKey, so it has to run in the body, after the
    // base constructor.
    SetTitle(ToWx(Config::GetInstance()->GetProductVersion().GetProductName()));
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();

    auto* content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    content->SetBackgroundColour(*wxWHITE);
    auto* contentSizer = new wxBoxSizer(wxVERTICAL);
    contentSizer->AddSpacer(25);
    contentSizer->Add(
        factory->CreateLabel(content, kTextId,
                             "If you hide VORLAN in system tray it will\nrun in background so you "
                             "can be called by\nother VORLAN users.",
                             wxALIGN_CENTRE_HORIZONTAL, -1),
        0, wxEXPAND | wxLEFT | wxRIGHT, 25);
    contentSizer->AddSpacer(20);
    askAgain_ = factory->CreateCheckBox(content, wxID_ANY, "Ask me again", 0);
    // The box starts checked whatever is stored, so an answer is remembered only if the user
    // clears it.
    askAgain_->SetValue(true);
    contentSizer->Add(askAgain_, 0, wxEXPAND | wxLEFT | wxRIGHT, 25);
    contentSizer->AddSpacer(25);
    content->SetSizer(contentSizer);

    // The buttons carry their results as window ids.
    Button* quit = factory->CreateButton(this, ResultQuit, "Quit", 0);
    Button* hide = factory->CreateButton(this, ResultHide, "Hide", 0);
    Button* cancel = factory->CreateButton(this, ResultCancel, "Cancel", 0);
    quit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(ResultQuit); });
    hide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(ResultHide); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(ResultCancel); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(quit);
    buttons->AddSpacer(15);
    buttons->Add(hide);
    // The stretch keeps Quit and Hide together at the left and pushes Cancel to the far edge.
    buttons->AddStretchSpacer();
    buttons->Add(cancel);
    InitLayoutWithButtons(content, buttons, "Do you want to hide VORLAN in system tray or quit VORLAN?");
    // Escape and the close box answer Cancel, and the focus starts there too: a stray Enter or
    // Space neither quits nor hides the program.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK,
         [this](wxKeyEvent& event)
         {
             // Choose ends a modal loop, so Escape is taken only while one runs; other keys go on
             // to the focused control.
             if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
             {
                 Choose(ResultCancel);
                 return;
             }
             event.Skip();
         });
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // While modal, the event is not skipped: Choose ends the loop, and the dialog object
             // stays with its owner. Otherwise the toolkit's own close handling takes over.
             if (IsModal())
             {
                 Choose(ResultCancel);
                 return;
             }
             event.Skip();
         });
    cancel->SetDefault();
    cancel->SetFocus();
}

// Hide with the box cleared stores ask = false and quit on close = false. Quit with the box
// checked stores only ask = true.
void SystemCloseDialog::Choose(int result)
{
    Config* config = Config::GetInstance();
    if (result == ResultQuit || result == ResultHide)
    {
        const bool ask = askAgain_->GetValue();
        config->SetAskOrHintQuitOrHide(ask);
        // While the question is still to be asked, the stored answer is left as it was, so it
        // counts only together with ask = false.
        if (!ask)
            config->SetAskOrHintQuitOnClose(result == ResultQuit);
    }
    // Hide ends with 0, so a caller must compare with the enum and not take zero for "no answer".
    EndModal(result);
}
