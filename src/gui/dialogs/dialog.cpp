// Dialog: the program's dialog base.
#include "gui/dialogs/dialog.h"

#include <wx/arrstr.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "languages/service/language.h"

int Dialog::openModalCount = 0;
const wxColour Dialog::kCaptionColour(249, 158, 52);

namespace
{
std::vector<Dialog*>& LiveDialogs()
{
    static std::vector<Dialog*> dialogs;
    return dialogs;
}

std::function<void(int)>& ModalCountHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
} // namespace

const std::vector<Dialog*>& Dialog::GetLiveDialogs()
{
    return LiveDialogs();
}

void Dialog::SetModalCountHandler(std::function<void(int)> handler)
{
    ModalCountHandler() = std::move(handler);
}

void Dialog::TellModalCount()
{
    if (ModalCountHandler())
        ModalCountHandler()(openModalCount);
}

Dialog::Dialog(wxWindow* parent, wxWindowID id, const std::string& titleKey, const wxPoint& position,
               const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, ToWx(Translate(titleKey)), position, size, style, name), AbstractControl(titleKey)
{
    AttachToLanguage();
    LiveDialogs().push_back(this);
}

Dialog::~Dialog()
{
    std::vector<Dialog*>& dialogs = LiveDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    DetachFromLanguage();
}

void Dialog::OnLanguageChanged()
{
    if (!GetLabelKey().empty())
        SetTitle(ToWx(Translated()));
    UpdateTexts();
    if (captionLabel_)
    {
        captionLabel_->SetLabel(ToWx(GetCaptionText(captionKey_)));
        FitToCaption();
    }
}

std::string Dialog::GetCaptionText(const std::string& key) const
{
    return Translate(key);
}

void Dialog::InitLayoutWithButtons(wxWindow* content, wxSizer* buttons, const std::string& key,
                                   const wxColour& captionColour)
{
    captionKey_ = key;
    const wxBitmap band = GetResourceBitmap("dialog_caption_panel");
    captionPanel_ = new BitmapPanel(this, wxID_ANY, "", 0, band);
    captionPanel_->SetBackgroundColour(captionColour);
    // Drawn on the band's picture; the dialog re-sets its text (GetCaptionText) on a switch.
    captionLabel_ = new TransparentLabel(captionPanel_, wxID_STATIC, captionKey_, false);
    captionLabel_->SetLabel(ToWx(GetCaptionText(captionKey_)));
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + 2);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    captionLabel_->SetFont(font);
    auto* captionSizer = new wxBoxSizer(wxHORIZONTAL);
    captionSizer->Add(captionLabel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, kCaptionBorder);
    captionPanel_->SetSizer(captionSizer);
    // As high as its picture, unless the caption needs more.
    const int bandHeight = band.IsOk() ? band.GetHeight() : 0;
    captionPanel_->SetMinSize(wxSize(-1, std::max(bandHeight, captionSizer->CalcMin().y)));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(captionPanel_, 0, wxEXPAND);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* strip = new ColoredPanel(this, wxID_ANY, "", 0, captionColour);
    strip->SetMinSize(wxSize(kImageStripWidth, -1));
    middle->Add(strip, 0, wxEXPAND);
    if (content)
    {
        if (content->GetParent() != this)
            content->Reparent(this);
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
    if (!sizer || !captionLabel_)
        return;
    // The label's smallest size was taken with the font it was made with, and the toolkit
    // measures a label that is not shown yet with that font still; the caption's own larger
    // bold font is measured here, line by line, or the text is cut.
    captionLabel_->InvalidateBestSize();
    wxSize text = captionLabel_->GetBestSize();
    wxSize lines;
    for (const wxString& line : wxSplit(captionLabel_->GetLabel(), '\n', '\0'))
    {
        const wxSize extent = captionLabel_->GetTextExtent(line.empty() ? wxString("M") : line);
        lines.x = std::max(lines.x, extent.x);
        lines.y += extent.y;
    }
    text.IncTo(lines);
    captionLabel_->SetMinSize(text);
    sizer->Layout();
    Fit();
    const int wide = text.x + 2 * kCaptionBorder + 10;
    if (GetSize().x < wide)
        SetSize(wxSize(wide, GetSize().y));
    Layout();
}

int Dialog::ShowModal()
{
    // The handler's owner learns while a modal dialog is open (it may be gone when the dialog
    // ends: the handler is looked up again).
    ++openModalCount;
    ++showModalDepth_;
    TellModalCount();
    const int result = wxDialog::ShowModal();
    --showModalDepth_;
    --openModalCount;
    TellModalCount();
    return result;
}

Dialog* Dialog::GetTopModalDialog()
{
    const std::vector<Dialog*>& dialogs = LiveDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
    {
        if ((*it)->IsModal())
            return *it;
    }
    return nullptr;
}
