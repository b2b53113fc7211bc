// MemberRowPanel: a member row's controls, its theme images and its clicks.
#include "gui/conference_control/member_row_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/controls/accessibility.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
constexpr int kRoleButtonId = 330;
constexpr int kStaticId = 5105;
constexpr int kImagePixels = 16;

wxColour ToColour(const MemberRgb& rgb)
{
    return {rgb.red, rgb.green, rgb.blue};
}
} // namespace

wxBitmap MemberRowPanel::RowImage(const std::string& name)
{
    return name.empty() ? wxBitmap() : GetResourceBitmap(name);
}

MemberRowPanel::MemberRowPanel(wxWindow* parent, const MemberRow& row, Actions actions)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "memberRow"),
      userId_(row.userId), actions_(std::move(actions))
{
    role_ = new wxBitmapButton(this, kRoleButtonId, RowImage("user_16"), wxDefaultPosition, wxDefaultSize,
                               wxBORDER_NONE, wxDefaultValidator, "memberRole");
    name_ = new wxStaticText(this, kStaticId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxST_ELLIPSIZE_END, "memberName");
    name_->SetMinSize(wxSize(120, 30));
    icons_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "memberMedia");
    audio_ = new wxStaticBitmap(icons_, kStaticId, wxBitmap(), wxDefaultPosition,
                                wxSize(kImagePixels, kImagePixels), 0, "memberAudio");
    video_ = new wxStaticBitmap(icons_, kStaticId, wxBitmap(), wxDefaultPosition,
                                wxSize(kImagePixels, kImagePixels), 0, "memberVideo");
    auto* iconSizer = new wxBoxSizer(wxHORIZONTAL);
    iconSizer->Add(audio_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    iconSizer->Add(video_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    icons_->SetSizer(iconSizer);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->AddSpacer(5);
    sizer->Add(role_, 0, wxALIGN_CENTER_VERTICAL);
    sizer->AddSpacer(10);
    sizer->Add(name_, 1, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    sizer->AddSpacer(10);
    sizer->Add(icons_, 0, wxEXPAND);
    SetSizer(sizer);

    for (wxWindow* window :
         {static_cast<wxWindow*>(this), static_cast<wxWindow*>(name_), static_cast<wxWindow*>(icons_),
          static_cast<wxWindow*>(audio_), static_cast<wxWindow*>(video_)})
    {
        // A quick second click arrives as a double click; it flips the selection back.
        window->Bind(wxEVT_LEFT_DOWN, &MemberRowPanel::OnClick, this);
        window->Bind(wxEVT_LEFT_DCLICK, &MemberRowPanel::OnClick, this);
    }
    Bind(wxEVT_CHAR_HOOK, &MemberRowPanel::OnKey, this);
    role_->Bind(wxEVT_BUTTON,
                [this](wxCommandEvent&)
                {
                    if (actions_.toggleVideo)
                        actions_.toggleVideo(userId_);
                });
    ShowRow(row);
}

void MemberRowPanel::SetImage(wxStaticBitmap* icon, const std::string& name, std::string& shown)
{
    if (name == shown && icon->GetLabel() == ToWx(name))
        return;
    shown = name;
    icon->SetBitmap(RowImage(name));
    // The image's name stands in its label: screen readers and the widget dump read it.
    icon->SetLabel(ToWx(name));
}

void MemberRowPanel::ShowRow(const MemberRow& row)
{
    const wxColour background = ToColour(row.background);
    SetBackgroundColour(background);
    icons_->SetBackgroundColour(background);
    role_->SetBackgroundColour(background);

    // A label, tool tip or name set again is announced to screen readers as a change: each is
    // set only when it differs from what the row shows.
    const wxString name = ToWx(row.name);
    if (name_->GetLabel() != name)
        name_->SetLabel(name);
    name_->SetForegroundColour(ToColour(row.colour));
    wxFont font = name_->GetFont();
    const wxFontWeight weight = row.own ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL;
    if (font.GetWeight() != weight)
    {
        font.SetWeight(weight);
        name_->SetFont(font);
    }
    // The row's accessible name is the member's name, its description the tool tip.
    if (GetLabel() != name)
        SetLabel(name);

    if (row.role != roleShown_)
    {
        roleShown_ = row.role;
        role_->SetBitmap(RowImage(row.role.empty() ? "user_16" : row.role));
        role_->SetLabel(ToWx(row.role));
    }
    const std::string roleTip = Translate("Show or hide video of conference member");
    if (role_->GetToolTipText() != ToWx(roleTip))
        role_->SetToolTip(ToWx(roleTip));
    // Screen readers name the button by what it does and whose video it is.
    SetAccessibleName(role_, roleTip + ": " + row.name);
    SetImage(audio_, row.media.audio, audioShown_);
    SetImage(video_, row.media.video, videoShown_);
    icons_->Show(!row.mediaHidden);

    if (row.toolTip != toolTip_)
    {
        toolTip_ = row.toolTip;
        SetToolTip(ToWx(row.toolTip));
        name_->SetToolTip(ToWx(row.toolTip));
    }
    Layout();
    Refresh();
}

void MemberRowPanel::OnClick(wxMouseEvent& event)
{
    if (actions_.click)
        actions_.click(userId_);
    event.Skip();
}

void MemberRowPanel::OnKey(wxKeyEvent& event)
{
    // Space on the focused row works as a click; the role button keeps its own Space.
    if (event.GetKeyCode() == WXK_SPACE && FindFocus() == this && actions_.click)
    {
        actions_.click(userId_);
        return;
    }
    event.Skip();
}
