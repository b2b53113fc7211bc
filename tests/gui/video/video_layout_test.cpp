// Guards the arrangement of the video windows: rows or columns in every direction, with the
// preview shown or not, wrapping at the work area's edges and clamped into it; departed
// members' windows are pooled in their places and taken by the next joiner, the last
// leaver takes the pooled windows before it along, and a window the user moved away is
// never left linked once destroyed. Also the scaling steps and the video-off record's bound.
#include <ostream>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "gui/video/video_layout.h"
#include "gui/video/video_off_record.h"

namespace
{

// Added to the 320 x 240 video size, this gives the 328 x 270 steps behind the coordinates
// expected below, so changing it means recalculating those tables.
constexpr VideoSize kDecoration{8, 30};

} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// VideoPoint and not in the unnamed one; otherwise failures would not print through it.
void PrintTo(const VideoPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

void PrintTo(const VideoSize& s, std::ostream* os)
{
    *os << s.width << " x " << s.height;
}

namespace
{

// A window without a display that behaves like the toolkit's frame for the arrangement.
class FakeWindow : public LayoutWindow
{
public:
    // The set may be null, as it is for the preview: such a window is not tracked, and the chain
    // check recognises it by its address instead.
    FakeWindow(uint32_t userId, std::set<const LayoutWindow*>* alive) : userId(userId), alive(alive)
    {
        if (alive)
            alive->insert(this);
    }
    // Leaving the set here keeps it equal to the tracked windows that still exist, which is what
    // lets a link to a destroyed window be detected.
    ~FakeWindow() override
    {
        if (alive)
            alive->erase(this);
    }
    VideoPoint GetPosition() const override { return position; }
    VideoSize GetOuterSize() const override { return size; }
    bool IsShown() const override { return shown; }
    bool IsIconized() const override { return iconized; }
    // Each move clears inLayout, whoever makes it. A test calling Move directly therefore stands
    // in for the user dragging the window out of the arrangement.
    void Move(VideoPoint p) override
    {
        position = p;
        // While iconized, the position changes but lastPosition keeps the last place the window
        // had when it was not iconized.
        if (!iconized)
            lastPosition = p;
        inLayout = false;
    }
    void Show(bool show) override { shown = show; }
    void Raise() override {}
    void Iconize(bool iconize) override { iconized = iconize; }
    void SetVideoSize(VideoSize video, bool withDecoration) override
    {
        size = video;
        if (withDecoration)
            size = VideoSize{video.width + kDecoration.width, video.height + kDecoration.height};
    }
    void SetUser(uint32_t id) override { userId = id; }
    uint32_t GetUserId() const override { return userId; }

    uint32_t userId;
    std::set<const LayoutWindow*>* alive;
    VideoPoint position;
    // Holds only until SetVideoSize is called; it deliberately matches neither the plain nor the
    // decorated common size.
    VideoSize size{300, 240};
    bool shown = false;
    bool iconized = false;
};

struct Fixture
{
    explicit Fixture(const VideoLayoutOptions& options, VideoRect area = VideoRect{0, 0, 1000, 800})
        : preview(0, nullptr),
          layout(preview, [this](uint32_t id) { return std::make_unique<FakeWindow>(id, &alive); })
    {
        layout.SetOptions(options);
        layout.SetWorkArea(area);
        layout.SetInConference(true);
        // The preview is made here and not by the layout's factory, so the fixture gives it its
        // size; without this it would keep 300 x 240.
        preview.SetVideoSize(options.commonSize, true);
    }

    // An unknown member yields a point no arrangement expects, so a missing window shows up as a
    // failed comparison and not as a null dereference.
    VideoPoint At(uint32_t user) const
    {
        LayoutWindow* w = layout.FindMemberWindow(user);
        return w ? w->GetPosition() : VideoPoint{-9999, -9999};
    }

    // Every link of the chain names the preview or a window that still exists.
    void ExpectChainSound() const
    {
        // Compares addresses only and never dereferences the link, so it can be applied to a
        // pointer whose window is already gone. A null link is the end of the chain and counts as
        // sound.
        auto sound = [this](const LayoutWindow* w) { return !w || w == &preview || alive.count(w) == 1; };
        EXPECT_TRUE(sound(layout.LastLaidOut()));
        EXPECT_TRUE(sound(layout.LayoutStart()));
        EXPECT_TRUE(sound(preview.successor));
        for (const auto& m : layout.MemberWindows())
        {
            EXPECT_TRUE(sound(m->predecessor));
            EXPECT_TRUE(sound(m->successor));
        }
    }

    // Declared first so that it is destroyed last: windows erase themselves from this set in their
    // destructors. The preview likewise precedes the layout, which refers to it.
    std::set<const LayoutWindow*> alive;
    FakeWindow preview;
    VideoLayout layout;
};

VideoLayoutOptions Options(bool rows, bool leftToRight, bool topToBottom)
{
    VideoLayoutOptions options;
    options.rows = rows;
    options.leftToRight = leftToRight;
    options.topToBottom = topToBottom;
    return options;
}

// Both windows have the same size, and touching edges do not count: at width 328, windows at x 0
// and x 328 give 328 < 328, which is false, so they are apart.
bool Overlap(VideoPoint a, VideoPoint b, VideoSize s)
{
    return a.x < b.x + s.width && b.x < a.x + s.width && a.y < b.y + s.height && b.y < a.y + s.height;
}

struct ArrangementCase
{
    const char* name;
    bool rows;
    bool leftToRight;
    bool topToBottom;
    bool previewShown;
    // Holds edges, not a width and height: left, top, right, bottom.
    VideoRect area;
    // Expected even when the preview is hidden; the first member then takes this same place.
    VideoPoint preview;
    // Entry i belongs to user i + 1, since user ids in these tests start at 1.
    std::vector<VideoPoint> members;
};

// Outer size 328 x 270 (320 x 240 and the decoration).
const VideoRect kArea{0, 0, 1000, 800};
// Left to right, x runs 0, 328, 656; a fourth window would end at 984 + 328 = 1312, past 1000, so
// it starts a row at y 270. Right to left starts at 1000 - 328 = 672, bottom to top at 800 - 270 =
// 530. Columns hold two windows, as 540 + 270 = 810 exceeds 800. In the small area, clamping gives
// 300 - 328 = -28 and 200 - 270 = -70.
const std::vector<ArrangementCase> kArrangements = {
    {"rows ltr ttb, preview, wrap to a new row",
     true,
     true,
     true,
     true,
     kArea,
     {0, 0},
     {{328, 0}, {656, 0}, {0, 270}}},
    {"rows ltr ttb, no preview: first takes its place",
     true,
     true,
     true,
     false,
     kArea,
     {0, 0},
     {{0, 0}, {328, 0}, {656, 0}}},
    {"rows rtl ttb, preview", true, false, true, true, kArea, {672, 0}, {{344, 0}, {16, 0}, {672, 270}}},
    {"rows rtl ttb, no preview: right-aligned in its place",
     true,
     false,
     true,
     false,
     kArea,
     {672, 0},
     {{672, 0}, {344, 0}, {16, 0}}},
    {"rows ltr btt, preview", true, true, false, true, kArea, {0, 530}, {{328, 530}, {656, 530}, {0, 260}}},
    {"rows rtl btt, preview",
     true,
     false,
     false,
     true,
     kArea,
     {672, 530},
     {{344, 530}, {16, 530}, {672, 260}}},
    {"columns ltr ttb, preview, wrap to a new column",
     false,
     true,
     true,
     true,
     kArea,
     {0, 0},
     {{0, 270}, {328, 0}, {328, 270}}},
    {"columns ltr ttb, no preview", false, true, true, false, kArea, {0, 0}, {{0, 0}, {0, 270}, {328, 0}}},
    {"columns rtl ttb, preview",
     false,
     false,
     true,
     true,
     kArea,
     {672, 0},
     {{672, 270}, {344, 0}, {344, 270}}},
    {"columns ltr btt, preview",
     false,
     true,
     false,
     true,
     kArea,
     {0, 530},
     {{0, 260}, {328, 530}, {328, 260}}},
    {"columns rtl btt, preview",
     false,
     false,
     false,
     true,
     kArea,
     {672, 530},
     {{672, 260}, {344, 530}, {344, 260}}},
    // A full row on a low work area wraps back to the top edge.
    {"rows ltr ttb, wrap past the bottom to the top",
     true,
     true,
     true,
     true,
     VideoRect{0, 0, 700, 500},
     {0, 0},
     {{328, 0}, {0, 0}, {328, 0}}},
    // Larger than the work area: right and bottom edges on the area's edges.
    {"clamped into a small work area",
     true,
     true,
     true,
     true,
     VideoRect{10, 20, 300, 200},
     {10, 20},
     {{-28, -70}, {-28, -70}, {-28, -70}}},
};

TEST(VideoLayoutTest, ArrangementsInEveryDirection)
{
    for (const auto& c : kArrangements)
    {
        SCOPED_TRACE(c.name);
        Fixture f(Options(c.rows, c.leftToRight, c.topToBottom), c.area);
        // Set before arranging, because whether the preview is visible decides if the first member
        // goes beside it or into its place.
        f.preview.Show(c.previewShown);
        f.layout.ArrangeVideoWindows(false, true);
        for (uint32_t user = 1; user <= c.members.size(); ++user)
            f.layout.AddMemberWindow(user, false);
        EXPECT_EQ(f.preview.GetPosition(), c.preview);
        for (uint32_t user = 1; user <= c.members.size(); ++user)
        {
            const VideoPoint got = f.At(user);
            EXPECT_EQ(got, c.members[user - 1]) << "member " << user << " at " << got.x << "," << got.y;
            EXPECT_TRUE(f.layout.FindMemberWindow(user)->IsShown());
        }
        // The count covers member windows only; the preview is not included even when it is shown.
        EXPECT_EQ(f.layout.LaidOutCount(), static_cast<int>(c.members.size()));
        // "Arrange again" puts every window back where the arrangement has it.
        for (const auto& m : f.layout.MemberWindows())
            m->Move(VideoPoint{400, 400});
        // The moves above cleared inLayout on every member window, so this call has to place them
        // all anew, not just leave them standing.
        f.layout.ArrangeVideoWindows(false, true);
        for (uint32_t user = 1; user <= c.members.size(); ++user)
            EXPECT_EQ(f.At(user), c.members[user - 1]) << "again, member " << user;
        f.ExpectChainSound();
    }
}

TEST(VideoLayoutTest, ThreeMembersAndPreviewNeverOverlapInWideAreas)
{
    for (const auto& c : kArrangements)
    {
        // Skips the areas with right edges 700 and 300: there the expected places coincide by
        // design, for example member 2 returning to the preview's (0, 0).
        if (c.area.right != kArea.right)
            continue;
        SCOPED_TRACE(c.name);
        Fixture f(Options(c.rows, c.leftToRight, c.topToBottom));
        f.preview.Show(c.previewShown);
        f.layout.ArrangeVideoWindows(false, true);
        std::vector<VideoPoint> places;
        // A hidden preview is left out, since the first member stands in its place and would be
        // reported as overlapping it.
        if (c.previewShown)
            places.push_back(f.preview.GetPosition());
        for (uint32_t user = 1; user <= 3; ++user)
            places.push_back(f.layout.AddMemberWindow(user, false)->GetPosition());
        for (size_t i = 0; i < places.size(); ++i)
            for (size_t j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(Overlap(places[i], places[j], f.preview.GetOuterSize())) << i << " and " << j;
    }
}

TEST(VideoLayoutTest, LeaverInTheMiddleLeavesItsPlaceToTheNextJoiner)
{
    Fixture f(Options(true, true, true));
    f.preview.Show(true);
    f.layout.ArrangeVideoWindows(false, true);
    for (uint32_t user = 1; user <= 3; ++user)
        f.layout.AddMemberWindow(user, false);
    // The pointer stays usable after the removal below because the window is pooled, not
    // destroyed; comparing it later proves that the same window is reused.
    LayoutWindow* middle = f.layout.FindMemberWindow(2);
    const VideoPoint place = middle->GetPosition();

    f.layout.RemoveMemberWindow(2);
    EXPECT_EQ(f.layout.PoolSize(), 1u);
    EXPECT_FALSE(middle->IsShown());
    // Member 3 keeps its place in the second row; the gap at (656, 0) is not closed by moving
    // later windows up.
    EXPECT_EQ(f.At(3), (VideoPoint{0, 270}));

    LayoutWindow* joined = f.layout.AddMemberWindow(4, false);
    EXPECT_EQ(joined, middle);
    EXPECT_EQ(joined->GetUserId(), 4u);
    EXPECT_TRUE(joined->IsShown());
    EXPECT_EQ(joined->GetPosition(), place);
    EXPECT_EQ(f.layout.PoolSize(), 0u);
    f.ExpectChainSound();
}

// Removing member 2 only pools its window, as member 3 still follows it. Removing member 3 then
// drops both, so the chain ends at member 1 at (328, 0) and the next joiner gets x 328 + 328 =
// 656.
TEST(VideoLayoutTest, LastLeaverTakesThePooledWindowsBeforeItAlong)
{
    Fixture f(Options(true, true, true));
    f.preview.Show(true);
    f.layout.ArrangeVideoWindows(false, true);
    for (uint32_t user = 1; user <= 3; ++user)
        f.layout.AddMemberWindow(user, false);
    f.layout.RemoveMemberWindow(2);
    ASSERT_EQ(f.layout.PoolSize(), 1u);
    f.layout.RemoveMemberWindow(3);
    EXPECT_EQ(f.layout.PoolSize(), 0u);
    EXPECT_EQ(f.layout.LastLaidOut(), f.layout.FindMemberWindow(1));
    EXPECT_EQ(f.layout.LaidOutCount(), 1);
    f.ExpectChainSound();
    // The next joiner goes right behind the one that stayed.
    EXPECT_EQ(f.layout.AddMemberWindow(4, false)->GetPosition(), (VideoPoint{656, 0}));
}

TEST(VideoLayoutTest, WindowMovedByTheUserIsUnlinkedBeforeItGoes)
{
    struct Case
    {
        const char* name;
        uint32_t moved;
    };
    // The three cases cover the different links to repair: the chain's end, a window with
    // neighbours on both sides, and the one directly behind the preview.
    for (const Case& c : {Case{"the last laid out", 3}, Case{"one in the middle", 2}, Case{"the first", 1}})
    {
        SCOPED_TRACE(c.name);
        Fixture f(Options(true, true, true));
        f.preview.Show(true);
        f.layout.ArrangeVideoWindows(false, true);
        for (uint32_t user = 1; user <= 3; ++user)
            f.layout.AddMemberWindow(user, false);
        f.layout.FindMemberWindow(c.moved)->Move(VideoPoint{500, 500});
        f.layout.RemoveMemberWindow(c.moved);
        f.ExpectChainSound();
        // Placing the next joiner walks the chain: no destroyed window is read.
        f.layout.AddMemberWindow(4, false);
        f.layout.ArrangeVideoWindows(false, true);
        f.ExpectChainSound();
        // Three joined, one left and one joined again, so three are laid out whichever window was
        // moved.
        EXPECT_EQ(f.layout.LaidOutCount(), 3);
    }
}

TEST(VideoLayoutTest, HiddenNewWindowsStayHiddenAndOutOfTheCount)
{
    Fixture f(Options(true, true, true));
    f.preview.Show(true);
    f.layout.ArrangeVideoWindows(false, true);
    LayoutWindow* first = f.layout.AddMemberWindow(1, true);
    LayoutWindow* second = f.layout.AddMemberWindow(2, true);
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(second->IsShown());
    EXPECT_EQ(f.layout.LaidOutCount(), 0);
    // The second window gets the first place after the preview, (328, 0), because the hidden first
    // window takes up no room.
    f.layout.ShowMemberWindow(*second, 1);
    EXPECT_TRUE(second->IsShown());
    EXPECT_EQ(second->GetPosition(), (VideoPoint{328, 0}));
    EXPECT_EQ(f.layout.LaidOutCount(), 1);
}

TEST(VideoLayoutTest, ScalingStepsKeepTheAspectAndABound)
{
    struct Case
    {
        const char* name;
        VideoSize outer;
        VideoSize transmitted;
        // The change in video width, in pixels and signed; the height follows from the aspect.
        int step;
        VideoSize expected;
    };
    const VideoSize d = kDecoration;
    // The video width is the outer width less the decoration, plus the step: 320 + 16 = 336, and
    // 336 * 240 / 320 = 252. From 160, a step down would give 144 and is held at 160. Without a
    // transmitted size the window's own 320 x 180 sets the aspect: 336 * 180 / 320 = 189.
    const Case cases[] = {
        {"up from 320 x 240", {320 + d.width, 240 + d.height}, {320, 240}, 16, {336, 252}},
        {"down from 320 x 240", {320 + d.width, 240 + d.height}, {320, 240}, -16, {304, 228}},
        {"down stops at the smallest width", {160 + d.width, 120 + d.height}, {320, 240}, -16, {160, 120}},
        {"no transmitted width keeps the window's aspect",
         {320 + d.width, 180 + d.height},
         {0, 0},
         16,
         {336, 189}},
        {"nothing known at all", {d.width, d.height}, {0, 0}, -16, {160, 120}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window's size goes in with its decoration, but the result is the bare video size.
        EXPECT_EQ(ScaledVideoSize(c.outer, d, c.transmitted, c.step), c.expected);
    }
}

TEST(VideoOffRecordTest, HoldsAtMostTheGroupsMembers)
{
    VideoOffRecord record;
    for (uint32_t id = 1; id <= 4; ++id)
        EXPECT_TRUE(record.Add(id));
    EXPECT_FALSE(record.Add(5));
    EXPECT_EQ(record.Count(), 4);
    EXPECT_FALSE(record.Contains(5));
    // Id 2 is already held and the record is full, so adding it again is refused; the removal that
    // follows must then leave no second copy behind.
    EXPECT_FALSE(record.Add(2));
    EXPECT_TRUE(record.Remove(2));
    EXPECT_FALSE(record.Contains(2));
    EXPECT_TRUE(record.Contains(3));
    EXPECT_TRUE(record.Contains(4));
    // Id 5, refused above, now fits: removing one id frees room for another.
    EXPECT_TRUE(record.Add(5));
    EXPECT_FALSE(record.Remove(9));
}

} // namespace
