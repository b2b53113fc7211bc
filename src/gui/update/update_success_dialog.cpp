// The update success box.
#include "gui/update/update_success_dialog.h"

#include <wx/button.h>
#include <wx/iconbndl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "base/net_message/product_version.h"
#include "config/config.h"
#include "gui/controls/resources.h"
#include "gui/controls/tool_bars.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"

namespace
{
// Builds a small box with an emblem, a wrapped sentence naming the version and a centred OK
// button. The constructor creates the message empty and lets UpdateTexts fill it before the layout
// is made, so both paths to the wording go through one method. The box owns itself: OK and the
// close event both end in Destroy.
constexpr int kWrapWidth = 300;
constexpr int kPictureSize = 48;
} // namespace

UpdateSuccessDialog::UpdateSuccessDialog(wxWindow* parent, const std::string& version)
    : Dialog(parent, wxID_ANY, std::string(), wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP, "update_success_dialog"),
      version_(version)
{
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("vorlan_16_logo"));
    icons.AddIcon(GetResourceIcon("vorlan_logo"));
    SetIcons(icons);
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The desktop theme's "done" emblem (the resource set holds only a stand-in for "success").
    row->Add(new wxStaticBitmap(content, wxID_ANY, ThemeToolImage("emblem-default", '+', kPictureSize)), 0,
             wxALIGN_CENTRE_VERTICAL);
    row->AddSpacer(20);
    message_ = new wxStaticText(content, kMessageId, wxEmptyString);
    row->Add(message_, 1, wxALIGN_CENTRE_VERTICAL | wxTOP, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);
    column->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
    content->SetSizer(column);

    auto* ok = new wxButton(this, wxID_OK, ToWx(Translate("OK")));
    ok_ = ok;
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    // Needs message_ and ok_, so it stands after both are made; it stands before the layout so
    // that the box is sized for the final text.
    UpdateTexts();
    InitLayoutWithButtons(content, buttons, "Update successful");
    // Destroy deletes the dialog, so it must be made with new and its pointer not used after it
    // closes.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void UpdateSuccessDialog::UpdateTexts()
{
    // The product's own name, not translated.
    SetTitle(ToWx(Config::GetInstance()->GetProductVersion().GetProductName()));
    message_->SetLabel(ToWx(
        TextKeys::FillPlaceholders(Translate("VORLAN was updated to version %s successfully."), {version_})));
    // Wrap puts line breaks into the label itself, and SetLabel replaces them, so wrapping has to
    // follow each new text.
    message_->Wrap(kWrapWidth);
    ok_->SetLabel(ToWx(Translate("OK")));
    // Fitting works through the dialog's own sizer; without one the step is left out.
    if (GetSizer() != nullptr)
        Fit();
}
