// Files from one and from three sources to a downloader through the real controllers over a simulated group:
// exact results for the edge sizes and 5 MiB files, under loss, a dying source, a corrupted fragment, a
// restarted downloader, a wrong whole-file digest, an existing target name, a shared file changed or cut
// under the transfer, a link planted under the temporary name, an offer above 1 GiB and foreign senders;
// incompressible content sent plain without compressing it again and again; and the upload rate against
// the class budgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_request_timer.h"
#include "mods/ftm/ftm_simulated_group.h"
#include "mods/ftm/ftm_test_content.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

constexpr int32_t kKind = 4;
constexpr size_t kFiveMiB = 5 * 1024 * 1024;

std::string CompressibleContent(size_t size)
{
    std::string content;
    for (int line = 0; content.size() < size; ++line)
        content += "line " + std::to_string(line) + " of a log that compresses well\n";
    content.resize(size);
    return content;
}

// A group of members 1..n, where the first `sourceCount` hold the content and the others
// download it into folders of their own.
class Transfer
{
public:
    Transfer(int memberCount, int sourceCount, const std::string& content, uint32_t seed = 1)
        : group(memberCount, seed), content(content), sourceCount(sourceCount), memberCount(memberCount)
    {
        for (uint32_t id = 1; id <= static_cast<uint32_t>(memberCount); ++id)
            mkdir(Folder(id).c_str(), 0700);
    }
    ~Transfer() { files.clear(); }

    std::string Folder(uint32_t id) const { return dir + "/m" + std::to_string(id); }
    std::string FinalPath(uint32_t id) const { return Folder(id) + "/" + name; }

    // The sources share their copies and the first one offers it to everybody.
    void ShareAndOffer(uint32_t flags = 0)
    {
        for (uint32_t id = 1; id <= static_cast<uint32_t>(sourceCount); ++id)
        {
            WriteTextFile(FinalPath(id), content);
            files[id] = RefPtr<FileInterface>(new RealFile(FinalPath(id)));
            FtmFileSpecs specs(kKind, name);
            specs.flags = flags;
            group.Get(id).controller->ShareFile(files[id], specs);
        }
        group.Deliver();
        OfferFileEvent offer(files[1]);
        group.Get(1).controller->OfferFile(offer);
        group.Deliver();
    }

    // A downloader accepts the offer it got into its own folder.
    void Accept(uint32_t id)
    {
        auto offers = group.EventsOf<FtmFileOfferedEvent>(id, EventId::FtmFileOffered);
        ASSERT_FALSE(offers.empty()) << "member " << id << " got no offer";
        const FtmFileSpecs specs = offers.back()->specs;
        std::string reason;
        ASSERT_FALSE(CheckReceivedFileName(specs.name, reason).empty()) << reason;
        EXPECT_EQ(specs.local, 0);
        auto* file = new DownloadFile(Folder(id) + "/" + specs.name, specs.id);
        files[id] = RefPtr<FileInterface>(file);
        group.Get(id).controller->ShareFile(files[id], specs);
        group.Deliver();
    }

    void AcceptAll()
    {
        for (uint32_t id = sourceCount + 1; id <= static_cast<uint32_t>(memberCount); ++id)
            Accept(id);
    }

    bool Completed(uint32_t id)
    {
        for (auto* event : group.EventsOf<FtmFileCompletedEvent>(id, EventId::FtmFileCompleted))
        {
            if (event->file == files[id])
                return true;
        }
        return false;
    }

    bool AllCompleted()
    {
        for (uint32_t id = sourceCount + 1; id <= static_cast<uint32_t>(memberCount); ++id)
        {
            if (!Completed(id))
                return false;
        }
        return true;
    }

    int ErrorCount(uint32_t id)
    {
        return static_cast<int>(group.EventsOf<FtmFileErrorEvent>(id, EventId::FtmFileError).size());
    }

    // Bytes a downloader has written in order so far.
    int32_t Present(uint32_t id)
    {
        for (auto& shared : group.Get(id).controller->GetSharedFiles())
        {
            if (shared->HasFile(files[id]))
                return static_cast<int32_t>(shared->AvailableBytes());
        }
        return 0;
    }

    void ExpectExactAt(uint32_t id)
    {
        EXPECT_TRUE(Completed(id)) << "member " << id;
        EXPECT_EQ(ErrorCount(id), 0) << "member " << id;
        const std::string got = ReadTextFile(FinalPath(id));
        EXPECT_EQ(got.size(), content.size()) << "member " << id;
        EXPECT_TRUE(got == content) << "member " << id << ": content differs";
    }

    FtmSimulatedGroup group;
    std::string content;
    int sourceCount;
    int memberCount;
    TempDir folder;
    std::string dir = folder.Path();
    std::string name = "shared file.bin";
    std::map<uint32_t, RefPtr<FileInterface>> files;
};

struct SizeCase
{
    const char* name;
    std::string content;
};

const std::vector<SizeCase>& SizeCases()
{
    static const std::vector<SizeCase> cases = {
        {"empty", ""},
        {"one byte", "x"},
        {"one fragment", RandomContent(1280, 2)},
        {"one fragment and one byte", RandomContent(1281, 3)},
        {"5 MiB random", RandomContent(kFiveMiB, 4)},
        {"5 MiB compressible", CompressibleContent(kFiveMiB)},
    };
    return cases;
}

TEST(FtmTransfer, EverySizeArrivesExactFromOneAndFromThreeSources)
{
    for (const SizeCase& c : SizeCases())
    {
        for (int sources : {1, 3})
        {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(sources) + " sources");
            Transfer transfer(sources + 1, sources, c.content);
            transfer.ShareAndOffer();
            transfer.AcceptAll();
            ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
            transfer.ExpectExactAt(static_cast<uint32_t>(sources + 1));
            // The downloader now announces a complete copy: no source keeps it as a leech.
            transfer.group.Tick();
            for (uint32_t id = 1; id <= static_cast<uint32_t>(sources); ++id)
            {
                for (auto& shared : transfer.group.Get(id).controller->GetSharedFiles())
                    EXPECT_EQ(shared->GetUpload()->GetLeechCount(), 0);
            }
            if (c.content.size() > 1280 * 64)
            {
                // Not much more than the file travelled (a fragment asked of two sources may
                // come twice near the end of the window).
                const auto& downloader = transfer.group.Get(static_cast<uint32_t>(sources + 1));
                EXPECT_LT(downloader.fragmentsReceived, (c.content.size() / 1280 + 1) * 11 / 10);
            }
        }
    }
}

TEST(FtmTransfer, TwoDownloadersServeEachOtherWhileDownloading)
{
    Transfer transfer(3, 1, RandomContent(600 * 1024, 5));
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
    transfer.ExpectExactAt(2);
    transfer.ExpectExactAt(3);
    // Each downloader became a source of the other.
    EXPECT_GT(
        transfer.group.EventsOf<FtmFileUploadCompletedEvent>(2, EventId::FtmFileUploadCompleted).size() +
            transfer.group.EventsOf<FtmFileUploadCompletedEvent>(3, EventId::FtmFileUploadCompleted).size(),
        0u);
}

TEST(FtmTransfer, TwentyPercentLossFromOneAndThreeSources)
{
    for (int sources : {1, 3})
    {
        SCOPED_TRACE(sources);
        Transfer transfer(sources + 1, sources, RandomContent(700 * 1024, 6), 11);
        std::bernoulli_distribution lose(0.2);
        transfer.group.fault = [&](uint32_t, uint32_t, NetMessage&) { return !lose(transfer.group.random); };
        transfer.ShareAndOffer();
        transfer.AcceptAll();
        const uint32_t startMs = transfer.group.nowMs;
        ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 20000));
        // A lost fragment is asked again as soon as the rest of its request has come, not
        // only after the source's reminder a second later.
        EXPECT_LT(transfer.group.nowMs - startMs, sources == 1 ? 45000u : 10000u);
        transfer.ExpectExactAt(static_cast<uint32_t>(sources + 1));
        EXPECT_GT(transfer.group.directDropped, transfer.group.directSent / 10);
    }
}

// The requests a downloader sends one source, as they leave it, on a network with a
// one-way latency of 10 ms (a round trip of 20 ms); a rule may drop a direct message.
class TimedRequests
{
public:
    static constexpr int32_t kLatencyMs = 10;
    struct Request
    {
        uint32_t atMs;
        std::vector<uint32_t> indices;
    };
    using Drop = std::function<bool(uint32_t from, NetMessage& message)>;

    explicit TimedRequests(size_t bytes) : transfer(2, 1, RandomContent(bytes, 21))
    {
        transfer.group.latencyMs = kLatencyMs;
        transfer.group.fault = [this](uint32_t from, uint32_t, NetMessage& message)
        {
            const bool lost = drop && drop(from, message);
            if (from == 2 && message.GetMessageNumber() == FtmMessageNumber::CompressedRequest)
            {
                auto& request = static_cast<FtmCompressedRequestMessage&>(message);
                uint32_t indices[FtmFragmentRequestMessage::kMaxIndices];
                const int count = request.GetIndices(indices);
                requests.push_back(
                    Request{transfer.group.nowMs, std::vector<uint32_t>(indices, indices + count)});
                if (lost)
                    lostRequests.push_back(requests.size() - 1);
            }
            return !lost;
        };
        transfer.ShareAndOffer();
        transfer.AcceptAll();
    }

    // The first request after the one at position, or null.
    const Request* After(size_t position) const
    {
        return position + 1 < requests.size() ? &requests[position + 1] : nullptr;
    }

    Transfer transfer;
    Drop drop;
    std::vector<Request> requests;
    std::vector<size_t> lostRequests;
};

bool Contains(const std::vector<uint32_t>& list, uint32_t index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

TEST(FtmReask, ALostRequestOrLastFragmentIsAskedAgainAfterAboutTheRoundTrip)
{
    struct Case
    {
        const char* name;
        bool lastFragment; // otherwise the request itself is lost
    };
    for (const Case c : {Case{"the request", false}, Case{"its last fragment", true}})
    {
        SCOPED_TRACE(c.name);
        TimedRequests timed(300 * 1024);
        // The eighth request (past a few round-trip samples), or the last fragment it asks for.
        uint32_t lostIndex = 0;
        bool lostOne = false;
        uint32_t lostAtMs = 0;
        timed.drop = [&](uint32_t from, NetMessage& message)
        {
            if (lostOne)
                return false;
            if (!c.lastFragment && from == 2 &&
                message.GetMessageNumber() == FtmMessageNumber::CompressedRequest &&
                timed.requests.size() == 7)
            {
                lostOne = true;
                lostAtMs = timed.transfer.group.nowMs;
                return true;
            }
            if (c.lastFragment && from == 1 && message.GetMessageNumber() == FtmMessageNumber::Fragment &&
                timed.requests.size() == 8 &&
                static_cast<FtmFragmentMessage&>(message).index == timed.requests.back().indices.back())
            {
                lostOne = true;
                lostIndex = static_cast<FtmFragmentMessage&>(message).index;
                lostAtMs = timed.transfer.group.nowMs;
                return true;
            }
            return false;
        };
        ASSERT_TRUE(timed.transfer.group.StepUntil([&] { return timed.transfer.AllCompleted(); }, 60000));
        timed.transfer.ExpectExactAt(2);
        ASSERT_TRUE(lostOne);
        // The first request that left after the loss asks for what was lost, a round trip
        // or more later (not before the answer could have come), and well before the
        // source's reminder a second later.
        size_t next = 0;
        while (next < timed.requests.size() && TimeDiffMs(timed.requests[next].atMs, lostAtMs) <= 0)
            ++next;
        ASSERT_LT(next, timed.requests.size());
        const TimedRequests::Request& again = timed.requests[next];
        const std::vector<uint32_t>& lost =
            c.lastFragment ? std::vector<uint32_t>{lostIndex} : timed.requests[next - 1].indices;
        for (uint32_t index : lost)
            EXPECT_TRUE(Contains(again.indices, index)) << "fragment " << index << " is not asked again";
        const int32_t afterMs = TimeDiffMs(again.atMs, lostAtMs);
        EXPECT_GE(afterMs, c.lastFragment ? TimedRequests::kLatencyMs : 2 * TimedRequests::kLatencyMs);
        EXPECT_LE(afterMs, 150);
    }
}

TEST(FtmReask, TheWaitFollowsTheMeasuredRoundTrip)
{
    struct Case
    {
        int32_t roundTripMs;
        int32_t jitterMs; // samples alternate between round trip - jitter and + jitter
    };
    for (const Case c : {Case{1, 0}, Case{20, 0}, Case{20, 5}, Case{150, 0}, Case{400, 50}})
    {
        SCOPED_TRACE(c.roundTripMs);
        FtmRequestTimer timer;
        EXPECT_EQ(timer.GetTimeoutMs(), FtmRequestTimer::kInitialTimeoutMs);
        uint32_t nowMs = 5000;
        for (int i = 0; i < 40; ++i)
        {
            timer.OnRequestSent(nowMs, false);
            nowMs += static_cast<uint32_t>(c.roundTripMs + (i % 2 ? c.jitterMs : -c.jitterMs));
            timer.OnFragment(nowMs, true);
            // Later fragments of the same request, and fragments of an ask again, are no samples.
            timer.OnFragment(nowMs + 500, true);
            timer.OnRequestSent(nowMs, true);
            timer.OnFragment(nowMs + 700, true);
        }
        EXPECT_NEAR(timer.GetRoundTripMs(), c.roundTripMs, 1 + c.jitterMs / 2);
        // Overdue after the round trip plus a margin (at least 10 ms, more with jitter).
        const int32_t timeoutMs = timer.GetTimeoutMs();
        EXPECT_GE(timeoutMs, c.roundTripMs + FtmRequestTimer::kMarginMs);
        EXPECT_LE(timeoutMs, c.roundTripMs + FtmRequestTimer::kMarginMs + 5 * c.jitterMs + 2);
        timer.OnRequestSent(nowMs, false);
        EXPECT_EQ(timer.GetMsUntilDue(nowMs), timeoutMs);
        EXPECT_EQ(timer.GetMsUntilDue(nowMs + static_cast<uint32_t>(timeoutMs)), 0);
        // Unanswered asks double the wait up to the reminder's second; a fragment ends that.
        int32_t previousMs = timeoutMs;
        for (int ask = 0; ask < 8; ++ask)
        {
            timer.OnRequestSent(nowMs, true);
            const int32_t waitMs = timer.GetTimeoutMs();
            EXPECT_EQ(waitMs, std::min(2 * previousMs, FtmRequestTimer::kMaxTimeoutMs)) << "ask " << ask;
            previousMs = waitMs;
        }
        timer.OnFragment(nowMs + 1, false);
        EXPECT_EQ(timer.GetTimeoutMs(), timeoutMs);
    }
}

TEST(FtmReask, AnUnansweredSourceIsAskedAgainAtMostOncePerRoundTripAndEverMoreRarely)
{
    TimedRequests timed(2 * 1024 * 1024);
    ASSERT_TRUE(timed.transfer.group.StepUntil([&] { return timed.requests.size() >= 10; }, 10000));
    // From now on nothing comes back from the source: not its fragments, not its reminders.
    const size_t before = timed.requests.size();
    const uint32_t silentFromMs = timed.transfer.group.nowMs;
    timed.drop = [](uint32_t from, NetMessage&) { return from == 1; };
    timed.transfer.group.Step(3000);
    const std::vector<TimedRequests::Request> asked(timed.requests.begin() + static_cast<long>(before),
                                                    timed.requests.end());
    // It keeps asking (the lost request is not left to the reminder), but with the wait
    // doubling after every unanswered ask: a handful in three seconds, never two within a
    // round trip, each wait at least as long as the one before.
    ASSERT_GE(asked.size(), 3u);
    EXPECT_LE(asked.size(), 12u);
    EXPECT_GE(TimeDiffMs(asked.front().atMs, silentFromMs), 0);
    int32_t previousWaitMs = 0;
    for (size_t i = 1; i < asked.size(); ++i)
    {
        const int32_t waitMs = TimeDiffMs(asked[i].atMs, asked[i - 1].atMs);
        EXPECT_GE(waitMs, 2 * TimedRequests::kLatencyMs) << "ask " << i;
        EXPECT_GE(waitMs, previousWaitMs) << "ask " << i;
        EXPECT_LE(waitMs, FtmRequestTimer::kMaxTimeoutMs) << "ask " << i;
        previousWaitMs = waitMs;
    }
    // Once the source answers again, the transfer goes on to the exact content.
    timed.drop = nullptr;
    ASSERT_TRUE(timed.transfer.group.StepUntil([&] { return timed.transfer.AllCompleted(); }, 120000));
    timed.transfer.ExpectExactAt(2);
}

TEST(FtmReask, FifteenPercentLossWithLatencyArrivesExactWithoutARequestStorm)
{
    TimedRequests timed(1024 * 1024);
    std::bernoulli_distribution lose(0.15);
    timed.drop = [&](uint32_t, NetMessage&) { return lose(timed.transfer.group.random); };
    ASSERT_TRUE(timed.transfer.group.StepUntil([&] { return timed.transfer.AllCompleted(); }, 300000));
    timed.transfer.ExpectExactAt(2);
    // Every request brings fragments on average; re-asks do not outnumber what arrives.
    const uint64_t fragments = timed.transfer.group.Get(2).fragmentsReceived;
    EXPECT_LE(timed.requests.size() * 4, fragments);
}

TEST(FtmTransfer, ASourceThatDiesAtFortyPercentIsReplacedByTheOthers)
{
    Transfer transfer(4, 3, CompressibleContent(2 * 1024 * 1024));
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    const int32_t size = static_cast<int32_t>(transfer.content.size());
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.Present(4) >= size * 2 / 5; }, 3000));
    ASSERT_FALSE(transfer.Completed(4));
    transfer.group.Kill(1); // silently: nobody is told it left
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 6000));
    transfer.ExpectExactAt(4);
}

TEST(FtmTransfer, ContentWhoseFirstFragmentsDoNotShrinkIsSentPlainWithoutTryingAgain)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool shrinks;
    };
    const Case cases[] = {{"random", RandomContent(400 * 1024, 12), false},
                          {"compressible", CompressibleContent(400 * 1024), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transfer transfer(2, 1, c.content);
        uint64_t plain = 0;
        uint64_t compressed = 0;
        transfer.group.fault = [&](uint32_t, uint32_t, NetMessage& message)
        {
            if (message.GetMessageNumber() == FtmMessageNumber::Fragment)
            {
                const auto& fragment = static_cast<FtmFragmentMessage&>(message);
                ++((fragment.flags & FtmFragmentMessage::kCompressedFlag) ? compressed : plain);
            }
            return true;
        };
        transfer.ShareAndOffer();
        const uint64_t compressionsBefore = FtmCompressor::GetInstance().GetCompressCount();
        transfer.AcceptAll();
        ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
        transfer.ExpectExactAt(2);
        const uint64_t compressions = FtmCompressor::GetInstance().GetCompressCount() - compressionsBefore;
        const uint64_t fragments = c.content.size() / 1280;
        const auto& upload = *transfer.group.Get(1).controller->GetSharedFiles().front()->GetUpload();
        if (c.shrinks)
        {
            // Every fragment of text is worth compressing, and each one travels compressed.
            EXPECT_EQ(plain, 0u);
            EXPECT_GE(compressed, fragments);
            EXPECT_FALSE(upload.IsSendingUncompressed());
        }
        else
        {
            // Each fragment travels plain, and after the first few the compressor is no
            // longer tried.
            EXPECT_EQ(compressed, 0u);
            EXPECT_GE(plain, fragments);
            EXPECT_LE(compressions, static_cast<uint64_t>(FtmUploadController::kCompressionProbeFragments));
            EXPECT_TRUE(upload.IsSendingUncompressed());
        }
    }
}

TEST(FtmTransfer, ACorruptedFragmentIsCaughtByItsCrcAndFetchedAgain)
{
    for (uint32_t flags : {0u, FtmFileSpecs::kUncompressedFlag})
    {
        SCOPED_TRACE(flags);
        Transfer transfer(2, 1, CompressibleContent(300 * 1024));
        int corrupted = 0;
        transfer.group.fault = [&](uint32_t, uint32_t, NetMessage& message)
        {
            if (message.GetMessageNumber() != FtmMessageNumber::Fragment)
                return true;
            auto& fragment = static_cast<FtmFragmentMessage&>(message);
            if (fragment.index % 37 == 5 && fragment.length > 10 && corrupted < 3)
            {
                fragment.data[fragment.length - 3] ^= 0x20; // a relay flips a byte
                ++corrupted;
            }
            return true;
        };
        transfer.ShareAndOffer(flags);
        transfer.AcceptAll();
        ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
        EXPECT_EQ(corrupted, 3);
        transfer.ExpectExactAt(2);
        // Caught fragment by fragment, not by downloading the whole file again.
        EXPECT_LT(transfer.group.Get(2).fragmentsReceived, transfer.content.size() / 1280 + 10);
    }
}

TEST(FtmTransfer, ARestartedDownloaderResumesAtItsLastWholeFragment)
{
    Transfer transfer(2, 1, RandomContent(kFiveMiB, 8));
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    const int32_t size = static_cast<int32_t>(transfer.content.size());
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.Present(2) >= size / 2; }, 3000));
    const int32_t written = transfer.Present(2);
    FtmFileSpecs specs =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).back()->specs;
    const std::string temporary = DownloadFile::TemporaryPath(transfer.Folder(2), specs.id);

    // The client dies; a crash leaves half a fragment of garbage after what was written.
    transfer.group.Restart(2);
    transfer.files.erase(2);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::app);
        out << std::string(700, '\x5A');
    }
    // The group learns that 2 left and came back; the user accepts the offer again.
    transfer.group.Get(1).controller->MemberLeft(2);
    transfer.group.Get(1).controller->MemberJoined(2);
    const uint64_t before = transfer.group.Get(2).fragmentsReceived;
    transfer.Accept(2);
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.Completed(2); }, 3000));
    transfer.ExpectExactAt(2);
    const uint64_t fetched = transfer.group.Get(2).fragmentsReceived - before;
    const uint64_t remaining = static_cast<uint64_t>(size - written) / 1280 + 1;
    EXPECT_LE(fetched, remaining + 20);
    EXPECT_NE(access(temporary.c_str(), F_OK), 0); // renamed into place
}

TEST(FtmTransfer, AWrongWholeFileDigestStartsTheDownloadAgainFromTheFirstFragment)
{
    Transfer transfer(2, 1, RandomContent(200 * 1024, 9));
    bool tampered = false;
    transfer.group.fault = [&](uint32_t, uint32_t, NetMessage& message)
    {
        auto& fragment = static_cast<FtmFragmentMessage&>(message);
        if (message.GetMessageNumber() == FtmMessageNumber::Fragment && fragment.index == 3 && !tampered)
        {
            // Damage that the fragment's own check cannot see: its CRC is made to match.
            fragment.data[100] ^= 1;
            fragment.crc = Crc32::Of(fragment.data, fragment.length);
            tampered = true;
        }
        return true;
    };
    transfer.ShareAndOffer(FtmFileSpecs::kUncompressedFlag);
    transfer.AcceptAll();
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
    ASSERT_TRUE(tampered);
    transfer.ExpectExactAt(2);
    EXPECT_GE(transfer.group.Get(2).fragmentsReceived, 2 * (transfer.content.size() / 1280));
}

TEST(FtmTransfer, AnExistingFileOfTheSameNameIsNeverOverwritten)
{
    Transfer transfer(2, 1, RandomContent(5000, 10));
    transfer.ShareAndOffer();
    WriteTextFile(transfer.FinalPath(2), "the user's own file");
    transfer.AcceptAll();
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.ErrorCount(2) > 0; }, 500));
    EXPECT_FALSE(transfer.Completed(2));
    EXPECT_EQ(transfer.group.EventsOf<FtmFileErrorEvent>(2, EventId::FtmFileError).front()->error,
              FtmError::kWriteFailed);
    EXPECT_EQ(ReadTextFile(transfer.FinalPath(2)), "the user's own file");
    const FtmFileSpecs specs =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).back()->specs;
    EXPECT_EQ(ReadTextFile(DownloadFile::TemporaryPath(transfer.Folder(2), specs.id)), transfer.content);
}

TEST(FtmTransfer, ADownloadEndsWithTheSourcesErrorWhenTheSharedFileChangesOrIsCut)
{
    struct Case
    {
        const char* name;
        int sources;
        bool cut;      // else overwritten with other bytes of the same size
        int32_t error; // at the source whose file changed, and at the downloader; 0: completes
    };
    const Case cases[] = {
        {"overwritten at the only source", 1, false, FtmError::kCrcError},
        {"cut at the only source", 1, true, FtmError::kReadFailed},
        {"overwritten at one of two sources", 2, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transfer transfer(c.sources + 1, c.sources, RandomContent(2 * 1024 * 1024, 13));
        const uint32_t downloader = static_cast<uint32_t>(c.sources + 1);
        uint64_t sentByDownloader = 0;
        transfer.group.fault = [&](uint32_t from, uint32_t, NetMessage&)
        {
            sentByDownloader += from == downloader;
            return true;
        };
        transfer.ShareAndOffer();
        transfer.AcceptAll();
        const int32_t size = static_cast<int32_t>(transfer.content.size());
        ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.Present(downloader) >= size / 5; }, 3000));
        ASSERT_FALSE(transfer.Completed(downloader));
        const std::string changed = transfer.FinalPath(1);
        const bool done = c.cut ? truncate(changed.c_str(), size / 10) == 0
                                : WriteTextFile(changed, RandomContent(transfer.content.size(), 14));
        ASSERT_TRUE(done);
        if (c.error == 0)
        {
            ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
            transfer.ExpectExactAt(downloader);
            continue;
        }
        ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.ErrorCount(downloader) > 0; }, 3000));
        EXPECT_EQ(transfer.group.EventsOf<FtmFileErrorEvent>(1, EventId::FtmFileError).front()->error,
                  c.error);
        const auto errors = transfer.group.EventsOf<FtmFileErrorEvent>(downloader, EventId::FtmFileError);
        EXPECT_EQ(errors.front()->error, c.error);
        EXPECT_TRUE(errors.front()->file == transfer.files[downloader]);
        EXPECT_FALSE(transfer.Completed(downloader));
        // The download is over: nothing is asked any more.
        EXPECT_TRUE(transfer.group.Get(downloader).controller->GetSharedFiles().empty());
        EXPECT_FALSE(transfer.group.Get(downloader).downloading);
        const uint64_t sent = sentByDownloader;
        for (int i = 0; i < 50; ++i)
            transfer.group.Tick();
        EXPECT_EQ(sentByDownloader, sent);
    }
}

TEST(FtmTransfer, ALinkPlantedUnderTheTemporaryNameIsNotFollowed)
{
    Transfer transfer(2, 1, RandomContent(50000, 15));
    transfer.ShareAndOffer();
    const FtmFileSpecs specs =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).back()->specs;
    TempDir outside;
    const std::string victim = outside.File("victim");
    ASSERT_TRUE(WriteTextFile(victim, "the user's own file"));
    ASSERT_EQ(symlink(victim.c_str(), DownloadFile::TemporaryPath(transfer.Folder(2), specs.id).c_str()), 0);
    transfer.AcceptAll();
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.ErrorCount(2) > 0; }, 500));
    EXPECT_EQ(transfer.group.EventsOf<FtmFileErrorEvent>(2, EventId::FtmFileError).front()->error,
              FtmError::kOpenWriteFailed);
    for (int i = 0; i < 20; ++i)
        transfer.group.Tick();
    EXPECT_FALSE(transfer.Completed(2));
    EXPECT_EQ(ReadTextFile(victim), "the user's own file");
    EXPECT_NE(access(transfer.FinalPath(2).c_str(), F_OK), 0);
}

TEST(FtmTransfer, AnOfferAboveOneGibibyteIsRefusedWhenAccepted)
{
    Transfer transfer(2, 1, RandomContent(5000, 16));
    transfer.ShareAndOffer();
    const FtmFileSpecs offered =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).back()->specs;
    struct Case
    {
        int32_t size;
        int32_t error;
    };
    // An offer's size is the peer's word; on the wire sizes above 2 GiB read as negative.
    for (const Case c : {Case{0x40000001, FtmError::kTooLarge}, Case{-1, FtmError::kTooLarge},
                         Case{INT32_MIN, FtmError::kTooLarge}})
    {
        SCOPED_TRACE(c.size);
        FtmFileSpecs specs = offered;
        specs.id.size = c.size;
        RefPtr<FileInterface> file(new DownloadFile(transfer.FinalPath(2), specs.id));
        const size_t before = transfer.group.Get(2).events.size();
        transfer.group.Get(2).controller->ShareFile(file, specs);
        ASSERT_EQ(transfer.group.Get(2).events.size(), before + 1);
        ASSERT_EQ(transfer.group.Get(2).events.back()->GetTypeId(), EventId::FtmFileError);
        EXPECT_EQ(static_cast<FtmFileErrorEvent&>(*transfer.group.Get(2).events.back()).error, c.error);
        EXPECT_TRUE(transfer.group.Get(2).controller->GetSharedFiles().empty());
        EXPECT_NE(access(DownloadFile::TemporaryPath(transfer.Folder(2), specs.id).c_str(), F_OK), 0);
    }
}

TEST(FtmTransfer, TransferMessagesCountOnlyFromTheNamedMemberAtItsAddress)
{
    Transfer transfer(3, 1, RandomContent(50000, 11));
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    const FtmFileID id = transfer.group.Get(2).controller->GetSharedFiles().front()->GetFileId();
    // A fragment 0 that names member 1 (the source) with a valid request id and CRC.
    const auto forge = [&](uint32_t fromAddressOf)
    {
        auto* fragment = new FtmFragmentMessage();
        RefPtr<NetMessage> handle(fragment);
        fragment->sender = 1;
        fragment->requestId = FtmFileRequestID(id, 1);
        fragment->index = 0;
        fragment->length = 1280;
        std::memset(fragment->data, 'F', 1280);
        fragment->crc = Crc32::Of(fragment->data, 1280);
        fragment->AddAddress(FtmSimulatedGroup::AddressOf(fromAddressOf));
        transfer.group.Get(2).controller->HandleMessage(handle);
    };
    const auto storedFirst = [&]
    {
        return transfer.group.Get(2)
            .controller->GetSharedFiles()
            .front()
            ->GetDownload()
            ->GetWindow()
            .IsReceived(0);
    };
    forge(3); // from member 3's address: dropped
    EXPECT_FALSE(storedFirst());
    forge(1); // the same from member 1's address is taken (so the check above means something)
    EXPECT_TRUE(storedFirst());

    // An offer from a member that is not in the group is dropped.
    auto* offer = new FtmOfferFileMessage();
    RefPtr<NetMessage> handle(offer);
    offer->sender = 99;
    offer->specs = FtmFileSpecs(kKind, "intruder.exe");
    const size_t offers = transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).size();
    transfer.group.Get(2).controller->HandleMessage(handle);
    EXPECT_EQ(transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).size(), offers);
}

TEST(FtmTransfer, OwnControlMessagesAndUnknownFilesChangeNothing)
{
    Transfer transfer(2, 1, RandomContent(3000, 12));
    transfer.ShareAndOffer();
    // The group hands the own offer and share back: no offer event, no peer.
    auto* offer = new FtmOfferFileMessage();
    RefPtr<NetMessage> offerHandle(offer);
    offer->sender = 1;
    offer->specs = FtmFileSpecs(kKind, "own");
    transfer.group.Get(1).controller->HandleMessage(offerHandle);
    EXPECT_TRUE(transfer.group.EventsOf<FtmFileOfferedEvent>(1, EventId::FtmFileOffered).empty());
    auto& shared = *transfer.group.Get(1).controller->GetSharedFiles().front();
    auto* share = new FtmShareFileMessage();
    RefPtr<NetMessage> shareHandle(share);
    share->sender = 1;
    share->requestId = shared.GetRequestId();
    transfer.group.Get(1).controller->HandleMessage(shareHandle);
    EXPECT_EQ(shared.GetUpload()->GetLeechCount(), 0);
    // Offering a file that is not shared sends nothing.
    const uint64_t offersBefore =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).size();
    OfferFileEvent unknown(RefPtr<FileInterface>(new RealFile(transfer.dir + "/nothing")));
    transfer.group.Get(1).controller->OfferFile(unknown);
    transfer.group.Deliver();
    EXPECT_EQ(transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).size(), offersBefore);
}

TEST(FtmTransfer, ASecondShareOfTheSameContentBecomesAMirrorOfTheFirst)
{
    Transfer transfer(2, 1, RandomContent(90000, 13));
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    // The downloader also wants a second copy in another place, before the first is done.
    const FtmFileSpecs specs =
        transfer.group.EventsOf<FtmFileOfferedEvent>(2, EventId::FtmFileOffered).back()->specs;
    mkdir((transfer.dir + "/copy").c_str(), 0700);
    RefPtr<FileInterface> copy(new DownloadFile(transfer.dir + "/copy/" + specs.name, specs.id));
    transfer.group.Get(2).controller->ShareFile(copy, specs);
    EXPECT_EQ(transfer.group.Get(2).controller->GetSharedFiles().size(), 1u);
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
    transfer.ExpectExactAt(2);
    bool copyCompleted = false;
    for (auto* event : transfer.group.EventsOf<FtmFileCompletedEvent>(2, EventId::FtmFileCompleted))
        copyCompleted = copyCompleted || event->file == copy;
    EXPECT_TRUE(copyCompleted);
    EXPECT_EQ(ReadTextFile(transfer.dir + "/copy/" + specs.name), transfer.content);
}

// Bytes counted per fragment as the budget counts them: data plus 35 header bytes.
uint64_t CountedBits(const FtmSimulatedGroup::Member& member)
{
    return (member.fragmentBytesReceived + 35 * member.fragmentsReceived) * 8;
}

TEST(FtmTransferRate, KeepsToAndUsesTheGrantOutsideTheLanAndTheBudgetInside)
{
    struct Case
    {
        const char* name;
        bool lan;
        int32_t grantBps;
        int64_t expectedBps;
        int seconds; // measured while the 5 MiB are still on their way
    };
    const Case cases[] = {
        {"outside the LAN, 1 Mbit/s granted", false, 1000000, 1000000, 10},
        {"outside the LAN, 3 Mbit/s granted", false, 3000000, 3000000, 10},
        {"inside the LAN, whatever is granted", true, 0, FtmController::kLanBudgetBps, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transfer transfer(2, 1, RandomContent(kFiveMiB, 14));
        transfer.group.lan = c.lan;
        transfer.group.Get(1).controller->SetGrantedBandwidth(c.grantBps);
        transfer.ShareAndOffer();
        transfer.AcceptAll();
        transfer.group.RunUntil([] { return false; }, 10); // past the start
        const uint64_t startBits = CountedBits(transfer.group.Get(2));
        transfer.group.RunUntil([] { return false; }, 10 * c.seconds);
        ASSERT_FALSE(transfer.Completed(2));
        const int64_t bps = static_cast<int64_t>(CountedBits(transfer.group.Get(2)) - startBits) / c.seconds;
        EXPECT_LE(bps, c.expectedBps * 105 / 100);
        EXPECT_GE(bps, c.expectedBps * 90 / 100);
    }
}

TEST(FtmTransferRate, NothingGoesOutsideTheLanWithoutAGrant)
{
    Transfer transfer(2, 1, RandomContent(50000, 15));
    transfer.group.lan = false;
    transfer.ShareAndOffer();
    transfer.AcceptAll();
    transfer.group.RunUntil([] { return false; }, 30);
    EXPECT_EQ(transfer.group.Get(2).fragmentsReceived, 0u);
    EXPECT_TRUE(transfer.group.Get(1).uploading); // the need is announced to QoS
    transfer.group.Get(1).controller->SetGrantedBandwidth(500000);
    ASSERT_TRUE(transfer.group.RunUntil([&] { return transfer.AllCompleted(); }, 3000));
    transfer.ExpectExactAt(2);
}

} // namespace
