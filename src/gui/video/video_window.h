// VideoWindow: the top-level window that shows one video (the own preview or a member's), with
// its picture panel, standby pictures, size commands, context menu, shortcuts and dragging;
// VideoWindowHandle: the window as the video model's arrangement sees it.
#pragma once

#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/widget_dump_fields.h"
#include "gui/video/video_model.h"

class VideoFrameController;
class VideoFramePanel;
class VideoWindowHandle;
class wxMenu;

// Context menu commands (the window's own ids, offset from kFirstCommand).
namespace VideoWindowCommand
{
constexpr int kFirstCommand = 7000;
constexpr int OriginalSize = kFirstCommand + 0;
constexpr int Small = kFirstCommand + 1;
constexpr int Medium = kFirstCommand + 2;
constexpr int Large = kFirstCommand + 3;
constexpr int AlwaysOnTop = kFirstCommand + 4;
constexpr int ShowAll = kFirstCommand + 5;
constexpr int ArrangeAgain = kFirstCommand + 6;
constexpr int ShowMainWindow = kFirstCommand + 7;
constexpr int MinimizeMainWindow = kFirstCommand + 8;
constexpr int ScaleUp = kFirstCommand + 9;
constexpr int ScaleDown = kFirstCommand + 10;
constexpr int VideoControl = kFirstCommand + 11;
constexpr int Close = kFirstCommand + 12;
} // namespace VideoWindowCommand

// What a window does outside itself: the model's commands and the main window.
struct VideoWindowActions
{
    std::function<void(uint32_t userId)> close;
    std::function<void()> showAll;
    std::function<void()> arrangeAgain;
    std::function<wxFrame*()> mainWindow;
    // The member's display name (peer text, already made safe), empty when unknown.
    std::function<std::string(uint32_t userId)> displayName;
    // The configuration wizard runs: the window's commands do nothing.
    std::function<bool()> commandsBlocked;
};

// Lives on the GUI thread. Created hidden; shown, placed and hidden by the video model through
// its handle. Closing only hides it. Its name is "videowindow" plus "preview" or the member's
// id, which tests and screen readers see.
class VideoWindow : public wxFrame, public WidgetDumpFields
{
public:
    // What the preview's "Video control" entry opens, with the window as parent (the video
    // settings give it; none: the entry stays disabled).
    static void SetVideoControlOpener(std::function<void(wxWindow* window)> opener);

    static constexpr int kScaleStep = 16;

    VideoWindow(uint32_t userId, VideoFrameController* frames, VideoWindowActions actions);
    ~VideoWindow() override;

    void SetHandle(VideoWindowHandle* handle) { handle_ = handle; }
    uint32_t GetUserId() const { return userId_; }
    // A pooled window gets another member: title, standby picture 1 and its pictures.
    void SetUser(uint32_t userId);
    // The outer size becomes the video size plus, when asked, the frame decoration.
    void SetVideoSize(VideoSize video, bool withDecoration);
    VideoSize GetDecoration() const { return decoration_; }
    VideoSize GetTransmittedSize() const { return transmitted_; }
    void ShowStandbyPicture(int picture);
    int GetStandbyPicture() const { return standby_; }
    void ApplyAlwaysOnTop(bool onTop);
    bool IsAlwaysOnTop() const { return alwaysOnTop_; }
    // The position the arrangement moved the window to last; a move event elsewhere is the
    // user's and takes the window out of the arrangement.
    void MoveByLayout(wxPoint position);
    VideoFramePanel* GetPanel() const { return panel_; }
    // The context menu (made at the first right click or on request), for tests.
    wxMenu* GetContextMenu();
    // Runs a context-menu command as its entry or shortcut does.
    void RunCommand(int id);
    void ScaleBy(int step);
    void SetOriginalSize();

    // The standby picture, whether the window stands in the arrangement, always on top.
    std::string DumpFields() const override;

private:
    // The language service's notification: the preview's title follows the language.
    struct LanguageWatcher : Observer
    {
        explicit LanguageWatcher(VideoWindow* window) : window(window) {}
        void Update() override { window->InitTitle(); }
        VideoWindow* window;
    };

    void InitTitle();
    void OnClose(wxCloseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnMove(wxMoveEvent& event);
    void BuildContextMenu();
    bool Blocked() const;

    uint32_t userId_;
    VideoFrameController* frames_;
    VideoWindowActions actions_;
    VideoWindowHandle* handle_ = nullptr;
    VideoFramePanel* panel_ = nullptr;
    std::unique_ptr<wxMenu> contextMenu_;
    VideoSize decoration_;
    VideoSize transmitted_{320, 240};
    VideoSize current_{320, 240};
    int standby_ = StandbyPicture::WaitingForVideo;
    bool alwaysOnTop_ = false;
    wxPoint layoutPosition_{-100000, -100000};
    wxPoint grabOffset_;
    bool dragging_ = false;
    LanguageWatcher languageWatcher_{this};
    ScopedAttachment languageAttachment_;
};

// The window as the model's arrangement drives it. Owns its window: the handle's end destroys
// it (the program's end may have destroyed it first; the handle then does nothing).
class VideoWindowHandle : public VideoModelWindow
{
public:
    explicit VideoWindowHandle(VideoWindow* window);
    ~VideoWindowHandle() override;
    VideoWindowHandle(const VideoWindowHandle&) = delete;
    VideoWindowHandle& operator=(const VideoWindowHandle&) = delete;

    VideoWindow* GetWindow() const { return window_.get(); }

    VideoPoint GetPosition() const override;
    VideoSize GetOuterSize() const override;
    bool IsShown() const override;
    bool IsIconized() const override;
    void Move(VideoPoint position) override;
    void Show(bool show) override;
    void Raise() override;
    void Iconize(bool iconize) override;
    void SetVideoSize(VideoSize video, bool withDecoration) override;
    void SetUser(uint32_t userId) override;
    uint32_t GetUserId() const override;
    void ShowStandbyPicture(int picture) override;
    int GetStandbyPicture() const override;
    void SetAlwaysOnTop(bool onTop) override;

private:
    wxWeakRef<VideoWindow> window_;
    uint32_t userId_;
};
