// NotificationWindow: layout, place, slide and end of a notification pop-up.
#include "gui/main/notification_window.h"

#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "gui/controls/tool_bars.h"
#include "gui/dialogs/dialog.h"
#include "gui/main/gui_controller.h"

namespace
{
constexpr int kWidth = 280;
constexpr int kMargin = 8;
constexpr int kSlideStepMs = 20;
constexpr int kSlideStepPixels = 12;
const wxColour kBackground(255, 250, 235);
const wxColour kFrame(249, 158, 52);

constexpr int kPicturePixels = 32;

// The pictures the pop-ups name, drawn from the desktop's icon theme: the resource set holds
// only plain stand-in marks of these names. The letter stands in where the theme has no icon.
struct ThemePicture
{
    const char* image;
    const char* themeIcon;
    char letter;
};
const ThemePicture kThemePictures[] = {
    {"invite_icon", "contact-new", '+'},         // a member joined
    {"leave_icon", "system-log-out", '-'},       // a member left
    {"filetransfer_icon", "document-send", 'F'}, // a file was received or sent
};

wxBitmap ImageFor(const std::string& name)
{
    for (const ThemePicture& picture : kThemePictures)
    {
        if (name == picture.image)
            return ThemeToolImage(picture.themeIcon, picture.letter, kPicturePixels);
    }
    if (!name.empty())
    {
        // A picture the resources do not hold is no error: the plain mark stands in.
        wxLogNull quiet;
        wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap(ToWx(name));
        if (bitmap.IsOk())
            return bitmap;
    }
    return wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX);
}
} // namespace

NotificationWindow::NotificationWindow(const std::string& title, const std::string& text,
                                       const std::string& image, int slot, const BottomFor& bottomFor)
    : wxFrame(nullptr, wxID_ANY, ToWx(title.empty() ? std::string("VORLAN") : title), wxDefaultPosition,
              wxDefaultSize, wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxBORDER_SIMPLE,
              "notification"),
      title_(title), text_(text), slot_(slot), slideTimer_(this)
{
    SetBackgroundColour(kFrame);
    auto* panel = new wxPanel(this, wxID_ANY);
    panel->SetBackgroundColour(kBackground);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    picture_ = ImageFor(image);
    auto* picture = new wxStaticBitmap(panel, wxID_ANY, picture_);
    row->Add(picture, 0, wxALL, kMargin);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Heading and message wrap beside the picture: a long title is never cut at the edge.
    const int textWidth = kWidth - 3 * kMargin - picture->GetBestSize().x;
    if (!title.empty())
    {
        auto* heading = new wxStaticText(panel, wxID_ANY, ToWx(title));
        heading->SetFont(heading->GetFont().Bold());
        heading->Wrap(textWidth);
        column->Add(heading, 0, wxBOTTOM, kMargin / 2);
        BindClick(heading);
    }
    auto* message = new wxStaticText(panel, wxID_ANY, ToWx(text));
    message->Wrap(textWidth);
    column->Add(message, 0);
    row->Add(column, 1, wxTOP | wxBOTTOM | wxRIGHT, kMargin);
    panel->SetSizer(row);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND | wxALL, 2);
    SetSizer(outer);
    SetClientSize(wxSize(kWidth, std::max(outer->GetMinSize().y, 60)));
    BindClick(this);
    BindClick(panel);
    BindClick(picture);
    BindClick(message);

    // Its place at the work area's right edge, as high as its own height needs.
    int displayIndex = wxDisplay::GetFromPoint(wxGetMousePosition());
    const wxRect area = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : unsigned(displayIndex)).GetClientArea();
    const wxSize size = GetSize();
    target_ = wxPoint(area.GetRight() - size.x - kMargin, bottomFor(area.GetBottom(), size.y) - size.y);
    Move(target_.x, std::min(area.GetBottom(), target_.y + size.y));
    Bind(wxEVT_TIMER, &NotificationWindow::OnSlideTimer, this);
    ShowWithoutActivating();
    slideTimer_.Start(kSlideStepMs);
}

NotificationWindow::~NotificationWindow()
{
    slideTimer_.Stop();
    if (GuiController* controller = GuiController::GetExisting())
        controller->OnNotificationClosed(this);
}

void NotificationWindow::BindClick(wxWindow* window)
{
    window->Bind(wxEVT_LEFT_DOWN, &NotificationWindow::OnClick, this);
}

void NotificationWindow::OnSlideTimer(wxTimerEvent& event)
{
    (void)event;
    const wxPoint now = GetPosition();
    if (now.y <= target_.y)
    {
        slideTimer_.Stop();
        return;
    }
    Move(target_.x, std::max(target_.y, now.y - kSlideStepPixels));
}

bool NotificationWindow::Tick()
{
    if (dismissed_)
        return false;
    if (--ticksLeft_ > 0)
        return true;
    Dismiss();
    return false;
}

void NotificationWindow::Dismiss()
{
    if (dismissed_)
        return;
    dismissed_ = true;
    slideTimer_.Stop();
    // Its place is free for the next one at once.
    if (GuiController* controller = GuiController::GetExisting())
        controller->OnNotificationClosed(this);
    Hide();
    Destroy();
}

void NotificationWindow::OnClick(wxMouseEvent& event)
{
    (void)event;
    Dismiss();
}
