// VideoLayout: the arrangement of the video windows, their layout chain and the pool.
#include "gui/video/video_layout.h"

#include <algorithm>

#include "base/debug/debug.h"

// A broken expectation of the chain: logged in the assertion form, processing goes on.
#define LAYOUT_ASSERT(...) Debug::AssertAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

namespace
{
// Arranges the preview and the member windows in rows or columns inside the work area. Windows in
// the arrangement form a chain through predecessor and successor: it begins at start_, and
// lastLaidOut_ names the window the next one goes behind. LayoutVideoWindow settles the start
// first, then places either the start window itself or a window behind the last one, and
// ArrangeVideoWindows repeats this from member index 0. A window whose member leaves the middle of
// the chain stays hidden in the pool and holds its place for a newcomer. Links to a window must go
// before the window does.
constexpr int kMinScaledWidth = 160;
}

VideoLayout::VideoLayout(LayoutWindow& preview, WindowFactory factory)
    : preview_(preview), factory_(std::move(factory))
{
}

VideoLayout::~VideoLayout()
{
    // The preview outlives the layout, so Reset also clears the preview's links when it is the
    // start; they would otherwise point at destroyed windows.
    Reset();
}

VideoPoint VideoLayout::GetFirstLayoutPosition(const LayoutWindow& window) const
{
    // The result depends on the current outer size, so a window is resized before this is asked:
    // right to left in an area ending at 1024, a window 330 wide starts at x 694.
    const VideoSize size = window.GetOuterSize();
    VideoPoint position;
    position.x = options_.leftToRight ? workArea_.left : workArea_.right - size.width;
    position.y = options_.topToBottom ? workArea_.top : workArea_.bottom - size.height;
    return position;
}

VideoPoint VideoLayout::ClampIntoWorkArea(VideoPoint p, VideoSize size) const
{
    // The right and bottom limits are applied last and therefore win for a window larger than the
    // area: width 1100 in 0 to 1024 gives x -76.
    p.x = std::max(p.x, workArea_.left);
    if (p.x + size.width > workArea_.right)
        p.x = workArea_.right - size.width;
    p.y = std::max(p.y, workArea_.top);
    if (p.y + size.height > workArea_.bottom)
        p.y = workArea_.bottom - size.height;
    return p;
}

VideoLayout::Placement VideoLayout::GetPlacement(const LayoutWindow& window) const
{
    Placement pl;
    // Needs a start, present or removed; SetNextLayoutPosition checks that before calling, because
    // start_ is null for Start::None.
    if (startKind_ == Start::Removed)
    {
        pl.startPosition = keptStartPosition_;
        pl.startSize = keptStartSize_;
        pl.startVisible = keptStartVisible_;
    }
    else
    {
        pl.startPosition = start_->lastPosition;
        pl.startSize = start_->GetOuterSize();
        pl.startVisible = start_->IsShown() && !start_->IsIconized();
    }

    // New rows and columns begin at the edges of the work area, or, with startPositionSelf, in
    // line with the edges of the start window.
    pl.wrapFirst = VideoPoint{workArea_.left, workArea_.top};
    pl.wrapLast = VideoPoint{workArea_.right, workArea_.bottom};
    if (options_.startPositionSelf)
    {
        pl.wrapFirst = pl.startPosition;
        pl.wrapLast =
            VideoPoint{pl.startPosition.x + pl.startSize.width, pl.startPosition.y + pl.startSize.height};
    }

    const LayoutWindow* previous = lastLaidOut_;
    pl.hasPrevious = previous != nullptr;
    if (previous)
    {
        pl.behindPosition = previous->GetPosition();
        pl.behindSize = previous->GetOuterSize();
        if (pl.behindSize.width <= 0 || pl.behindSize.height <= 0)
            LAYOUT_ASSERT("old video window does not have a size");
    }
    else
    {
        pl.behindPosition = pl.startPosition;
        // A start that is not visible keeps behindSize at zero, so the first window placed left to
        // right in a row lands on the start's own place instead of beside it.
        if (pl.startVisible)
            pl.behindSize = pl.startSize;
    }
    pl.size = window.GetOuterSize();
    if (pl.size.width <= 0 || pl.size.height <= 0)
        LAYOUT_ASSERT("new video window does not have a size");
    return pl;
}

VideoPoint VideoLayout::NextInRow(const Placement& pl) const
{
    // Left to right in an area 1024 wide with windows of 330 by 270: behind x 330 the next x is
    // 660, which fits; behind 660 it would be 990, whose right edge 1320 is outside, so the window
    // goes to x 0 and y grows by 270.
    const VideoPoint& c = pl.behindPosition;
    const VideoSize& p = pl.behindSize;
    const VideoSize& n = pl.size;
    bool newRow = false;
    int x = 0;
    int y = c.y;
    if (options_.leftToRight)
    {
        x = c.x + p.width;
        if (x + n.width > workArea_.right)
        {
            x = pl.wrapFirst.x;
            newRow = true;
        }
    }
    else
    {
        // Right to left, the new window's right edge touches the left edge of the one behind. With
        // nothing laid out and an invisible start, it takes the start's right edge instead and so
        // covers that place.
        const int b = (!pl.hasPrevious && !pl.startVisible) ? pl.startPosition.x + pl.startSize.width : c.x;
        x = b - n.width;
        if (x < workArea_.left)
        {
            x = pl.wrapLast.x - n.width;
            newRow = true;
        }
    }
    if (newRow && options_.topToBottom)
    {
        // A row that no longer fits starts again at the top: in a height of 768, a third row of
        // 270 would reach from 540 to 810, so y becomes the top edge.
        y = c.y + p.height;
        if (y + n.height > workArea_.bottom)
            y = workArea_.top;
    }
    else if (newRow)
    {
        y = c.y - p.height;
        if (y < workArea_.top)
            y = workArea_.bottom - n.height;
    }
    return VideoPoint{x, y};
}

VideoPoint VideoLayout::NextInColumn(const Placement& pl) const
{
    const VideoPoint& c = pl.behindPosition;
    const VideoSize& p = pl.behindSize;
    const VideoSize& n = pl.size;
    bool newColumn = false;
    // Right to left, windows of different widths in a column line up on their right edges. Without
    // a previous window the width comes from startSize, since behindSize is zero for an invisible
    // start.
    int x = options_.leftToRight ? c.x : c.x + (pl.hasPrevious ? p.width : pl.startSize.width) - n.width;
    int y = 0;
    if (options_.topToBottom)
    {
        y = c.y + p.height;
        if (y + n.height > workArea_.bottom)
        {
            y = pl.wrapFirst.y;
            newColumn = true;
        }
    }
    else
    {
        y = c.y - n.height;
        if (y < workArea_.top)
        {
            y = pl.wrapLast.y - n.height;
            newColumn = true;
        }
    }
    if (newColumn && options_.leftToRight)
    {
        // The column step is the width of the window behind, not of the new one, so the new column
        // clears that last window.
        x = x + p.width;
        if (x + n.width > workArea_.right)
            x = workArea_.left;
    }
    else if (newColumn)
    {
        x = x - p.width;
        if (x < workArea_.left)
            x = workArea_.right - n.width;
    }
    return VideoPoint{x, y};
}

void VideoLayout::SetNextLayoutPosition(LayoutWindow& window)
{
    if (startKind_ == Start::None)
    {
        LAYOUT_ASSERT("layoutStartWindow is unexpected 0");
        return;
    }
    const Placement pl = GetPlacement(window);
    const VideoPoint next = options_.rows ? NextInRow(pl) : NextInColumn(pl);
    // The row or column result can still stick out, for example when a wrap begins at the start
    // window's edge, so it is pulled back into the area here.
    window.Move(ClampIntoWorkArea(next, pl.size));
}

void VideoLayout::MoveKeepingIconized(LayoutWindow& window, VideoPoint position)
{
    // A move made while iconized does not update lastPosition, which later placements read as the
    // start position; the window is therefore opened for the move and iconized again.
    const bool iconized = window.IsIconized();
    if (iconized)
        window.Iconize(false);
    window.Move(position);
    if (iconized)
        window.Iconize(true);
}

VideoLayout::StartRef VideoLayout::TakeLayoutStart(LayoutWindow& w, int index)
{
    StartRef oldStart;
    // An existing start is settled anew only for index 0; the other windows are just appended to
    // the chain.
    if (startKind_ != Start::None && index != 0)
        return oldStart;
    if (options_.arrangePreview)
    {
        startKind_ = Start::Window;
        start_ = &preview_;
        return oldStart;
    }
    // layoutIndex still holds the window's earlier index here. A window that moved up to index 0,
    // say from 1, hands back the old start so that it can inherit its place; a new window (-1) or
    // one already first hands back none.
    if (w.layoutIndex >= 1 && startKind_ != Start::None)
        oldStart = StartRef{startKind_, start_};
    startKind_ = Start::Window;
    start_ = &w;
    return oldStart;
}

bool VideoLayout::PlaceStartWindow(LayoutWindow& w, const StartRef& oldStart, bool show)
{
    // With startPositionSelf and no old start to inherit from, the window stays where it is, and
    // the chain begins there.
    if (!(options_.startPositionSelf && oldStart.kind == Start::None))
    {
        VideoPoint target = GetFirstLayoutPosition(w);
        if (options_.startPositionSelf)
            target = oldStart.kind == Start::Removed ? keptStartPosition_ : oldStart.window->lastPosition;
        MoveKeepingIconized(w, target);
    }
    w.predecessor = nullptr;
    w.successor = nullptr;
    if (!w.IsShown() && show)
        w.Show(true);
    // A hidden or iconized window remains the chain's start but does not count as laid out, so the
    // caller must not set inLayout.
    if (!w.IsShown() || w.IsIconized())
        return false;
    w.Raise();
    return true;
}

void VideoLayout::PlaceBehindLast(LayoutWindow& w)
{
    // The position is computed while lastLaidOut_ still names the previous window; the links and
    // lastLaidOut_ change only afterwards.
    SetNextLayoutPosition(w);
    if (!w.IsShown())
        w.Show(true);
    w.Raise();
    LayoutWindow* behind = lastLaidOut_;
    if (!behind && startKind_ == Start::Window)
        behind = start_;
    w.predecessor = behind;
    if (behind)
        behind->successor = &w;
    w.successor = nullptr;
    lastLaidOut_ = &w;
}

bool VideoLayout::LayoutVideoWindow(int index, bool restore, bool show, bool resize)
{
    if (index < 0 || static_cast<size_t>(index) >= members_.size())
    {
        LAYOUT_ASSERT("no video windows at index=%d found", index);
        return false;
    }
    LayoutWindow& w = *members_[static_cast<size_t>(index)];
    if (index == 0)
        preview_.inLayout = preview_.IsShown() && !preview_.IsIconized();

    // Must run before layoutIndex is overwritten, because the old index decides whether an earlier
    // start is inherited.
    const StartRef oldStart = TakeLayoutStart(w, index);
    w.layoutIndex = index;
    const bool isStart = index == 0 && !options_.arrangePreview;

    if ((!w.IsShown() && !show) || (w.IsIconized() && !restore))
    {
        // A hidden first window goes on all the same when it is the start: the windows after it
        // need its position to be placed from.
        w.inLayout = false;
        if (!isStart)
            return false;
    }
    if (w.IsIconized() && restore)
        w.Iconize(false);
    // Resized before placing, since the place is derived from the outer size.
    if (resize)
        w.SetVideoSize(options_.commonSize, true);

    if (isStart)
    {
        if (!PlaceStartWindow(w, oldStart, show))
            return false;
    }
    else
    {
        PlaceBehindLast(w);
    }
    // Set only after the placement, because moving a window clears the flag.
    w.inLayout = true;
    ++laidOutCount_;
    return true;
}

void VideoLayout::ArrangeVideoWindows(bool restore, bool resize)
{
    laidOutCount_ = 0;
    if (options_.arrangePreview && preview_.IsIconized() && restore)
        preview_.Iconize(false);
    const bool previewVisible = preview_.IsShown() && !preview_.IsIconized();
    if (previewVisible && options_.arrangePreview)
    {
        if (resize)
            preview_.SetVideoSize(options_.commonSize, true);
        preview_.Raise();
    }
    if (options_.arrangePreview && !options_.startPositionSelf)
        MoveKeepingIconized(preview_, GetFirstLayoutPosition(preview_));
    // Set after the move: a move clears the flag.
    preview_.inLayout = previewVisible;
    // Forgetting the last window makes the first placement begin at the start again; links left
    // from the previous round are overwritten as each window is placed.
    lastLaidOut_ = nullptr;
    if (inConference_)
    {
        // Called with show false, so hidden members stay hidden and a hidden window gives up its
        // place in the arrangement.
        for (size_t i = 0; i < members_.size(); ++i)
            LayoutVideoWindow(static_cast<int>(i), restore, false, resize);
    }
    // The places have been dealt out anew, so pooled windows no longer hold any. DestroyPooled
    // erases the entry it is given, which ends the loop.
    while (!pool_.empty())
        DestroyPooled(pool_.back().get());
}

void VideoLayout::UnlayoutVideoWindow(LayoutWindow& w)
{
    if (!w.inLayout)
        return;
    // The assertions only log; the links are joined regardless. Taking B out of A, B, C links A to
    // C, and taking out C makes B the last. laidOutCount_ is left to the caller.
    if (&w == lastLaidOut_)
    {
        lastLaidOut_ = w.predecessor;
        if (w.successor)
            LAYOUT_ASSERT("window to delete was last layouted and has a successor");
    }
    else if (!w.successor)
    {
        LAYOUT_ASSERT("window to delete was not last layouted and has no successor");
    }
    if (w.predecessor)
    {
        if (w.predecessor->successor != &w)
            LAYOUT_ASSERT("predecessor does not show on this window to delete");
        w.predecessor->successor = w.successor;
    }
    if (w.successor)
    {
        if (w.successor->predecessor != &w)
            LAYOUT_ASSERT("successor does not show on this window to delete");
        w.successor->predecessor = w.predecessor;
    }
    if (startKind_ == Start::Window && start_ == &w)
        KeepRemovedStart(w);
    w.predecessor = nullptr;
    w.successor = nullptr;
    w.inLayout = false;
}

void VideoLayout::KeepRemovedStart(LayoutWindow& w)
{
    // Copied while the window still exists: with its place and size kept, GetPlacement can go on
    // placing windows after the start is gone.
    keptStartPosition_ = w.lastPosition;
    keptStartSize_ = w.GetOuterSize();
    keptStartVisible_ = w.IsShown() && !w.IsIconized();
    startKind_ = Start::Removed;
    start_ = nullptr;
}

void VideoLayout::Forget(LayoutWindow& w)
{
    UnlayoutVideoWindow(w);
    // A window the user moved has lost its in-layout flag but may still be linked: every
    // reference to it goes, whatever the flags say.
    if (lastLaidOut_ == &w)
        lastLaidOut_ = w.predecessor;
    if (startKind_ == Start::Window && start_ == &w)
        KeepRemovedStart(w);
    auto unlink = [&w](LayoutWindow* other)
    {
        if (!other)
            return;
        if (other->predecessor == &w)
            other->predecessor = w.predecessor;
        if (other->successor == &w)
            other->successor = w.successor;
    };
    // Neighbours are joined to each other rather than cut off, so the chain stays connected across
    // the window that goes.
    unlink(&preview_);
    for (auto& m : members_)
        unlink(m.get());
    for (auto& p : pool_)
        unlink(p.get());
    w.predecessor = nullptr;
    w.successor = nullptr;
    w.inLayout = false;
}

bool VideoLayout::IsPooled(const LayoutWindow* window) const
{
    return std::any_of(pool_.begin(), pool_.end(), [window](const auto& p) { return p.get() == window; });
}

void VideoLayout::DestroyPooled(LayoutWindow* window)
{
    auto it = std::find_if(pool_.begin(), pool_.end(), [window](const auto& p) { return p.get() == window; });
    if (it == pool_.end())
        return;
    // Taken out of the pool first but kept alive until the end of the method, so that Forget can
    // still read its links. The caller's pointer is invalid after this.
    std::unique_ptr<LayoutWindow> owned = std::move(*it);
    pool_.erase(it);
    Forget(*owned);
}

LayoutWindow* VideoLayout::TakeUnusedVideoWindow(LayoutWindow* wanted)
{
    if (pool_.empty())
        return nullptr;
    LayoutWindow* found = nullptr;
    if (wanted)
    {
        found = IsPooled(wanted) ? wanted : nullptr;
    }
    else if (startKind_ == Start::Window)
    {
        // Follows the chain from its start, so the free place nearest the start is filled first.
        // Without a start window nothing is found and the caller makes a new window.
        for (LayoutWindow* w = start_; w; w = w->successor)
        {
            if (IsPooled(w))
            {
                found = w;
                break;
            }
            // Stops a chain that leads back to its start from being walked forever.
            if (w->successor == start_)
                break;
        }
    }
    if (!found)
        return nullptr;
    auto it = std::find_if(pool_.begin(), pool_.end(), [found](const auto& p) { return p.get() == found; });
    members_.push_back(std::move(*it));
    pool_.erase(it);
    return found;
}

LayoutWindow* VideoLayout::AddMemberWindow(uint32_t userId, bool hidden)
{
    LayoutWindow* w = TakeUnusedVideoWindow(nullptr);
    if (w)
    {
        // The reused window keeps its links, position and size; only the member changes.
        w->SetUser(userId);
    }
    else
    {
        members_.push_back(factory_(userId));
        w = members_.back().get();
        w->SetVideoSize(options_.commonSize, true);
        if (members_.size() == 1 && !options_.arrangePreview)
            w->Move(ClampIntoWorkArea(options_.firstMemberPosition, w->GetOuterSize()));
    }
    const int index = static_cast<int>(members_.size()) - 1;
    if (hidden)
    {
        w->Show(false);
        // A hidden window at index 0 still goes through the layout, as it may have to become the
        // chain's start.
        if (index != 0)
            return w;
    }
    if (w->inLayout)
    {
        w->Show(!hidden);
    }
    else
    {
        LayoutVideoWindow(index, true, !hidden, false);
    }
    return w;
}

void VideoLayout::RemoveMemberWindow(uint32_t userId)
{
    int index = -1;
    if (!FindMemberWindow(userId, &index))
        return;
    std::unique_ptr<LayoutWindow> owned = std::move(members_[static_cast<size_t>(index)]);
    members_.erase(members_.begin() + index);
    LayoutWindow* w = owned.get();
    // Three ways to leave: outside the arrangement the window is destroyed, as the last one it is
    // destroyed and the chain shortened, in between it is hidden and pooled, still linked and
    // still counted.
    if (!w->inLayout)
    {
        Forget(*w);
    }
    else
    {
        w->Show(false);
        if (w == lastLaidOut_)
        {
            LayoutWindow* previous = w->predecessor;
            UnlayoutVideoWindow(*w);
            --laidOutCount_;
            Forget(*w);
            owned.reset();
            // Pooled windows before the leaver are taken along: nobody's place is behind them.
            while (previous && IsPooled(previous))
            {
                // Read before the next calls clear the link and destroy the window. With A, B, C
                // where B is already pooled, C leaving takes B along and A becomes the last.
                LayoutWindow* before = previous->predecessor;
                UnlayoutVideoWindow(*previous);
                --laidOutCount_;
                DestroyPooled(previous);
                previous = before;
            }
        }
        else
        {
            pool_.push_back(std::move(owned));
        }
    }
    owned.reset();
    if (options_.autoReArrange)
        ArrangeVideoWindows(false, true);
}

void VideoLayout::ShowMemberWindow(LayoutWindow& w, int index)
{
    if (w.inLayout)
    {
        // HideMemberWindow took the window out of the count but left it in the chain, so showing
        // it again counts it back in.
        if (!w.IsShown())
            ++laidOutCount_;
        if (w.IsIconized())
            w.Iconize(false);
        w.Show(true);
        w.Raise();
        return;
    }
    LayoutVideoWindow(index, true, true, true);
    // Showing the first member moves the start of the chain, so the windows behind it have to be
    // placed again.
    if (index == 0 && !options_.arrangePreview && members_.size() >= 2)
        ArrangeVideoWindows(false, true);
}

void VideoLayout::HideMemberWindow(LayoutWindow& w)
{
    if (!w.IsShown())
        return;
    w.Show(false);
    // Links and inLayout stay, which keeps the place until the next full arrangement.
    if (w.inLayout)
        --laidOutCount_;
}

void VideoLayout::HidePreview()
{
    // The preview may remain the chain's start; being invisible, it lets the first member take its
    // place at the next arrangement.
    preview_.Show(false);
    preview_.inLayout = false;
}

void VideoLayout::Reset()
{
    for (auto& m : members_)
        m->Show(false);
    members_.clear();
    pool_.clear();
    laidOutCount_ = 0;
    lastLaidOut_ = nullptr;
    if (startKind_ == Start::Window && start_ == &preview_)
    {
        preview_.predecessor = nullptr;
        preview_.successor = nullptr;
    }
    startKind_ = Start::None;
    start_ = nullptr;
}

LayoutWindow* VideoLayout::FindMemberWindow(uint32_t userId, int* index) const
{
    for (size_t i = 0; i < members_.size(); ++i)
    {
        if (members_[i]->GetUserId() == userId)
        {
            if (index)
                *index = static_cast<int>(i);
            return members_[i].get();
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

int VideoLayout::CountShownMemberWindows() const
{
    return static_cast<int>(
        std::count_if(members_.begin(), members_.end(), [](const auto& m) { return m->IsShown(); }));
}

VideoSize ScaledVideoSize(VideoSize outer, VideoSize decoration, VideoSize transmitted, int step)
{
    VideoSize video;
    // An outer width of 330 with 10 of decoration and step 16 gives 336; from an outer width of
    // 170, step -16 would give 144 and is raised to 160.
    video.width = std::max(outer.width + step - decoration.width, kMinScaledWidth);
    VideoSize aspect = transmitted;
    if (aspect.width <= 0 || aspect.height <= 0)
        aspect = VideoSize{outer.width - decoration.width, outer.height - decoration.height};
    if (aspect.width <= 0 || aspect.height <= 0)
        aspect = VideoSize{4, 3};
    // Multiplied in 64 bits so that large sizes cannot overflow: 640 by 480 at width 336 gives
    // height 252. The division rounds down, hence the minimum of 1 after it.
    video.height = static_cast<int>(static_cast<int64_t>(aspect.height) * video.width / aspect.width);
    video.height = std::max(video.height, 1);
    return video;
}
