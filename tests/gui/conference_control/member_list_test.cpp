// Guards the conference pane's rows and header as the models drive them: rows follow joins and
// leaves in order and keep their stripes when one goes; role images by the status flags and
// the shown video; audio and video images by mode, rights, permissions and what a member can
// send; the tool tip's lines (names made safe, no parentheses without a nickname, the product
// name and revision for version 0.0.0, seven feature lines with "- Media relay" last, the own
// capacities from the settings); a capabilities change reaches the tool tip and the images;
// rows can be selected only with the moderator's or the leader's rights, and losing them
// deselects; the header follows the conference; a member without names reads "Unknown";
// a change of the display-name rule renames the rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/member_list.h"

namespace
{

// Builds the least a member needs to join: an id, a forename and the media flags. The surname and
// nickname stay empty. With flags 0 the member can send neither sound nor video and its row reads
// "not available"; the tests below use 1 for a microphone and 2 for a camera.
UserInfo Record(uint32_t id, const std::string& forename, uint32_t mediaFlags = 0)
{
    UserInfo record;
    record.SetId(id);
    record.SetUserProfile(UserProfile(forename, "", ""));
    QosMediaCapabilities media;
    media.SetFlags(mediaFlags);
    record.EditCapabilities().SetMediaCapabilities(media);
    return record;
}

// Puts a real ConferenceModel under a real MemberList and fakes just the callbacks around them. A
// test drives the model, or tells the list that something changed, and then reads the rows, the
// header and the recorded changes.
class MemberListTest : public ::testing::Test
{
protected:
    // The model gets its callbacks before the list is built on it, so the list finds them in place
    // from its first row on.
    void SetUp() override
    {
        // Member 1 is both the own member and the group's first one unless a test sets other
        // callbacks.
        around.ownUserId = [] { return 1u; };
        around.firstMember = [] { return 1u; };
        around.translate = [](const std::string& key) { return key; };
        around.displayName = [](const UserProfile& profile) { return profile.GetForename(); };
        model.SetSurroundings(around);
        MemberList::Surroundings forList;
        forList.translate = [](const std::string& key) { return key; };
        // The id becomes the red part, so a colour shows whose row it belongs to: member 3 gets
        // {3, 0, 0}. The cast keeps this distinct for ids up to 255.
        forList.nameColour = [](uint32_t id) { return MemberRgb{static_cast<uint8_t>(id), 0, 0}; };
        // Reads the fixture's field at each call, so a test sets its value before the step that
        // builds the tool tip.
        forList.ownBandWidth = [this] { return ownBandWidth; };
        // Member 2 alone has video facts a test can change; the others get the default ones.
        forList.video = [this](uint32_t id) { return id == 2 ? beaVideo : MemberVideoFacts{}; };
        // Records each report in the order it arrives, with the row index it names. Tests clear
        // the record just before the step they look at, since joins leave entries too.
        forList.changed = [this](MemberList::Change change, int index) {
            changes.push_back({change, index});
        };
        list = std::make_unique<MemberList>(model, forList);
    }

    // Adds the members in the order given, which is also the row order the tests expect. Joining
    // with the own member among them is enough to be in the conference; no SetInConference(true)
    // is needed.
    void Join(std::initializer_list<UserInfo> records)
    {
        for (const UserInfo& record : records)
            model.AddMember(record);
    }

    // Returns the ids from the top row to the bottom one, so a comparison checks the order as well
    // as who is there.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const MemberRow& row : list->Rows())
            ids.push_back(row.userId);
        return ids;
    }

    // The own member becomes the conference leader (discussion: the head of the succession).
    void MakeOwnLeader() { model.GetModerationModel().InsertLeader(1, 0, true); }

    // Kept as a field so that a test can replace one callback and hand the whole set to the model
    // again.
    ConferenceModel::Surroundings around;
    ConferenceModel model;
    QosBandWidthCapabilities ownBandWidth;
    // In the order of its fields: the permission (1 restricted, 2 allowed), whether the member
    // switched the video off, and the window's state (3 hidden, 4 shown, other values neither).
    MemberVideoFacts beaVideo;
    std::vector<std::pair<MemberList::Change, int>> changes;
    // Declared last and therefore destroyed first, while the model it works on and the fields its
    // callbacks use still exist.
    std::unique_ptr<MemberList> list;
};

// Stripes belong to positions and not to members: index 0 is even, 1 odd, 2 even. A row that moves
// must change its background with its index.
TEST_F(MemberListTest, RowsFollowJoinsAndLeavesAndKeepTheirStripes)
{
    Join({Record(1, "Own"), Record(2, "Bea"), Record(3, "Cid")});
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(list->Rows()[0].own);
    EXPECT_EQ(list->Rows()[1].name, "Bea");
    EXPECT_EQ(list->Rows()[2].colour, (MemberRgb{3, 0, 0}));
    EXPECT_EQ(list->Rows()[0].background, MemberList::kEvenRow);
    EXPECT_EQ(list->Rows()[1].background, MemberList::kOddRow);

    // The first of three goes... here a peer: the one below moves up and takes its stripe.
    changes.clear();
    // Cid moves from index 2 to index 1, so his background turns from even to odd.
    model.RemoveMember(2);
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(list->Rows()[1].background, MemberList::kOddRow);
    // Stops the test here if nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(changes.empty());
    // The removal must be reported before the changes it causes in other rows, with the index Bea
    // had, so that a view drops the right row first.
    EXPECT_EQ(changes.front(), std::make_pair(MemberList::Change::Removed, 1));

    // A newcomer goes to the end, here index 2, and takes that position's even stripe.
    model.AddMember(Record(4, "Dee"));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(list->Rows()[2].background, MemberList::kEvenRow);

    // Leaving the conference empties the list.
    model.SetInConference(false);
    EXPECT_TRUE(list->Rows().empty());
}

// With the top row gone every remaining row moves up by one, so both must swap their stripes: B
// goes from odd to even and the own row from even to odd.
TEST_F(MemberListTest, RemovingTheFirstOfThreeRowsRestripes)
{
    // The own member is 3 here, so that member 1 can leave as a peer while the own one stays. The
    // changed callbacks are set before anyone joins, so the own row is known from the start.
    ConferenceModel::Surroundings joiner = around;
    joiner.ownUserId = [] { return 3u; };
    model.SetSurroundings(joiner);
    Join({Record(1, "A"), Record(2, "B"), Record(3, "Own")});
    model.RemoveMember(1);
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(list->Rows()[0].background, MemberList::kEvenRow);
    EXPECT_EQ(list->Rows()[1].background, MemberList::kOddRow);
}

// The replacement "Unknown" belongs to the row alone. Both the model's display name and the join
// and leave notices must stay empty.
TEST_F(MemberListTest, AMemberWithoutNamesReadsUnknownButKeepsNoName)
{
    std::vector<std::string> notices;
    around.memberNotice = [&](bool joined, const std::string& name)
    { notices.push_back((joined ? "+" : "-") + name); };
    model.SetSurroundings(around);
    // Member 9 has a name of two control characters. It is not empty, but nothing printable is
    // left once it is made safe, so it must be treated like the empty name of member 7.
    Join({Record(1, "Own"), Record(7, ""), Record(9, "\x01\x1b")});
    for (uint32_t id : {7u, 9u})
    {
        EXPECT_EQ(list->Find(id)->name, "Unknown") << id;
        // The model keeps no made-up name, so an invitation's own name for the contact stays.
        EXPECT_EQ(model.FindMember(id)->GetDisplayName(), "") << id;
    }
    // Three joins and one leave give three notices: "+" for 7, "+" for 9 and "-" for 7. The own
    // member's join gives none.
    model.RemoveMember(7);
    // The notices carry no name either: what draws them writes "Unknown" in the language shown.
    EXPECT_EQ(notices, (std::vector<std::string>{"+", "+", "-"}));
}

TEST(MemberRoleImageTest, ImagesByFlagsAndShownVideo)
{
    struct Case
    {
        // Flags are combined with "or", so one member can be moderator and main speaker at once
        // and gets an image for the pair.
        int32_t flags;
        const char* shown;
        const char* hidden;
    };
    // Leader and moderator share their images, and the main speaker flag adds "speaker" to either.
    // The hidden column differs from the shown one just by "disabled".
    const Case cases[] = {
        {MemberStatus::Created, "user_16", "user_disabled_16"},
        {MemberStatus::Created | MemberStatus::MainSpeaker, "speaker_16", "speaker_disabled_16"},
        {MemberStatus::Created | MemberStatus::ConferenceLeader, "moderator_16", "moderator_disabled_16"},
        {MemberStatus::Created | MemberStatus::ConferenceLeader | MemberStatus::MainSpeaker,
         "moderator_speaker_16", "moderator_speaker_disabled_16"},
        {MemberStatus::Created | MemberStatus::Moderator, "moderator_16", "moderator_disabled_16"},
        {MemberStatus::Created | MemberStatus::Moderator | MemberStatus::MainSpeaker, "moderator_speaker_16",
         "moderator_speaker_disabled_16"},
    };
    for (const Case& c : cases)
    {
        MemberStatus status;
        status.flags = c.flags;
        EXPECT_EQ(MemberRoleImage(&status, true), c.shown) << c.flags;
        EXPECT_EQ(MemberRoleImage(&status, false), c.hidden) << c.flags;
    }
    // Without a status there is no image name at all, not even the plain user's.
    EXPECT_EQ(MemberRoleImage(nullptr, true), "");
}

TEST(MemberMediaIconsTest, ImagesByModeRightsPermissionsAndCapabilities)
{
    // The statuses start from the defaults and add one right each. They are passed by pointer
    // because a missing status is a case of its own in the table.
    MemberStatus plain;
    MemberStatus moderator;
    moderator.flags |= MemberStatus::Moderator;
    MemberStatus speaker;
    speaker.flags |= MemberStatus::MainSpeaker;
    struct Case
    {
        const char* what;
        // 0 is discussion, 1 moderation, 2 strict moderation and 3 auditorium, as the case names
        // say.
        int32_t mode;
        const MemberStatus* status;
        // 5 stands for restricted and 6 for allowed; 0 means that no state is known yet. In the
        // strict and auditorium cases the role decides instead, so an allowed plain member still
        // reads restricted there.
        int32_t audioState;
        MemberVideoFacts video;
        // What the member's device can send, apart from what it may send: a missing device and a
        // restriction have different images.
        bool audio;
        bool videoCapable;
        MemberMediaIcons expected;
    };
    // The images the row showed before. Their made-up names tell "left as it was" apart from the
    // empty string, which means that no image is shown.
    const MemberMediaIcons kept{"kept_audio", "kept_video"};
    // The rows pin down which fact wins. A missing camera beats a video switched off: {0, true}
    // without a camera gives "not available", not "disabled by user". In strict mode a moderator
    // without audio gets an empty audio image, and in the auditorium a main speaker without video
    // gets an empty video image. Without a status the strict mode keeps the audio image but still
    // chooses the video, because there the video does not depend on the role; the auditorium keeps
    // both.
    const Case cases[] = {
        {"discussion, both", 0, &plain, 6, {}, true, true, {"audio_available_16", "video_available_16"}},
        {"discussion, no audio device",
         0,
         &plain,
         6,
         {},
         false,
         true,
         {"audio_not_available_16", "video_available_16"}},
        {"moderation, no state yet",
         1,
         &plain,
         0,
         {},
         false,
         false,
         {"audio_not_available_16", "video_not_available_16"}},
        {"audio restricted", 1, &plain, 5, {}, true, true, {"audio_restricted_16", "video_available_16"}},
        {"video restricted",
         0,
         &plain,
         6,
         {1, false},
         true,
         true,
         {"audio_available_16", "video_restricted_16"}},
        {"video allowed, switched off",
         0,
         &plain,
         6,
         {2, true},
         true,
         true,
         {"audio_available_16", "video_by_user_disabled_16"}},
        {"switched off without a camera",
         0,
         &plain,
         6,
         {0, true},
         true,
         false,
         {"audio_available_16", "video_not_available_16"}},
        {"strict: moderator without audio", 2, &moderator, 6, {}, false, true, {"", "video_available_16"}},
        {"strict: main speaker",
         2,
         &speaker,
         6,
         {},
         true,
         true,
         {"audio_available_16", "video_available_16"}},
        {"strict: everyone else",
         2,
         &plain,
         6,
         {},
         true,
         true,
         {"audio_restricted_16", "video_available_16"}},
        {"strict: no status keeps the audio",
         2,
         nullptr,
         6,
         {},
         true,
         true,
         {"kept_audio", "video_available_16"}},
        {"auditorium: main speaker", 3, &speaker, 6, {}, true, false, {"audio_available_16", ""}},
        {"auditorium: moderator",
         3,
         &moderator,
         6,
         {},
         true,
         true,
         {"audio_available_16", "video_restricted_16"}},
        {"auditorium: everyone else",
         3,
         &plain,
         6,
         {},
         true,
         true,
         {"audio_restricted_16", "video_restricted_16"}},
        {"auditorium: no status keeps both", 3, nullptr, 6, {}, true, true, kept},
    };
    for (const Case& c : cases)
    {
        MemberMediaFacts facts;
        facts.mode = c.mode;
        facts.status = c.status;
        facts.audioState = c.audioState;
        facts.video = c.video;
        facts.audioCapable = c.audio;
        facts.videoCapable = c.videoCapable;
        // The old images go in together with the facts, since some cases return them unchanged.
        const MemberMediaIcons icons = ChooseMemberMediaIcons(facts, kept);
        // The two images are compared one by one, so a failure names the case and shows which of
        // them is wrong.
        EXPECT_EQ(icons.audio, c.expected.audio) << c.what;
        EXPECT_EQ(icons.video, c.expected.video) << c.what;
    }
}

TEST(MemberMediaIconsTest, HiddenForTheModeratorOrLeaderInTheFirstThreeModes)
{
    // Both rights hide the images, tried in modes 0 and 2. The main speaker flag alone does not,
    // and in mode 3 even a moderator sees them.
    EXPECT_TRUE(MemberMediaHidden(0, MemberStatus::Created | MemberStatus::ConferenceLeader));
    EXPECT_TRUE(MemberMediaHidden(2, MemberStatus::Created | MemberStatus::Moderator));
    EXPECT_FALSE(MemberMediaHidden(1, MemberStatus::Created | MemberStatus::MainSpeaker));
    EXPECT_FALSE(MemberMediaHidden(3, MemberStatus::Created | MemberStatus::Moderator));
    // The numbers rise with the rights: 1 plain, 2 main speaker, 3 leader or moderator, 4 when the
    // main speaker flag is added. The header uses 0 outside a conference.
    EXPECT_EQ(OwnRoleIcon(MemberStatus::Created), 1);
    EXPECT_EQ(OwnRoleIcon(MemberStatus::Created | MemberStatus::MainSpeaker), 2);
    EXPECT_EQ(OwnRoleIcon(MemberStatus::Created | MemberStatus::ConferenceLeader), 3);
    EXPECT_EQ(OwnRoleIcon(MemberStatus::Created | MemberStatus::Moderator | MemberStatus::MainSpeaker), 4);
}

// Gives each key back unchanged, so the expected texts below are the keys themselves and do not
// depend on a language.
std::string Tr(const std::string& key)
{
    return key;
}

TEST(MemberToolTipTest, NamesVersionGroupSizeCapacitiesAndFeatures)
{
    UserInfo record;
    // The bell sits at the end of the forename, where it would otherwise end up between the two
    // names.
    record.SetUserProfile(UserProfile("Ann\x07", "Lee", ""));
    record.SetVersion(ProductVersion("Home", 2, 1, 30, 7));
    record.EditCapabilities().SetMaxGroupSize(3);
    // Seven bits for the seven feature lines expected below; the lowest bit is left out.
    record.EditCapabilities().SetFlags(0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80);
    QosBandWidthCapabilities bandWidth;
    // The tool tip shows the first two numbers, as upload and download. The two 100s do not appear
    // in it.
    bandWidth.SetBandWidth(512, 2048, 100, 100);
    const std::string text = MemberToolTip(record, bandWidth, &Tr);

    // Taken from the record itself, so the test does not repeat how a version is written out.
    const std::string nameAndVersion = record.GetVersion().GetNameAndVersion();
    const std::string firstLine = text.substr(0, text.find('\n'));
    // The bell is dropped, there are no parentheses without a nickname, and the line is as
    // wide as the version line would be.
    EXPECT_EQ(firstLine.substr(0, 9), " Ann Lee ");
    // The width counts the longer label " Program Version: " (18 characters) although the line
    // below prints " Version: ". A version text of 10 characters gives 18 + 10 + 5 = 33, the rest
    // of the name line being padding.
    EXPECT_EQ(firstLine.size(), std::string(" Program Version: ").size() + nameAndVersion.size() + 5);
    EXPECT_EQ(firstLine.find('('), std::string::npos);
    // Starts with the line break that ends the padded name line.
    const std::string rest = "\n\n Version: " + nameAndVersion +
                             "\n\n Maximal group size: 3\n Maximal upload: 512\n Maximal download: 2048\n\n "
                             "- Moderation\n - File transfer\n - Image viewer\n - Whiteboard\n - Application "
                             "sharing\n - Relay\n - Media relay\n";
    // Compares everything up to the end of the text, so an extra, missing or reordered line fails.
    EXPECT_EQ(text.substr(firstLine.size()), rest);
}

TEST(MemberToolTipTest, TheGroupSizeIsTheOneTheModelCounts)
{
    // A client that names no limit (0) counts as 4, and nobody counts above the protocol's 4.
    const struct
    {
        uint8_t announced;
        // The line break after the digit is part of the text searched for, so a longer number
        // beginning with the same digit does not match.
        const char* shown;
    } cases[] = {{0, "Maximal group size: 4\n"},
                 {2, "Maximal group size: 2\n"},
                 {4, "Maximal group size: 4\n"},
                 {9, "Maximal group size: 4\n"}};
    for (const auto& c : cases)
    {
        UserInfo record;
        record.EditCapabilities().SetMaxGroupSize(c.announced);
        // The announced size is printed as an int because a uint8_t would go out as a character.
        EXPECT_NE(MemberToolTip(record, QosBandWidthCapabilities(), &Tr).find(c.shown), std::string::npos)
            << int(c.announced);
        // The digit is at index 20, right after "Maximal group size: ", so '4' - '0' gives 4. The
        // same table thus checks the function and the text against each other.
        EXPECT_EQ(CountedMaxGroupSize(c.announced), c.shown[20] - '0');
    }
}

TEST(MemberToolTipTest, NicknameInParenthesesAndTheRevisionOfVersionZero)
{
    UserInfo record;
    record.SetUserProfile(UserProfile("", "", "bee"));
    // With 0.0.0 the three version numbers say nothing, so the revision, here 4711, is shown after
    // the product name.
    record.SetVersion(ProductVersion("Home", 0, 0, 0, 4711));
    const std::string text = MemberToolTip(record, QosBandWidthCapabilities(), &Tr);
    // With forename and surname empty the line starts with one space and the nickname: " (bee)" is
    // six characters, with no gap left for the missing names.
    EXPECT_EQ(text.substr(0, 6), " (bee)");
    EXPECT_NE(text.find("\n\n Version: " + record.GetVersion().GetProductName() + " r4711\n"),
              std::string::npos)
        << text;
    // No feature bit: the text ends after the capacities' blank line.
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n ");
}

TEST_F(MemberListTest, TheOwnCapacitiesComeFromTheSettingsAndAChangeReachesTheRow)
{
    // Set before the join, because the own row's tool tip is checked right after it with no
    // further update.
    ownBandWidth.SetBandWidth(700, 900, 100, 100);
    Join({Record(1, "Own"), Record(2, "Bea")});
    // The own record carries no bandwidth, so 700 can come only from the settings callback.
    EXPECT_NE(list->Find(1)->toolTip.find("Maximal upload: 700"), std::string::npos);
    EXPECT_EQ(list->Find(2)->media.audio, "audio_not_available_16");

    // The member's client announces new capacities and a microphone.
    QosBandWidthCapabilities bandWidth;
    bandWidth.SetBandWidth(333, 444, 100, 100);
    QosMediaCapabilities media;
    media.SetFlags(1);
    // Must succeed first: the list is then told to read what the model now holds.
    ASSERT_TRUE(model.UpdateMemberCapabilities(2, &bandWidth, &media));
    // Cleared after the model's update, so that just the reports of the list's own refresh are
    // counted.
    changes.clear();
    list->OnCapabilitiesChanged(2);
    EXPECT_NE(list->Find(2)->toolTip.find("Maximal upload: 333\n Maximal download: 444"), std::string::npos);
    EXPECT_EQ(list->Find(2)->media.audio, "audio_available_16");
    // Tool tip and images change together but are reported once, for Bea's index 1.
    EXPECT_EQ(changes, (std::vector<std::pair<MemberList::Change, int>>{{MemberList::Change::Row, 1}}));
    // Capabilities for a stranger are refused instead of making a new member.
    EXPECT_FALSE(model.UpdateMemberCapabilities(9, &bandWidth, nullptr));
}

// The window's state decides the role image, while permission and switch decide the video image.
// One call to OnVideoChanged must refresh both.
TEST_F(MemberListTest, TheVideoWindowsStateAndPermissionReachTheRow)
{
    // Bea's window starts hidden and her video is restricted.
    beaVideo = MemberVideoFacts{1, false, 3};
    // Flag 2 gives Bea a camera. Without it her video would read "not available" whatever the
    // permission says.
    Join({Record(1, "Own"), Record(2, "Bea", 2)});
    EXPECT_EQ(list->Find(2)->role, "user_disabled_16");
    EXPECT_EQ(list->Find(2)->media.video, "video_restricted_16");
    // Allowed, switched off by her, and her window shown.
    beaVideo = MemberVideoFacts{2, true, 4};
    // The list asks the video callback again here; changing beaVideo alone would not reach the
    // row.
    list->OnVideoChanged(2);
    EXPECT_EQ(list->Find(2)->role, "user_16");
    EXPECT_EQ(list->Find(2)->media.video, "video_by_user_disabled_16");
    // A state that is neither hidden nor shown keeps what the row shows.
    beaVideo = MemberVideoFacts{2, false, 0};
    // State 0 says nothing about the window, so the role image stays. The video image is chosen
    // anew all the same: no longer switched off, it becomes available.
    list->OnVideoChanged(2);
    EXPECT_EQ(list->Find(2)->role, "user_16");
    EXPECT_EQ(list->Find(2)->media.video, "video_available_16");
}

TEST_F(MemberListTest, OnlyTheModeratorOrLeaderSelectsAndLosingTheRightsDeselects)
{
    Join({Record(1, "Own"), Record(2, "Bea"), Record(3, "Cid")});
    // A click without the rights reports false and leaves the selection at -1, which stands for
    // nobody.
    EXPECT_FALSE(list->Click(2));
    EXPECT_EQ(model.GetSelectedMember(), -1);
    EXPECT_FALSE(list->Find(1)->mediaHidden);

    // The own member's new right shows in three places: the header's icon, the own role image, and
    // the media images hidden in a peer's row.
    MakeOwnLeader();
    EXPECT_EQ(list->GetHeader().roleIcon, 3);
    EXPECT_TRUE(list->Find(2)->mediaHidden);
    EXPECT_EQ(list->Find(1)->role, "moderator_16");
    ASSERT_TRUE(list->Click(2));
    EXPECT_EQ(model.GetSelectedMember(), 2);
    EXPECT_TRUE(list->Find(2)->selected);
    EXPECT_EQ(list->Find(2)->background, MemberList::kSelected);
    // Another row takes the selection; a second click on it deselects.
    ASSERT_TRUE(list->Click(3));
    EXPECT_FALSE(list->Find(2)->selected);
    // Losing the selection must bring back the stripe of the row's position: odd for index 1 here,
    // even for index 2 further down.
    EXPECT_EQ(list->Find(2)->background, MemberList::kOddRow);
    EXPECT_TRUE(list->Find(3)->selected);
    ASSERT_TRUE(list->Click(3));
    EXPECT_EQ(model.GetSelectedMember(), -1);
    EXPECT_EQ(list->Find(3)->background, MemberList::kEvenRow);

    // The leader list loses its head: the rights go, and with them the selection.
    ASSERT_TRUE(list->Click(2));
    // Removes position 0, the sole entry, so nobody leads any more. The selection must go without
    // a click, or the model would keep a member selected that the user may no longer act on.
    model.GetModerationModel().RemoveLeader(0, true);
    EXPECT_EQ(model.GetSelectedMember(), -1);
    EXPECT_FALSE(list->Find(2)->selected);
    EXPECT_FALSE(list->Find(2)->mediaHidden);
    EXPECT_EQ(list->GetHeader().roleIcon, 1);
    // Clicks are refused again, as they were before the own member led.
    EXPECT_FALSE(list->Click(2));
}

TEST_F(MemberListTest, TheHeaderFollowsTheConference)
{
    EXPECT_EQ(list->GetHeader().stateKey, "Not in conference");
    EXPECT_EQ(list->GetHeader().mode, -1);
    // The list is told about connecting directly; the model plays no part until someone joins.
    list->SetConnecting(true);
    EXPECT_EQ(list->GetHeader().stateKey, "Connecting");
    // The own member's join ends "Connecting" without a call to SetConnecting(false).
    Join({Record(1, "Own")});
    EXPECT_EQ(list->GetHeader().stateKey, "In conference");
    EXPECT_EQ(list->GetHeader().mode, 0);
    EXPECT_EQ(list->GetHeader().roleIcon, 1);
    // A mode change keeps the discussion background in the header.
    model.GetModerationModel().SetConferenceMode(1);
    EXPECT_EQ(list->GetHeader().mode, 0);
    // Leaving resets all three values. The state does not fall back to "Connecting", and the icon
    // becomes 0, which differs from the 1 of a plain member.
    model.SetInConference(false);
    EXPECT_EQ(list->GetHeader().stateKey, "Not in conference");
    EXPECT_EQ(list->GetHeader().mode, -1);
    EXPECT_EQ(list->GetHeader().roleIcon, 0);
}

TEST_F(MemberListTest, RowsFollowAChangeOfTheDisplayNameRule)
{
    // Captured by reference, so flipping it later changes the rule without setting the callbacks
    // again.
    bool surnameFirst = false;
    around.displayName = [&surnameFirst](const UserProfile& profile)
    {
        return surnameFirst ? profile.GetSurname() + ", " + profile.GetForename()
                            : profile.GetForename() + " " + profile.GetSurname();
    };
    model.SetSurroundings(around);
    UserInfo bea = Record(2, "Bea");
    // The bell in the surname checks that names are made safe after the first rule as well as
    // after the second.
    bea.SetUserProfile(UserProfile("Bea", "Lee\x07", ""));
    Join({Record(1, "Own"), bea});
    ASSERT_EQ(list->Find(2)->name, "Bea Lee");

    changes.clear();
    surnameFirst = true;
    // The model cannot notice that the rule now answers differently, so it has to be asked to
    // apply it again.
    model.RenameMembers();
    EXPECT_EQ(model.FindMember(2)->GetDisplayName(), "Lee, Bea");
    EXPECT_EQ(list->Find(2)->name, "Lee, Bea");
    // The rule's result is taken as it is: an empty surname leaves the comma in front.
    EXPECT_EQ(list->Find(1)->name, ", Own");
    const std::vector<std::pair<MemberList::Change, int>> rowsChanged = {{MemberList::Change::Row, 0},
                                                                         {MemberList::Change::Row, 1}};
    // One report for each row, in row order, and no removals or insertions: renaming keeps the
    // rows.
    EXPECT_EQ(changes, rowsChanged);
}

} // namespace
