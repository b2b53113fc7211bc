// VideoLayout: the automatic arrangement of the video windows (preview and member windows) in
// rows or columns inside the work area, with the pool of departed members' windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct VideoPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const VideoPoint& o) const { return x == o.x && y == o.y; }
};

struct VideoSize
{
    int width = 0;
    int height = 0;
    bool operator==(const VideoSize& o) const { return width == o.width && height == o.height; }
};

// Left, top, and the first column and row outside on the right and at the bottom.
struct VideoRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the arrangement needs of a video window. The toolkit's window implements it; the
// layout tests use a window without a display.
class LayoutWindow
{
public:
    virtual ~LayoutWindow() = default;

    virtual VideoPoint GetPosition() const = 0;
    virtual VideoSize GetOuterSize() const = 0;
    virtual bool IsShown() const = 0;
    virtual bool IsIconized() const = 0;
    // A move records the last position (when not iconized) and clears the in-layout flag:
    // a window the user moved is no longer where the arrangement put it.
    virtual void Move(VideoPoint position) = 0;
    virtual void Show(bool show) = 0;
    virtual void Raise() = 0;
    virtual void Iconize(bool iconize) = 0;
    // The outer size becomes the video size, plus the frame decoration when asked.
    virtual void SetVideoSize(VideoSize video, bool withDecoration) = 0;
    // A pooled window gets another member.
    virtual void SetUser(uint32_t userId) = 0;
    virtual uint32_t GetUserId() const = 0;

    // The window's place in the layout chain, kept by VideoLayout.
    LayoutWindow* predecessor = nullptr;
    LayoutWindow* successor = nullptr;
    int layoutIndex = -1;
    bool inLayout = false;
    // The position after the last move while not iconized.
    VideoPoint lastPosition;
};

// How the windows are arranged (the gui/video/windows/ settings).
struct VideoLayoutOptions
{
    bool rows = true;
    bool leftToRight = true;
    bool topToBottom = true;
    bool arrangePreview = true;
    bool startPositionSelf = false;
    bool autoReArrange = false;
    VideoSize commonSize{320, 240};
    VideoPoint firstMemberPosition{-1, -1};
};

// Lives on the GUI thread. Owns the member windows and the pool; the preview belongs to the
// caller and lives longer than the layout.
class VideoLayout
{
public:
    using WindowFactory = std::function<std::unique_ptr<LayoutWindow>(uint32_t userId)>;

    VideoLayout(LayoutWindow& preview, WindowFactory factory);
    ~VideoLayout();
    VideoLayout(const VideoLayout&) = delete;
    VideoLayout& operator=(const VideoLayout&) = delete;

    void SetOptions(const VideoLayoutOptions& options) { this->options_ = options; }
    const VideoLayoutOptions& GetOptions() const { return options_; }
    void SetWorkArea(const VideoRect& area) { workArea_ = area; }
    const VideoRect& GetWorkArea() const { return workArea_; }
    void SetInConference(bool inConference) { this->inConference_ = inConference; }

    // The corner where the arrangement begins for a window of this window's size.
    VideoPoint GetFirstLayoutPosition(const LayoutWindow& window) const;
    // Places the window behind the last laid-out one.
    void SetNextLayoutPosition(LayoutWindow& window);
    // Puts member window [index] into the arrangement; true when it is part of it now.
    bool LayoutVideoWindow(int index, bool restore, bool show, bool resize);
    // Lays every shown window out again from the start; the pool is emptied.
    void ArrangeVideoWindows(bool restore, bool resize);
    // Takes a window out of the chain (nothing when it is not in the arrangement).
    void UnlayoutVideoWindow(LayoutWindow& window);

    // A member's window: a pooled one (keeping its place) or a new one. Hidden windows stay
    // hidden; with hidden false the window is shown where it is, or laid out.
    LayoutWindow* AddMemberWindow(uint32_t userId, bool hidden);
    // The member's window leaves: pooled in its place, or destroyed.
    void RemoveMemberWindow(uint32_t userId);
    // Shows a member window: raised when it stands in the arrangement, else laid out.
    void ShowMemberWindow(LayoutWindow& window, int index);
    void HideMemberWindow(LayoutWindow& window);
    // The preview leaves the arrangement (hidden).
    void HidePreview();
    // Every member and pooled window is destroyed; the chain is empty.
    void Reset();

    LayoutWindow* FindMemberWindow(uint32_t userId, int* index = nullptr) const;
    const std::vector<std::unique_ptr<LayoutWindow>>& MemberWindows() const { return members_; }
    size_t PoolSize() const { return pool_.size(); }
    int LaidOutCount() const { return laidOutCount_; }
    LayoutWindow* LastLaidOut() const { return lastLaidOut_; }
    LayoutWindow* LayoutStart() const { return startKind_ == Start::Window ? start_ : nullptr; }
    bool StartRemoved() const { return startKind_ == Start::Removed; }
    int CountShownMemberWindows() const;

private:
    enum class Start
    {
        None,
        Window,
        Removed
    };
    struct StartRef
    {
        Start kind = Start::None;
        LayoutWindow* window = nullptr;
    };

    // What placing a window behind the last laid-out one reads: where the chain starts (the
    // start window, or the kept place of a removed one), the corners a new row or column
    // begins at, the window it goes behind (the last laid out, else the start) and its size.
    struct Placement
    {
        VideoPoint startPosition;
        VideoSize startSize;
        bool startVisible = false;
        VideoPoint wrapFirst;
        VideoPoint wrapLast;
        bool hasPrevious = false;
        VideoPoint behindPosition;
        VideoSize behindSize;
        VideoSize size;
    };
    Placement GetPlacement(const LayoutWindow& window) const;
    VideoPoint NextInRow(const Placement& placement) const;
    VideoPoint NextInColumn(const Placement& placement) const;
    // The parts of LayoutVideoWindow: the chain's start for window [index], the start
    // window's own placement, and a window placed behind the last one.
    StartRef TakeLayoutStart(LayoutWindow& window, int index);
    bool PlaceStartWindow(LayoutWindow& window, const StartRef& oldStart, bool show);
    void PlaceBehindLast(LayoutWindow& window);

    LayoutWindow* TakeUnusedVideoWindow(LayoutWindow* wanted);
    bool IsPooled(const LayoutWindow* window) const;
    // Makes sure no link, start or last-laid-out refers to a window about to be destroyed.
    void Forget(LayoutWindow& window);
    void DestroyPooled(LayoutWindow* window);
    void MoveKeepingIconized(LayoutWindow& window, VideoPoint position);
    void KeepRemovedStart(LayoutWindow& window);
    VideoPoint ClampIntoWorkArea(VideoPoint position, VideoSize size) const;

    LayoutWindow& preview_;
    WindowFactory factory_;
    VideoLayoutOptions options_;
    VideoRect workArea_{0, 0, 1024, 768};
    bool inConference_ = false;

    std::vector<std::unique_ptr<LayoutWindow>> members_;
    std::vector<std::unique_ptr<LayoutWindow>> pool_;

    Start startKind_ = Start::None;
    LayoutWindow* start_ = nullptr;
    VideoPoint keptStartPosition_;
    VideoSize keptStartSize_;
    bool keptStartVisible_ = false;
    LayoutWindow* lastLaidOut_ = nullptr;
    int laidOutCount_ = 0;
};

// The video area after "Scale up" (+16) or "Scale down" (-16): the width grows or shrinks by
// the step, the height follows the transmitted picture's aspect. The width never falls below
// the step and a transmitted width of 0 keeps the current aspect.
VideoSize ScaledVideoSize(VideoSize outer, VideoSize decoration, VideoSize transmitted, int step);
