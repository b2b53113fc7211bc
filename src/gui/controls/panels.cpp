// The program's panels and picture controls.
#include "gui/controls/panels.h"

#include <wx/dcbuffer.h>

#include "base/subject/observer.h"
#include "gui/controls/browser.h"
#include "gui/controls/wx_text.h"

Panel::Panel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, style), AbstractControl(labelKey)
{
}

Panel::~Panel() = default;

ColoredPanel::ColoredPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                           const wxColour& colour)
    : Panel(parent, id, labelKey, style), colour(colour)
{
    SetBackgroundColour(colour);
}

void ColoredPanel::SetColour(const wxColour& newColour)
{
    colour = newColour;
    SetBackgroundColour(colour);
    Refresh();
}

ColoredScrolledWindow::ColoredScrolledWindow(wxWindow* parent, wxWindowID id, const wxColour& colour,
                                             long style)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
    SetBackgroundColour(colour);
    SetScrollRate(2, 2);
}

BitmapPanel::BitmapPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                         const wxBitmap& bitmap)
    : Panel(parent, id, labelKey, style), bitmap(bitmap)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (bitmap.IsOk())
        SetMinSize(wxSize(-1, bitmap.GetHeight()));
    Bind(wxEVT_PAINT, &BitmapPanel::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &BitmapPanel::OnEraseBackground, this);
}

void BitmapPanel::SetBitmap(const wxBitmap& newBitmap)
{
    bitmap = newBitmap;
    Refresh();
}

void BitmapPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!bitmap.IsOk() || bitmap.GetWidth() <= 0)
        return;
    const wxSize size = GetClientSize();
    for (int x = 0; x < size.x; x += bitmap.GetWidth())
        dc.DrawBitmap(bitmap, x, 0, true);
}

BitmapButton::BitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxSize& size,
                           long style)
    : wxBitmapButton(parent, id, bitmap, wxDefaultPosition, size, style)
{
    Bind(wxEVT_BUTTON, &BitmapButton::OnPressed, this);
}

void BitmapButton::SetUrl(const std::string& address)
{
    url = address;
    SetCursor(url.empty() ? wxNullCursor : wxCursor(wxCURSOR_HAND));
    SetToolTip(url.empty() ? wxString() : ToWx(url));
}

void BitmapButton::OnPressed(wxCommandEvent& event)
{
    if (url.empty())
    {
        event.Skip();
        return;
    }
    OpenUrlInBrowser(url);
}

StaticBitmap::StaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, long style,
                           Observer* observer)
    : wxStaticBitmap(parent, id, bitmap, wxDefaultPosition, wxDefaultSize, style), observer(observer)
{
    Bind(wxEVT_LEFT_UP, &StaticBitmap::OnClick, this);
}

void StaticBitmap::ReplaceBitmap(const wxBitmap& bitmap)
{
    SetBitmap(bitmap);
    InvalidateBestSize();
    if (wxWindow* parent = GetParent())
        parent->Layout();
}

void StaticBitmap::OnClick(wxMouseEvent& event)
{
    if (observer)
        observer->UpdateNumber(GetId());
    event.Skip();
}
