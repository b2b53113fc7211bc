// VideoLayout: the arrangement of the video windows, their layout chain and the pool.
#include "gui/video/video_layout.h"

#include <algorithm>

#include "base/debug/debug.h"

// A broken expectation of the chain: logged in the assertion form, processing goes on.
#define LAYOUT_ASSERT(...) Debug::AssertAt(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

namespace
{
constexpr int kMinScaledWidth = 160;
}

VideoLayout::VideoLayout(LayoutWindow& preview, WindowFactory factory)
    : preview(preview), factory(std::move(factory))
{
}

VideoLayout::~VideoLayout()
{
    Reset();
}

VideoPoint VideoLayout::GetFirstLayoutPosition(const LayoutWindow& window) const
{
    const VideoSize size = window.GetOuterSize();
    VideoPoint position;
    position.x = options.leftToRight ? workArea.left : workArea.right - size.width;
    position.y = options.topToBottom ? workArea.top : workArea.bottom - size.height;
    return position;
}

VideoPoint VideoLayout::ClampIntoWorkArea(VideoPoint p, VideoSize size) const
{
    p.x = std::max(p.x, workArea.left);
    if (p.x + size.width > workArea.right)
        p.x = workArea.right - size.width;
    p.y = std::max(p.y, workArea.top);
    if (p.y + size.height > workArea.bottom)
        p.y = workArea.bottom - size.height;
    return p;
}

void VideoLayout::SetNextLayoutPosition(LayoutWindow& window)
{
    if (startKind == Start::None)
    {
        LAYOUT_ASSERT("layoutStartWindow is unexpected 0");
        return;
    }
    VideoPoint s0;
    VideoSize sSize;
    bool sVisible = false;
    if (startKind == Start::Removed)
    {
        s0 = keptStartPosition;
        sSize = keptStartSize;
        sVisible = keptStartVisible;
    }
    else
    {
        s0 = start->lastPosition;
        sSize = start->GetOuterSize();
        sVisible = start->IsShown() && !start->IsIconized();
    }

    VideoPoint l1{workArea.left, workArea.top};
    VideoPoint l2{workArea.right, workArea.bottom};
    if (options.startPositionSelf)
    {
        l1 = s0;
        l2 = VideoPoint{s0.x + sSize.width, s0.y + sSize.height};
    }

    LayoutWindow* previous = lastLaidOut;
    VideoPoint c;
    VideoSize p;
    if (previous)
    {
        c = previous->GetPosition();
        p = previous->GetOuterSize();
        if (p.width <= 0 || p.height <= 0)
            LAYOUT_ASSERT("old video window does not have a size");
    }
    else
    {
        c = s0;
        if (sVisible)
            p = sSize;
    }
    const VideoSize n = window.GetOuterSize();
    if (n.width <= 0 || n.height <= 0)
        LAYOUT_ASSERT("new video window does not have a size");

    int x = 0;
    int y = 0;
    if (options.rows)
    {
        bool newRow = false;
        y = c.y;
        if (options.leftToRight)
        {
            x = c.x + p.width;
            if (x + n.width > workArea.right)
            {
                x = l1.x;
                newRow = true;
            }
        }
        else
        {
            const int b = (!previous && !sVisible) ? s0.x + sSize.width : c.x;
            x = b - n.width;
            if (x < workArea.left)
            {
                x = l2.x - n.width;
                newRow = true;
            }
        }
        if (newRow && options.topToBottom)
        {
            y = c.y + p.height;
            if (y + n.height > workArea.bottom)
                y = workArea.top;
        }
        else if (newRow)
        {
            y = c.y - p.height;
            if (y < workArea.top)
                y = workArea.bottom - n.height;
        }
    }
    else
    {
        bool newColumn = false;
        if (options.leftToRight)
            x = c.x;
        else
            x = c.x + (previous ? p.width : sSize.width) - n.width;
        if (options.topToBottom)
        {
            y = c.y + p.height;
            if (y + n.height > workArea.bottom)
            {
                y = l1.y;
                newColumn = true;
            }
        }
        else
        {
            y = c.y - n.height;
            if (y < workArea.top)
            {
                y = l2.y - n.height;
                newColumn = true;
            }
        }
        if (newColumn && options.leftToRight)
        {
            x = x + p.width;
            if (x + n.width > workArea.right)
                x = workArea.left;
        }
        else if (newColumn)
        {
            x = x - p.width;
            if (x < workArea.left)
                x = workArea.right - n.width;
        }
    }
    window.Move(ClampIntoWorkArea(VideoPoint{x, y}, n));
}

void VideoLayout::MoveKeepingIconized(LayoutWindow& window, VideoPoint position)
{
    const bool iconized = window.IsIconized();
    if (iconized)
        window.Iconize(false);
    window.Move(position);
    if (iconized)
        window.Iconize(true);
}

bool VideoLayout::LayoutVideoWindow(int index, bool restore, bool show, bool resize)
{
    if (index < 0 || static_cast<size_t>(index) >= members.size())
    {
        LAYOUT_ASSERT("no video windows at index=%d found", index);
        return false;
    }
    LayoutWindow& w = *members[static_cast<size_t>(index)];
    if (index == 0)
        preview.inLayout = preview.IsShown() && !preview.IsIconized();

    StartRef oldStart;
    if (startKind == Start::None || index == 0)
    {
        if (options.arrangePreview)
        {
            startKind = Start::Window;
            start = &preview;
        }
        else
        {
            if (w.layoutIndex >= 1 && startKind != Start::None)
                oldStart = StartRef{startKind, start};
            startKind = Start::Window;
            start = &w;
        }
    }
    w.layoutIndex = index;
    const bool isStart = index == 0 && !options.arrangePreview;

    if ((!w.IsShown() && !show) || (w.IsIconized() && !restore))
    {
        w.inLayout = false;
        if (!isStart)
            return false;
    }
    if (w.IsIconized() && restore)
        w.Iconize(false);
    if (resize)
        w.SetVideoSize(options.commonSize, true);

    if (isStart)
    {
        if (!(options.startPositionSelf && oldStart.kind == Start::None))
        {
            VideoPoint target = GetFirstLayoutPosition(w);
            if (options.startPositionSelf)
                target = oldStart.kind == Start::Removed ? keptStartPosition : oldStart.window->lastPosition;
            MoveKeepingIconized(w, target);
        }
        w.predecessor = nullptr;
        w.successor = nullptr;
        if (!w.IsShown() && show)
            w.Show(true);
        if (!w.IsShown() || w.IsIconized())
            return false;
        w.Raise();
    }
    else
    {
        SetNextLayoutPosition(w);
        if (!w.IsShown())
            w.Show(true);
        w.Raise();
        LayoutWindow* behind = lastLaidOut;
        if (!behind && startKind == Start::Window)
            behind = start;
        w.predecessor = behind;
        if (behind)
            behind->successor = &w;
        w.successor = nullptr;
        lastLaidOut = &w;
    }
    w.inLayout = true;
    ++laidOutCount;
    return true;
}

void VideoLayout::ArrangeVideoWindows(bool restore, bool resize)
{
    laidOutCount = 0;
    if (options.arrangePreview && preview.IsIconized() && restore)
        preview.Iconize(false);
    const bool previewVisible = preview.IsShown() && !preview.IsIconized();
    if (previewVisible && options.arrangePreview)
    {
        if (resize)
            preview.SetVideoSize(options.commonSize, true);
        preview.Raise();
    }
    if (options.arrangePreview && !options.startPositionSelf)
        MoveKeepingIconized(preview, GetFirstLayoutPosition(preview));
    // Set after the move: a move clears the flag.
    preview.inLayout = previewVisible;
    lastLaidOut = nullptr;
    if (inConference)
    {
        for (size_t i = 0; i < members.size(); ++i)
            LayoutVideoWindow(static_cast<int>(i), restore, false, resize);
    }
    while (!pool.empty())
        DestroyPooled(pool.back().get());
}

void VideoLayout::UnlayoutVideoWindow(LayoutWindow& w)
{
    if (!w.inLayout)
        return;
    if (&w == lastLaidOut)
    {
        lastLaidOut = w.predecessor;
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
    if (startKind == Start::Window && start == &w)
        KeepRemovedStart(w);
    w.predecessor = nullptr;
    w.successor = nullptr;
    w.inLayout = false;
}

void VideoLayout::KeepRemovedStart(LayoutWindow& w)
{
    keptStartPosition = w.lastPosition;
    keptStartSize = w.GetOuterSize();
    keptStartVisible = w.IsShown() && !w.IsIconized();
    startKind = Start::Removed;
    start = nullptr;
}

void VideoLayout::Forget(LayoutWindow& w)
{
    UnlayoutVideoWindow(w);
    // A window the user moved has lost its in-layout flag but may still be linked: every
    // reference to it goes, whatever the flags say.
    if (lastLaidOut == &w)
        lastLaidOut = w.predecessor;
    if (startKind == Start::Window && start == &w)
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
    unlink(&preview);
    for (auto& m : members)
        unlink(m.get());
    for (auto& p : pool)
        unlink(p.get());
    w.predecessor = nullptr;
    w.successor = nullptr;
    w.inLayout = false;
}

bool VideoLayout::IsPooled(const LayoutWindow* window) const
{
    return std::any_of(pool.begin(), pool.end(), [window](const auto& p) { return p.get() == window; });
}

void VideoLayout::DestroyPooled(LayoutWindow* window)
{
    auto it = std::find_if(pool.begin(), pool.end(), [window](const auto& p) { return p.get() == window; });
    if (it == pool.end())
        return;
    std::unique_ptr<LayoutWindow> owned = std::move(*it);
    pool.erase(it);
    Forget(*owned);
}

LayoutWindow* VideoLayout::TakeUnusedVideoWindow(LayoutWindow* wanted)
{
    if (pool.empty())
        return nullptr;
    LayoutWindow* found = nullptr;
    if (wanted)
    {
        found = IsPooled(wanted) ? wanted : nullptr;
    }
    else if (startKind == Start::Window)
    {
        for (LayoutWindow* w = start; w; w = w->successor)
        {
            if (IsPooled(w))
            {
                found = w;
                break;
            }
            if (w->successor == start)
                break;
        }
    }
    if (!found)
        return nullptr;
    auto it = std::find_if(pool.begin(), pool.end(), [found](const auto& p) { return p.get() == found; });
    members.push_back(std::move(*it));
    pool.erase(it);
    return found;
}

LayoutWindow* VideoLayout::AddMemberWindow(uint32_t userId, bool hidden)
{
    LayoutWindow* w = TakeUnusedVideoWindow(nullptr);
    if (w)
    {
        w->SetUser(userId);
    }
    else
    {
        members.push_back(factory(userId));
        w = members.back().get();
        w->SetVideoSize(options.commonSize, true);
        if (members.size() == 1 && !options.arrangePreview)
            w->Move(ClampIntoWorkArea(options.firstMemberPosition, w->GetOuterSize()));
    }
    const int index = static_cast<int>(members.size()) - 1;
    if (hidden)
    {
        w->Show(false);
        if (index != 0)
            return w;
    }
    if (w->inLayout)
        w->Show(!hidden);
    else
        LayoutVideoWindow(index, true, !hidden, false);
    return w;
}

void VideoLayout::RemoveMemberWindow(uint32_t userId)
{
    int index = -1;
    if (!FindMemberWindow(userId, &index))
        return;
    std::unique_ptr<LayoutWindow> owned = std::move(members[static_cast<size_t>(index)]);
    members.erase(members.begin() + index);
    LayoutWindow* w = owned.get();
    if (!w->inLayout)
    {
        Forget(*w);
    }
    else
    {
        w->Show(false);
        if (w == lastLaidOut)
        {
            LayoutWindow* previous = w->predecessor;
            UnlayoutVideoWindow(*w);
            --laidOutCount;
            Forget(*w);
            owned.reset();
            // Pooled windows before the leaver are taken along: nobody's place is behind them.
            while (previous && IsPooled(previous))
            {
                LayoutWindow* before = previous->predecessor;
                UnlayoutVideoWindow(*previous);
                --laidOutCount;
                DestroyPooled(previous);
                previous = before;
            }
        }
        else
        {
            pool.push_back(std::move(owned));
        }
    }
    owned.reset();
    if (options.autoReArrange)
        ArrangeVideoWindows(false, true);
}

void VideoLayout::ShowMemberWindow(LayoutWindow& w, int index)
{
    if (w.inLayout)
    {
        if (!w.IsShown())
            ++laidOutCount;
        if (w.IsIconized())
            w.Iconize(false);
        w.Show(true);
        w.Raise();
        return;
    }
    LayoutVideoWindow(index, true, true, true);
    if (index == 0 && !options.arrangePreview && members.size() >= 2)
        ArrangeVideoWindows(false, true);
}

void VideoLayout::HideMemberWindow(LayoutWindow& w)
{
    if (!w.IsShown())
        return;
    w.Show(false);
    if (w.inLayout)
        --laidOutCount;
}

void VideoLayout::HidePreview()
{
    preview.Show(false);
    preview.inLayout = false;
}

void VideoLayout::Reset()
{
    for (auto& m : members)
        m->Show(false);
    members.clear();
    pool.clear();
    laidOutCount = 0;
    lastLaidOut = nullptr;
    if (startKind == Start::Window && start == &preview)
    {
        preview.predecessor = nullptr;
        preview.successor = nullptr;
    }
    startKind = Start::None;
    start = nullptr;
}

LayoutWindow* VideoLayout::FindMemberWindow(uint32_t userId, int* index) const
{
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (members[i]->GetUserId() == userId)
        {
            if (index)
                *index = static_cast<int>(i);
            return members[i].get();
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

int VideoLayout::CountShownMemberWindows() const
{
    return static_cast<int>(
        std::count_if(members.begin(), members.end(), [](const auto& m) { return m->IsShown(); }));
}

VideoSize ScaledVideoSize(VideoSize outer, VideoSize decoration, VideoSize transmitted, int step)
{
    VideoSize video;
    video.width = std::max(outer.width + step - decoration.width, kMinScaledWidth);
    VideoSize aspect = transmitted;
    if (aspect.width <= 0 || aspect.height <= 0)
        aspect = VideoSize{outer.width - decoration.width, outer.height - decoration.height};
    if (aspect.width <= 0 || aspect.height <= 0)
        aspect = VideoSize{4, 3};
    video.height = static_cast<int>(static_cast<int64_t>(aspect.height) * video.width / aspect.width);
    video.height = std::max(video.height, 1);
    return video;
}
