// The chat module: lines in group order, private lines, the sender taken from the transfer, the own
// line cleaned as received ones are, the history's bound, notices of entering and leaving, and the messages
// on the wire.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "mods/chat/chat.h"
#include "mods/gcp/gcp_events.h"
#include "support/group_bus.h"

namespace
{

// Members are destroyed in reverse order of declaration, so the Chat goes before the history whose
// address it was given. Keep history above chat.
struct Client
{
    ChatShared history;
    std::unique_ptr<Chat> chat;
    // Filled by the event sink: a copy of each announced message with the number its entry got in
    // this member's history, counting from 1.
    std::vector<std::pair<ChatMessage, int32_t>> announced;
};

// Wires one Chat per member to a shared in-memory bus. Say only queues and processes at the
// sender; the line then waits on the bus until DeliverOne or Settle moves it, which lets a test
// choose how sending and delivery interleave.
class ChatGroup
{
public:
    ChatGroup() { MemberDirectory::Install(&bus); }
    ~ChatGroup()
    {
        // The Chats hold pointers into the bus's members, and here they end while the directory is
        // still installed. The directory is then reset so that no pointer to the bus outlives this
        // object.
        clients.clear();
        MemberDirectory::Install(nullptr);
    }

    Chat& Add(uint32_t id)
    {
        // The Chat keeps the addresses of view and lower, so the bus must not move its members
        // when later ones are added.
        GroupBus::Member& member = bus.AddMember(id);
        member.record.SetUserProfile(UserProfile("Fore" + std::to_string(id), "Sur" + std::to_string(id),
                                                 "nick" + std::to_string(id)));
        auto client = std::make_unique<Client>();
        client->chat = std::make_unique<Chat>(&member.view, &client->history, false);
        client->chat->SetSender(&member.lower);
        member.upper.SetReceiver(client->chat.get(), ModuleId::Chat);
        // The sink captures the plain pointer because the unique_ptr is moved into the map below.
        // The Client itself stays at the same heap address, so the pointer holds for as long as
        // the map entry does.
        Client* raw = client.get();
        client->chat->SetEventSink(
            [raw](const RefPtr<Event>& event)
            {
                // The cast is unchecked: it relies on the Chat sending nothing but
                // ChatMessageEvent to its sink.
                const auto& added = static_cast<const ChatMessageEvent&>(*event);
                raw->announced.push_back({added.message, added.number});
            });
        clients[id] = std::move(client);
        // The member joins last, once its sender, receiver and sink are in place and Settle can
        // find it in the map.
        bus.Join(id);
        return *clients[id]->chat;
    }

    // A recipient of 0 makes the line public; another id makes it private to that member.
    void Say(uint32_t from, const std::string& text, uint32_t to = 0)
    {
        clients.at(from)->chat->Receive(RefPtr<Event>(new SendChatMessageEvent(text, to)));
        clients.at(from)->chat->ProcessQueued();
    }

    void Settle()
    {
        // Each pass empties the queues of the Chats and then delivers at most one message, whose
        // effects the next pass handles. It ends after a pass in which neither did anything.
        for (;;)
        {
            bool moved = false;
            // The call stands left of the || so that it runs for each client even when moved is
            // already true; the other way round, short-circuiting would skip it. The delivery
            // below is written so for the same reason.
            for (auto& entry : clients)
                moved = entry.second->chat->ProcessQueued() > 0 || moved;
            moved = bus.DeliverOne() || moved;
            if (!moved)
                return;
        }
    }

    // The text lines of a member's history: "sender:text".
    std::vector<std::string> Lines(uint32_t id)
    {
        std::vector<std::string> lines;
        ChatShared& history = clients.at(id)->history;
        // The lock is held for the whole walk over the entries; the caller gets copies of the
        // texts and needs no lock.
        SharedObjectLocker lock(history);
        for (const auto& entry : history.GetChatRoom().Entries())
        {
            if (entry->kind == ChatMessage::kTextLine)
                lines.push_back(std::to_string(entry->senderId) + ":" + entry->text);
        }
        return lines;
    }

    std::vector<std::pair<ChatMessage, int32_t>>& Announced(uint32_t id) { return clients.at(id)->announced; }

    GroupBus bus;
    std::map<uint32_t, std::unique_ptr<Client>> clients;
};

TEST(ChatTest, LinesReachEveryMemberInOneOrder)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u, 3u})
        group.Add(id);
    group.Say(1, "one");
    group.Say(2, "two");
    // One delivery between the sends: members 3 and 1 speak while earlier traffic is partly
    // delivered, and the order must still be the one in which the lines reached the bus.
    group.bus.DeliverOne();
    group.Say(3, "three");
    group.Say(1, "four");
    group.Settle();
    const std::vector<std::string> expected{"1:one", "2:two", "3:three", "1:four"};
    for (uint32_t id : {1u, 2u, 3u})
        EXPECT_EQ(group.Lines(id), expected) << "member " << id;
    ASSERT_EQ(group.Announced(2).size(), 4u);
    // The history holds no notices here, so the fourth line is also entry number 4.
    EXPECT_EQ(group.Announced(2)[3].second, 4);
    EXPECT_FALSE(group.Announced(2)[0].first.own);
    EXPECT_TRUE(group.Announced(2)[1].first.own);
    EXPECT_EQ(group.Announced(2)[0].first.nickname, "nick1");
}

TEST(ChatTest, APrivateLineReachesOnlyTheSenderAndTheAddressee)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u, 3u})
        group.Add(id);
    group.Say(1, "psst", 3);
    group.Settle();
    ASSERT_EQ(group.Announced(1).size(), 1u);
    const ChatMessage& sent = group.Announced(1)[0].first;
    EXPECT_TRUE(sent.own);
    EXPECT_TRUE(sent.isPrivate);
    // The two ends store different views of one line: the sender's entry names the addressee
    // (peerId 3), while the addressee's entry has peerId 0 and the sender's names.
    EXPECT_EQ(sent.peerId, 3u);
    EXPECT_EQ(sent.forename, "Fore3"); // the addressee's names
    ASSERT_EQ(group.Announced(3).size(), 1u);
    const ChatMessage& received = group.Announced(3)[0].first;
    EXPECT_FALSE(received.own);
    EXPECT_TRUE(received.isPrivate);
    EXPECT_EQ(received.peerId, 0u);
    EXPECT_EQ(received.forename, "Fore1");
    EXPECT_EQ(received.text, "psst");
    EXPECT_TRUE(group.Announced(2).empty());
}

TEST(ChatTest, TheSenderIsTheMemberWhoseTransferCarriedTheLine)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u, 3u})
        group.Add(id);
    RefPtr<NetMessage> forged(new ChatMessageMessage());
    auto* line = static_cast<ChatMessageMessage*>(forged.Get());
    line->senderId = 2; // claims to come from member 2
    line->text = "it was not me\x07";
    forged->SetBroadcast();
    // Sent straight to the bus as member 3, past its Chat, so neither the false senderId nor the
    // control character is corrected before the receivers see them.
    group.bus.Send(3, forged);
    group.Settle();
    ASSERT_EQ(group.Announced(1).size(), 1u);
    EXPECT_EQ(group.Announced(1)[0].first.senderId, 3u);
    EXPECT_EQ(group.Announced(1)[0].first.nickname, "nick3");
    EXPECT_EQ(group.Announced(1)[0].first.text,
              "it was not me?"); // control characters do not reach the history
}

// The sender's history holds the line as every other member's does: control characters
// replaced and the length capped, for a public and a private line.
TEST(ChatTest, EveryHistoryHoldsTheSameCleanedLine)
{
    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // joined up, the b and e of "bell" would become part of it.
    const std::string typed = "tab\there\x01"
                              "bell\x07" +
                              std::string(5000, 'x');
    // Each of the three control characters becomes one '?', so the length stays 14 + 5000 = 5014
    // bytes until the cap cuts it.
    const std::string cleaned = ("tab?here?bell?" + std::string(5000, 'x')).substr(0, Chat::kMaxTextBytes);
    for (uint32_t to : {0u, 3u})
    {
        SCOPED_TRACE(to);
        ChatGroup group;
        for (uint32_t id : {1u, 2u, 3u})
            group.Add(id);
        group.Say(1, typed, to);
        group.Settle();
        const std::vector<std::string> expected{"1:" + cleaned};
        EXPECT_EQ(group.Lines(1), expected);
        EXPECT_EQ(group.Lines(3), expected);
        EXPECT_EQ(group.Lines(2), to == 0 ? expected : std::vector<std::string>());
    }
}

TEST(ChatTest, ALineFromAMemberWhoLeftMakesNoEntry)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u})
        group.Add(id);
    RefPtr<NetMessage> late(new ChatMessageMessage());
    late->SetBroadcast();
    group.bus.Send(2, late);
    // Delivered although member 2 is no longer in member 1's table.
    RefPtr<NetMessage> copy;
    uint8_t bytes[256];
    uint8_t* end = late->WriteTo(bytes, sizeof bytes);
    ManagedMessageFactory().Create(copy, bytes, static_cast<int32_t>(end - bytes), 0);
    ASSERT_TRUE(copy);
    // Marks the copy as carried by member 2's transfer, since the receiver goes by this and not by
    // the senderId in the message.
    copy->SetGroupSender(2);
    group.bus.Leave(2);
    group.clients.at(1)->chat->ReceiveNetMessage(copy);
    group.Settle();
    EXPECT_TRUE(group.Announced(1).empty());
}

TEST(ChatTest, LineIdsCountOnAcrossConferences)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u})
        group.Add(id);
    group.Say(1, "a");
    group.Settle();
    // Only the Chat of member 1 is told of the leave; the bus still carries its next line, so
    // member 2 sees lines from both conferences.
    group.clients.at(1)->chat->Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    group.Settle();
    group.Say(1, "b");
    group.Settle();
    std::vector<uint64_t> lineIds;
    for (auto& announced : group.Announced(2))
        lineIds.push_back(announced.first.lineId);
    // The upper 32 bits number the sender's conference and the lower 32 the line within it: after
    // the leave the upper half goes from 1 to 2 and the lower restarts at 1.
    EXPECT_EQ(lineIds, (std::vector<uint64_t>{uint64_t(1) << 32 | 1, uint64_t(2) << 32 | 1}));
}

TEST(ChatTest, TheHistoryKeepsTheLastThousandEntries)
{
    ChatShared history;
    for (int i = 0; i < 1001; ++i)
    {
        auto entry = std::make_unique<ChatMessage>();
        entry->text = std::to_string(i + 1);
        EXPECT_EQ(history.AddMessage(std::move(entry)).second, i + 1);
    }
    SharedObjectLocker lock(history);
    ChatRoom& room = history.GetChatRoom();
    EXPECT_EQ(room.Entries().size(), 1000u);
    // The count covers everything ever added, not what is kept: of 1001 entries number 1 was
    // dropped, so the first kept number is 1001 - 1000 + 1 = 2.
    EXPECT_EQ(room.GetCount(), 1001);
    EXPECT_EQ(room.GetFirstNumber(), 2);
    EXPECT_EQ(room.Entries().front()->text, "2");
    EXPECT_EQ(room.Entries().back()->text, "1001");
}

UserInfo Record(uint32_t id)
{
    UserInfo record;
    record.SetId(id);
    record.SetUserProfile(UserProfile("F" + std::to_string(id), "S", "N"));
    return record;
}

// The notices a join confirmation writes, by its marks.
struct JoinCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    uint8_t ownJoin;
    uint8_t groupCreated;
    std::vector<std::pair<int32_t, std::string>> expected; // kind, forename
};

class ChatJoinTest : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(ChatJoinTest, WritesTheNotices)
{
    ChatShared history;
    // There is no member view and no sender, so the profiles looked up below can come only from
    // the confirmation's records.
    Chat chat(nullptr, &history, false);
    std::vector<std::pair<int32_t, std::string>> notices;
    chat.SetEventSink(
        [&](const RefPtr<Event>& event)
        {
            const auto& added = static_cast<const ChatMessageEvent&>(*event).message;
            notices.push_back({added.kind, added.forename});
        });
    auto* confirm = new GcpJoinConfirmEvent();
    confirm->ownJoinFlag = GetParam().ownJoin;
    confirm->groupCreatedFlag = GetParam().groupCreated;
    // The order of the records counts. With a new group the first record (5) gets no joined notice
    // and the second (6) does; with an existing group only the first is announced.
    confirm->AddRecord(Record(5));
    confirm->AddRecord(Record(6));
    chat.Receive(RefPtr<Event>(confirm));
    chat.ProcessQueued();
    EXPECT_EQ(notices, GetParam().expected);
    // Both profiles must be known in each case, also for a record that produced no notice.
    EXPECT_NE(chat.FindProfile(5), nullptr);
    EXPECT_NE(chat.FindProfile(6), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ChatJoinTest,
    ::testing::Values(JoinCase{"InviterOfANewGroup",
                               0,
                               1,
                               {{ChatMessage::kOwnEntered, ""}, {ChatMessage::kMemberJoined, "F6"}}},
                      JoinCase{"InviterOfAnExistingGroup", 0, 0, {{ChatMessage::kMemberJoined, "F5"}}},
                      JoinCase{"Joiner", 1, 0, {{ChatMessage::kOwnEntered, ""}}}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(ChatTest, LeavesWriteOneNoticeEachAndTheOwnLeaveForgetsEveryMemberId)
{
    ChatGroup group;
    for (uint32_t id : {1u, 2u})
        group.Add(id);
    Chat& chat = *group.clients.at(1)->chat;
    chat.Receive(RefPtr<Event>(new GcpJoinNotificationLateEvent(0, Record(2))));
    group.Say(2, "hello", 1);
    // Settle processes member 1's queued join event before it delivers from the bus, which is why
    // the joined notice precedes the text line.
    group.Settle();
    chat.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(2)));
    // A repeated leave must write nothing: the first one already made the member unknown.
    chat.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(2)));
    chat.Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(9))); // never known
    chat.Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    group.Settle();
    std::vector<int32_t> kinds;
    for (auto& announced : group.Announced(1))
        kinds.push_back(announced.first.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{ChatMessage::kMemberJoined, ChatMessage::kTextLine,
                                           ChatMessage::kMemberLeft, ChatMessage::kOwnLeft}));
    ChatShared& history = group.clients.at(1)->history;
    SharedObjectLocker lock(history);
    ASSERT_EQ(history.GetChatRoom().Entries().size(), 4u);
    for (const auto& entry : history.GetChatRoom().Entries())
    {
        // The own leave also clears ids in entries written earlier, such as the text line that
        // came from member 2.
        EXPECT_EQ(entry->senderId, 0u);
        EXPECT_EQ(entry->peerId, 0u);
    }
}

TEST(ChatMessagesTest, ALineHasTheLayoutWrittenByHand)
{
    RegisterChatMessages();
    ChatMessageMessage line;
    line.senderId = 0x01020304;
    line.lineId = uint64_t(7) << 32 | 0x01020304;
    line.flags = 1;
    line.text = "hi";
    uint8_t buffer[128];
    uint8_t* end = line.WriteTo(buffer, sizeof buffer);
    // Numbers go low byte first. The line id starts at byte 16 as 04 03 02 01 07 00 00 00, the
    // flags at byte 40, and the text's length (2) at byte 44, just before its bytes.
    const std::vector<uint8_t> expected{0x82, 0x10, 0x03, 0x00, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0,
                                        0,    0,    0x04, 0x03, 0x02, 0x01, 7,    0,    0, 0, 0, 0, 0, 0,
                                        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 1, 0,
                                        0,    0,    2,    0,    0,    0,    'h',  'i',  4, 0, 0, 0};
    // Must stop the test here, as a null end would make the range below invalid.
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buffer, end), expected);

    RefPtr<NetMessage> read;
    // Reads the bytes written by hand, not the buffer, so a mistake shared by writer and reader
    // would still show.
    ChatMessageFactory().Create(read, expected.data(), static_cast<int32_t>(expected.size()), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<ChatMessageMessage*>(read.Get())->text, "hi");
    EXPECT_EQ(static_cast<ChatMessageMessage*>(read.Get())->lineId, line.lineId);
    EXPECT_EQ(static_cast<ChatMessageMessage*>(read.Get())->recipientId, 0u);
}

TEST(ChatMessagesTest, InviteAndLeaveAreReadAndOtherNumbersMakeNothing)
{
    // Invite: u32, u64, u32, a list of one value, an empty list, block.
    const std::vector<uint8_t> invite{0x82, 0x10, 0x01, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                      0,    0,    1,    0,    0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    const std::vector<uint8_t> leave{0x82, 0x10, 0x02, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    const std::vector<uint8_t> fourth{0x82, 0x10, 0x04, 0x00, 4, 0, 0, 0};
    RefPtr<NetMessage> read;
    ChatMessageFactory().Create(read, invite.data(), static_cast<int32_t>(invite.size()), 0);
    ASSERT_TRUE(read);
    // The pass length equals the whole input, so the reader consumed everything up to the closing
    // block.
    EXPECT_EQ(read->GetPassLength(), static_cast<int32_t>(invite.size()));
    ChatMessageFactory().Create(read, leave.data(), static_cast<int32_t>(leave.size()), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetPassLength(), static_cast<int32_t>(leave.size()));
    ChatMessageFactory().Create(read, fourth.data(), static_cast<int32_t>(fourth.size()), 0);
    // read still held the leave message, so this also shows that an unknown number empties the
    // pointer.
    EXPECT_FALSE(read);
    // A list count larger than the data.
    std::vector<uint8_t> cut = invite;
    // Byte 20 is the low byte of the first list's count, after 4 header bytes and 4 + 8 + 4 bytes
    // of fields. The list now claims 200 values where only 12 bytes follow the count.
    cut[20] = 200;
    ChatMessageFactory().Create(read, cut.data(), static_cast<int32_t>(cut.size()), 0);
    EXPECT_FALSE(read);
}

} // namespace
