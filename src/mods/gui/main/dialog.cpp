// Dialog: the program's dialog base.
#include "mods/gui/main/dialog.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "mods/gui/main/gui_controller.h"
#include "mods/gui/main/language/language.h"
#include "mods/gui/main/panels.h"
#include "mods/gui/main/resources.h"

// Gives dialogs a translated title, an optional caption band with content and buttons below it,
// and a count of nested modal runs. Construction attaches the dialog to the language service and
// registers it with the GUI controller if there is one; destruction undoes both. A language switch
// arrives in OnLanguageChanged, which renews title, own texts and caption and then fits the window
// again, since the new caption may be wider. The count is shared by all dialogs and changes only
// in ShowModal.
int Dialog::openModalCount = 0;
const wxColour Dialog::kCaptionColour(249, 158, 52);

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string FromWx(const wxString& text)
{
    // The buffer must outlive the copy in the next line, as data() points into it.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

Dialog::Dialog(wxWindow* parent, wxWindowID id, const std::string& titleKey, const wxPoint& position,
               const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, ToWx(Language::GetInstance()->Translate(titleKey)), position, size, style, name),
      AbstractControl(titleKey)
{
    AttachToLanguage();
    if (GuiController* controller = GuiController::GetExisting())
        controller->RegisterDialog(this);
}

Dialog::~Dialog()
{
    // GetExisting rather than GetInstance: a dialog destroyed after the controller must not bring
    // a new one into being.
    if (GuiController* controller = GuiController::GetExisting())
        controller->UnregisterDialog(this);
    DetachFromLanguage();
}

void Dialog::OnLanguageChanged()
{
    if (!GetLabelKey().empty())
        SetTitle(ToWx(Translated()));
    UpdateTexts();
    // Dialogs that never called InitLayoutWithButtons have no caption to renew.
    if (captionLabel)
    {
        captionLabel->SetLabel(ToWx(GetCaptionText(captionKey)));
        FitToCaption();
    }
}

std::string Dialog::GetCaptionText(const std::string& key) const
{
    return Language::GetInstance()->Translate(key);
}

void Dialog::InitLayoutWithButtons(wxWindow* content, wxSizer* buttons, const std::string& key,
                                   const wxColour& captionColour)
{
    captionKey = key;
    const wxBitmap band = GetResourceBitmap("dialog_caption_panel");
    captionPanel = new BitmapPanel(this, wxID_ANY, "", 0, band);
    captionPanel->SetBackgroundColour(captionColour);
    // Drawn on the band's picture; the dialog re-sets its text (GetCaptionText) on a switch.
    captionLabel = new TransparentLabel(captionPanel, wxID_STATIC, captionKey, false);
    captionLabel->SetLabel(ToWx(GetCaptionText(captionKey)));
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + 2);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    // Set before the band's height is measured below, which would otherwise be based on the
    // smaller, lighter font.
    captionLabel->SetFont(font);
    auto* captionSizer = new wxBoxSizer(wxHORIZONTAL);
    captionSizer->Add(captionLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, kCaptionBorder);
    captionPanel->SetSizer(captionSizer);
    // As high as its picture, unless the caption needs more.
    const int bandHeight = band.IsOk() ? band.GetHeight() : 0;
    // With a picture 40 high and a caption needing 52 the band gets 52; without a valid picture
    // the height is the caption's alone.
    captionPanel->SetMinSize(wxSize(-1, std::max(bandHeight, captionSizer->CalcMin().y)));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(captionPanel, 0, wxEXPAND);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* strip = new ColoredPanel(this, wxID_ANY, "", 0, captionColour);
    strip->SetMinSize(wxSize(kImageStripWidth, -1));
    middle->Add(strip, 0, wxEXPAND);
    if (content)
    {
        // A sizer places children of its own window, so content built under another parent has to
        // move to this dialog first.
        if (content->GetParent() != this)
            content->Reparent(this);
        // Proportion 1 gives the content all the width that the fixed strip leaves.
        middle->Add(content, 1, wxEXPAND);
    }
    top->Add(middle, 1, wxEXPAND);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    if (buttons)
    {
        top->AddSpacer(5);
        top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);
        top->AddSpacer(5);
    }
    SetSizer(top);
    FitToCaption();
}

void Dialog::FitToCaption()
{
    wxSizer* sizer = GetSizer();
    if (!sizer || !captionLabel)
        return;
    // Drops the cached size of the old text; the measurements below would otherwise use it.
    captionLabel->InvalidateBestSize();
    sizer->Layout();
    Fit();
    // Keeps 40 pixels beyond the caption's width: a caption of 300 makes a dialog that Fit left at
    // 280 grow to 340, while one of 400 stays as it is.
    const int wide = captionLabel->GetBestSize().x + 40;
    if (GetSize().x < wide)
        SetSize(wxSize(wide, GetSize().y));
    Layout();
}

int Dialog::ShowModal()
{
    // The controller's observers learn while a modal dialog is open (the controller may be
    // gone when the dialog ends: looked up again).
    ++openModalCount;
    if (GuiController* controller = GuiController::GetExisting())
        controller->OnModalDialogChanged(openModalCount);
    const int result = wxDialog::ShowModal();
    // Lowered before the notification, so observers get the number still open: when the inner of
    // two nested dialogs ends they receive 1.
    --openModalCount;
    if (GuiController* controller = GuiController::GetExisting())
        controller->OnModalDialogChanged(openModalCount);
    return result;
}
