// The program's panels and picture controls: plain, coloured, scrolled and picture panels,
// bitmap buttons (optionally links) and static pictures.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>

#include <string>

#include "gui/controls/controls.h"

class Observer;

// A toolkit panel with a label key; it does not follow the language itself.
class Panel : public wxPanel, public AbstractControl
{
public:
    Panel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = wxTAB_TRAVERSAL);
    ~Panel() override;
    void OnLanguageChanged() override {}
};

// A panel on a background colour.
class ColoredPanel : public Panel
{
public:
    ColoredPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                 const wxColour& colour);
    // Sets the background and repaints.
    void SetColour(const wxColour& colour);
    const wxColour& GetColour() const { return colour_; }

private:
    wxColour colour_;
};

// A scrolled window on a background colour, scrolling 2 by 2 pixels.
class ColoredScrolledWindow : public wxScrolledWindow
{
public:
    ColoredScrolledWindow(wxWindow* parent, wxWindowID id, const wxColour& colour, long style = wxVSCROLL);
};

// A panel that draws a picture as its background, repeated across its width (a caption band
// is as high as its picture).
class BitmapPanel : public Panel
{
public:
    BitmapPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                const wxBitmap& bitmap);
    const wxBitmap& GetBitmap() const { return bitmap_; }
    void SetBitmap(const wxBitmap& newBitmap);

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    wxBitmap bitmap_;
};

// A button showing a picture; with an address set it is a link that opens the address in the
// browser when pressed (only http: and https: addresses are opened).
class BitmapButton : public wxBitmapButton
{
public:
    BitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxSize& size = wxDefaultSize,
                 long style = 0);
    void SetUrl(const std::string& address);
    const std::string& GetUrl() const { return url_; }

private:
    void OnPressed(wxCommandEvent& event);

    std::string url_;
};

// A static picture that can replace its bitmap; a click tells the observer (or none) through
// UpdateNumber with the window id.
class StaticBitmap : public wxStaticBitmap
{
public:
    StaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, long style = 0,
                 Observer* observer = nullptr);
    void ReplaceBitmap(const wxBitmap& bitmap);

private:
    void OnClick(wxMouseEvent& event);

    Observer* observer_;
};
