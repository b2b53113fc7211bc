// The group protocol in vorlan-node: invitations and their answers, leaving, the member list, the group
// test messages, and the printers of the group events.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/modules/module_stack.h"
#include "base/event/core_events.h"
#include "mods/gcp/gcp.h"
#include "mods/network/network_address.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

constexpr uint16_t kGroupTestModuleId = 0x10FD;
// Limits what send-group builds and also what Serialize accepts when reading. A node with a lower
// value refuses longer messages from the others, so a change has to reach all nodes of a test.
constexpr uint32_t kMaxGroupTestLength = 60000;
constexpr uint64_t kMaxGroupTestCount = 1000000;
// How long send-group waits before it hands a refused message again.
constexpr int kRefusedRetryMs = 2;

// Built on first use, and separate from the function of the same name in the file transfer's
// commands, as each sits in its own unnamed namespace.
EventSender& Sender()
{
    static EventSender sender;
    return sender;
}

// The common reflected CRC-32, one table lookup for each byte; the text "123456789" gives
// 0xCBF43926. With length 0 the loop does not run, data is not read, and the result is 0.
uint32_t Crc32(const uint8_t* data, size_t length)
{
    static uint32_t table[256];
    static std::once_flag once;
    // Both the sending command and the receiver call this function, possibly on different threads,
    // so the table is filled under call_once and nobody reads it half built.
    std::call_once(once,
                   []
                   {
                       for (uint32_t i = 0; i < 256; ++i)
                       {
                           uint32_t value = i;
                           // Entry 128 shows the steps: seven shifts bring 0x80 down to 1, and the
                           // eighth, with the low bit set, leaves 0 ^ 0xEDB88320, so table[128] is
                           // 0xEDB88320.
                           for (int bit = 0; bit < 8; ++bit)
                               value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
                           table[i] = value;
                       }
                   });
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The group test message: module 0x10FD, number 1.
//   offset  size  field
//   0       4     type word 0x000110FD
//   4       4     sender's member id
//   8       4     the sender's counter (1 for its first message)
//   12      4     payload length n
//   16      n     payload: byte i is (i + counter) % 251
//   16+n    4     CRC-32 of the payload
class GroupTestMessage : public NetMessage
{
public:
    // Equals the type word 0x000110FD of the layout above. The receiver compares against it before
    // it casts.
    static constexpr uint32_t kType = MakeMessageType(1, kGroupTestModuleId);
    GroupTestMessage() : NetMessage(kType) {}

    // One method writes and reads, depending on the direction, so the order of the calls is the
    // wire layout. Moving, adding or resizing a field changes both sides at once, and nodes built
    // before the change no longer understand the message.
    void Serialize() override
    {
        NetMessage::Serialize();
        SerializeU32(sender);
        SerializeU32(counter);
        // Meaningful only for writing; when reading, the next call overwrites it with the length
        // from the message.
        uint32_t length = static_cast<uint32_t>(payload.size());
        SerializeU32(length);
        if (IsReading())
        {
            payload.clear();
            // The length comes from the network, so it is checked before memory is reserved for
            // it.
            if (length <= kMaxGroupTestLength && CheckCount(length, 1))
            {
                payload.resize(length);
            }
            else
            {
                // A length of 70000 becomes 60001, which is above the maximum of 60000 given to
                // SerializeBytes. The payload is empty at this point, so the original length must
                // not get through.
                length = kMaxGroupTestLength + 1; // fails below
            }
        }
        SerializeBytes(payload.data(), static_cast<int32_t>(length),
                       static_cast<int32_t>(kMaxGroupTestLength));
        SerializeU32(crc);
    }

    uint32_t sender = 0;
    uint32_t counter = 0;
    std::vector<uint8_t> payload;
    // Only carried by Serialize. The sender has to compute it after filling the payload, and the
    // receiver does the comparison.
    uint32_t crc = 0;
};

// Prints each delivered group test message, in delivery order.
class GroupTestReceiver : public NetworkCommunicationNode
{
public:
    // Does nothing because this node only receives; send-group hands its messages to the Gcp
    // module directly.
    void SendNetMessage(const RefPtr<NetMessage>&) override {}
    // The checks come before the cast, as the demultiplexer hands over a plain NetMessage.
    // Messages are dropped silently while no output is set.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override
    {
        if (!message || message->GetType() != GroupTestMessage::kType || !output)
            return;
        const auto* test = static_cast<const GroupTestMessage*>(message.Get());
        JsonLine line;
        line.Add("event", "GroupTestDelivered");
        line.Add("sender", test->sender);
        line.Add("counter", test->counter);
        line.Add("length", static_cast<uint64_t>(test->payload.size()));
        // A damaged payload is still printed, with crcOk false, so that the reader sees every
        // delivery and can tell a damaged message from a missing one.
        line.Add("crcOk", Crc32(test->payload.data(), test->payload.size()) == test->crc);
        output->Line(line.Text());
    }
    NodeOutput* output = nullptr;
};

// The demultiplexer gets a plain pointer to this object, which is why it lives for the whole
// program and not inside the setup function.
GroupTestReceiver groupTestReceiver;
// Runs on over all send-group commands and is not reset when a group is left, so the receivers can
// find gaps and wrong order for each sender.
uint32_t groupTestCounter = 0;

// The join ids of the node's own invitations, for the withdrawal event.
std::mutex invitedLock;
// Filled by invite and emptied by withdraw alone. Answers do not remove an id, so the list holds
// every id handed out since the last withdrawal. Guarded by invitedLock.
std::vector<uint32_t> invitedJoinIds;

// Answers every invitation that waits for the user, as --auto-answer says.
class AutoAnswer : public EventReceiver
{
public:
    AutoAnswer(bool accept, uint16_t code) : accept(accept), code(code)
    {
        // Connected last, after both members are set, because an invitation may be delivered as
        // soon as the connection exists.
        Connect(EventId::GcpJoinIndication);
    }
    // Ends delivery before the object goes away; the distributor must not keep a pointer to it.
    ~AutoAnswer() override { distributor_->Disconnect(this); }
    // Needs no type check, as the constructor connects to this one event. Indications that cannot
    // be answered are left alone, though their printer still reports them.
    void Receive(const RefPtr<Event>& event) override
    {
        const auto& indication = static_cast<const GcpJoinIndicationEvent&>(*event);
        if (!indication.CanBeAnswered())
            return;
        if (accept)
        {
            Sender().SendEvent(RefPtr<Event>(new GcpJoinResponseEvent(indication.joinId)));
        }
        else
        {
            // The code counts only for a rejection; its text is left empty.
            Sender().SendEvent(RefPtr<Event>(new GcpJoinRejectEvent(indication.joinId, std::string(), code)));
        }
    }
    const bool accept;
    const uint16_t code;
};

// Stays null without a valid --auto-answer, and invitations then wait for the accept or reject
// command.
std::unique_ptr<AutoAnswer> autoAnswer;

// A nickname wins over the full name. Otherwise forename and surname are joined with one blank,
// "A" and "B" giving "A B"; with only one of them there is no stray blank, and with neither the
// result is empty.
std::string DisplayName(const UserInfo& record)
{
    const UserProfile& profile = record.GetUserProfile();
    if (!profile.GetNickname().empty())
        return profile.GetNickname();
    std::string name = profile.GetForename();
    if (!profile.GetSurname().empty())
        name += (name.empty() ? "" : " ") + profile.GetSurname();
    return name;
}

std::string FirstAddress(const UserInfo& record)
{
    // The first candidate stands for the whole list; a record without candidates gives empty text.
    const IceCandidateList& list = record.GetCandidateList();
    return list.GetCount() > 0 ? AddressToString(list.GetCandidate(0).GetAddress()) : std::string();
}

// Returns a finished JSON object, so callers must add it with AddRaw or join it into an array.
std::string RecordJson(const UserInfo& record)
{
    JsonLine entry;
    entry.Add("id", record.GetId()).Add("name", DisplayName(record)).Add("address", FirstAddress(record));
    return entry.Text();
}

std::string IdsJson(const uint32_t* ids, int32_t count)
{
    std::string json = "[";
    // The count is capped at the size limit of the events' arrays, so a larger one cannot lead
    // past their end. The ids 5 and 9 give "[5,9]", a count of 0 gives "[]".
    for (int32_t i = 0; i < count && i < GcpEventLimits::MaxEntries; ++i)
        json += (i ? "," : "") + std::to_string(ids[i]);
    return json + "]";
}

// Null when the stack has no such module, so callers have to test the result.
Gcp* FindGcp(NodeContext& node)
{
    return node.stack.Find<Gcp>(ModuleNumber::Gcp);
}

const NodeSetupRegistration kGroupSetup{
    15, [](NodeContext& node)
    {
        // Ties the type word to the class; the receiver's cast to GroupTestMessage depends on it,
        // so it comes before the receiver is set.
        NetMessageRegistry::Register<GroupTestMessage>();
        ManagedMessageFactory::SetTestModule(kGroupTestModuleId);
        // Set before the receiver is handed to the demultiplexer, so the first test message can
        // already be printed.
        groupTestReceiver.output = &node.output;
        node.stack.GroupDemultiplexer().SetReceiver(&groupTestReceiver, kGroupTestModuleId);
        const std::string answer = ClientOption(node.options, "--auto-answer");
        if (answer == "accept")
        {
            autoAnswer.reset(new AutoAnswer(true, 0));
        }
        else if (answer.rfind("reject:", 0) == 0)
        {
            uint64_t code = 0;
            if (ParseNumber(answer.substr(7), 0xFFFF, code))
            {
                autoAnswer.reset(new AutoAnswer(false, static_cast<uint16_t>(code)));
            }
            else
            {
                node.Error("--auto-answer: bad code in " + answer);
            }
        }
        else if (!answer.empty())
        {
            // A wrong value is reported and no automatic answer is set up; the node goes on
            // without it. Without the option answer is empty and nothing is printed.
            node.Error("--auto-answer takes accept or reject:CODE, not " + answer);
        }
    }};

const NodeCommandRegistration kInvite{{"invite", "HOST:PORT[,HOST:PORT...]",
                                       "invites the peers at these addresses into a group", 1, 1,
                                       [](NodeContext& node, const NodeArgs& args)
                                       {
                                           GcpJoinRequestEvent* request = new GcpJoinRequestEvent();
                                           // Owns the request from here on, so the early returns
                                           // below release it; the typed pointer remains for
                                           // AddUser.
                                           RefPtr<Event> handle(request);
                                           std::stringstream list(args[0]);
                                           std::string item;
                                           while (std::getline(list, item, ','))
                                           {
                                               sockaddr_in address;
                                               if (!ParseAddress(item, address))
                                                   return node.Error("bad address: " + item);
                                               // Each address gets a join id of its own, and 0
                                               // means that the request takes no more users.
                                               const uint32_t joinId = request->AddUser(address, -1);
                                               if (joinId == 0)
                                                   return node.Error("too many invitees");
                                               std::lock_guard<std::mutex> guard(invitedLock);
                                               // Kept because a later withdraw has to name each
                                               // invitation by its id.
                                               invitedJoinIds.push_back(joinId);
                                           }
                                           // Sent only when all addresses have been read, so one
                                           // bad address means that nobody is invited.
                                           Sender().SendEvent(handle);
                                       }}};

const NodeCommandRegistration kAccept{
    {"accept", "JOINID", "accepts the invitation with this join id", 1, 1,
     [](NodeContext& node, const NodeArgs& args)
     {
         uint64_t joinId = 0;
         // The limit keeps the number within 32 bits, so the cast below cannot turn a larger
         // number into the id of another invitation.
         if (!ParseNumber(args[0], 0xFFFFFFFFu, joinId))
             return node.Error("bad join id: " + args[0]);
         Sender().SendEvent(RefPtr<Event>(new GcpJoinResponseEvent(static_cast<uint32_t>(joinId))));
     }}};

const NodeCommandRegistration kReject{
    {"reject", "JOINID CODE", "rejects the invitation with this join id and reason code", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         uint64_t joinId = 0;
         uint64_t code = 0;
         if (!ParseNumber(args[0], 0xFFFFFFFFu, joinId))
             return node.Error("bad join id: " + args[0]);
         // Both arguments are checked before anything is sent; the limit matches the 16 bits of
         // the reason code.
         if (!ParseNumber(args[1], 0xFFFF, code))
             return node.Error("bad reason code: " + args[1]);
         Sender().SendEvent(RefPtr<Event>(new GcpJoinRejectEvent(static_cast<uint32_t>(joinId), std::string(),
                                                                 static_cast<uint16_t>(code))));
     }}};

const NodeCommandRegistration kWithdraw{{"withdraw", "", "withdraws the own outstanding invitations", 0, 0,
                                         [](NodeContext&, const NodeArgs&)
                                         {
                                             GcpJoinDisconnectEvent* withdrawal = new GcpJoinDisconnectEvent(
                                                 GcpReason::AbortedInvitation, "Aborted invitation");
                                             RefPtr<Event> handle(withdrawal);
                                             {
                                                 // Copying and clearing happen under one lock, so an
                                                 // id is neither lost nor named again by the next
                                                 // withdraw. The event is sent after the lock is
                                                 // released, and also when the list was empty.
                                                 std::lock_guard<std::mutex> guard(invitedLock);
                                                 for (uint32_t joinId : invitedJoinIds)
                                                     withdrawal->AddJoinId(joinId);
                                                 invitedJoinIds.clear();
                                             }
                                             Sender().SendEvent(handle);
                                         }}};

const NodeCommandRegistration kLeave{{"leave", "", "leaves the group", 0, 0,
                                      [](NodeContext&, const NodeArgs&)
                                      { Sender().SendEvent(RefPtr<Event>(new GcpLeaveRequestEvent())); }}};

const NodeCommandRegistration kMembers{
    {"members", "", "prints the group's state and members in ring order", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         GroupInfo* group = GroupInfo::GetInstance();
         Gcp* gcp = FindGcp(node);
         std::string members = "[";
         uint32_t ownId = 0;
         int capacity = 0;
         {
             // Held over the own id, the capacity and all members, so that they describe the same
             // moment. The texts are built inside the block because the records belong to the
             // group. The module's state is read after it and may be slightly newer.
             SharedObjectLocker locker(group);
             ownId = group->GetMyUserID();
             capacity = group->GetCapacity();
             for (int i = 0; i < group->GetMemberCount(); ++i)
                 members += (i ? "," : "") + RecordJson(group->GetMemberInfoAt(i));
         }
         JsonLine line;
         line.Add("event", "Members");
         // Without the module the state is empty text, while the rest of the line is still
         // printed.
         line.Add("state", gcp ? gcp->GetStatus().state : std::string());
         line.Add("ownId", ownId);
         line.Add("capacity", static_cast<int32_t>(capacity));
         line.AddRaw("members", members + "]");
         node.Print(line);
     }}};

const NodeCommandRegistration kSendGroup{
    {"send-group", "LENGTH [COUNT]", "hands COUNT group test messages of LENGTH bytes to the group", 1, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         uint64_t length = 0;
         // Used when COUNT is left out. A given COUNT of 0 is refused, but a LENGTH of 0 is
         // allowed and sends an empty payload with CRC 0.
         uint64_t count = 1;
         if (!ParseNumber(args[0], kMaxGroupTestLength, length))
             return node.Error("bad length: " + args[0]);
         if (args.size() > 1 && (!ParseNumber(args[1], kMaxGroupTestCount, count) || count == 0))
             return node.Error("bad count: " + args[1]);
         Gcp* gcp = FindGcp(node);
         const uint32_t ownId = GroupInfo::GetInstance()->GetMyUserID();
         // An own id of 0 means that the node is in no group, so there is nobody to send to.
         if (gcp == nullptr || ownId == 0)
             return node.Error("not in a group");
         for (uint64_t n = 0; n < count; ++n)
         {
             GroupTestMessage* message = new GroupTestMessage();
             message->sender = ownId;
             // Raised before use, so the first message carries 1. The number is taken once per
             // message, before the first attempt to send it.
             message->counter = ++groupTestCounter;
             message->payload.resize(length);
             // The payload follows from the counter, so neighbouring messages differ: with counter
             // 1 the bytes run 1, 2, up to 250 at index 249, and index 250 starts again with 0.
             for (size_t i = 0; i < length; ++i)
                 message->payload[i] = static_cast<uint8_t>((i + message->counter) % 251);
             // Has to come after the payload is complete, or the receivers would report crcOk
             // false.
             message->crc = Crc32(message->payload.data(), message->payload.size());
             message->SetBroadcast();
             // The module refuses while its queue is full; the node (no GUI thread) hands
             // the message again as the queue drains, so that every counter goes out.
             const RefPtr<NetMessage> handle(message);
             // Hands over the same message each time, so its counter and order are kept. The
             // command does not return before the last message is taken, and the node's next
             // command waits until then.
             while (!gcp->TrySendNetMessage(handle))
             {
                 // Ends the waiting when the node leaves the group in the meantime; otherwise a
                 // module that keeps refusing would hold the command here forever. The counter of
                 // the message given up is not used again.
                 if (GroupInfo::GetInstance()->GetMyUserID() == 0)
                     return node.Error("not in a group");
                 std::this_thread::sleep_for(std::chrono::milliseconds(kRefusedRetryMs));
             }
         }
     }}};

// ---- the group events ----

const NodeEventPrinterRegistration kJoinIndication{
    EventId::GcpJoinIndication, "GcpJoinIndicationEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const GcpJoinIndicationEvent&>(event);
        // The number that the accept and reject commands expect.
        line.Add("joinId", e.joinId);
        line.AddRaw("inviter", RecordJson(e.inviter));
        line.Add("furtherParticipants", e.furtherParticipants);
        // Separate from the address inside inviter, which is the first candidate of the record;
        // the two can differ.
        line.Add("from", AddressToString(e.inviterAddress));
        line.Add("title", e.title).Add("description", e.description);
        line.Add("compatible", e.compatibleFlag != 0).Add("security", e.securityFlag != 0);
        line.Add("request", e.requestFlag != 0);
        // Only the number of lists is printed, not the candidates.
        line.Add("candidateLists", static_cast<int32_t>(e.candidateGroupList.GetCount()));
        line.AddRaw("memberIds", IdsJson(e.memberIds.data(), e.memberIdCount));
        line.Add("sipAddress", e.sipAddress).Add("sip", e.sipFlag != 0);
    }};

void PrintNotification(const Event& event, JsonLine& line)
{
    // Serves two registrations, so the late event must be of this class or derived from it for the
    // cast to hold.
    const auto& e = static_cast<const GcpJoinNotificationEvent&>(event);
    line.Add("joinId", e.joinId);
    line.AddRaw("member", RecordJson(e.member));
}

const NodeEventPrinterRegistration kJoinNotification{EventId::GcpJoinNotification, "GcpJoinNotificationEvent",
                                                     PrintNotification};
const NodeEventPrinterRegistration kJoinNotificationLate{EventId::GcpJoinNotificationLate,
                                                         "GcpJoinNotificationLateEvent", PrintNotification};

const NodeEventPrinterRegistration kJoinConfirm{
    EventId::GcpJoinConfirm, "GcpJoinConfirmEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const GcpJoinConfirmEvent&>(event);
        line.Add("joinId", e.joinId);
        std::string records = "[";
        // Stops at the limit of the event even if count is larger, and sets a comma before each
        // record but the first.
        for (int32_t i = 0; i < e.count && i < GcpEventLimits::MaxEntries; ++i)
            records += (i ? "," : "") + RecordJson(e.records[i]);
        line.AddRaw("records", records + "]");
        line.Add("ownJoin", e.ownJoinFlag != 0).Add("groupCreated", e.groupCreatedFlag != 0);
    }};

// The join and the reason of a join that ends without the member (refused, aborted, failed).
template <class JoinEnd> void PrintReason(const Event& event, JsonLine& line)
{
    // Works for any event class with members of these three names; no common base class is needed.
    // Each registration has to pair its event id with the matching class, because the cast is not
    // checked.
    const auto& e = static_cast<const JoinEnd&>(event);
    line.Add("joinId", e.joinId).Add("code", static_cast<uint32_t>(e.reasonCode)).Add("text", e.reasonText);
}

const NodeEventPrinterRegistration kJoinRefuse{EventId::GcpJoinRefuse, "GcpJoinRefuseEvent",
                                               PrintReason<GcpJoinRefuseEvent>};

const NodeEventPrinterRegistration kJoinAbort{
    EventId::GcpJoinAbort, "GcpJoinAbortEvent",
    [](const Event& event, JsonLine& line)
    {
        // Called first, so an abort starts with the same joinId, code and text as a refusal,
        // followed by its own numbers.
        PrintReason<GcpJoinAbortEvent>(event, line);
        const auto& e = static_cast<const GcpJoinAbortEvent&>(event);
        line.Add("groupSize", e.groupSize).Add("unanswered", e.unansweredCount);
    }};

const NodeEventPrinterRegistration kJoinFailed{
    EventId::GcpJoinFailed, "GcpJoinFailedEvent",
    [](const Event& event, JsonLine& line)
    {
        // The shared three fields come first here too; the list of member ids is added only for a
        // failed join.
        PrintReason<GcpJoinFailedEvent>(event, line);
        const auto& e = static_cast<const GcpJoinFailedEvent&>(event);
        line.AddRaw("memberIds", IdsJson(e.memberIds.data(), e.memberIdCount));
    }};

const NodeEventPrinterRegistration kConnectionAddition{
    EventId::GcpConnectionAddition, "GcpConnectionAdditionEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& e = static_cast<const GcpConnectionAdditionEvent&>(event);
        line.AddRaw("member", RecordJson(e.member));
        // The address at which the member was seen, printed next to the one its own record gives.
        line.Add("from", AddressToString(e.seenAddress));
        line.Add("candidateLists", static_cast<int32_t>(e.candidateGroupList.GetCount()));
        line.AddRaw("memberIds", IdsJson(e.memberIds.data(), e.memberIdCount));
    }};

// Has no function for fields, so nothing is added to the event's name here.
const NodeEventPrinterRegistration kLeaveConfirm{EventId::GcpLeaveConfirm, "GcpLeaveConfirmEvent"};

const NodeEventPrinterRegistration kLeaveNotification{
    EventId::GcpLeaveNotification, "GcpLeaveNotificationEvent", [](const Event& event, JsonLine& line) {
        // Gives only the id, not a record, so a reader has to know the name from an earlier line.
        line.Add("memberId", static_cast<const GcpLeaveNotificationEvent&>(event).memberId);
    }};

} // namespace
