// VideoWindow: a video's top-level window, its commands and dragging; VideoWindowHandle: its
// face towards the arrangement.
#include "gui/video/video_window.h"

#include <gtk/gtk.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <iterator>

#include "base/debug/debug.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/video/video_frame_panel.h"
#include "languages/service/language.h"

namespace
{

// Builds a frame around one picture panel and turns menu entries, shortcuts, drags and close
// requests into size changes, moves or calls through VideoWindowActions. Menu and shortcuts meet
// in OnMenu, which leads to RunCommand; Blocked holds them back while the wizard runs. The
// arrangement works through VideoWindowHandle, which forwards to the window while it exists. Both
// sides share lastPosition and inLayout: a move by the handle records its target in the window
// first, so that OnMove can tell it from a move by the user.
struct MenuEntry
{
    int id;
    const char* textKey;
    const char* helpKey;
    const char* icon;
    int kind; // 0 normal, 1 check, -1 separator
};

// The order here is the order in the menu. The ids must lie between OriginalSize and Close,
// because OnMenu passes on ids outside that range.
const MenuEntry kContextMenu[] = {
    {VideoWindowCommand::OriginalSize, "1:1", "Show video in original transmitted size", nullptr, 0},
    {0, nullptr, nullptr, nullptr, -1},
    {VideoWindowCommand::Small, "Small video window\tCtrl+1", "Scales to a small video window",
     "window_small_16_icon", 0},
    {VideoWindowCommand::Medium, "Medium video window\tCtrl+2", "Scales to a medium video window",
     "window_medium_16_icon", 0},
    {VideoWindowCommand::Large, "Large video window\tCtrl+3", "Scales to a large video window",
     "window_large_16_icon", 0},
    {VideoWindowCommand::ScaleUp, "Scale up\tCtrl++", "Scales up video window", "zoom_plus_16_icon", 0},
    {VideoWindowCommand::ScaleDown, "Scale down\tCtrl+-", "Scales down video window", "zoom_minus_16_icon",
     0},
    {0, nullptr, nullptr, nullptr, -1},
    {VideoWindowCommand::ShowAll, "Show All\tCtrl+L",
     "Show all video windows by getting them into foreground", nullptr, 0},
    {VideoWindowCommand::ArrangeAgain, "Arrange again\tCtrl+Y", "Arrange video windows again", nullptr, 0},
    {0, nullptr, nullptr, nullptr, -1},
    {VideoWindowCommand::AlwaysOnTop, "Always on top", "Always on top", nullptr, 1},
    {0, nullptr, nullptr, nullptr, -1},
    {VideoWindowCommand::ShowMainWindow, "Show Main Window", "Show main window by getting it into foreground",
     nullptr, 0},
    {VideoWindowCommand::MinimizeMainWindow, "Minimize Main Window", "Minimize main window", nullptr, 0},
    {0, nullptr, nullptr, nullptr, -1},
    {VideoWindowCommand::VideoControl, "Video control", "Video control", "video_options_16_icon", 0},
    {VideoWindowCommand::Close, "Close window\tCtrl+W", "Close window", "close_16_icon", 0},
};

// Indexed by the standby picture minus 1, so the order must follow the StandbyPicture constants:
// NoVideo is 2 and takes entry 1, "cannot".
const char* const kStandbyImages[] = {"standby_init", "cannot", "will_not", "not_allow", "no_main_speaker"};

const VideoSize kSmall{160, 120};
const VideoSize kMedium{320, 240};
const VideoSize kLarge{640, 480};

std::string WindowName(uint32_t userId)
{
    return userId == 0 ? std::string("videowindow preview") : "videowindow " + std::to_string(userId);
}

} // namespace

VideoWindow::VideoWindow(uint32_t userId, VideoFrameController* frames, VideoWindowActions actions)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 240),
              wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN, ToWx(WindowName(userId))),
      userId_(userId), frames_(frames), actions_(std::move(actions))
{
    panel_ = new VideoFramePanel(this, wxID_ANY, frames_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND);
    SetSizer(sizer);
    const wxSize outer = GetSize();
    const wxSize client = GetClientSize();
    // What the frame adds around its client area: an outer size of 300 by 240 with a client area
    // of 290 by 210 gives 10 by 30. A negative difference counts as 0. SetVideoSize below already
    // needs the value.
    decoration_ = VideoSize{std::max(outer.GetWidth() - client.GetWidth(), 0),
                            std::max(outer.GetHeight() - client.GetHeight(), 0)};
    SetVideoSize(kMedium, true);
    InitTitle();
    languageAttachment_.Attach(*Language::GetInstance(), languageWatcher_);
    panel_->SetUser(userId_);

    // These send the same ids as the menu entries and so arrive in OnMenu too, even before the
    // context menu has been built.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_CTRL, 'Z', VideoWindowCommand::ScaleUp),
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', VideoWindowCommand::ScaleDown),
        wxAcceleratorEntry(wxACCEL_CTRL, 'A', VideoWindowCommand::OriginalSize),
        wxAcceleratorEntry(wxACCEL_CTRL, 'W', VideoWindowCommand::Close),
        wxAcceleratorEntry(wxACCEL_CTRL, 'L', VideoWindowCommand::ShowAll),
        wxAcceleratorEntry(wxACCEL_CTRL, 'H', VideoWindowCommand::ShowMainWindow),
        wxAcceleratorEntry(wxACCEL_CTRL, 'N', VideoWindowCommand::MinimizeMainWindow),
        wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_ADD, VideoWindowCommand::ScaleUp),
        wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, VideoWindowCommand::ScaleDown),
        wxAcceleratorEntry(wxACCEL_CTRL, 'Y', VideoWindowCommand::ArrangeAgain),
        wxAcceleratorEntry(wxACCEL_CTRL, '1', VideoWindowCommand::Small),
        wxAcceleratorEntry(wxACCEL_CTRL, '2', VideoWindowCommand::Medium),
        wxAcceleratorEntry(wxACCEL_CTRL, '3', VideoWindowCommand::Large),
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));

    wxIconBundle icons;
    for (const char* name : {"user_16_icon", "user_enabled_icon2"})
    {
        const wxIcon icon = GetResourceIcon(name);
        if (icon.IsOk())
            icons.AddIcon(icon);
    }
    SetIcons(icons);

    Bind(wxEVT_CLOSE_WINDOW, &VideoWindow::OnClose, this);
    Bind(wxEVT_MENU, &VideoWindow::OnMenu, this);
    Bind(wxEVT_MOVE, &VideoWindow::OnMove, this);
    // The picture fills the window: its mouse is the window's.
    panel_->Bind(wxEVT_RIGHT_DOWN, &VideoWindow::OnRightDown, this);
    panel_->Bind(wxEVT_LEFT_DOWN, &VideoWindow::OnLeftDown, this);
    panel_->Bind(wxEVT_LEFT_UP, &VideoWindow::OnLeftUp, this);
    panel_->Bind(wxEVT_MOTION, &VideoWindow::OnMotion, this);
}

VideoWindow::~VideoWindow()
{
    // Detached first, so that a language change cannot call InitTitle on a window whose members
    // are being destroyed.
    languageAttachment_.Reset();
}

std::string VideoWindow::DumpFields() const
{
    return ",\"standby\":" + std::to_string(standby_) +
           ",\"inLayout\":" + (handle_ != nullptr && handle_->inLayout ? "true" : "false") +
           ",\"alwaysOnTop\":" + (alwaysOnTop_ ? "true" : "false");
}

bool VideoWindow::Blocked() const
{
    return actions_.commandsBlocked && actions_.commandsBlocked();
}

void VideoWindow::InitTitle()
{
    if (userId_ == 0)
    {
        SetTitle(ToWx(Translate("Preview")));
        return;
    }
    const std::string name = actions_.displayName ? actions_.displayName(userId_) : std::string();
    if (!name.empty())
        SetTitle(ToWx(name));
}

void VideoWindow::SetUser(uint32_t userId)
{
    // Set first, because InitTitle and ShowStandbyPicture read userId_ for the title and the
    // panel's user.
    userId_ = userId;
    SetName(ToWx(WindowName(userId)));
    InitTitle();
    ShowStandbyPicture(StandbyPicture::WaitingForVideo);
}

void VideoWindow::SetVideoSize(VideoSize video, bool withDecoration)
{
    // The decoration goes into the outer size alone; current_ keeps the bare video size. With a
    // decoration of 10 by 30, a video of 160 by 120 makes a window of 170 by 150.
    const VideoSize extra = withDecoration ? decoration_ : VideoSize{};
    SetSize(wxSize(video.width + extra.width, video.height + extra.height));
    current_ = video;
}

void VideoWindow::ShowStandbyPicture(int picture)
{
    // Numbers outside 1 to 5 would index past kStandbyImages, so they leave the picture and
    // standby_ unchanged.
    if (picture < StandbyPicture::WaitingForVideo || picture > StandbyPicture::NoMainSpeaker)
        return;
    panel_->ShowImage(GetResourceBitmap(kStandbyImages[picture - 1]), kStandbyImages[picture - 1]);
    Refresh(false);
    // Waiting for video and "cannot" give way to the member's first picture.
    if (picture == StandbyPicture::WaitingForVideo || picture == StandbyPicture::NoVideo)
        panel_->SetUser(userId_);
    standby_ = picture;
}

void VideoWindow::ApplyAlwaysOnTop(bool onTop)
{
    alwaysOnTop_ = onTop;
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(onTop ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
    // An existing menu has to follow here, since the call may come from the handle. One built
    // later takes its tick from alwaysOnTop_.
    if (contextMenu_)
    {
        if (wxMenuItem* item = contextMenu_->FindItem(VideoWindowCommand::AlwaysOnTop))
            item->Check(onTop);
    }
    Refresh();
}

void VideoWindow::MoveByLayout(wxPoint position)
{
    // Recorded before Move, because the move event may arrive during the call. OnMove compares
    // with this value and would otherwise take the arrangement's own move for the user's.
    layoutPosition_ = position;
    Move(position);
}

namespace
{
// One opener shared by all windows. As a static inside the function it is made at the first call,
// so it can be set before a window exists.
std::function<void(wxWindow*)>& VideoControlOpener()
{
    static std::function<void(wxWindow*)> opener;
    return opener;
}
} // namespace

void VideoWindow::SetVideoControlOpener(std::function<void(wxWindow* window)> opener)
{
    VideoControlOpener() = std::move(opener);
}

// Turns kContextMenu into a menu for the current user. The tick and the enabled state are applied
// after the loop, when the items can be found by id; the video control is looked up first, as it
// is left out for members.
void VideoWindow::BuildContextMenu()
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    contextMenu_.reset(factory->CreateMenu("Context Menu"));
    for (const MenuEntry& entry : kContextMenu)
    {
        if (entry.kind < 0)
        {
            contextMenu_->AppendSeparator();
            continue;
        }
        // The video control belongs to the preview only.
        if (entry.id == VideoWindowCommand::VideoControl && userId_ != 0)
            continue;
        MenuItem* item =
            factory->CreateMenuItem(contextMenu_.get(), entry.id, entry.textKey, entry.helpKey, entry.kind);
        if (entry.icon != nullptr && entry.kind == 0)
        {
            const wxBitmap image = GetResourceBitmap(entry.icon);
            if (image.IsOk())
                item->SetBitmap(image);
        }
        contextMenu_->Append(item);
    }
    contextMenu_->Check(VideoWindowCommand::AlwaysOnTop, alwaysOnTop_);
    // The video control window comes with the video settings.
    if (contextMenu_->FindItem(VideoWindowCommand::VideoControl))
        contextMenu_->Enable(VideoWindowCommand::VideoControl, static_cast<bool>(VideoControlOpener()));
}

wxMenu* VideoWindow::GetContextMenu()
{
    if (!contextMenu_)
        BuildContextMenu();
    return contextMenu_.get();
}

void VideoWindow::OnRightDown(wxMouseEvent& event)
{
    if (Blocked())
        return;
    PopupMenu(GetContextMenu(), panel_->ClientToScreen(event.GetPosition()) - GetScreenPosition());
}

void VideoWindow::OnMenu(wxCommandEvent& event)
{
    // The ids run from 7000 to 7012; others are skipped so that other handlers can still take
    // them.
    if (event.GetId() < VideoWindowCommand::OriginalSize || event.GetId() > VideoWindowCommand::Close)
    {
        event.Skip();
        return;
    }
    // A click flips the entry's tick before the event arrives, so IsChecked() is the wanted state.
    // With alwaysOnTop_ false and the entry now ticked, true differs from false and the window
    // goes on top. When both agree, the event goes on to RunCommand, which toggles the state.
    if (event.GetId() == VideoWindowCommand::AlwaysOnTop && event.IsChecked() != alwaysOnTop_)
    {
        if (!Blocked())
            ApplyAlwaysOnTop(event.IsChecked());
        return;
    }
    RunCommand(event.GetId());
}

void VideoWindow::SetOriginalSize()
{
    // Kept in transmitted_ because ScaleBy passes it to ScaledVideoSize on later steps. Until this
    // has run, ScaleBy works with the initial 320 by 240.
    transmitted_ = panel_->GetOriginalSize();
    SetVideoSize(transmitted_, true);
}

void VideoWindow::ScaleBy(int step)
{
    // Starts from the real outer size and not from current_, which does not follow when the user
    // drags the frame's border. SetVideoSize adds the decoration to the result again.
    const wxSize outer = GetSize();
    current_ =
        ScaledVideoSize(VideoSize{outer.GetWidth(), outer.GetHeight()}, decoration_, transmitted_, step);
    SetVideoSize(current_, true);
}

void VideoWindow::RunCommand(int id)
{
    if (Blocked())
        return;
    switch (id)
    {
    case VideoWindowCommand::OriginalSize:
        SetOriginalSize();
        break;
    case VideoWindowCommand::Small:
        SetVideoSize(kSmall, true);
        break;
    case VideoWindowCommand::Medium:
        SetVideoSize(kMedium, true);
        break;
    case VideoWindowCommand::Large:
        SetVideoSize(kLarge, true);
        break;
    case VideoWindowCommand::ScaleUp:
        ScaleBy(kScaleStep);
        break;
    case VideoWindowCommand::ScaleDown:
        ScaleBy(-kScaleStep);
        break;
    case VideoWindowCommand::AlwaysOnTop:
        ApplyAlwaysOnTop(!alwaysOnTop_);
        break;
    case VideoWindowCommand::VideoControl:
        if (userId_ == 0 && VideoControlOpener())
            VideoControlOpener()(this);
        break;
    case VideoWindowCommand::ShowAll:
        if (actions_.showAll)
            actions_.showAll();
        Raise();
        break;
    case VideoWindowCommand::ArrangeAgain:
        if (actions_.arrangeAgain)
            actions_.arrangeAgain();
        Raise();
        break;
    case VideoWindowCommand::ShowMainWindow:
        if (wxFrame* main = actions_.mainWindow ? actions_.mainWindow() : nullptr)
        {
            if (main->IsIconized())
                main->Iconize(false);
            if (!main->IsShown())
                main->Show();
            main->Raise();
        }
        SetFocus();
        break;
    case VideoWindowCommand::MinimizeMainWindow:
        if (wxFrame* main = actions_.mainWindow ? actions_.mainWindow() : nullptr;
            main && !main->IsIconized())
            main->Iconize(true);
        Raise();
        break;
    case VideoWindowCommand::Close:
        if (actions_.close)
            actions_.close(userId_);
        break;
    default:
        break;
    }
}

void VideoWindow::OnClose(wxCloseEvent& event)
{
    // The program's end destroys the window; a user's close only hides it.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    event.Veto();
    if (!Blocked() && actions_.close)
        actions_.close(userId_);
}

void VideoWindow::OnLeftDown(wxMouseEvent& event)
{
    panel_->SetCursor(wxCursor(wxCURSOR_SIZING));
    // The capture keeps motion events coming when the pointer leaves the panel during a fast drag.
    // The test avoids capturing twice.
    if (!panel_->HasCapture())
        panel_->CaptureMouse();
    // The pointer's distance from the window's corner, in screen coordinates. Pressed at 510, 430
    // with the window at 400, 300 it is 110, 130. With the pointer at 530, 440 OnMotion moves the
    // window to 420, 310, so the grabbed point stays under the pointer.
    grabOffset_ = panel_->ClientToScreen(event.GetPosition()) - GetPosition();
    dragging_ = true;
}

void VideoWindow::OnLeftUp(wxMouseEvent&)
{
    if (panel_->HasCapture())
        panel_->ReleaseMouse();
    panel_->SetCursor(wxNullCursor);
    dragging_ = false;
}

void VideoWindow::OnMotion(wxMouseEvent& event)
{
    // The button is tested as well as dragging_, so that a release that did not reach OnLeftUp
    // does not leave the window stuck to the pointer.
    if (!dragging_ || !event.LeftIsDown())
        return;
    // Plain Move, not MoveByLayout: layoutPosition_ stays as it was, so OnMove records the new
    // place as the user's.
    Move(panel_->ClientToScreen(event.GetPosition()) - grabOffset_);
}

void VideoWindow::OnMove(wxMoveEvent& event)
{
    event.Skip();
    // Moves before the handle is attached, such as during construction, have nowhere to be
    // recorded. The position of a minimized window is not one to remember.
    if (handle_ == nullptr || IsIconized())
        return;
    const wxPoint at = GetPosition();
    // The echo of MoveByLayout: inLayout must stay as the arrangement set it.
    if (at == layoutPosition_)
        return;
    // Not where the arrangement put it: the user moved it.
    handle_->lastPosition = VideoPoint{at.x, at.y};
    handle_->inLayout = false;
}

// ---- the handle ----

VideoWindowHandle::VideoWindowHandle(VideoWindow* window) : window_(window), userId_(window->GetUserId())
{
    window->SetHandle(this);
}

VideoWindowHandle::~VideoWindowHandle()
{
    VideoWindow* window = window_.get();
    // The weak reference turns null when the toolkit has destroyed the window first. One already
    // marked for deletion must not be destroyed twice.
    if (window == nullptr || window->IsBeingDeleted())
        return;
    // Detached first: a frame's Destroy only queues the deletion, and a move event arriving in
    // between would make OnMove write through a dead handle. Hide makes the window vanish at once.
    window->SetHandle(nullptr);
    window->Hide();
    window->Destroy();
}

VideoPoint VideoWindowHandle::GetPosition() const
{
    if (!window_)
        return lastPosition;
    const wxPoint at = window_->GetPosition();
    return VideoPoint{at.x, at.y};
}

VideoSize VideoWindowHandle::GetOuterSize() const
{
    if (!window_)
        return VideoSize{};
    const wxSize size = window_->GetSize();
    return VideoSize{size.GetWidth(), size.GetHeight()};
}

bool VideoWindowHandle::IsShown() const
{
    return window_ && window_->IsShown();
}

bool VideoWindowHandle::IsIconized() const
{
    return window_ && window_->IsIconized();
}

void VideoWindowHandle::Move(VideoPoint position)
{
    if (!IsIconized())
        lastPosition = position;
    // Cleared on each call, so a caller that places the window in the arrangement has to set
    // inLayout after Move, not before.
    inLayout = false;
    if (window_)
        window_->MoveByLayout(wxPoint(position.x, position.y));
}

void VideoWindowHandle::Show(bool show)
{
    if (!window_)
        return;
    // A video window that appears (a member joins, the preview starts) must not take the
    // keyboard from the window the user is typing in; it takes it only when clicked.
    if (show && !window_->IsShown())
    {
        window_->ShowWithoutActivating();
    }
    else
    {
        window_->Show(show);
    }
}

void VideoWindowHandle::Raise()
{
    // The toolkit's Raise() of a frame presents it, which also takes the keyboard focus; the
    // layout only puts windows on top of others, so it raises the frame's X window alone.
    if (!window_)
        return;
    // The native window exists only once the widget has been realized, so both pointers are
    // tested; before that there is nothing to raise.
    GtkWidget* widget = window_->GetHandle();
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (gdkWindow)
        gdk_window_raise(gdkWindow);
}

void VideoWindowHandle::Iconize(bool iconize)
{
    if (window_)
        window_->Iconize(iconize);
}

void VideoWindowHandle::SetVideoSize(VideoSize video, bool withDecoration)
{
    if (window_)
        window_->SetVideoSize(video, withDecoration);
}

void VideoWindowHandle::SetUser(uint32_t userId)
{
    // Kept apart from the window's own id, so that GetUserId still answers after the window is
    // gone.
    userId_ = userId;
    if (window_)
        window_->SetUser(userId);
}

uint32_t VideoWindowHandle::GetUserId() const
{
    return userId_;
}

void VideoWindowHandle::ShowStandbyPicture(int picture)
{
    if (window_)
        window_->ShowStandbyPicture(picture);
}

int VideoWindowHandle::GetStandbyPicture() const
{
    // 0 lies outside the picture range 1 to 5 and means that there is no window.
    return window_ ? window_->GetStandbyPicture() : 0;
}

void VideoWindowHandle::SetAlwaysOnTop(bool onTop)
{
    if (window_)
        window_->ApplyAlwaysOnTop(onTop);
}
