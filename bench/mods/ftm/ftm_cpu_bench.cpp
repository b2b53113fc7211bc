// CPU time per megabyte of a file transfer, with and without fragment compression, for random and for
// compressible content: one source and one downloader controller in one process, their messages through
// the real writers and readers, the files on disk, on a simulated clock (so only CPU time counts); and how
// random data with compression on compares with it sent plain (the goal: at most 1.5 times).
// Then the source's fragment compression alone beside `bzip2 -9` of the whole file, CPU per MB and
// the part of the file that goes on the wire, for the generated log text and for a text file named
// on the command line (the goal: at most 1.5 times bzip2's CPU), and for comparison the same
// fragments each compressed by libbz2 (one BZ2_bzBuffToBuffCompress at block size 1).
// Usage: ftm_cpu_bench [megabytes] [text file]
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "base/bzip2/bzip2.h"
#include "base/net_message/ipv4_address.h"
#include "base/net_message/member_directory.h"
#include "base/timer/timer_clock.h"
#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_controller.h"
#include "mods/ftm/real_file.h"

namespace
{

// Incompressible content with compression on may cost at most this many times the CPU per MB
// of the same content sent uncompressed.
constexpr double kIncompressibleGoal = 1.5;
// The source's fragment compression may cost at most this many times bzip2 -9's CPU per MB of
// the same file.
constexpr double kBzip2Goal = 1.5;

sockaddr_in AddressOf(uint32_t id)
{
    return MakeIPv4Address(INADDR_LOOPBACK, static_cast<uint16_t>(30000 + id));
}

// Two members, 1 (the source) and 2 (the downloader), in one LAN.
class Pair : public MemberDirectory
{
public:
    class Env : public FtmEnvironment
    {
    public:
        Env(Pair& pair, uint32_t id) : pair(pair), id(id) {}
        uint32_t NowMs() override { return pair.nowMs; }
        void SendDirect(const RefPtr<NetMessage>& message) override { pair.Send(id, message); }
        void SendGroup(const RefPtr<NetMessage>& message) override { pair.Send(id, message); }
        void SendEvent(const RefPtr<Event>& event) override
        {
            if (event->GetTypeId() == EventId::FtmFileCompleted && id == 2)
                pair.completed = true;
        }
        bool IsInMyCluster(uint32_t) override { return true; }
        bool GetMemberDownload(uint32_t member, int32_t& kbps) override
        {
            kbps = 100000;
            return member == 1 || member == 2;
        }
        bool IsMember(uint32_t member) override { return member == 1 || member == 2; }
        bool IsMemberAddress(uint32_t member, const sockaddr_in& from) override
        {
            return IsMember(member) && from.sin_port == AddressOf(member).sin_port;
        }
        int GetOtherMemberIds(uint32_t* ids, int) override
        {
            ids[0] = 3 - id;
            return 1;
        }
        void SetActivity(bool, bool) override {}
        Pair& pair;
        uint32_t id;
    };

    Pair() : env1(*this, 1), env2(*this, 2), source(env1, 1), downloader(env2, 2)
    {
        RegisterFtmMessages();
        MemberDirectory::Install(this);
    }
    ~Pair() override { MemberDirectory::Install(nullptr); }

    bool IsMember(uint32_t id) override { return id == 1 || id == 2; }
    bool GetMemberAddress(uint32_t id, sockaddr_in& address) override
    {
        address = AddressOf(id);
        return IsMember(id);
    }
    int GetOtherMembers(uint32_t* ids, sockaddr_in* addresses, int) override
    {
        ids[0] = 1;
        ids[1] = 2;
        addresses[0] = AddressOf(1);
        addresses[1] = AddressOf(2);
        return 2;
    }
    int GetGroupSize() override { return 2; }

    void Send(uint32_t from, const RefPtr<NetMessage>& message)
    {
        for (int i = 0; i < message->GetMemberIdCount(); ++i)
        {
            const uint32_t to = message->GetMemberId(i);
            if (to == from)
                continue;
            uint8_t bytes[4096];
            uint8_t* end = message->WriteTo(bytes, sizeof bytes);
            RefPtr<NetMessage> copy;
            ModuleMessageFactory factory(ModuleId::Ftm);
            factory.Create(copy, bytes, static_cast<int32_t>(end - bytes), 0);
            copy->AddAddress(AddressOf(from));
            pending.push_back({to, copy});
        }
    }
    void Deliver()
    {
        while (!pending.empty())
        {
            auto next = pending.front();
            pending.pop_front();
            (next.first == 1 ? source : downloader).HandleMessage(next.second);
        }
    }

    uint32_t nowMs = GetTimeMs();
    bool completed = false;
    std::deque<std::pair<uint32_t, RefPtr<NetMessage>>> pending;
    Env env1;
    Env env2;
    FtmController source;
    FtmController downloader;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of one whole transfer of content.
double Transfer(const std::string& dir, const std::string& content, bool compress, int run)
{
    const std::string sourcePath = dir + "/source" + std::to_string(run);
    const std::string targetFolder = dir + "/target" + std::to_string(run);
    mkdir(targetFolder.c_str(), 0700);
    std::ofstream(sourcePath, std::ios::binary) << content;

    const double start = CpuSeconds();
    Pair pair;
    RefPtr<FileInterface> file(new RealFile(sourcePath));
    FtmFileSpecs specs(4, "file.bin");
    specs.flags = compress ? 0 : FtmFileSpecs::kUncompressedFlag;
    pair.source.ShareFile(file, specs);
    FtmFileSpecs offered = specs;
    offered.local = 0;
    RealFile probe(sourcePath);
    probe.ComputeFileID(offered.id);
    RefPtr<FileInterface> target(new DownloadFile(targetFolder + "/file.bin", offered.id));
    pair.downloader.ShareFile(target, offered);
    pair.Deliver();
    for (int tick = 0; tick < 1000000 && !pair.completed; ++tick)
    {
        pair.nowMs += 100;
        pair.source.OnTick();
        pair.downloader.OnTick();
        pair.Deliver();
    }
    const double seconds = CpuSeconds() - start;
    if (!pair.completed)
        std::fprintf(stderr, "transfer did not complete\n");
    return seconds;
}

// CPU seconds and compressed bytes of the source's fragment compression over content, as the
// upload controller does it: one stream per fragment, kept where it shrinks.
double CompressFragments(const std::string& content, size_t* wireBytes)
{
    FtmCompressor& compressor = FtmCompressor::GetInstance();
    const double start = CpuSeconds();
    size_t wire = 0;
    for (size_t at = 0; at < content.size(); at += FtmLimits::kFragmentBytes)
    {
        const size_t length = std::min<size_t>(FtmLimits::kFragmentBytes, content.size() - at);
        const auto* data = reinterpret_cast<const uint8_t*>(content.data() + at);
        const bool shrunk = compressor.Compress(data, length) &&
                            compressor.GetOutputLength() < static_cast<int32_t>(length) - 2;
        wire += shrunk ? static_cast<size_t>(compressor.GetOutputLength()) + 2 : length;
    }
    *wireBytes = wire;
    return CpuSeconds() - start;
}

// The same through libbz2, one stream of block size 1 per fragment.
double LibraryFragments(const std::string& content, size_t* wireBytes)
{
    Bzip2 bzip2;
    uint8_t output[FtmLimits::kFragmentBytes];
    const double start = CpuSeconds();
    size_t wire = 0;
    for (size_t at = 0; at < content.size(); at += FtmLimits::kFragmentBytes)
    {
        const size_t length = std::min<size_t>(FtmLimits::kFragmentBytes, content.size() - at);
        uint32_t outputLength = sizeof output;
        const bool shrunk =
            bzip2.Compress(output, outputLength, content.data() + at, static_cast<uint32_t>(length), 1) &&
            outputLength < length - 2;
        wire += shrunk ? outputLength + 2 : length;
    }
    *wireBytes = wire;
    return CpuSeconds() - start;
}

// CPU seconds (user + system) of `bzip2 -9 -c path` and the size of its output; -1 when it does
// not run.
double Bzip2Seconds(const std::string& path, const std::string& outPath, size_t* outBytes)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0)
            _exit(127);
        execlp("bzip2", "bzip2", "-9", "-c", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1.0;
    struct stat info
    {
    };
    *outBytes = stat(outPath.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Prints the fragment compression beside bzip2 -9 for one content; the ratio of their CPU.
double CompareWithBzip2(const std::string& dir, const char* name, const std::string& content)
{
    const std::string path = dir + "/bzip2_input";
    std::ofstream(path, std::ios::binary) << content;
    const double mb = static_cast<double>(content.size()) / (1024.0 * 1024.0);
    size_t wire = 0, bzip2Bytes = 0;
    const double fragments = CompressFragments(content, &wire);
    const double bzip2 = Bzip2Seconds(path, dir + "/bzip2_output", &bzip2Bytes);
    if (bzip2 < 0)
    {
        std::printf("  %s: bzip2 does not run\n", name);
        return -1.0;
    }
    size_t libraryWire = 0;
    const double library = LibraryFragments(content, &libraryWire);
    const double size = static_cast<double>(content.size());
    std::printf("  %-22s fragments %6.1f ms CPU per MB, %4.1f %% on the wire; bzip2 -9 %6.1f ms per MB, "
                "%4.1f %%; %.2f times bzip2 (goal: at most %.1f)\n",
                name, fragments * 1000.0 / mb, 100.0 * static_cast<double>(wire) / size, bzip2 * 1000.0 / mb,
                100.0 * static_cast<double>(bzip2Bytes) / size, bzip2 > 0 ? fragments / bzip2 : 0.0,
                kBzip2Goal);
    std::printf("  %-22s libbz2 per fragment %6.1f ms CPU per MB, %4.1f %% on the wire; %.2f times bzip2\n",
                "", library * 1000.0 / mb, 100.0 * static_cast<double>(libraryWire) / size,
                bzip2 > 0 ? library / bzip2 : 0.0);
    return bzip2 > 0 ? fragments / bzip2 : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 20;
    const size_t size = static_cast<size_t>(megabytes) * 1024 * 1024;
    char pattern[] = "/tmp/ftm_cpu_bench_XXXXXX";
    const std::string dir = mkdtemp(pattern);

    std::mt19937 random(1);
    std::string noise(size, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line) + " of a log that compresses well\n";
    text.resize(size);

    struct Case
    {
        const char* name;
        const std::string* content;
        bool compress;
    };
    const Case cases[] = {{"random, compression on", &noise, true},
                          {"random, compression off", &noise, false},
                          {"compressible, compression on", &text, true},
                          {"compressible, compression off", &text, false}};
    std::printf("file transfer CPU time for %d MB (source and downloader in one process):\n", megabytes);
    int run = 0;
    std::string json = "{";
    double msPerMbOf[4] = {};
    for (const Case& c : cases)
    {
        const double seconds = Transfer(dir, *c.content, c.compress, run);
        const double msPerMb = seconds * 1000.0 / megabytes;
        msPerMbOf[run++] = msPerMb;
        std::printf("  %-30s %8.1f ms CPU per MB\n", c.name, msPerMb);
        json += std::string(run > 1 ? "," : "") + "\"" + c.name + "\":" + std::to_string(msPerMb);
    }
    // Data that does not compress must not pay for compression again and again.
    const double ratio = msPerMbOf[1] > 0 ? msPerMbOf[0] / msPerMbOf[1] : 0;
    std::printf("  random data with compression on costs %.2f times the uncompressed transfer (goal: at most "
                "%.1f)\n",
                ratio, kIncompressibleGoal);
    json += ",\"random, on/off\":" + std::to_string(ratio);
    std::printf("the source's fragment compression beside bzip2 -9 of the whole file:\n");
    json +=
        ",\"log text, fragments/bzip2\":" + std::to_string(CompareWithBzip2(dir, "generated log text", text));
    if (argc > 2)
    {
        std::ifstream named(argv[2], std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(named)), std::istreambuf_iterator<char>());
        if (content.empty())
            std::printf("  %s: nothing to read\n", argv[2]);
        else
            json += ",\"named file, fragments/bzip2\":" +
                    std::to_string(CompareWithBzip2(dir, "named file", content));
    }
    std::printf("%s}\n", json.c_str());
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
