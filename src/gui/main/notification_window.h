// NotificationWindow: a small pop-up that slides in at the corner of the screen with a short message.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <string>

// Made by GuiController::ShowNotification. It takes the lowest free place above the
// screen's bottom-right corner (the work area), slides up into it, stays for its display time
// (counted in the GUI's 100 ms ticks) and then goes away by itself; a click ends it at once.
// It never takes the focus from the window the user works in.
class NotificationWindow : public wxFrame
{
public:
    // Ticks of 100 ms that a notification stays.
    static constexpr int kDisplayTicks = 60;

    // title and text are shown as given; image names the picture: "invite_icon", "leave_icon"
    // and "filetransfer_icon" come from the icon theme, other names from the program's
    // resources (a plain information mark when it has none of that name). slot: the place counted from
    // the bottom (0 the lowest). bottomFor gives the bottom edge (screen y) of its place from the
    // work area's bottom edge and the window's height.
    using BottomFor = std::function<int(int areaBottom, int height)>;
    NotificationWindow(const std::string& title, const std::string& text, const std::string& image, int slot,
                       const BottomFor& bottomFor);
    ~NotificationWindow() override;

    const std::string& GetTitleText() const { return title_; }
    const std::string& GetText() const { return text_; }
    int GetSlot() const { return slot_; }
    const wxBitmap& GetPicture() const { return picture_; }
    // Where the window ends its slide (screen coordinates).
    wxPoint GetTargetPosition() const { return target_; }

    // One 100 ms tick: false once the display time is over (the window is then closing).
    bool Tick();
    // Ends the window now.
    void Dismiss();

private:
    void OnSlideTimer(wxTimerEvent& event);
    void OnClick(wxMouseEvent& event);
    void BindClick(wxWindow* window);

    std::string title_;
    std::string text_;
    int slot_;
    int ticksLeft_ = kDisplayTicks;
    bool dismissed_ = false;
    wxPoint target_;
    wxBitmap picture_;
    wxTimer slideTimer_;
};
