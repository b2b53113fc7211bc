// The program's panels and picture controls.
#include "gui/controls/panels.h"

#include <wx/dcbuffer.h>

#include "base/subject/observer.h"
#include "gui/controls/browser.h"
#include "gui/controls/wx_text.h"

// The label key is only stored: nothing here attaches to the language service, so a derived panel
// that shows translated text must attach and detach by itself.
Panel::Panel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, style), AbstractControl(labelKey)
{
}

Panel::~Panel() = default;

ColoredPanel::ColoredPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                           const wxColour& colour)
    : Panel(parent, id, labelKey, style), colour_(colour)
{
    SetBackgroundColour(colour);
}

void ColoredPanel::SetColour(const wxColour& newColour)
{
    // The stored colour and the window's background are set together so that GetColour matches
    // what is drawn; the refresh repaints the area already on screen.
    colour_ = newColour;
    SetBackgroundColour(colour_);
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
    : Panel(parent, id, labelKey, style), bitmap_(bitmap)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style, which leaves the whole background to
    // the paint handler.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Only the height is fixed, the width stays free (-1). SetBitmap later swaps the picture
    // without touching this minimum.
    if (bitmap.IsOk())
        SetMinSize(wxSize(-1, bitmap.GetHeight()));
    Bind(wxEVT_PAINT, &BitmapPanel::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &BitmapPanel::OnEraseBackground, this);
}

void BitmapPanel::SetBitmap(const wxBitmap& newBitmap)
{
    bitmap_ = newBitmap;
    Refresh();
}

void BitmapPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // A width of zero would keep the loop below from advancing. For a picture 8 wide in a client
    // area of 100, x runs 0, 8, up to 96: 13 copies, the last one clipped.
    if (!bitmap_.IsOk() || bitmap_.GetWidth() <= 0)
        return;
    const wxSize size = GetClientSize();
    for (int x = 0; x < size.x; x += bitmap_.GetWidth())
        dc.DrawBitmap(bitmap_, x, 0, true);
}

BitmapButton::BitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxSize& size,
                           long style)
    : wxBitmapButton(parent, id, bitmap, wxDefaultPosition, size, style)
{
    Bind(wxEVT_BUTTON, &BitmapButton::OnPressed, this);
}

void BitmapButton::SetUrl(const std::string& address)
{
    url_ = address;
    SetCursor(url_.empty() ? wxNullCursor : wxCursor(wxCURSOR_HAND));
    SetToolTip(url_.empty() ? wxString() : ToWx(url_));
}

void BitmapButton::OnPressed(wxCommandEvent& event)
{
    if (url_.empty())
    {
        // Without an address the press travels on to the parent's handlers like that of a normal
        // button; a link's press ends here.
        event.Skip();
        return;
    }
    OpenUrlInBrowser(url_);
}

StaticBitmap::StaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, long style,
                           Observer* observer)
    : wxStaticBitmap(parent, id, bitmap, wxDefaultPosition, wxDefaultSize, style), observer_(observer)
{
    Bind(wxEVT_LEFT_UP, &StaticBitmap::OnClick, this);
}

void StaticBitmap::ReplaceBitmap(const wxBitmap& bitmap)
{
    SetBitmap(bitmap);
    // The cached best size belongs to the old picture and must be dropped before the parent's
    // layout asks for it.
    InvalidateBestSize();
    if (wxWindow* parent = GetParent())
        parent->Layout();
}

void StaticBitmap::OnClick(wxMouseEvent& event)
{
    // The observer is a plain pointer that is not owned, so it must outlive this control.
    if (observer_)
        observer_->UpdateNumber(GetId());
    event.Skip();
}
