// The file-transfer model without a display: offers matched by sender, the per-sender cap,
// shares, downloads that keep an existing file until the new one is whole, resuming only the
// module's own partial file, withdrawals, the offered-to lists, and the window's texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/config.h"
#include "gui/filetransfer/ft_model.h"
#include "gui/filetransfer/ft_text.h"
#include "languages/service/language.h"
#include "mods/ftm/real_file.h"
#include "support/client_pieces.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);
constexpr uint32_t kAlice = 11;
constexpr uint32_t kBob = 22;

// Two specs built with the same tag and size stand for the same content, because the tag goes into
// the first digest byte and the size belongs to the id as well. A test that needs different files
// must change one of the two.
FtmFileSpecs Specs(uint8_t tag, int32_t size, const std::string& name = "report.pdf")
{
    FtmFileSpecs specs(kFtWindowFileKind, name);
    specs.id.md5[0] = tag;
    specs.id.size = size;
    specs.local = 0;
    return specs;
}

// The model reports what it does only through the events it sends, so the tests read its entries
// directly and count the events that the fixture collects.
class FtModelTest : public ::testing::Test
{
protected:
    // The first callback records each event instead of passing it on. The second gives Alice a
    // name ending in a control character, which must not reach the shown name, and gives everybody
    // else an empty name, which the model has to replace with "Unknown".
    FtModelTest()
        : model([this](const RefPtr<Event>& e) { sent.push_back(e); },
                [](uint32_t id) { return id == kAlice ? std::string("Alice\x07") : std::string(); })
    {
    }
    // Counts over the whole test so far, since nothing empties the list between steps. An expected
    // count is therefore a running total, not the number sent by the last call.
    int Count(int32_t typeId) const
    {
        int n = 0;
        for (const auto& e : sent)
            n += e->GetTypeId() == typeId ? 1 : 0;
        return n;
    }
    // Returns null when the model refuses the offer, so callers check the result for both
    // outcomes.
    FtOfferEntry* Offer(uint8_t tag, uint32_t sender, int32_t size = 3, int32_t kind = kFtWindowFileKind)
    {
        FtmFileSpecs specs = Specs(tag, size);
        specs.kind = kind;
        return model.AddOffer(FtmFileOfferedEvent(specs, sender));
    }
    // Writes the file anew before each share, so a second call with the same name tests how the
    // model matches the path. The error code is dropped: a refusal shows only as a null result.
    FtTransferEntry* Share(const std::string& name, const std::string& content = "abc")
    {
        EXPECT_TRUE(WriteTextFile(dir.File(name), content));
        int32_t error = 0;
        return model.AddShare(dir.File(name), error);
    }

    TempDir dir;
    // Has to stay declared before the model. Members are destroyed in reverse order, and a model
    // that goes away still sends unshare events, which its callback appends here.
    std::vector<RefPtr<Event>> sent;
    FtModel model;
};

TEST_F(FtModelTest, OffersAreKeptPerSenderSoNobodyPreemptsAnother)
{
    FtOfferEntry* fromAlice = Offer(1, kAlice);
    ASSERT_NE(fromAlice, nullptr);
    EXPECT_EQ(fromAlice->GetSenderName(), "Alice");
    EXPECT_EQ(Offer(1, kAlice), nullptr); // a repeat of the same offer
    // Bob offering the same content is a separate offer, and his withdrawal leaves Alice's.
    FtOfferEntry* fromBob = Offer(1, kBob);
    ASSERT_NE(fromBob, nullptr);
    EXPECT_EQ(fromBob->GetSenderName(), "Unknown");
    // Null means that no running download was affected. That the waiting offer itself went away
    // shows only in the HasOffer checks below.
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(1, 3), kBob)), nullptr);
    EXPECT_TRUE(model.HasOffer(fromAlice));
    EXPECT_FALSE(model.HasOffer(fromBob));
    EXPECT_EQ(Offer(2, kAlice, 3, 5), nullptr); // another kind
    // Receiving, refusing and withdrawing offers is silent; events go out only once a file is
    // shared or a download accepted.
    EXPECT_EQ(sent.size(), 0u);
}

TEST_F(FtModelTest, UnansweredOffersAreCappedPerSender)
{
    // Each offer needs its own tag, otherwise it would be refused as a repeat and not because of
    // the cap. Tag 99 below stays distinct as long as the cap is under 90.
    for (int i = 0; i < FtModel::kMaxOffersPerSender; ++i)
        ASSERT_NE(Offer(static_cast<uint8_t>(10 + i), kAlice), nullptr);
    EXPECT_EQ(Offer(99, kAlice), nullptr);
    EXPECT_NE(Offer(99, kBob), nullptr);
    // Once one of Alice's is answered she may offer again.
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(10, 3), kAlice)), nullptr);
    EXPECT_NE(Offer(99, kAlice), nullptr);
}

TEST_F(FtModelTest, SharingTheSamePathTwiceGivesTheFirstEntry)
{
    FtTransferEntry* first = Share("a.txt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "a.txt");
    EXPECT_EQ(first->GetSize(), 3);
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_EQ(Share("a.txt"), first);
    EXPECT_EQ(Count(EventId::ShareFile), 1);
    // The second call must find the entry already cancelled and send nothing, so one unshare is
    // counted for two calls.
    first->Cancel();
    first->Cancel();
    EXPECT_EQ(Count(EventId::UnshareFile), 1);
    // A cancelled entry no longer holds its path, so the same file gets a fresh entry and a second
    // share event. The cancelled one stays in the list, which is why the count is 2.
    FtTransferEntry* second = Share("a.txt");
    EXPECT_NE(second, first);
    EXPECT_EQ(model.GetTransferCount(), 2);
    EXPECT_EQ(Count(EventId::ShareFile), 2);
}

TEST_F(FtModelTest, FilesThatCannotBeSharedAreRefused)
{
    int32_t error = 0;
    EXPECT_EQ(model.AddShare(dir.File("missing"), error), nullptr);
    EXPECT_NE(error, 0);
    const std::string big = dir.File("big.bin");
    ASSERT_TRUE(WriteTextFile(big, ""));
    // Extends the empty file to one byte over the limit without writing that much data.
    ASSERT_EQ(truncate(big.c_str(), FtmLimits::kMaxFileBytes + 1), 0);
    EXPECT_EQ(model.AddShare(big, error), nullptr);
    EXPECT_EQ(error, FtmError::kTooLarge);
    EXPECT_EQ(model.GetTransferCount(), 0);
    EXPECT_EQ(sent.size(), 0u);
}

TEST_F(FtModelTest, AnExistingFileIsNeitherResumedNorTouchedUntilTheNewOneIsWhole)
{
    const std::string target = dir.File("report.pdf");
    ASSERT_TRUE(WriteTextFile(target, "the user's own file"));
    FtOfferEntry* offer = Offer(1, kAlice, 4);
    // The last argument allows overwriting. It takes effect only at the commit, as the checks on
    // the old content below show.
    FtTransferEntry* entry = model.AcceptOffer(target, offer, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(model.HasOffer(offer));
    EXPECT_EQ(entry->GetDone(), 0); // the same-named file's bytes are not taken as received
    EXPECT_EQ(entry->GetSize(), 4);
    // An accepted download is announced with the same event as a file of one's own.
    EXPECT_EQ(Count(EventId::ShareFile), 1);
    // The module writes the download; until it is committed the old file stays.
    ASSERT_EQ(entry->GetFile()->Write(reinterpret_cast<const uint8_t*>("new!"), 0, 4), 0);
    EXPECT_EQ(ReadTextFile(target), "the user's own file");
    // A withdrawal now cancels the download and the user's file is still there.
    ASSERT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(1, 4), kAlice)), entry);
    EXPECT_EQ(ReadTextFile(target), "the user's own file");
    // Verified and committed, it replaces the file in one step.
    ASSERT_EQ(entry->GetFile()->Commit(), 0);
    EXPECT_EQ(ReadTextFile(target), "new!");
}

TEST_F(FtModelTest, WithoutOverwriteAnExistingFileIsNeverReplaced)
{
    const std::string target = dir.File("keep.txt");
    ASSERT_TRUE(WriteTextFile(target, "mine"));
    FtTransferEntry* entry = model.AcceptOffer(target, Offer(1, kAlice, 4), false);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetFile()->Write(reinterpret_cast<const uint8_t*>("new!"), 0, 4), 0);
    // Accepting and writing both succeed although the target exists; the refusal comes at the
    // commit, which must report an error and leave the old content alone.
    EXPECT_NE(entry->GetFile()->Commit(), 0);
    EXPECT_EQ(ReadTextFile(target), "mine");
}

TEST_F(FtModelTest, OnlyTheModulesOwnPartialDownloadIsResumed)
{
    FtmFileSpecs specs = Specs(1, 10);
    const std::string target = dir.File("report.pdf");
    // The partial file's path is made from the folder and the content id, so the tag and size here
    // must equal those of the offer below. Its five bytes then count as received: 5 of 10.
    ASSERT_TRUE(WriteTextFile(DownloadFile::TemporaryPath(dir.Path(), specs.id), "12345"));
    FtTransferEntry* entry = model.AcceptOffer(target, Offer(1, kAlice, 10), false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetDone(), 5);
    // The path is in use now: a second acceptance into it is refused and the offer stays.
    FtOfferEntry* second = Offer(2, kBob, 10);
    EXPECT_EQ(model.AcceptOffer(target, second, false), nullptr);
    EXPECT_TRUE(model.HasOffer(second));
    EXPECT_EQ(model.AcceptOffer(dir.File("other"), nullptr, false), nullptr);
}

TEST_F(FtModelTest, WithdrawalsMatchTheSenderOfTheDownload)
{
    FtTransferEntry* entry = model.AcceptOffer(dir.File("x"), Offer(1, kAlice, 4), false);
    ASSERT_NE(entry, nullptr);
    // Bob names the same content: Alice's download goes on.
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(1, 4), kBob)), nullptr);
    EXPECT_EQ(entry->GetState(), 0);
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(1, 4), kAlice)), entry);
    EXPECT_EQ(entry->GetState(), kFtStateCancelled);
    EXPECT_EQ(Count(EventId::UnshareFile), 1);
    // The first withdrawal has already ended this download, so a repeat matches nothing and must
    // not send a second unshare.
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(1, 4), kAlice)), nullptr);
    EXPECT_EQ(Count(EventId::UnshareFile), 1);

    FtTransferEntry* done = model.AcceptOffer(dir.File("y"), Offer(2, kAlice, 4), false);
    // Completion alone sets the received count to the full size: no bytes were written or
    // reported, yet 4 of 4 are done. From then on a withdrawal no longer matches the entry, and
    // its state stays 0.
    ASSERT_NE(model.OnFileCompleted(FtmFileCompletedEvent(done->GetFile(), kFtWindowFileKind)), nullptr);
    EXPECT_TRUE(done->IsCompleted());
    EXPECT_EQ(done->GetDone(), 4);
    EXPECT_EQ(model.OnOfferCancelled(FtmFileOfferCancelledEvent(Specs(2, 4), kAlice)), nullptr);
    EXPECT_EQ(done->GetState(), 0);
}

TEST_F(FtModelTest, ReportsFindTheirEntryByFileAndKind)
{
    FtTransferEntry* entry = model.AcceptOffer(dir.File("big"), Offer(1, kAlice, 1000000000), false);
    ASSERT_NE(entry, nullptr);
    FtmFileStateEvent state(entry->GetFile(), kFtWindowFileKind);
    // Large enough that multiplying by 100 for the percentage gives 60,000,000,000, far beyond 32
    // bits.
    state.bytesPresent = 600000000;
    state.sourceRateSum = 8000;
    state.leechCount = 1;
    state.sourceCount = 3;
    ASSERT_EQ(model.OnFileState(state), entry);
    EXPECT_EQ(entry->GetDone(), 600000000);
    // Leeches are taken off the sources: 3 - 1 = 2.
    EXPECT_EQ(entry->GetPureSourceCount(), 2);
    EXPECT_EQ(FtProgressText(entry->GetDone(), entry->GetSize()), "60.0%");
    // The same file under another kind must not match: both have to agree.
    FtmFileStateEvent otherKind(entry->GetFile(), 3);
    EXPECT_EQ(model.OnFileState(otherKind), nullptr);
    RefPtr<FileInterface> stranger(new RealFile(dir.File("s")));
    EXPECT_EQ(model.OnFileError(FtmFileErrorEvent(stranger, kFtWindowFileKind, -4)), nullptr);
    ASSERT_EQ(model.OnFileError(FtmFileErrorEvent(entry->GetFile(), kFtWindowFileKind, FtmError::kDiskFull)),
              entry);
    EXPECT_EQ(entry->GetState(), FtmError::kDiskFull);
    // A failure clears the rate, so the 8000 reported earlier does not linger on a dead entry.
    EXPECT_EQ(entry->GetDownloadRate(), 0);
    EXPECT_EQ(FtEntryState(*entry).key, "Failed");
    // A failed entry is not unshared again when it goes.
    model.RemoveTransfer(entry);
    EXPECT_EQ(Count(EventId::UnshareFile), 0);
    EXPECT_EQ(model.GetTransferCount(), 0);
}

TEST_F(FtModelTest, OfferedToLists)
{
    FtTransferEntry* entry = Share("a.txt");
    entry->CancelOffers();
    EXPECT_EQ(Count(EventId::CancelFileOffer), 0);
    // An empty list still sends an offer, with count 0, whereas cancelling with nobody on the list
    // sends nothing.
    model.OfferFile(entry, {});
    ASSERT_EQ(Count(EventId::OfferFile), 1);
    EXPECT_EQ(static_cast<OfferFileEvent*>(sent.back().Get())->count, 0);
    model.OfferFile(entry, {1, 2, 3});
    // Returns the index at which the id stood and fills the gap with the last id, so {1, 2, 3}
    // becomes {3, 2}. Order is not kept.
    EXPECT_EQ(entry->RemoveOffered(1), 0);
    EXPECT_EQ(entry->GetOffered(), (std::vector<uint32_t>{3, 2}));
    // An id that is not listed gives the list's length, here 2, one past the last valid index.
    EXPECT_EQ(entry->RemoveOffered(9), 2);
    // Adding an id that is already listed returns its present index and makes no duplicate.
    EXPECT_EQ(entry->AddOffered(2), 1);
    model.OnMemberLeft(3);
    EXPECT_EQ(entry->GetOffered(), (std::vector<uint32_t>{2}));
    model.CancelOffers(entry);
    ASSERT_EQ(Count(EventId::CancelFileOffer), 1);
    EXPECT_EQ(static_cast<CancelFileOfferEvent*>(sent.back().Get())->count, 1);
    EXPECT_TRUE(entry->GetOffered().empty());
    std::vector<uint32_t> many;
    // Five more than the list holds: the surplus is dropped, and the event carries the same 20 as
    // the entry.
    for (uint32_t id = 1; id <= 25; ++id)
        many.push_back(id);
    model.OfferFile(entry, many);
    EXPECT_EQ(entry->GetOffered().size(), 20u);
    EXPECT_EQ(static_cast<OfferFileEvent*>(sent.back().Get())->count, 20);
    const size_t before = sent.size();
    // Leaving the conference empties the lists without sending any cancellation.
    model.OnConferenceLeft();
    EXPECT_TRUE(entry->GetOffered().empty());
    EXPECT_EQ(sent.size(), before);
}

TEST(FtModelLifetime, DestroyingTheModelUnsharesWhatIsStillShared)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.File("a"), "a"));
    ASSERT_TRUE(WriteTextFile(dir.File("b"), "b"));
    // Lives outside the inner block because the model's destructor still calls the lambda that
    // counts here.
    int unshared = 0;
    {
        FtModel model([&unshared](const RefPtr<Event>& e)
                      { unshared += e->GetTypeId() == EventId::UnshareFile; },
                      [](uint32_t) { return std::string(); });
        int32_t error = 0;
        model.AddShare(dir.File("a"), error);
        // This share is cancelled at once and accounts for the first unshare. The destructor must
        // add exactly one more, for the other file, and none for the cancelled share or the
        // waiting offer.
        model.AddShare(dir.File("b"), error)->Cancel();
        model.AddOffer(FtmFileOfferedEvent(Specs(1, 3), kAlice));
        EXPECT_EQ(unshared, 1);
    }
    EXPECT_EQ(unshared, 2);
}

TEST(FtTextTest, Formats)
{
    // The unit is chosen before rounding, so 1048575 bytes, just under 1024 kB, show as "1024.0
    // kB". MB is the largest unit seen here, and numbers below ten get a leading blank in kB and
    // MB.
    const std::map<int64_t, std::string> sizes = {{0, "0 B"},           {1023, "1023 B"},
                                                  {1024, " 1.0 kB"},    {1048575, "1024.0 kB"},
                                                  {1048576, " 1.0 MB"}, {1073741824, "1024.0 MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FtSizeText(bytes), text) << bytes;
    // A rate of 8000 makes 1.0 kB/s, while a size needs 1024 bytes for 1.0 kB. Zero and negative
    // rates give an empty text, and there is no padding.
    const std::map<int32_t, std::string> rates = {
        {8000, "1.0 kB/s"}, {80000, "10.0 kB/s"}, {0, ""}, {-5, ""}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(FtRateText(rate), text) << rate;
    // An empty file must not lead to a division by zero.
    EXPECT_EQ(FtProgressText(0, 0), "0.0%");
    // done x 100 of a file above ~43 MB overflowed 32 bits.
    EXPECT_EQ(FtProgressText(536870912, 1073741824), "50.0%");
    EXPECT_EQ(FtProgressText(1073741824, 1073741824), "100.0%");
    // The text is the pure sources, then the remaining ones in brackets: 3 sources with 2 pure
    // give "2(1)". The brackets go when nothing remains, and red is set when no source is pure.
    struct SourcesCase
    {
        int32_t sources, pure;
        const char* text;
        bool red;
    };
    for (const SourcesCase& c : {SourcesCase{3, 2, "2(1)", false}, SourcesCase{1, 0, "0(1)", true},
                                 SourcesCase{0, 0, "0", true}, SourcesCase{2, 2, "2", false}})
    {
        bool red = false;
        EXPECT_EQ(FtSourcesText(c.sources, c.pure, red), c.text);
        EXPECT_EQ(red, c.red) << c.text;
    }
}

TEST(FtTextTest, SaveNamesOfOfferedFilesAreSafe)
{
    // The name is what follows the last slash or backslash, without control and direction
    // characters and without leading dots and blanks; if nothing is left it becomes "file". So
    // "../../.bashrc" gives ".bashrc" and then "bashrc". One literal is split before its "a"
    // because the hex escape would otherwise take that letter as a further digit.
    const std::map<std::string, std::string> cases = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"dir\\evil.exe", "evil.exe"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"...", "file"},
        {"", "file"},
        {"folder/", "file"},
        {". .hidden", "hidden"},
        {"photo\xE2\x80\xAEgpj.exe", "photogpj.exe"}, // U+202E right-to-left override
        {"\xE2\x81\xA6"
         "a\xE2\x80\x8F.txt\xE2\x81\xA9",
         "a.txt"}, // isolate and mark
    };
    for (const auto& [offered, shown] : cases)
        EXPECT_EQ(FtSaveName(offered), shown) << offered;
    // 304 bytes go in and 128 come out.
    const std::string longName = FtSaveName(std::string(300, 'x') + ".txt");
    EXPECT_EQ(longName.size(), 128u);
    EXPECT_EQ(longName.find('/'), std::string::npos);
}

TEST(FtTextTest, EveryErrorCodeHasItsMessage)
{
    // Runs through all eight codes, so a message that leaves out the path or keeps an unfilled
    // placeholder is caught with its code.
    for (int32_t code = -8; code <= -1; ++code)
    {
        const std::string message = FtErrorMessage(code, "a.txt", "/tmp/a.txt");
        EXPECT_NE(message.find("a.txt"), std::string::npos) << code;
        EXPECT_NE(message.find("/tmp/a.txt"), std::string::npos) << code;
        EXPECT_EQ(message.find("%s"), std::string::npos) << code;
    }
    EXPECT_NE(FtErrorMessage(-7, "a", "b").find("1024"), std::string::npos);
    // Only a full disk brings in the system's own error text; code -4 below must not show it. An
    // unknown code such as -42 still yields a message, with its number in it.
    EXPECT_NE(FtErrorMessage(FtmError::kDiskFull, "a", "b").find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_NE(FtErrorMessage(-42, "a", "b").find("42"), std::string::npos);
    EXPECT_EQ(FtErrorMessage(-4, "a", "b").find(std::strerror(ENOSPC)), std::string::npos);
}
} // namespace
