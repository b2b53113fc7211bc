// Guards how the conference follows its replicated mode, leader and audio permission lists:
// the rights go to the head of the leader succession as the mode says; changes are followed
// only from the entitled member (the leader or moderator, or the group's first member) as the
// group protocol names the sender; a pure reorder of the leaders changes no mode; when the
// succession empties, one responsible member (not every member) sets the mode back, and each
// member takes all its own speaker entries out, however many.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_model.h"
#include "mods/dlm/dlm.h"

namespace
{

// Members 1 to 4 exist for the lists' owner checks.
struct FourMembers : DListGroupView
{
    // Items owned by anyone outside 1 to 4 belong to no member for the lists.
    bool IsMember(uint32_t id) override { return id >= 1 && id <= 4; }
    // 0 is none of the four members, so the lists themselves take no member's side; who is the own
    // one is decided by the model's callbacks.
    uint32_t GetMyUserID() override { return 0; }
    // Reports no ids and leaves the caller's buffer untouched.
    int GetMemberIds(uint32_t*, int) override { return 0; }
    bool GetUserInfo(uint32_t, UserInfo&) override { return false; }
};

UserInfo Record(uint32_t id, const std::string& name, uint8_t maxGroupSize = 0)
{
    UserInfo record;
    record.SetId(id);
    UserProfile profile(name, "", "");
    record.SetUserProfile(profile);
    record.EditCapabilities().SetMaxGroupSize(maxGroupSize);
    return record;
}

// Writes the value as four bytes, lowest first, which is how a list event carries a user id or a
// mode: 258 becomes {2, 1, 0, 0}.
std::vector<uint8_t> Id(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// One member's conference model over lists of its own that apply every request at once.
struct Member
{
    // The callbacks hold this object's address, so a Member must stay where it was made. That is
    // why the tests keep it as a local or behind a unique_ptr.
    explicit Member(uint32_t ownId, uint32_t first = 1) : ownId(ownId), first(first)
    {
        ConferenceModel::Surroundings around;
        // Written with this-> because the constructor's parameter has the same name and would hide
        // the field.
        around.ownUserId = [this] { return this->ownId; };
        around.firstMember = [this] { return this->first; };
        around.displayName = [](const UserProfile& profile) { return profile.GetForename(); };
        // Making and creating a list both end in Make, so whichever way the model takes, the test
        // finds the list in its map.
        around.makeList = [this](uint32_t kind, bool unique) { return Make(kind, unique); };
        around.announceList = [](const RefPtr<DList>&) { return true; };
        around.createList = [this](uint32_t kind, bool unique) { return Make(kind, unique); };
        model.SetSurroundings(around);
        model.SetLog(nullptr);
    }

    // Makes a list, gives it an id and remembers it by its kind. A second call for the same kind
    // replaces the map's entry, while the earlier list lives on as long as someone else holds it.
    RefPtr<DList> Make(uint32_t kind, bool unique)
    {
        RefPtr<DList> list(unique ? new UniqueItemDList(kind, "", nullptr, 0)
                                  : new DList(kind, "", nullptr, 0));
        // Set before the list is handed out, since entries added later are checked against this
        // view.
        list->SetGroupView(&view);
        // The id follows from the kind, so events can be addressed to a list by naming its kind.
        list->SetListId(100 + kind);
        lists[kind] = list;
        return list;
    }

    // Joins a conference of members 1..count (in that order), the own one among them; the
    // group's lists as the founder makes them.
    void Enter(uint32_t count)
    {
        // The founder's model makes its lists itself through the callbacks. For any other member
        // the test makes them, in place of those that would arrive from the group.
        if (ownId != 1)
        {
            for (uint32_t kind : {ConferenceListKind::AudioRestricted, ConferenceListKind::ConferenceMode,
                                  ConferenceListKind::Speakers, ConferenceListKind::Leaders})
                Make(kind, kind != ConferenceListKind::Leaders);
            // The mode list holds one item, and 0 is discussion. Later mode changes replace this
            // item, and ModeItem reads it.
            SerializableConferenceMode discussion(0);
            lists[ConferenceListKind::ConferenceMode]->Append(discussion, 0, false);
        }
        // Adds the members before the lists are announced, so the model knows everyone the lists
        // may name. The count must be at least the own id, or the own member is missing.
        for (uint32_t id = 1; id <= count; ++id)
            model.AddMember(Record(id, "M" + std::to_string(id)));
        // For the founder this also checks that its model made all four lists, since at() throws
        // for a missing kind.
        for (uint32_t kind : {ConferenceListKind::AudioRestricted, ConferenceListKind::ConferenceMode,
                              ConferenceListKind::Speakers, ConferenceListKind::Leaders})
            model.OnListCreated(lists.at(kind));
    }

    uint32_t ListId(uint32_t kind) { return lists.at(kind)->GetListId(); }

    // Sends the event alone and leaves the list as it is. A test that needs both changes the list
    // first and then sends the event, which keeps apart what the model learns from each.
    void AddAt(uint32_t kind, uint32_t value, int32_t position, uint32_t sender)
    {
        const std::vector<uint8_t> bytes = Id(value);
        DLMAddAtEvent event(static_cast<int32_t>(ListId(kind)), bytes.data(), 4, position, 0);
        // Set by hand as the group protocol would name it; whether the model follows the change
        // depends on this field.
        event.sender = sender;
        model.OnListEvent(event);
    }
    void Delete(uint32_t kind, uint32_t value, int32_t position, uint32_t sender)
    {
        const std::vector<uint8_t> bytes = Id(value);
        DLMDeleteEvent event(static_cast<int32_t>(ListId(kind)), bytes.data(), 4, position, 0);
        event.sender = sender;
        model.OnListEvent(event);
    }
    // The value is the new entry; the event does not say which one it replaces.
    void Replace(uint32_t kind, uint32_t value, int32_t position, uint32_t sender)
    {
        const std::vector<uint8_t> bytes = Id(value);
        DLMReplaceWithNewMemberEvent event(static_cast<int32_t>(ListId(kind)), bytes.data(), 4, position, 0);
        event.sender = sender;
        model.OnListEvent(event);
    }
    // Carries two positions and no value, so the model has to know from its own record who stands
    // there.
    void Move(uint32_t kind, int32_t from, int32_t to, uint32_t sender)
    {
        DLMMoveToEvent event(static_cast<int32_t>(ListId(kind)), from, to, 0);
        event.sender = sender;
        model.OnListEvent(event);
    }
    // The event carries no entries. The model reads them from the list, so the list must be filled
    // before this call.
    void SetWhole(uint32_t kind, uint32_t sender)
    {
        DLMSetDListEvent event(static_cast<int32_t>(ListId(kind)), 0);
        event.sender = sender;
        model.OnListEvent(event);
    }

    // Returns -1 for a member without a status, so that a stranger is not mistaken for a member
    // with no flags set.
    int32_t Flags(uint32_t id)
    {
        const MemberStatus* status = model.GetModerationModel().FindMemberStatus(static_cast<int32_t>(id));
        return status ? status->flags : -1;
    }
    // Reads the list and not the model, which shows whether the model asked for a mode change. The
    // 99 remains if the item cannot be decoded and equals no mode the tests expect.
    uint32_t ModeItem()
    {
        uint32_t value = 99;
        DecodeListValue(lists.at(ConferenceListKind::ConferenceMode)->GetItem(0).data, value);
        return value;
    }

    uint32_t ownId;
    uint32_t first;
    // The lists keep a pointer to this view. Declared before them, it is destroyed after them.
    FourMembers view;
    std::map<uint32_t, RefPtr<DList>> lists;
    ConferenceModel model;
};

constexpr uint32_t kLeaders = ConferenceListKind::Leaders;
constexpr uint32_t kMode = ConferenceListKind::ConferenceMode;
constexpr uint32_t kAudio = ConferenceListKind::AudioRestricted;
// Tests compare the whole set of flags, so a member that became moderator but kept the leader flag
// fails.
constexpr int32_t kLeader = MemberStatus::Created | MemberStatus::ConferenceLeader;
constexpr int32_t kModerator = MemberStatus::Created | MemberStatus::Moderator;
constexpr int32_t kPlain = MemberStatus::Created;

// A step of list events as the group delivers them, and what each member's flags are after
// the whole sequence.
struct Step
{
    enum Kind
    {
        Insert,
        Remove,
        MoveTo,
        ReplaceHead,
        Mode,
    } kind;
    // A user id, or the new mode for Mode; MoveTo does not use it.
    uint32_t value;
    // ReplaceHead and Mode work on position 0 whatever is written here.
    int32_t position;
    // The target position, used by MoveTo alone.
    int32_t to;
    // The member the group names as sender; 0 stands for the list's manager acting by itself.
    uint32_t sender;
};

struct SequenceCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<Step> steps;
    int32_t mode;
    std::vector<int32_t> flags; // members 1, 2, 3
};

class ModerationSequenceTest : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(ModerationSequenceTest, RightsFollowTheAcceptedSuccession)
{
    const SequenceCase& c = GetParam();
    // The own member is not the founder, so the test sees the conference as someone who has to
    // follow the changes of others.
    Member member(2); // member 1 founded the conference
    member.Enter(3);
    for (const Step& step : c.steps)
    {
        // Insert, Remove and MoveTo change the list first and then send the event, the state a
        // member finds when the event arrives. An unentitled change is in the list as well; the
        // model must still not follow it.
        switch (step.kind)
        {
        case Step::Insert:
            member.lists.at(kLeaders)->AddAt(*std::make_unique<SerializableUserID>(step.value), step.position,
                                             0, false);
            member.AddAt(kLeaders, step.value, step.position, step.sender);
            break;
        case Step::Remove:
            member.lists.at(kLeaders)->DeleteAt(step.position, false);
            member.Delete(kLeaders, step.value, step.position, step.sender);
            break;
        case Step::MoveTo:
            member.lists.at(kLeaders)->MoveTo(step.position, step.to, false);
            member.Move(kLeaders, step.position, step.to, step.sender);
            break;
        case Step::ReplaceHead:
            // Only the event is sent, so the list still holds the old head. The new leader must
            // come from the event's own bytes.
            member.Replace(kLeaders, step.value, 0, step.sender);
            break;
        case Step::Mode:
            // The mode list likewise keeps its old item, and the model has to take the mode from
            // the event.
            member.Replace(kMode, step.value, 0, step.sender);
            break;
        }
    }
    EXPECT_EQ(member.model.GetModerationModel().GetConferenceMode(), c.mode);
    for (uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(member.Flags(id), c.flags[id - 1]) << "member " << id;
}

// Each step reads kind, value, position, target, sender. Sender 1 is entitled as the group's first
// member, 2 once it leads, and 3 not until it leads itself. In the reorder case the succession is
// 2, 3 in moderation; moving position 0 to 1 makes it 3, 2, so 3 becomes moderator and 2 is plain
// again. In the case of the kept positions the list reads 3, 2 after the unentitled entry, so the
// removal names position 1. A model that had simply skipped the entry would look for 2 in the
// wrong place.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ModerationSequenceTest,
    ::testing::Values(
        SequenceCase{"HeadInDiscussionLeads", {{Step::Insert, 2, 0, 0, 1}}, 0, {kPlain, kLeader, kPlain}},
        SequenceCase{"NewHeadTakesLeadership",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Insert, 3, 0, 0, 2}},
                     0,
                     {kPlain, kPlain, kLeader}},
        SequenceCase{"ModerationMakesTheHeadModerator",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Insert, 3, 1, 0, 2}, {Step::Mode, 1, 0, 0, 2}},
                     1,
                     {kPlain, kModerator, kPlain}},
        SequenceCase{"BackToDiscussionMakesTheModeratorLeader",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Mode, 1, 0, 0, 2}, {Step::Mode, 0, 0, 0, 2}},
                     0,
                     {kPlain, kLeader, kPlain}},
        SequenceCase{"AnUnentitledMemberCannotMakeItselfLeader",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Insert, 3, 0, 0, 3}},
                     0,
                     {kPlain, kLeader, kPlain}},
        SequenceCase{"AnUnentitledModeChangeIsNotFollowed",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Mode, 3, 0, 0, 3}},
                     0,
                     {kPlain, kLeader, kPlain}},
        SequenceCase{"AnUnentitledEntryKeepsLaterPositionsRight",
                     // 3 puts itself first unentitled; the founder then removes 2 at its
                     // real position 1: nobody leads.
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Insert, 3, 0, 0, 3}, {Step::Remove, 2, 1, 0, 1}},
                     0,
                     {kPlain, kPlain, kPlain}},
        SequenceCase{"AnUnentitledReplacementOfTheHeadIsNotFollowed",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::ReplaceHead, 3, 0, 0, 3}},
                     0,
                     {kPlain, kLeader, kPlain}},
        SequenceCase{"ALeaderMayHandItOn",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::ReplaceHead, 3, 0, 0, 2}},
                     0,
                     {kPlain, kPlain, kLeader}},
        SequenceCase{"AReorderMovesTheRightsToTheNewHead",
                     {{Step::Insert, 2, 0, 0, 1},
                      {Step::Insert, 3, 1, 0, 1},
                      {Step::Mode, 1, 0, 0, 2},
                      {Step::MoveTo, 0, 0, 1, 2}},
                     1,
                     {kPlain, kPlain, kModerator}},
        SequenceCase{"TheManagersOwnRemovalIsFollowed",
                     {{Step::Insert, 2, 0, 0, 1}, {Step::Insert, 3, 1, 0, 1}, {Step::Remove, 2, 0, 0, 0}},
                     0,
                     {kPlain, kPlain, kLeader}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST(ModerationModelTest, ANewLeaderIsNamedInTheConferenceLog)
{
    Member member(1);
    std::vector<std::string> lines;
    ConferenceModel::Surroundings around;
    // Comes before the hooks are replaced, so that what happens on entering adds no lines.
    member.Enter(2);
    // The log goes through the conference model's log; read it through the moderation's own hook.
    ModerationModel::Surroundings forModeration;
    // Member 1 has to count as the first member here too, or its entry for member 2 would not be
    // followed.
    forModeration.firstMember = [] { return 1u; };
    forModeration.translate = [](const std::string& key) { return key; };
    forModeration.displayName = [](uint32_t id) { return "M" + std::to_string(id); };
    forModeration.log = [&lines](const std::string& line) { lines.push_back(line); };
    // Replaces all the hooks the moderation had, not just the log, so each one this test needs is
    // set above.
    member.model.GetModerationModel().SetSurroundings(forModeration);
    member.AddAt(kLeaders, 2, 0, 1);
    // Compares the whole record: one new leader gives exactly one line.
    EXPECT_EQ(lines, std::vector<std::string>{"Conference leader privileges assigned to M2"});
}

TEST(ModerationModelTest, APureReorderOfASingleLeaderKeepsTheModeration)
{
    // The own member is the group's first, the one that would set the mode back if the succession
    // seemed empty. With another own member a wrong correction would not show.
    Member member(1);
    member.Enter(2);
    member.lists.at(kLeaders)->Append(*std::make_unique<SerializableUserID>(2), 0, false);
    member.AddAt(kLeaders, 2, 0, 1);
    member.lists.at(kMode)->ReplaceWithNewMember(*std::make_unique<SerializableConferenceMode>(1), 0, 0,
                                                 false);
    // Sent by member 2, who leads by now and may change the mode.
    member.Replace(kMode, 1, 0, 2);
    // Without a moderator at this point the checks after the move would prove nothing.
    ASSERT_EQ(member.Flags(2), kModerator);

    // Moves the sole leader from 0 to 0. A model that took this as a removal followed by an
    // insertion would see an empty succession in between and ask for discussion.
    member.Move(kLeaders, 0, 0, 2);
    EXPECT_EQ(member.model.GetModerationModel().GetConferenceMode(), 1);
    EXPECT_EQ(member.ModeItem(), 1u) << "a reorder must not ask for discussion";
    EXPECT_EQ(member.Flags(2), kModerator);
}

// The leader list empties in moderation: every member sees the same event, and only the
// group's first member asks for discussion again; each member removes all of its own speaker
// entries (here three in a row), the others' stay.
TEST(ModerationModelTest, TheLastLeaderLeavingIsCorrectedByOneMemberAndEachTakesItsOwnSpeakers)
{
    // Three views of one conference, each with lists of its own. What one model changes does not
    // reach the others, so each member's own requests can be told apart.
    std::vector<std::unique_ptr<Member>> members;
    for (uint32_t id = 1; id <= 3; ++id)
    {
        members.push_back(std::make_unique<Member>(id));
        Member& m = *members.back();
        m.Enter(3);
        m.lists.at(kLeaders)->Append(*std::make_unique<SerializableUserID>(2), 0, false);
        m.AddAt(kLeaders, 2, 0, 1);
        m.lists.at(kMode)->ReplaceWithNewMember(*std::make_unique<SerializableConferenceMode>(1), 0, 0,
                                                false);
        m.Replace(kMode, 1, 0, 2);
        RefPtr<DList> speakers = m.lists.at(ConferenceListKind::Speakers);
        // Three entries of the own member and one of the next (1 to 2, 2 to 3, 3 to 1). The value
        // is ten times the owner plus the current count, so all differ, as a list of unique items
        // needs: for member 1 they are 10, 11, 12 and 23. Neighbouring own entries matter because
        // each removal shifts the following ones down, and a loop that steps on regardless would
        // skip one.
        for (uint32_t owner : {id, id, id, id % 3 + 1})
            speakers->Append(*std::make_unique<SerializableUserID>(owner * 10 + speakers->GetItemCount()),
                             owner, false);
    }
    for (auto& m : members)
    {
        // The list is emptied before the event is sent, and the sender is the leaving leader
        // itself.
        m->lists.at(kLeaders)->DeleteAt(0, false);
        m->Delete(kLeaders, 2, 0, 2);
    }
    for (auto& m : members)
    {
        SCOPED_TRACE("member " + std::to_string(m->ownId));
        // Member 1 has put 0 into its list. The lists of 2 and 3 keep 1, which shows that they
        // asked for nothing.
        EXPECT_EQ(m->ModeItem(), m->ownId == 1 ? 0u : 1u);
        RefPtr<DList> speakers = m->lists.at(ConferenceListKind::Speakers);
        // Must hold before the entry is read: no entry would mean that another member's was
        // removed too, more than one that an own entry was left.
        ASSERT_EQ(speakers->GetItemCount(), 1u);
        EXPECT_NE(speakers->GetItem(0).ownerId, m->ownId);
        // Each model takes the rights from member 2, whether or not it was the one to correct the
        // mode.
        EXPECT_EQ(m->Flags(2), kPlain);
    }
}

TEST(AudioModelTest, ThePermissionListRestrictsWhomItHoldsFromTheEntitledMemberOnly)
{
    // Member 2 is the own member but neither first nor leader, so even the own id as sender does
    // not entitle it.
    Member member(2);
    member.Enter(3);
    AudioModel& audio = member.model.GetAudioModel();
    // With an empty permission list everyone is allowed: the list names those who may not speak.
    for (uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(audio.GetAudioState(static_cast<int32_t>(id)), AudioState::Allowed);

    member.AddAt(kAudio, 3, 0, 2); // member 2 is neither first nor leader
    EXPECT_EQ(audio.GetAudioState(3), AudioState::Allowed);
    // The same event as before with another sender, so the difference in the result comes from the
    // sender alone.
    member.AddAt(kAudio, 3, 0, 1);
    EXPECT_EQ(audio.GetAudioState(3), AudioState::Restricted);

    // Read whole: what the list holds is restricted, everyone else allowed.
    RefPtr<DList> list = member.lists.at(kAudio);
    // The two events above left the list itself empty, so 2 is now its sole entry.
    list->Append(*std::make_unique<SerializableUserID>(2), 0, false);
    // Reading the list whole replaces what the model had gathered: 2 becomes restricted, and 3,
    // restricted by an event until now, is allowed again.
    member.SetWhole(kAudio, 1);
    EXPECT_EQ(audio.GetAudioState(1), AudioState::Allowed);
    EXPECT_EQ(audio.GetAudioState(2), AudioState::Restricted);
    EXPECT_EQ(audio.GetAudioState(3), AudioState::Allowed) << "the list itself does not hold 3";

    // The list still holds 2, so the permission returns through the event alone.
    member.Delete(kAudio, 2, 0, 1);
    EXPECT_EQ(audio.GetAudioState(2), AudioState::Allowed);
    EXPECT_EQ(audio.GetAudioState(9), 0) << "no state for a stranger";
}

} // namespace
