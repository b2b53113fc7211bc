// The file-transfer controller of member 2 in a fake group of three, fed what its peers send as it arrives:
// each message read from its bytes by the module's message factory (as the network and the group hand them
// on), then handled by the controller, with ticks, membership changes and grants between. Member 2 shares a
// file of its own and downloads another one, so offers, shares, unshares, requests, reminders and fragments
// all find something to act on; a record may name the true request id, give a fragment its right CRC or carry
// the true content of a fragment, so that the fuzzing reaches storing, writing, the final check, mirrors and
// serving.
//
// Input: records of
//   byte 0   bits 0-1 sender (members 1..3; 0 is a stranger, id 9), bit 2 loopback, bit 3 the group carried
//   it
//            from another member, bit 4 true sender and request id, bit 5 right CRC, bit 6 true content,
//            bit 7 a tick first
//   byte 1   bits 0-3 what: 0..7 message number 1..8, 8 member joined, 9 member left, 10 conference left and
//            joined again, 11 granted bandwidth (the body's first 4 bytes), 12 capabilities changed, 13
//            cluster update, 14 the user shares the download's file a second time, 15 the user unshares it;
//            bits 4-5 which file the request id names (own, download, other); bits 6-7 extra ticks
//   byte 2   body length
//   body     the message after its type word
#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/debug/debug.h"
#include "base/net_message/ipv4_address.h"
#include "base/net_message/member_directory.h"
#include "base/net_message/message_factory.h"
#include "fuzz/fuzz_data_home.h"
#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_controller.h"
#include "mods/ftm/real_file.h"

namespace
{

constexpr uint32_t kOwnId = 2;
constexpr uint32_t kStranger = 9;

sockaddr_in AddressOf(uint32_t id)
{
    return MakeIPv4Address(INADDR_LOOPBACK, static_cast<uint16_t>(40000 + id));
}

bool IsGroupMember(uint32_t id)
{
    return id >= 1 && id <= 3;
}

// Everything the controller sends must write; what it reports is dropped.
void MustWrite(const RefPtr<NetMessage>& message)
{
    uint8_t bytes[4096];
    if (message->WriteTo(bytes, sizeof bytes) == nullptr)
        abort();
}

class Group : public MemberDirectory, public FtmEnvironment
{
public:
    uint32_t NowMs() override { return nowMs; }
    void SendDirect(const RefPtr<NetMessage>& message) override { MustWrite(message); }
    void SendGroup(const RefPtr<NetMessage>& message) override { MustWrite(message); }
    void SendEvent(const RefPtr<Event>&) override {}
    bool IsInMyCluster(uint32_t member) override { return member != 3; }
    bool GetMemberDownload(uint32_t member, int32_t& kbps) override
    {
        kbps = 5000;
        return IsGroupMember(member);
    }
    bool IsMember(uint32_t member) override { return IsGroupMember(member); }
    bool IsMemberAddress(uint32_t member, const sockaddr_in& from) override
    {
        return IsGroupMember(member) && from.sin_port == AddressOf(member).sin_port;
    }
    int GetOtherMemberIds(uint32_t* ids, int capacity) override
    {
        int count = 0;
        for (uint32_t id : {1u, 3u})
        {
            if (count < capacity)
                ids[count++] = id;
        }
        return count;
    }
    void SetActivity(bool, bool) override {}

    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override
    {
        address = AddressOf(id);
        return IsGroupMember(id);
    }
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int capacity) override
    {
        int count = 0;
        for (uint32_t id : {1u, 3u})
        {
            if (count < capacity)
            {
                ids[count] = id;
                addresses[count++] = AddressOf(id);
            }
        }
        return count;
    }
    int GetGroupSize() override { return 3; }

    uint32_t nowMs = 1000000;
};

// Deterministic contents: the own file (six fragments and a bit) and the one being downloaded (three and a
// bit, half of it compressible).
std::string Content(size_t size, uint32_t seed)
{
    std::string content(size, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        content[i] = i % 2560 < 1280 ? static_cast<char>('a' + i % 7) : static_cast<char>(state >> 24);
    }
    return content;
}

FtmFileID IdOf(const std::string& content)
{
    FtmFileID id;
    FtmMd5(reinterpret_cast<const uint8_t*>(content.data()), content.size(), id.md5);
    id.size = static_cast<int32_t>(content.size());
    return id;
}

struct World
{
    std::string folder;
    std::string own = Content(6 * 1280 + 77, 1);
    std::string download = Content(3 * 1280 + 5, 2);
    std::string other = Content(100, 3);
};

World& TheWorld()
{
    static World world = []
    {
        World w;
        w.folder = MakeFuzzDataHome();
        if (mkdir(w.folder.c_str(), 0700) != 0)
            abort();
        return w;
    }();
    return world;
}

// Puts the true fields (sender, request id, CRC, content) into a message the stream asked for them in.
void Correct(NetMessage& message, uint8_t flags, uint8_t what, uint32_t sender, const World& world)
{
    const uint16_t number = message.GetMessageNumber();
    auto& named = static_cast<FtmMessage&>(message);
    if (flags & 0x10)
        named.sender = sender;
    const bool hasRequestId = number <= FtmMessageNumber::WaitingForRequest ||
                              number == FtmMessageNumber::ShareFile ||
                              number == FtmMessageNumber::UnshareFile;
    const int fileChoice = (what >> 4) & 3;
    const std::string& content = fileChoice == 0 ? world.own : fileChoice == 1 ? world.download : world.other;
    if ((flags & 0x10) && hasRequestId)
        static_cast<FtmFileMessage&>(message).requestId = FtmFileRequestID(IdOf(content), sender);
    if (number != FtmMessageNumber::Fragment)
        return;
    auto& fragment = static_cast<FtmFragmentMessage&>(message);
    if (flags & 0x40)
    {
        const uint32_t count = static_cast<uint32_t>((content.size() + 1279) / 1280);
        fragment.index %= count;
        const size_t start = static_cast<size_t>(fragment.index) * 1280;
        fragment.length = static_cast<uint16_t>(std::min<size_t>(1280, content.size() - start));
        std::memcpy(fragment.data, content.data() + start, fragment.length);
        fragment.flags = 0;
    }
    if (!(flags & 0x20))
        return;
    if (!(fragment.flags & FtmFragmentMessage::kCompressedFlag))
    {
        fragment.crc = Crc32::Of(fragment.data, fragment.length);
        return;
    }
    FtmCompressor& compressor = FtmCompressor::GetInstance();
    if (fragment.length > 2 && compressor.Decompress(fragment.data + 2, fragment.length - 2u))
        fragment.crc = Crc32::Of(compressor.GetOutput(), static_cast<size_t>(compressor.GetOutputLength()));
}

// One member's world for one input: the controller, its files and the stream's position.
struct Run
{
    Group& group;
    World& world;
    FtmController& controller;
    RefPtr<FileInterface> download;
    RefPtr<FileInterface> mirror;
    FtmFileSpecs offered;
};

void Tick(Run& run, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick)
    {
        run.group.nowMs += 100;
        run.controller.OnTick();
    }
}

// A message of a peer: read from its bytes by the module's factory, as it arrives.
void Deliver(Run& run, uint8_t flags, uint8_t what, uint32_t sender, const uint8_t* body, size_t length)
{
    const uint16_t number = static_cast<uint16_t>((what & 15) + 1);
    std::vector<uint8_t> bytes(4 + length);
    const uint32_t type = MakeMessageType(number, ModuleId::Ftm);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(type >> (8 * i));
    if (length > 0)
        std::memcpy(bytes.data() + 4, body, length);
    RefPtr<NetMessage> message;
    ModuleMessageFactory factory(ModuleId::Ftm);
    factory.Create(message, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    if (!message)
        return;
    Correct(*message, flags, what, sender, run.world);
    message->AddAddress(AddressOf(sender));
    message->SetLoopback((flags & 4) != 0);
    if (number >= FtmMessageNumber::OfferFile)
        message->SetGroupSender((flags & 8) ? (sender % 3) + 1 : sender);
    run.controller.HandleMessage(message);
}

// What the group, QoS or the user make happen between messages.
void Happen(Run& run, int kind, uint32_t sender, uint32_t value)
{
    switch (kind)
    {
    case 8:
        run.controller.MemberJoined(sender);
        break;
    case 9:
        run.controller.MemberLeft(sender);
        break;
    case 10:
        run.controller.ConferenceLeft();
        run.controller.SetOwnId(kOwnId);
        break;
    case 11:
        run.controller.SetGrantedBandwidth(static_cast<int32_t>(value));
        break;
    case 12:
        run.controller.CapabilitiesChanged(sender);
        break;
    case 13:
        run.controller.ClusterUpdate();
        break;
    case 14:
        run.controller.ShareFile(run.mirror, run.offered);
        break;
    default:
        run.controller.UnshareFile(run.download);
        break;
    }
}

void WriteOwnFile(const std::string& path, const std::string& content)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(content.data(), 1, content.size(), file) != content.size() ||
        fclose(file) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An assertion a peer can set off is a finding: in the client it is a critical error,
    // which closes the program.
    static const bool registered = (RegisterFtmMessages(),
                                    Debug::SetLineHook(
                                        [](const std::string& line)
                                        {
                                            if (line.find("Assert: ") != std::string::npos)
                                                abort();
                                        },
                                        true),
                                    true);
    (void)registered;
    if (size > 16384)
        return 0;
    World& world = TheWorld();
    EmptyFuzzDataDirectory(world.folder);
    const std::string ownPath = world.folder + "/own.bin";
    WriteOwnFile(ownPath, world.own);

    Group group;
    MemberDirectory* previous = MemberDirectory::Get();
    MemberDirectory::Install(&group);
    {
        FtmController controller(group, kOwnId);
        controller.SetGrantedBandwidth(2000000);
        controller.ShareFile(RefPtr<FileInterface>(new RealFile(ownPath)), FtmFileSpecs(4, "own.bin"));
        FtmFileSpecs offered(4, "got.bin");
        offered.id = IdOf(world.download);
        offered.local = 0;
        Run run{group,
                world,
                controller,
                RefPtr<FileInterface>(new DownloadFile(world.folder + "/got.bin", offered.id)),
                RefPtr<FileInterface>(new DownloadFile(world.folder + "/mirror.bin", offered.id)),
                offered};
        controller.ShareFile(run.download, offered);
        for (size_t at = 0; at + 3 <= size;)
        {
            const uint8_t flags = data[at];
            const uint8_t what = data[at + 1];
            const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
            const uint8_t* body = data + at + 3;
            at += 3 + length;
            const uint32_t sender = (flags & 3) == 0 ? kStranger : (flags & 3);
            Tick(run, ((flags >> 7) & 1) + (what >> 6));
            if ((what & 15) < 8)
            {
                Deliver(run, flags, what, sender, body, length);
                continue;
            }
            uint32_t value = 0;
            std::memcpy(&value, body, std::min<size_t>(length, 4));
            Happen(run, what & 15, sender, value);
        }
        Tick(run, 3);
    }
    MemberDirectory::Install(previous);
    return 0;
}
