// Guards the stream distribution: who receives whose audio and video from membership,
// conference mode, speaker, leader, permission and switch-off lists and media flags.
#include "mods/qos/qos_connection_set.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "qos_test_support.h"
#include "support/log_capture.h"

namespace
{
using Rows = std::map<uint32_t, std::vector<uint32_t>>; // sender -> receivers, sorted

// Turns a matrix into a map so that a whole expected distribution can be compared at once.
// Receivers are sorted because their order within a row is not part of what these tests check. A
// receiver held twice would still show up as a difference.
Rows Matrix(const QosConnectionMatrix& matrix)
{
    Rows rows;
    for (int32_t r = 0; r < matrix.GetRowCount(); ++r)
    {
        std::vector<uint32_t> receivers(matrix.Row(r).Receivers(),
                                        matrix.Row(r).Receivers() + matrix.Row(r).GetCount());
        std::sort(receivers.begin(), receivers.end());
        // A row without receivers would appear here as a key with an empty vector, so it would not
        // equal an expected map that leaves the sender out. An expected {} therefore demands that
        // there are no rows at all.
        rows[matrix.Row(r).GetOwner()] = receivers;
    }
    return rows;
}

// One list to set up before a rebuild. For ShownVideo the name is the receiving member's id in
// decimal and the values are the senders it shows; n tells apart several lists of one kind, as in
// the cases that set ShownVideo 0 and 1.
struct ListSpec
{
    ListSpec(int32_t kind, std::vector<uint32_t> values, int32_t n = 0, std::string name = "")
        : kind(kind), values(std::move(values)), n(n), name(std::move(name))
    {
    }
    int32_t kind;
    std::vector<uint32_t> values;
    int32_t n;
    std::string name;
};
} // namespace

// Runs each case through fresh lists, members and set, then compares both matrices in full, so an
// extra row fails a case as surely as a missing one.
TEST(QosConnectionSet, ReceiverMatrices)
{
    // Members 1, 2, 3; 3 is the own member. Every case lists the lists it sets.
    using K = std::vector<ListSpec>;
    struct Case
    {
        const char* name;
        K lists;
        Rows audio, video;
        // Id of the member that gets no video capture. Member ids start at 1, so the default 0
        // matches nobody.
        uint32_t noVideoDevice = 0;
    };
    const Rows mesh = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    // Shown windows, traced: list "3" holds 1 and 2, giving 1->3 and 2->3; list "2" holds 3 and 1,
    // giving 3->2 and 1->2; together 1 sends to 2 and 3, 2 to 3, and 3 to 2. Only the first
    // speaker entry counts as main speaker: with speakers {1, 3} under strict moderation, 3 gets
    // no audio row. The permission lists take away: audio permission {1, 2} clears both rows, and
    // 1 returns only as main speaker. Audio-off wins over being main speaker, but leaves that
    // member's video alone.
    const Case cases[] = {
        {"no lists: full audio mesh, no video", {}, mesh, {}},
        {"shown windows: the listed members send to the owner",
         {{QosListKind::ShownVideo, {1, 2}, 0, "3"}, {QosListKind::ShownVideo, {3, 1}, 1, "2"}},
         mesh,
         {{1, {2, 3}}, {2, {3}}, {3, {2}}}},
        {"a member showing itself sends nothing to itself",
         {{QosListKind::ShownVideo, {3}, 0, "3"}},
         mesh,
         {}},
        {"unparsable window-list name matches no member",
         {{QosListKind::ShownVideo, {1}, 0, "x3"}},
         mesh,
         {}},
        {"strict moderation: only speaker and leader send audio, to every other member",
         {{QosListKind::ConferenceMode, {2}},
          {QosListKind::Speaker, {1, 3}},
          {QosListKind::Leader, {2}},
          {QosListKind::ShownVideo, {1, 2}, 0, "3"}},
         {{1, {2, 3}}, {2, {1, 3}}},
         {{1, {2, 3}}, {2, {3}}}},
        {"auditorium: only the main speaker sends video",
         {{QosListKind::ConferenceMode, {3}},
          {QosListKind::Speaker, {1}},
          {QosListKind::Leader, {2}},
          {QosListKind::ShownVideo, {1, 2}, 0, "3"}},
         {{1, {2, 3}}, {2, {1, 3}}},
         {{1, {2, 3}}}},
        {"moderation leaves the mesh", {{QosListKind::ConferenceMode, {1}}}, mesh, {}},
        {"audio permission list clears rows, a listed main speaker still sends",
         {{QosListKind::AudioPermission, {1, 2}}, {QosListKind::Speaker, {1}}},
         {{1, {2, 3}}, {3, {1, 2}}},
         {{1, {2, 3}}}},
        {"a main speaker in the audio-off list sends no audio in any mode",
         {{QosListKind::AudioOff, {1}}, {QosListKind::Speaker, {1}}, {QosListKind::ConferenceMode, {2}}},
         {},
         {{1, {2, 3}}}},
        {"video permission and video-off lists clear rows",
         {{QosListKind::ShownVideo, {1, 2}, 0, "3"},
          {QosListKind::ShownVideo, {3}, 1, "1"},
          {QosListKind::VideoPermission, {1}},
          {QosListKind::VideoOff, {3}}},
         mesh,
         {{2, {3}}}},
        {"no video capture device: never a video sender",
         {{QosListKind::Speaker, {2}}, {QosListKind::ShownVideo, {2, 1}, 0, "3"}},
         mesh,
         {{1, {3}}},
         2},
    };
    for (const Case& c : cases)
    {
        // The lists are not an argument of Rebuild although its result depends on them, so they
        // have to be filled before that call.
        TestLists lists;
        for (const ListSpec& list : c.lists)
        {
            QosListView view;
            view.name = list.name;
            view.values = list.values;
            lists.Set(list.kind, list.n, view);
        }
        std::vector<ClientSpec> specs = {{1}, {2}, {3}};
        for (ClientSpec& spec : specs)
        {
            // Replaces the flags with audio capture alone. The member stays in the audio mesh and
            // can still receive video, but neither the speaker list nor a shown-video list makes
            // it a sender.
            if (spec.id == c.noVideoDevice)
                spec.mediaFlags = QosConnectionSet::kAudioCaptureFlag;
        }
        QosMembers members;
        // MakeClients also fills members, so it has to run before Rebuild, which takes both.
        const QosClientList clients = MakeClients(specs, members);
        QosConnectionSet set;
        set.Rebuild(clients, members);
        // Taken after Rebuild has returned and held while both matrices are read in place.
        SharedObjectLocker lock(&set);
        EXPECT_EQ(Matrix(set.AudioMatrix()), c.audio) << c.name;
        EXPECT_EQ(Matrix(set.VideoMatrix()), c.video) << c.name;
    }
}

// The lists are written by any member: ids in them that are not members (25 of them, more
// than a row holds) get no row and no receiver, and reach no assertion.
TEST(QosConnectionSet, ListsNamingStrangersGiveThemNoRows)
{
    std::vector<uint32_t> strangers;
    for (uint32_t id = 100; id < 125; ++id)
        strangers.push_back(id);
    // Puts the 25 strangers ahead of the given members. Code that cut a list to a row's 20 entries
    // before dropping strangers would lose the member behind them.
    auto with = [&strangers](std::vector<uint32_t> tail)
    {
        std::vector<uint32_t> values = strangers;
        values.insert(values.end(), tail.begin(), tail.end());
        return values;
    };
    const Rows mesh = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    struct Case
    {
        const char* name;
        std::vector<ListSpec> lists;
        Rows audio, video;
    };
    // Main speaker and leader are taken from the head of their lists only: with 100 at the head,
    // member 1 or 2 further down is not promoted, so the restricted modes leave no sender. In the
    // third case, list "3" ends in member 2, which leaves 2->3 as the only video.
    const Case cases[] = {
        {"a member's own shown-video list naming strangers, then a member",
         {{QosListKind::ShownVideo, with({1}), 0, "3"}},
         mesh,
         {{1, {3}}}},
        {"shown-video lists of strangers, each naming members",
         {{QosListKind::ShownVideo, {1, 2}, 0, "200"}, {QosListKind::ShownVideo, {3}, 1, "0"}},
         mesh,
         {}},
        {"shown-video lists of every member naming strangers",
         {{QosListKind::ShownVideo, with({}), 0, "1"},
          {QosListKind::ShownVideo, with({}), 1, "2"},
          {QosListKind::ShownVideo, with({2}), 2, "3"}},
         mesh,
         {{2, {3}}}},
        {"a stranger at the head of the speaker list sends nothing in any mode",
         {{QosListKind::Speaker, with({1})}, {QosListKind::ConferenceMode, {3}}},
         {},
         {}},
        {"a stranger at the head of the leader list sends no audio",
         {{QosListKind::Leader, with({2})}, {QosListKind::ConferenceMode, {2}}},
         {},
         {}},
        {"strangers in the permission and switch-off lists change nothing",
         {{QosListKind::AudioPermission, with({})},
          {QosListKind::AudioOff, with({})},
          {QosListKind::VideoPermission, with({})},
          {QosListKind::VideoOff, with({})},
          {QosListKind::ShownVideo, {1}, 0, "2"}},
         mesh,
         {{1, {2}}}},
    };
    for (const Case& c : cases)
    {
        // Declared ahead of the lists and the set so that it also captures what is logged while
        // they are filled and rebuilt.
        LogCapture log;
        TestLists lists;
        for (const ListSpec& list : c.lists)
        {
            QosListView view;
            view.name = list.name;
            view.values = list.values;
            lists.Set(list.kind, list.n, view);
        }
        QosMembers members;
        const QosClientList clients = MakeClients({{1}, {2}, {3}}, members);
        QosConnectionSet set;
        set.Rebuild(clients, members);
        SharedObjectLocker lock(&set);
        EXPECT_EQ(Matrix(set.AudioMatrix()), c.audio) << c.name;
        EXPECT_EQ(Matrix(set.VideoMatrix()), c.video) << c.name;
        EXPECT_EQ(log.Count("Assert:"), 0u) << c.name;
    }
}

// Being main speaker does not make up for the missing device: 1 has no row of its own, yet stays a
// receiver of 2.
TEST(QosConnectionSet, MembersWithoutAudioDeviceSendNoAudio)
{
    TestLists lists;
    lists.Members(QosListKind::Speaker, {1});
    QosMembers members;
    const QosClientList clients = MakeClients({{1, 256, 1024, 0, 0}, {2}}, members);
    QosConnectionSet set;
    set.Rebuild(clients, members);
    SharedObjectLocker lock(&set);
    EXPECT_EQ(Matrix(set.AudioMatrix()), (Rows{{2, {1}}}));
}

TEST(QosConnectionSet, NotInAGroupNobodySends)
{
    TestLists lists;
    lists.Members(QosListKind::Speaker, {1});
    QosConnectionSet set;
    set.Rebuild(QosClientList(), QosMembers());
    {
        SharedObjectLocker lock(&set);
        EXPECT_EQ(set.AudioMatrix().GetRowCount(), 0);
    }
    uint32_t ids[20];
    // The count is capacity on entry and the number of ids written on return. Starting at 20 shows
    // that the call itself sets it to 0.
    int32_t count = 20;
    set.GetAudioReceivers(ids, count, 1);
    EXPECT_EQ(count, 0);
}

TEST(QosConnectionSet, ReceiverCopiesHonourTheCapacity)
{
    TestLists lists;
    QosMembers members;
    const QosClientList clients = MakeClients({{1}, {2}, {3}, {4}}, members);
    QosConnectionSet set;
    set.Rebuild(clients, members);
    uint32_t ids[20];
    int32_t count = 20;
    set.GetAudioReceivers(ids, count, 4);
    // Compared unsorted, so the ascending order of the copied ids is checked here too.
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{1, 2, 3}));
    // Each call overwrites count, so the capacity is set again before the next one. Here 4 has
    // three receivers and only two fit.
    count = 2;
    set.GetAudioReceivers(ids, count, 4);
    EXPECT_EQ(count, 2);
    count = 20;
    set.GetAudioReceivers(ids, count, 0);
    EXPECT_EQ(count, 0);
    count = 20;
    // Without lists there is an audio mesh but no video sender, so the same member yields no video
    // receivers.
    set.GetVideoReceivers(ids, count, 4);
    EXPECT_EQ(count, 0);
}

TEST(QosConnectionMatrix, RowsComeAndGoWithTheirReceivers)
{
    QosConnectionMatrix matrix;
    matrix.SetConnectionState(1, 2, false); // nothing to remove
    EXPECT_EQ(matrix.GetRowCount(), 0);
    matrix.SetConnectionState(1, 2, true);
    matrix.SetConnectionState(1, 2, true); // once only
    matrix.SetConnectionState(1, 3, true);
    matrix.SetConnectionState(5, 2, true);
    // Two, not three: the repeated 1->2 added nothing. The row is looked up by sender because
    // removing a row shifts the indices of those after it.
    EXPECT_EQ(matrix.Row(matrix.FindRow(1)).GetCount(), 2);
    EXPECT_TRUE(matrix.IsConnected(1, 3));
    EXPECT_FALSE(matrix.IsConnected(3, 1));
    matrix.SetConnectionState(1, 2, false);
    // Removing receiver 2 closes the gap, so 3 moves from index 1 to 0.
    EXPECT_EQ(matrix.Row(matrix.FindRow(1)).At(0), 3u);
    matrix.SetConnectionState(1, 3, false); // last receiver: the row goes, row 5 moves up
    EXPECT_EQ(matrix.FindRow(1), -1);
    EXPECT_EQ(matrix.FindRow(5), 0);
    EXPECT_EQ(matrix.GetRowCount(), 1);

    // A 21st row or receiver is refused with a log line, not an assertion.
    LogCapture log;
    QosConnectionMatrix full;
    // Senders 1 to 20 fill the matrix; 21 finds no room and causes the first of the two log lines
    // counted below.
    for (uint32_t sender = 1; sender <= 21; ++sender)
        full.SetConnectionState(sender, 100, true);
    EXPECT_EQ(full.GetRowCount(), 20);
    EXPECT_EQ(full.FindRow(21), -1);
    QosConnectionList row(1);
    // The row accepts the id it was built with: 1 to 20 fill it, and 21 causes the second log
    // line. Were 1 refused, 21 would still fit.
    for (uint32_t id = 1; id <= 21; ++id)
        row.AddClient(id);
    EXPECT_EQ(row.GetCount(), 20);
    EXPECT_FALSE(row.Contains(21));
    EXPECT_EQ(log.Count("max group size exceeded."), 2u);
    EXPECT_EQ(log.Count("Assert:"), 0u);
}
