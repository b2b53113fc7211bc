// Runs the group protocol's states on a stream of received datagrams and user events, entering
// where the module hands every received group message (GcpStateMachine::HandleMessage), with a
// fake three-member table, a simulated clock and timer, and what the states send or deliver
// written out again. Member A (id 11, 127.0.0.1:5000), the own member (77) and member B (13,
// 127.0.0.1:5002) form the ring A -> own -> B; 127.0.0.1:9000 is a stranger.
//
// Input: byte 0 picks the starting state (idle, waiting, holding the token, invited, joining,
// inviting), then records  [u8 op] [u16 length] [length bytes]:
//   op bits 0-1  source: A, B, the stranger, 127.0.0.1:5003 (an invitee)
//   op bits 2-5  the clock advances by that many 100 ms first (expired timers fire)
//   op bit 6     the invitations are checked for expiry first
//   bytes        [u8 number] [body]: a group message of that number (1..16) read from the body
//                behind its type word; numbers from 0xF0 on are user or module events instead.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "base/net_message/message_factory.h"
#include "fuzz/fuzz_critical_error_trap.h"
#include "mods/chat/chat_messages.h"
#include "mods/dlm/messages/dlm_messages.h"
#include "mods/gcp/gcp_state_machine.h"

namespace
{

constexpr uint32_t kOwnId = 77;
constexpr uint32_t kMemberA = 11;
constexpr uint32_t kMemberB = 13;
constexpr size_t kMaxDeferred = 256;

sockaddr_in Loopback(uint16_t port)
{
    return MakeIPv4Address(0x7F000001, port);
}

UserInfo Record(uint32_t id, uint16_t port)
{
    UserInfo record;
    record.SetId(id);
    IceCandidateList list;
    list.SetListId(id);
    list.AddCandidate(IceCandidate(Loopback(port), "1", 1000, "host", MakeIPv4Address(0, 1000), 1));
    record.SetCandidateList(list);
    record.EditCapabilities().SetFlags(Capabilities::kMultiTransferFlag);
    return record;
}

void WriteOut(NetMessage& message)
{
    static std::vector<uint8_t> out(70000);
    message.WriteTo(out.data(), static_cast<int32_t>(out.size()));
}

// The module side: sends and deliveries are written out, one timer on a simulated clock,
// and the input queue with its deferred inputs (bounded as the module bounds them).
class FuzzServices : public GcpServices
{
public:
    void SendDown(const RefPtr<NetMessage>& message) override
    {
        if (message)
            WriteOut(*message);
    }
    void Broadcast(const RefPtr<Event>&) override {}
    void DeliverUp(const RefPtr<NetMessage>& message) override
    {
        if (message)
            WriteOut(*message);
    }
    void DeferCurrent() override
    {
        if (currentDeferred || side.size() >= kMaxDeferred)
            return;
        currentDeferred = true;
        side.push_back(current);
    }
    void RequeueDeferred() override
    {
        queue.insert(queue.begin(), side.begin(), side.end());
        side.clear();
    }
    void StartTimer(int32_t ms) override
    {
        armed = true;
        deadline = now + ms;
    }
    void StopTimer() override { armed = false; }
    int64_t NowMs() override { return now; }
    bool IsValidatedAddress(uint32_t, const sockaddr_in&) override { return false; }
    bool ChecksAddresses() override { return false; }
    UserInfo GetOwnSettingsRecord() override { return Record(0, 6000); }
    std::string GetOwnSipAddress() override { return std::string(); }
    std::string Translate(const std::string& english) override { return english; }
    bool IsTaken(GcpDataRequestEvent& request) override { return request.taken; }
    void MarkTaken(GcpDataRequestEvent& request) override { request.taken = true; }
    GcpDataRequestEvent* NextRequest(GcpDataRequestEvent& request) override
    {
        return static_cast<GcpDataRequestEvent*>(request.next.Get());
    }

    // Handles one input and whatever a state change puts back in front of the queue.
    void Feed(std::function<void()> input)
    {
        queue.push_back(std::move(input));
        // A bound on the inputs one record may cause, so that no input loops for ever.
        for (int handled = 0; !queue.empty() && handled < 4096; ++handled)
        {
            current = queue.front();
            queue.pop_front();
            currentDeferred = false;
            current();
        }
        queue.clear();
    }

    int64_t now = 1000000;
    bool armed = false;
    int64_t deadline = 0;
    std::function<void()> current;
    bool currentDeferred = false;
    std::deque<std::function<void()>> side;
    std::deque<std::function<void()>> queue;
};

void Form(GroupInfo& group)
{
    group.AddMember(101, Record(kMemberA, 5000), -1);
    group.AddMe(kOwnId);
    group.AddMember(102, Record(kMemberB, 5002), -1);
}

void Start(GcpStateMachine& machine, FuzzServices& services, uint8_t selector)
{
    GroupInfo& group = machine.group;
    switch (selector % 6)
    {
    case 1:
        Form(group);
        machine.TouchToken();
        services.Feed([&] { machine.ChangeState(machine.waiting); });
        return;
    case 2:
        Form(group);
        machine.TouchToken();
        services.Feed([&] { machine.ChangeState(machine.tokenOwned); });
        return;
    case 3:
        machine.incoming.Add(0x99, Loopback(9000), services.now);
        services.Feed([&] { machine.ChangeState(machine.invited); });
        return;
    case 4:
        machine.incoming.Add(0x99, Loopback(5000), services.now);
        services.Feed([&] { machine.ChangeState(machine.joining); });
        return;
    case 5:
        group.AddMe(kOwnId);
        machine.outgoing.Add(0x55, Loopback(5003));
        services.Feed([&] { machine.ChangeState(machine.inviting); });
        return;
    default:
        return;
    }
}

// The data request queued last in this run, which the next one is chained to.
RefPtr<Event> previousRequest;

// A user's or a module's input, from the bytes after the number.
void PostEvent(GcpStateMachine& machine, FuzzServices& services, uint8_t number, const uint8_t* body,
               size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        value |= static_cast<uint32_t>(body[i]) << (8 * i);
    RefPtr<Event> event;
    switch (number)
    {
    case 0xF0:
    {
        // Group data of a module above: a chat line to all, or to one member.
        ChatMessageMessage* line = new ChatMessageMessage();
        line->text.assign(reinterpret_cast<const char*>(body), size);
        if (value & 1)
            line->AddMember(value & 2 ? kMemberA : kMemberB);
        else
            line->SetBroadcast();
        auto* request = new GcpDataRequestEvent(RefPtr<NetMessage>(line));
        event = RefPtr<Event>(request);
        if (previousRequest && !static_cast<GcpDataRequestEvent*>(previousRequest.Get())->taken)
            static_cast<GcpDataRequestEvent*>(previousRequest.Get())->next = event;
        previousRequest = event;
        services.Feed([&machine, event]
                      { machine.Current().DataRequestEvent(static_cast<GcpDataRequestEvent&>(*event)); });
        return;
    }
    case 0xF1:
        event = RefPtr<Event>(new GcpLeaveRequestEvent());
        services.Feed([&machine, event]
                      { machine.Current().LeaveRequestEvent(static_cast<GcpLeaveRequestEvent&>(*event)); });
        return;
    case 0xF2:
    {
        GcpJoinRequestEvent* invite = new GcpJoinRequestEvent();
        invite->AddUser(Loopback(static_cast<uint16_t>(5003 + (value & 3))), -1);
        event = RefPtr<Event>(invite);
        services.Feed([&machine, event]
                      { machine.Current().JoinRequestEvent(static_cast<GcpJoinRequestEvent&>(*event)); });
        return;
    }
    case 0xF3:
        event = RefPtr<Event>(new GcpJoinResponseEvent(value));
        services.Feed([&machine, event]
                      { machine.Current().JoinResponseEvent(static_cast<GcpJoinResponseEvent&>(*event)); });
        return;
    case 0xF4:
        event =
            RefPtr<Event>(new GcpJoinRejectEvent(value, std::string(), static_cast<uint16_t>(value >> 16)));
        services.Feed([&machine, event]
                      { machine.Current().JoinRejectEvent(static_cast<GcpJoinRejectEvent&>(*event)); });
        return;
    case 0xF5:
        event = RefPtr<Event>(new GcpJoinDisconnectEvent(static_cast<uint16_t>(value)));
        services.Feed(
            [&machine, event]
            { machine.Current().JoinDisconnectEvent(static_cast<GcpJoinDisconnectEvent&>(*event)); });
        return;
    default:
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCriticalErrorTrap trap;
    static const bool registered = []
    {
        RegisterGcpMessages();
        RegisterChatMessages();
        RegisterDLMMessages();
        GroupInfo::SetOwnUserInfoSource([] { return Record(0, 6000); });
        return true;
    }();
    (void)registered;
    if (size < 1 || size > 200000)
        return 0;

    GroupInfo::GetInstance()->Reset();
    previousRequest.Release();
    FuzzServices services;
    {
        GcpStateMachine machine(services);
        machine.Start();
        Start(machine, services, data[0]);
        const sockaddr_in sources[] = {Loopback(5000), Loopback(5002), Loopback(9000), Loopback(5003)};
        size_t at = 1;
        std::vector<uint8_t> bytes;
        while (at + 3 <= size)
        {
            const uint8_t op = data[at];
            const size_t length =
                static_cast<size_t>(data[at + 1]) | (static_cast<size_t>(data[at + 2]) << 8);
            at += 3;
            const size_t take = length < size - at ? length : size - at;
            const uint8_t* record = data + at;
            at += take;

            const int64_t end = services.now + 100 * ((op >> 2) & 0x0F);
            while (services.armed && services.deadline <= end)
            {
                services.now = services.deadline;
                services.armed = false;
                services.Feed([&] { machine.Current().TimerEvent(); });
            }
            services.now = end;
            if (op & 0x40)
                services.Feed([&] { machine.ExpireInvitations(); });
            if (take < 1)
                continue;
            if (record[0] >= 0xF0)
            {
                PostEvent(machine, services, record[0], record + 1, take - 1);
                continue;
            }
            const uint32_t type = MakeMessageType(static_cast<uint16_t>(1 + record[0] % 16), ModuleId::Gcp);
            // Exactly the message's bytes, so that any read past them is seen.
            bytes.resize(4 + take - 1);
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<uint8_t>(type >> (8 * i));
            std::copy(record + 1, record + take, bytes.begin() + 4);
            NetMessageCreator creator = NetMessageRegistry::Find(type);
            if (creator == nullptr)
                continue;
            RefPtr<NetMessage> message;
            NetMessageFactory::CreateAndRead(message, creator, bytes.data(),
                                             static_cast<int32_t>(bytes.size()));
            if (!message)
                continue;
            message->AddAddress(sources[op & 3]);
            // By value: a deferred message outlives this record.
            services.Feed([&machine, message] { machine.HandleMessage(static_cast<GcpMessage&>(*message)); });
        }
        services.queue.clear();
        services.side.clear();
        previousRequest.Release();
    }
    GroupInfo::GetInstance()->Reset();
    return 0;
}
