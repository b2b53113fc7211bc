// Guards network messages: the type word, destination lists built from the member table
// (never an address that cannot be sent to), the node stack, the demultiplexer's delivery
// by module id, and building messages from bytes through the factories.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/net_message/member_directory.h"
#include "base/net_message/net_message.h"
#include "test_support.h"

namespace
{

// Exercises the message layer from the type word up to nested messages, using two registered
// message classes, a carrier that nests another message, a member table held in memory and nodes
// that record what passes. The classes go into the shared registry during static initialization,
// so the factory and nesting tests can rely on them. Destination tests install the member table
// before they run and remove it afterwards, since the layer finds it through one global slot.
// Stack tests push a message down through senders or up through a demultiplexer and look at what
// the recording nodes kept.
constexpr uint32_t kChatText = MakeMessageType(3, ModuleId::Chat);
constexpr uint32_t kListsFirst = MakeMessageType(1, ModuleId::DListManager);

// A chat-like message with one text field.
class TextMessage : public NetMessage
{
public:
    TextMessage() : NetMessage(kChatText) {}
    void Serialize() override
    {
        // The base call must come first because it handles the type word that opens the message;
        // the text follows as a length and its bytes.
        NetMessage::Serialize();
        SerializeString(text);
    }
    void Dispatch(NetworkCommunicationNode*) override { ++dispatched; }
    std::string text;
    static int dispatched;
};
int TextMessage::dispatched = 0;

// A list-module message with a u32 inside an extensible block.
class ListMessage : public NetMessage
{
public:
    ListMessage() : NetMessage(kListsFirst) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        // The block's length word counts itself, so a lone u32 gives length 8 and the whole
        // message takes 4 + 8 = 12 bytes.
        StartDynamic();
        SerializeU32(value);
        EndDynamic();
    }
    uint32_t value = 0;
};

// A group data transfer: an empty block, then a block holding one nested message.
class CarrierMessage : public NetMessage
{
public:
    CarrierMessage() : NetMessage(MakeMessageType(7, ModuleId::Gcp)) {}
    void Serialize() override
    {
        NetMessage::Serialize();
        SerializeU32(sequence);
        // An empty block still occupies four bytes, a length word of 4, so it has to be passed
        // through in both directions to keep the second block in place.
        StartDynamic();
        EndDynamic();
        StartDynamic();
        // On reading, the factory builds the nested object from the type word it finds here. An
        // empty block leaves the handle empty, while writing with an empty handle fails the pass.
        SerializeMessage(nested, factory);
        EndDynamic();
    }
    uint32_t sequence = 0;
    RefPtr<NetMessage> nested;
    ManagedMessageFactory factory;
};

// Evaluated before any test runs. The && stops at the first failure, so a refused TextMessage
// would leave ListMessage unregistered too.
const bool registered =
    NetMessageRegistry::Register<TextMessage>() && NetMessageRegistry::Register<ListMessage>();

// A member table for the message layer: members in order, each with an address or none.
class FakeDirectory : public MemberDirectory
{
public:
    struct Member
    {
        uint32_t id;
        bool hasAddress;
        sockaddr_in address;
    };
    std::vector<Member> members;
    // Left at 0, it excludes nobody, because the tests give their members ids from 1 upwards.
    uint32_t ownId = 0;

    // Host and port are given in host byte order, for example 0x0A000005 for 10.0.0.5.
    void Add(uint32_t id, uint32_t host, uint16_t port, bool hasAddress = true)
    {
        members.push_back({id, hasAddress, MakeIPv4Address(host, port)});
    }
    // Ignores hasAddress, so an id can be a member here and still have no address to send to.
    bool IsMember(uint32_t id) override
    {
        for (auto& m : members)
            if (m.id == id)
                return true;
        return false;
    }
    // An unknown id and a member without an address both return false, and the caller's address is
    // then left untouched.
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override
    {
        for (auto& m : members)
            if (m.id == id && m.hasAddress)
            {
                address = m.address;
                return true;
            }
        return false;
    }
    // Fills two parallel arrays, where position i in both belongs to the same member, and returns
    // how many were filled, never more than capacity.
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) override
    {
        int n = 0;
        for (auto& m : members)
        {
            if (m.id == ownId || n >= capacity)
                continue;
            ids[n] = m.id;
            addresses[n] = m.hasAddress ? m.address : MakeIPv4Address(0, 0);
            ++n;
        }
        return n;
    }
    int GetGroupSize() override { return static_cast<int>(members.size()); }
};

class Destinations : public ::testing::Test
{
protected:
    void SetUp() override { MemberDirectory::Install(&directory); }
    // The installed pointer refers to a member of this fixture, so it must be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { MemberDirectory::Install(nullptr); }
    FakeDirectory directory;
};

// Converts back to host order so that results compare directly with the literals given to Add.
uint32_t HostOf(const sockaddr_in& a)
{
    return ntohl(a.sin_addr.s_addr);
}

// Records what passes through it.
class RecordingNode : public NetworkCommunicationNode
{
public:
    // Records first, then forwards if a neighbour is connected; a node without one is the end of
    // the chain. The stored handles keep the messages alive for the checks.
    void SendNetMessage(const RefPtr<NetMessage>& message) override
    {
        sent.push_back(message);
        if (sender_ != nullptr)
            sender_->SendNetMessage(message);
    }
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        received.push_back(message);
        if (receiver_ != nullptr)
            receiver_->ReceiveNetMessage(message);
    }
    std::vector<RefPtr<NetMessage>> sent, received;
};

} // namespace

// ---- type word ----

TEST(NetMessageType, TypeWordOnTheWire)
{
    ASSERT_TRUE(registered);
    TextMessage message;
    EXPECT_EQ(message.GetModuleId(), 0x1082);
    EXPECT_EQ(message.GetMessageNumber(), 3);
    message.text = "hi";
    Bytes out;
    ASSERT_TRUE(WriteAll(message, out));
    // The type word 0x00031082 has the number in its high half and the module in its low half, so
    // little-endian puts the module first. Then come the text length 2 and the letters "hi".
    EXPECT_EQ(Hex(out), "82 10 03 00 02 00 00 00 68 69");
    EXPECT_EQ(message.GetAddressCount(), 0);
    EXPECT_FALSE(message.IsBroadcast());
}

// ---- destinations ----

TEST_F(Destinations, AddMemberRefusals)
{
    directory.Add(5, 0x0A000005, 5000);
    directory.Add(6, 0, 0, false); // no candidate
    NetMessage message;
    EXPECT_FALSE(message.AddMember(0));
    EXPECT_FALSE(message.AddMember(99));
    // Member 6 is in the table, so this refusal comes from the missing address and not from an
    // unknown id as with 99.
    EXPECT_FALSE(message.AddMember(6));
    EXPECT_EQ(message.GetAddressCount(), 0);
    EXPECT_EQ(message.GetMemberIdCount(), 0);

    ASSERT_TRUE(message.AddMember(5));
    ASSERT_EQ(message.GetAddressCount(), 1);
    EXPECT_EQ(HostOf(message.GetAddress(0)), 0x0A000005u);
    EXPECT_EQ(message.GetMemberId(0), 5u);
}

TEST_F(Destinations, AtMostTwentyDestinations)
{
    for (uint32_t id = 1; id <= 21; ++id)
        directory.Add(id, 0x0A000000 + id, 6000);
    NetMessage message;
    for (uint32_t id = 1; id <= 20; ++id)
        ASSERT_TRUE(message.AddMember(id));
    // Member 21 is in the table with a usable address, which leaves the limit of twenty as the
    // reason for the refusal.
    EXPECT_FALSE(message.AddMember(21));
    EXPECT_EQ(message.GetMemberIdCount(), 20);
    message.AddAddress(MakeIPv4Address(0x0B000001, 1));
    EXPECT_EQ(message.GetAddressCount(), 20);

    // Addresses filled by AddAddress leave no room for a member either.
    NetMessage byAddress;
    for (int i = 0; i < 20; ++i)
        byAddress.AddAddress(MakeIPv4Address(0x0B000001 + i, 7000));
    // Member 1 could be added otherwise; the full address list alone must stop it, and its id must
    // not be stored without an address beside it.
    EXPECT_FALSE(byAddress.AddMember(1));
    EXPECT_EQ(byAddress.GetMemberIdCount(), 0);
}

TEST_F(Destinations, UnsendableAddressesAreRefused)
{
    LogCapture log;
    NetMessage message;
    // This address has a valid port and the next one a valid host, so one bad half is shown to be
    // enough for a refusal.
    message.AddAddress(MakeIPv4Address(0, 1000));       // the any-address
    message.AddAddress(MakeIPv4Address(0x7F000001, 0)); // port 0
    EXPECT_EQ(message.GetAddressCount(), 0);
    EXPECT_GT(log.Count("refused"), 0u);
    message.AddAddress(MakeIPv4Address(0x7F000001, 9));
    EXPECT_EQ(message.GetAddressCount(), 1);
}

TEST_F(Destinations, BroadcastGivesOtherMembersInOrder)
{
    directory.Add(10, 0x0A00000A, 5010);
    directory.Add(20, 0x0A000014, 5020);
    directory.Add(30, 0x0A00001E, 5030);
    directory.Add(40, 0x0A000028, 5040);
    directory.ownId = 20;
    NetMessage message;
    // Adding 40 beforehand shows that SetBroadcast rebuilds the list instead of appending to it:
    // 40 ends up last, in table order, and appears once.
    message.AddMember(40);
    message.SetBroadcast();
    EXPECT_TRUE(message.IsBroadcast());
    ASSERT_EQ(message.GetAddressCount(), 3);
    ASSERT_EQ(message.GetMemberIdCount(), 3);
    const uint32_t ids[] = {10, 30, 40};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(message.GetMemberId(i), ids[i]);
        // The ports were chosen as 5000 plus the id, so a mismatch between the two lists would
        // show up here.
        EXPECT_EQ(ntohs(message.GetAddress(i).sin_port), 5000 + ids[i]);
    }
}

TEST_F(Destinations, BroadcastLeavesOutMembersWithoutAddress)
{
    directory.Add(1, 0x0A000001, 5001);
    directory.Add(2, 0, 0, false);
    directory.Add(3, 0x0A000003, 5003);
    NetMessage message;
    message.SetBroadcast();
    ASSERT_EQ(message.GetMemberIdCount(), 2);
    ASSERT_EQ(message.GetAddressCount(), 2);
    // The table reports member 2 in the middle, so dropping it must close the gap in both lists:
    // position 1 now holds member 3 and its address.
    EXPECT_EQ(message.GetMemberId(1), 3u);
    EXPECT_EQ(HostOf(message.GetAddress(1)), 0x0A000003u);
    for (int i = 0; i < message.GetAddressCount(); ++i)
        EXPECT_TRUE(IsSendableAddress(message.GetAddress(i)));
}

TEST_F(Destinations, RemoveMemberKeepsPositionsTogether)
{
    for (uint32_t id : {1u, 2u, 3u, 4u})
        directory.Add(id, 0x0A000000 + id, uint16_t(5000 + id));
    NetMessage message;
    for (uint32_t id : {1u, 2u, 3u, 4u})
        message.AddMember(id);
    message.RemoveMember(2);
    message.RemoveMember(77); // not there: nothing
    ASSERT_EQ(message.GetMemberIdCount(), 3);
    ASSERT_EQ(message.GetAddressCount(), 3);
    // Removal moves the last entry into the freed place, so {1, 2, 3, 4} without 2 becomes {1, 4,
    // 3}. Order is not kept, but ids and addresses must move together.
    const uint32_t expected[] = {1, 4, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(message.GetMemberId(i), expected[i]);
        EXPECT_EQ(HostOf(message.GetAddress(i)), 0x0A000000 + expected[i]);
    }
}

TEST_F(Destinations, HasSameDestinations)
{
    for (uint32_t id : {5u, 7u, 9u})
        directory.Add(id, 0x0A000000 + id, 5000);
    auto make = [](std::vector<uint32_t> ids, bool broadcast)
    {
        NetMessage m;
        for (uint32_t id : ids)
            m.AddMember(id);
        if (broadcast)
            m.SetBroadcast();
        return m;
    };
    struct Case
    {
        const char* name;
        std::vector<uint32_t> a, b;
        bool broadcastA, broadcastB, same;
    };
    // Order matters for explicit lists, while two broadcasts match whatever was added before. In
    // the "one broadcast" case both messages hold 5, 7 and 9, since ownId is 0, so only the flag
    // tells them apart.
    const Case cases[] = {
        {"same ids", {5, 7}, {5, 7}, false, false, true},
        {"same ids, other order", {5, 7}, {7, 5}, false, false, false},
        {"fewer ids", {5, 7}, {5}, false, false, false},
        {"both broadcast", {5}, {7}, true, true, true},
        {"one broadcast", {5, 7, 9}, {5, 7, 9}, true, false, false},
        {"both empty", {}, {}, false, false, true},
    };
    for (const Case& c : cases)
    {
        NetMessage a = make(c.a, c.broadcastA);
        NetMessage b = make(c.b, c.broadcastB);
        EXPECT_EQ(a.HasSameDestinations(b), c.same) << c.name;
        // The comparison is repeated the other way round because it has to be symmetric, for
        // instance when one list is merely shorter.
        EXPECT_EQ(b.HasSameDestinations(a), c.same) << c.name;
    }
}

TEST(NetMessageDestinations, NoTableMeansNoMembers)
{
    // Cleared explicitly, as this test runs outside the fixture. The broadcast flag is still set
    // without a table; the list just stays empty.
    MemberDirectory::Install(nullptr);
    NetMessage message;
    EXPECT_FALSE(message.AddMember(5));
    message.SetBroadcast();
    EXPECT_TRUE(message.IsBroadcast());
    EXPECT_EQ(message.GetAddressCount(), 0);
}

// ---- node stack and demultiplexer ----

TEST(MessageStack, DownThroughSendersAndUpThroughTheDemultiplexer)
{
    RecordingNode bottom, middle, chat, lists, ftm;
    MessageDemultiplexer<4> upper;
    middle.SetSender(&bottom);
    bottom.SetReceiver(&upper, 0); // the base node ignores the module id
    upper.SetReceiver(&lists, ModuleId::DListManager);
    upper.SetReceiver(&chat, ModuleId::Chat);
    upper.SetReceiver(&ftm, ModuleId::Ftm);
    EXPECT_EQ(middle.GetSender(), &bottom);
    EXPECT_EQ(bottom.GetReceiver(), &upper);

    RefPtr<NetMessage> message(new TextMessage());
    middle.SendNetMessage(message);
    ASSERT_EQ(bottom.sent.size(), 1u);
    // Compares handles, so the very same object must arrive and not an equal copy.
    EXPECT_EQ(bottom.sent[0], message);

    // Enters at the bottom, which passes it to the demultiplexer; module 0x1082 in the type word
    // then selects the chat node alone.
    bottom.ReceiveNetMessage(message);
    EXPECT_EQ(chat.received.size(), 1u);
    EXPECT_TRUE(lists.received.empty());
    EXPECT_TRUE(ftm.received.empty());
}

TEST(MessageStack, DemultiplexerDeliversByModuleId)
{
    struct Case
    {
        const char* name;
        uint32_t type;
        std::vector<int> receivers; // indexes of the nodes that get it
    };
    // Registered: 0 Gcp, 1 Video, 2 Audio, 3 Ice, 4 Sip, 5 Qos, 6 Ftm, 7 a second Ftm.
    const uint16_t ids[] = {ModuleId::Gcp, ModuleId::Video, ModuleId::Audio, ModuleId::Ice,
                            ModuleId::Sip, ModuleId::Qos,   ModuleId::Ftm,   ModuleId::Ftm};
    const Case cases[] = {
        {"file transfer goes to both of its receivers", MakeMessageType(1, ModuleId::Ftm), {6, 7}},
        {"group protocol", MakeMessageType(9, ModuleId::Gcp), {0}},
        {"only the low 16 bits count", MakeMessageType(0xFFFF, ModuleId::Audio), {2}},
        {"unknown module is dropped", 0x00011234, {}},
        {"chat has no receiver here", kChatText, {}},
    };
    for (const Case& c : cases)
    {
        // Fresh nodes for each case keep the expected counts at 0 or 1.
        RecordingNode nodes[8];
        MessageDemultiplexer<9> demux;
        for (int i = 0; i < 8; ++i)
            demux.SetReceiver(&nodes[i], ids[i]);
        // A bare NetMessage is enough, because delivery depends on the type word and not on the
        // class.
        demux.ReceiveNetMessage(RefPtr<NetMessage>(new NetMessage(c.type)));
        for (int i = 0; i < 8; ++i)
        {
            bool expected = std::find(c.receivers.begin(), c.receivers.end(), i) != c.receivers.end();
            EXPECT_EQ(nodes[i].received.size(), expected ? 1u : 0u) << c.name << " node " << i;
        }
    }
}

TEST(MessageStack, FullDemultiplexerAndSendAreReported)
{
    LogCapture log;
    RecordingNode nodes[5];
    MessageDemultiplexer<4> demux;
    // Filling all four places with one module id shows that duplicates are accepted and take a
    // place each.
    for (int i = 0; i < 4; ++i)
        demux.SetReceiver(&nodes[i], ModuleId::Chat);
    demux.SetReceiver(&nodes[4], ModuleId::Chat);
    EXPECT_EQ(demux.GetReceiverCount(), 4);
    EXPECT_GT(log.Count("too many receivers connected to demultiplexer"), 0u);
    // The refused fifth node must stay silent although it asked for the same module, while the
    // fourth still gets its message.
    demux.ReceiveNetMessage(RefPtr<NetMessage>(new TextMessage()));
    EXPECT_TRUE(nodes[4].received.empty());
    EXPECT_EQ(nodes[3].received.size(), 1u);

    demux.SendNetMessage(RefPtr<NetMessage>(new TextMessage()));
    EXPECT_GT(log.Count("multiplexer does not handle send"), 0u);
}

// ---- factories ----

TEST(MessageFactories, ModuleFactory)
{
    ModuleMessageFactory lists(ModuleId::DListManager);
    // Type word 0x00011080, then a block of length 8 holding 0x2A, which is 42.
    Bytes valid = {0x80, 0x10, 0x01, 0x00, 0x08, 0, 0, 0, 0x2A, 0, 0, 0};
    struct Case
    {
        const char* name;
        Bytes data;
        // Zero tells the factory to take the number from the type word; another value is used as
        // the message number instead.
        uint16_t number;
        bool created;
    };
    // The failures differ in where they occur: no complete type word, no class for number 17 or 5,
    // and a block that claims 0x30 = 48 bytes where 5 remain.
    const Case cases[] = {
        {"number from the type word", valid, 0, true},
        {"number given", valid, 1, true},
        {"three bytes, number 0", {0x80, 0x10, 0x01}, 0, false},
        {"number 17 is not a list message", valid, 17, false},
        {"unregistered number in the type word", {0x80, 0x10, 0x05, 0x00}, 0, false},
        {"unreadable body", {0x80, 0x10, 0x01, 0x00, 0x30, 0, 0, 0, 1}, 0, false},
    };
    for (const Case& c : cases)
    {
        // Starts with a message in the handle, so a failing Create has to clear it; if it were
        // left alone, the check below would see a message.
        RefPtr<NetMessage> out(new NetMessage());
        lists.Create(out, c.data.data(), int32_t(c.data.size()), c.number);
        EXPECT_EQ(bool(out), c.created) << c.name;
        if (out)
        {
            // The cast holds because both successful cases build list message number 1, registered
            // as ListMessage.
            auto* message = static_cast<ListMessage*>(out.Get());
            EXPECT_EQ(message->value, 42u) << c.name;
            EXPECT_EQ(message->GetPassLength(), 12) << c.name;
        }
    }
}

TEST(MessageFactories, ManagedFactorySelectsByModuleId)
{
    ManagedMessageFactory factory;
    TextMessage text;
    text.text = "yo";
    Bytes chatBytes;
    ASSERT_TRUE(WriteAll(text, chatBytes));

    struct Case
    {
        const char* name;
        Bytes data;
        bool created;
        uint32_t type;
        int32_t consumed;
    };
    // A module with no registered classes yields a GcpUnknownModuleMessage and a pass length of 0.
    // A known module with an unregistered number yields nothing, as does input too short for a
    // type word.
    const Case cases[] = {
        {"registered chat message", chatBytes, true, kChatText, 10},
        {"module 0x1090 is unknown", {0x90, 0x10, 0x01, 0x00, 9, 9}, true, GcpUnknownModuleMessage::kType, 0},
        {"file transfer not built in", {0x84, 0x10, 0x01, 0x00}, true, GcpUnknownModuleMessage::kType, 0},
        {"chat number not registered", {0x82, 0x10, 0x09, 0x00}, false, 0, 0},
        {"fewer than four bytes", {0x82, 0x10}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        RefPtr<NetMessage> out;
        factory.Create(out, c.data.data(), int32_t(c.data.size()), 0);
        ASSERT_EQ(bool(out), c.created) << c.name;
        if (!out)
            continue;
        EXPECT_EQ(out->GetType(), c.type) << c.name;
        EXPECT_EQ(out->GetPassLength(), c.consumed) << c.name;
    }
}

TEST(MessageFactories, RegistryRefusesConflicts)
{
    LogCapture log;
    EXPECT_TRUE(NetMessageRegistry::Register<TextMessage>()); // the same class again is fine
    // Same type word but a different creator. The refusal must leave the first registration in
    // place, since other tests cast the created chat message to TextMessage.
    EXPECT_FALSE(NetMessageRegistry::Register(kChatText, [] { return new NetMessage(kChatText); }));
    // Number 0 is refused as a message number; the factories read it as "take the number from the
    // type word".
    EXPECT_FALSE(
        NetMessageRegistry::Register(MakeMessageType(0, ModuleId::Chat), [] { return new NetMessage(); }));
    EXPECT_GT(log.Count("registered twice"), 0u);
    EXPECT_TRUE(NetMessageRegistry::HasModule(ModuleId::Chat));
    EXPECT_FALSE(NetMessageRegistry::HasModule(ModuleId::Ftm));
}

// ---- nested messages ----

TEST(NestedMessages, KnownMessageRoundTrip)
{
    CarrierMessage carrier;
    carrier.sequence = 77;
    auto* text = new TextMessage();
    text->text = "inner";
    carrier.nested = RefPtr<NetMessage>(text);
    Bytes out;
    ASSERT_TRUE(WriteAll(carrier, out));

    CarrierMessage back;
    ASSERT_TRUE(ReadAll(back, out));
    ASSERT_TRUE(bool(back.nested));
    // Must hold before the cast below, which is valid just for the chat text type.
    ASSERT_EQ(back.nested->GetType(), kChatText);
    EXPECT_EQ(static_cast<TextMessage*>(back.nested.Get())->text, "inner");
    Bytes again;
    ASSERT_TRUE(WriteAll(back, again));
    EXPECT_EQ(again, out);
}

TEST(NestedMessages, UnknownModuleBytesArePassedOn)
{
    // Carrier header, empty block, then a block with a message of module 0x1090.
    Bytes data = {0x09, 0x10, 0x07, 0x00, 1,    0,    0,    0,    4,   0,   0,  0,
                  11,   0,    0,    0,    0x90, 0x10, 0x02, 0x00, 'a', 'b', 'c'};
    // The second block's length 11 covers its own word, the nested type word and the three
    // letters: 4 + 4 + 3.
    CarrierMessage carrier;
    ASSERT_TRUE(ReadAll(carrier, data));
    ASSERT_TRUE(bool(carrier.nested));
    EXPECT_EQ(carrier.nested->GetType(), GcpUnknownModuleMessage::kType);
    Bytes again;
    ASSERT_TRUE(WriteAll(carrier, again));
    // Equality needs the nested type word 0x00021090 to survive as well, although the object
    // itself reports GcpUnknownModuleMessage::kType.
    EXPECT_EQ(again, data);
}

TEST(NestedMessages, AbsentUnreadableAndEmpty)
{
    // The second block is empty: the nested message is absent and the handle stays empty.
    CarrierMessage absent;
    ASSERT_TRUE(ReadAll(absent, Bytes{0x09, 0x10, 0x07, 0x00, 1, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_FALSE(bool(absent.nested));

    // An unreadable nested message fails the carrier.
    CarrierMessage broken;
    // The nested type word names the chat module, which is known, but number 9, which is not
    // registered. No message can be built, so the whole read fails instead of keeping the bytes.
    EXPECT_FALSE(ReadAll(
        broken, Bytes{0x09, 0x10, 0x07, 0x00, 1, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 0x82, 0x10, 0x09, 0x00}));

    // Writing without a message fails.
    CarrierMessage empty;
    Bytes out;
    EXPECT_FALSE(WriteAll(empty, out));
}
