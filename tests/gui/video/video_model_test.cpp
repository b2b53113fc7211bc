// Guards the video model as the conference drives it, over windows without a display: the own
// shown-windows list (kind 8, named by the own id) is made when the own member joins and asks
// for every other member with video once it is usable (a member without video never, a list
// named for another member is not taken); the windows are laid out beside the preview without
// overlapping; closing a member's window hides it at once and takes the member off the list,
// and its state follows the list's change; the permission list is followed only from an
// entitled member; the video-off list shows "will not"; auditorium mode hides the windows and
// takes the members off the list, and another mode brings them back; the tray hides them and a
// member joining meanwhile comes back with the others; a leaver's place goes to the next joiner;
// leaving the conference lets go of the lists and the windows; a member whose video comes only
// after it joined is asked for then.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_model.h"
#include "gui/video/video_model.h"
#include "mods/dlm/dlm.h"
#include "mods/dlm/dlm_events.h"

namespace
{

constexpr uint32_t kOwn = 1;
constexpr VideoRect kScreen{0, 0, 1280, 1024};

class FakeWindow : public VideoModelWindow
{
public:
    explicit FakeWindow(uint32_t userId, std::vector<FakeWindow*>& live) : userId_(userId), live_(live)
    {
        live_.push_back(this);
    }
    ~FakeWindow() override { live_.erase(std::find(live_.begin(), live_.end(), this)); }

    VideoPoint GetPosition() const override { return position_; }
    VideoSize GetOuterSize() const override { return size_; }
    bool IsShown() const override { return shown_; }
    bool IsIconized() const override { return iconized_; }
    void Move(VideoPoint position) override
    {
        position_ = position;
        lastPosition = position;
        inLayout = false;
    }
    void Show(bool show) override { shown_ = show; }
    void Raise() override {}
    void Iconize(bool iconize) override { iconized_ = iconize; }
    void SetVideoSize(VideoSize video, bool) override { size_ = video; }
    void SetUser(uint32_t userId) override
    {
        userId_ = userId;
        picture_ = StandbyPicture::WaitingForVideo;
    }
    uint32_t GetUserId() const override { return userId_; }
    void ShowStandbyPicture(int picture) override { picture_ = picture; }
    int GetStandbyPicture() const override { return picture_; }
    void SetAlwaysOnTop(bool onTop) override { onTop_ = onTop; }

private:
    uint32_t userId_;
    std::vector<FakeWindow*>& live_;
    VideoPoint position_;
    VideoSize size_{300, 240};
    bool shown_ = false;
    bool iconized_ = false;
    int picture_ = StandbyPicture::WaitingForVideo;
    bool onTop_ = false;
};

UserInfo Record(uint32_t id)
{
    UserInfo record;
    record.SetId(id);
    UserProfile profile("m" + std::to_string(id), "", "");
    record.SetUserProfile(profile);
    return record;
}

// Hands a list's applied changes back to the model, as the event bridge does with the
// group's deliveries; sender: the member whose message made them.
class Relay : public DListObserver
{
public:
    Relay() : DListObserver(nullptr) {}
    void OnAddAt(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                 uint32_t requestId) override
    {
        DLMAddAtEvent event(static_cast<int32_t>(listId), bytes, size, position,
                            static_cast<int32_t>(requestId));
        event.sender = sender;
        if (model)
            model->OnListEvent(event);
    }
    void OnDelete(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                  uint32_t requestId) override
    {
        DLMDeleteEvent event(static_cast<int32_t>(listId), bytes, size, position,
                             static_cast<int32_t>(requestId));
        event.sender = sender;
        if (model)
            model->OnListEvent(event);
    }
    VideoModel* model = nullptr;
    uint32_t sender = 0;
};

class VideoModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConferenceModel::Surroundings around;
        around.ownUserId = [] { return kOwn; };
        around.firstMember = [] { return kOwn; };
        around.translate = [](const std::string& key) { return key; };
        around.displayName = [](const UserProfile& profile) { return profile.GetForename(); };
        around.makeList = [this](uint32_t kind, bool) { return MakeList(kind, ""); };
        around.announceList = [](const RefPtr<DList>&) { return true; };
        around.createList = [this](uint32_t kind, bool) { return MakeList(kind, ""); };
        conference.SetSurroundings(around);

        VideoModel::Surroundings forModel;
        forModel.makeWindow = [this](uint32_t userId) { return std::make_unique<FakeWindow>(userId, live); };
        forModel.settings = [this] { return settings; };
        forModel.workArea = [] { return kScreen; };
        forModel.hasVideo = [this](uint32_t userId) { return userId != withoutVideo; };
        forModel.createShownWindowsList = [this](uint32_t ownId)
        {
            ++shownListsMade;
            shownList = MakeList(ConferenceListKind::ShownVideoWindows, std::to_string(ownId));
            return shownList;
        };
        model = std::make_unique<VideoModel>(conference, forModel);
        model->SetListObserver(&relay);
        relay.model = model.get();
        model->InitPreviewWindow();
    }

    void TearDown() override
    {
        relay.model = nullptr;
        model.reset();
    }

    RefPtr<DList> MakeList(uint32_t kind, const std::string& name)
    {
        RefPtr<DList> list(new UniqueItemDList(kind, name, nullptr, 0));
        list->SetListId(++nextListId);
        lists.push_back(list);
        return list;
    }

    RefPtr<DList> FoundedList(uint32_t kind)
    {
        for (const RefPtr<DList>& list : lists)
        {
            if (list->GetKind() == kind)
                return list;
        }
        return RefPtr<DList>();
    }

    // The own member, then the others; the own shown-windows list and the founder's lists
    // are delivered as the list manager announces them.
    void Join(std::initializer_list<uint32_t> others)
    {
        conference.AddMember(Record(kOwn));
        for (uint32_t id : others)
            conference.AddMember(Record(id));
        for (uint32_t kind : {ConferenceListKind::VideoRestricted, ConferenceListKind::VideoSwitchedOff})
        {
            if (RefPtr<DList> list = FoundedList(kind))
                model->OnListCreated(list);
        }
        ASSERT_TRUE(shownList);
        ASSERT_TRUE(model->OnListCreated(shownList));
    }

    static std::vector<uint32_t> Ids(const RefPtr<DList>& list)
    {
        std::vector<uint32_t> ids;
        for (const DListItem& item : list->GetItems())
        {
            uint32_t id = 0;
            if (DecodeListValue(item.data, id))
                ids.push_back(id);
        }
        return ids;
    }

    FakeWindow* Window(uint32_t userId) const
    {
        return static_cast<FakeWindow*>(model->FindVideoWindow(userId));
    }

    VideoModel::Settings settings;
    uint32_t withoutVideo = 0;
    std::vector<FakeWindow*> live;
    std::vector<RefPtr<DList>> lists;
    uint32_t nextListId = 0;
    RefPtr<DList> shownList;
    int shownListsMade = 0;
    Relay relay;
    ConferenceModel conference;
    std::unique_ptr<VideoModel> model;
};

bool Overlap(const LayoutWindow& a, const LayoutWindow& b)
{
    const VideoPoint pa = a.GetPosition();
    const VideoPoint pb = b.GetPosition();
    const VideoSize sa = a.GetOuterSize();
    const VideoSize sb = b.GetOuterSize();
    return pa.x < pb.x + sb.width && pb.x < pa.x + sa.width && pa.y < pb.y + sb.height &&
           pb.y < pa.y + sa.height;
}

TEST_F(VideoModelTest, TheOwnListAsksForEveryMemberWithVideoAndTheWindowsStandBesideThePreview)
{
    withoutVideo = 4;
    Join({2, 3, 4});
    EXPECT_EQ(shownListsMade, 1);
    EXPECT_EQ(shownList->GetName(), "1");
    // The member without video is never asked for; its window says so.
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Window(4)->GetStandbyPicture(), StandbyPicture::NoVideo);
    EXPECT_EQ(model->GetWindowState(2), VideoWindowState::Shown);

    // Rows from the top left: the preview, then each member at the next place.
    LayoutWindow* preview = model->GetPreview();
    EXPECT_TRUE(preview->IsShown());
    EXPECT_EQ(preview->GetPosition(), (VideoPoint{0, 0}));
    std::vector<LayoutWindow*> windows = {preview, Window(2), Window(3), Window(4)};
    for (size_t i = 1; i < windows.size(); ++i)
    {
        ASSERT_TRUE(windows[i]->IsShown()) << i;
        EXPECT_EQ(windows[i]->GetPosition(), (VideoPoint{320 * static_cast<int>(i), 0})) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(*windows[i], *windows[j])) << i << " " << j;
    }

    // A list of another member's windows is not the client's to follow.
    RefPtr<DList> foreign = MakeList(ConferenceListKind::ShownVideoWindows, "2");
    EXPECT_FALSE(model->OnListCreated(foreign));
    EXPECT_EQ(model->GetShownWindowsDList().Get(), shownList.Get());
}

TEST_F(VideoModelTest, ClosingAMemberWindowHidesItAndTakesTheMemberOffTheOwnList)
{
    Join({2, 3});
    // Without the list's answer the state stays: the window hides at once.
    relay.model = nullptr;
    model->CloseWindow(2);
    EXPECT_FALSE(Window(2)->IsShown());
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{3}));
    EXPECT_EQ(model->GetWindowState(2), VideoWindowState::Shown);
    // The change comes back: the state follows.
    relay.model = model.get();
    model->CloseWindow(3);
    EXPECT_TRUE(Ids(shownList).empty());
    EXPECT_EQ(model->GetWindowState(3), VideoWindowState::Hidden);
    // Showing it again asks for the member again.
    model->ShowVideoWindow(3, true);
    EXPECT_TRUE(Window(3)->IsShown());
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{3}));
    EXPECT_EQ(model->GetWindowState(3), VideoWindowState::Shown);
}

// A window shown again before its removal came back through the group: the own copy of the
// list still held the member, so showing appended nothing; the late removal asks again.
TEST_F(VideoModelTest, ALateRemovalOfAShownMemberAsksForItAgain)
{
    Join({2, 3});
    relay.model = nullptr;
    SerializableUserID removed(2);
    shownList->Delete(removed, false); // the removal, delivered
    relay.model = model.get();
    ASSERT_TRUE(Window(2)->IsShown());
    const uint8_t bytes[4] = {2, 0, 0, 0}; // the item: member 2's id
    DLMDeleteEvent late(static_cast<int32_t>(shownList->GetListId()), bytes, sizeof bytes, 0, 0);
    late.sender = kOwn;
    model->OnListEvent(late);
    EXPECT_TRUE(Window(2)->IsShown());
    EXPECT_EQ(model->GetWindowState(2), VideoWindowState::Shown);
    std::vector<uint32_t> ids = Ids(shownList);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3}));
}

TEST_F(VideoModelTest, VideoPermissionFollowsOnlyAnEntitledMember)
{
    Join({2, 3});
    RefPtr<DList> permission = FoundedList(ConferenceListKind::VideoRestricted);
    ASSERT_TRUE(permission);
    SerializableUserID two(2);
    relay.sender = 3; // neither leader nor first member
    permission->Append(two, 0, false);
    EXPECT_EQ(model->GetVideoState(2), VideoPermission::Allowed);
    EXPECT_EQ(Window(2)->GetStandbyPicture(), StandbyPicture::WaitingForVideo);
    SerializableUserID three(3);
    relay.sender = kOwn; // the first member
    permission->Append(three, 0, false);
    EXPECT_EQ(model->GetVideoState(3), VideoPermission::Restricted);
    EXPECT_EQ(Window(3)->GetStandbyPicture(), StandbyPicture::NotAllowed);
    permission->Delete(three, false);
    EXPECT_EQ(model->GetVideoState(3), VideoPermission::Allowed);
    EXPECT_EQ(Window(3)->GetStandbyPicture(), StandbyPicture::WaitingForVideo);
}

TEST_F(VideoModelTest, AMemberSwitchingItsVideoOffShowsWillNotUnlessNotAllowed)
{
    Join({2, 3});
    RefPtr<DList> off = FoundedList(ConferenceListKind::VideoSwitchedOff);
    ASSERT_TRUE(off);
    SerializableUserID two(2);
    off->Append(two, 0, false);
    EXPECT_TRUE(model->IsVideoDisabled(2));
    EXPECT_EQ(Window(2)->GetStandbyPicture(), StandbyPicture::SwitchedOff);
    off->Delete(two, false);
    EXPECT_FALSE(model->IsVideoDisabled(2));
    EXPECT_EQ(Window(2)->GetStandbyPicture(), StandbyPicture::WaitingForVideo);
    // The whole list read again, with an id of no member: only members count.
    SerializableUserID three(3);
    SerializableUserID stranger(99);
    off->Append(three, 0, false);
    off->Append(stranger, 0, false);
    model->ReadVideoDisabledList();
    EXPECT_TRUE(model->IsVideoDisabled(3));
    EXPECT_FALSE(model->IsVideoDisabled(99));
}

TEST_F(VideoModelTest, AuditoriumHidesTheWindowsAndStopsTheirVideoUntilTheModeChanges)
{
    Join({2, 3});
    conference.GetModerationModel().SetConferenceMode(ConferenceMode::Auditorium);
    EXPECT_EQ(model->GetHiddenState(), VideoHiddenState::Auditorium);
    EXPECT_FALSE(Window(2)->IsShown());
    EXPECT_FALSE(Window(3)->IsShown());
    EXPECT_TRUE(Ids(shownList).empty());
    EXPECT_EQ(Window(2)->GetStandbyPicture(), StandbyPicture::NotAllowed);
    conference.GetModerationModel().SetConferenceMode(ConferenceMode::Discussion);
    EXPECT_EQ(model->GetHiddenState(), VideoHiddenState::NotHidden);
    EXPECT_TRUE(Window(2)->IsShown());
    EXPECT_TRUE(Window(3)->IsShown());
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Window(2)->GetStandbyPicture(), StandbyPicture::WaitingForVideo);
}

TEST_F(VideoModelTest, TheTrayHidesTheWindowsAndAMemberJoiningMeanwhileComesBackWithThem)
{
    Join({2});
    model->HideVideoWindows(true, true);
    EXPECT_EQ(model->GetHiddenState(), VideoHiddenState::WithApplication);
    EXPECT_FALSE(Window(2)->IsShown());
    EXPECT_TRUE(Ids(shownList).empty());
    conference.AddMember(Record(3));
    EXPECT_FALSE(Window(3)->IsShown());
    EXPECT_EQ(model->GetWindowState(3), VideoWindowState::Hidden);
    model->HideVideoWindows(false, true);
    EXPECT_EQ(model->GetHiddenState(), VideoHiddenState::NotHidden);
    EXPECT_TRUE(Window(2)->IsShown());
    EXPECT_TRUE(Window(3)->IsShown());
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{2, 3}));
    EXPECT_FALSE(Overlap(*Window(2), *Window(3)));
}

TEST_F(VideoModelTest, ALeaversPlaceGoesToTheNextJoinerAndLeavingLetsGoOfEverything)
{
    Join({2, 3, 4});
    const VideoPoint middle = Window(3)->GetPosition();
    conference.RemoveMember(3);
    EXPECT_EQ(model->FindVideoWindow(3), nullptr);
    EXPECT_EQ(model->GetLayout().PoolSize(), 1U);
    conference.AddMember(Record(5));
    ASSERT_NE(Window(5), nullptr);
    EXPECT_TRUE(Window(5)->IsShown());
    EXPECT_EQ(Window(5)->GetPosition(), middle);
    EXPECT_EQ(model->GetLayout().PoolSize(), 0U);

    conference.SetInConference(false);
    EXPECT_EQ(model->GetShownWindowsListId(), 0U);
    EXPECT_FALSE(model->GetShownWindowsDList());
    EXPECT_EQ(model->FindVideoWindow(2), nullptr);
    // Only the preview is left.
    EXPECT_EQ(live.size(), 1U);
}

TEST_F(VideoModelTest, AMemberWhoseVideoComesLaterIsAskedForThen)
{
    withoutVideo = 3;
    Join({2, 3});
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Window(3)->GetStandbyPicture(), StandbyPicture::NoVideo);
    withoutVideo = 0;
    model->OnCapabilitiesChanged(3);
    EXPECT_TRUE(model->HasVideo(3));
    EXPECT_EQ(Ids(shownList), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Window(3)->GetStandbyPicture(), StandbyPicture::WaitingForVideo);
    // Losing it again changes the picture only.
    withoutVideo = 3;
    model->OnCapabilitiesChanged(3);
    EXPECT_FALSE(model->HasVideo(3));
    EXPECT_EQ(Window(3)->GetStandbyPicture(), StandbyPicture::NoVideo);
}

} // namespace
