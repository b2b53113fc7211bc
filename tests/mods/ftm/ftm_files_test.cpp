// File access under the file transfer: positioned reads and writes, size limits, content and request ids,
// fragment checks, name cutting, received-name checks, tail copies, the verified rename that never writes
// through what is planted under the temporary name, a full disk told apart, and the compressor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mods/ftm/ftm_compressor.h"
#include "mods/ftm/ftm_fragment_table.h"
#include "mods/ftm/real_file.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

// Two lowercase digits per byte, high half first, so 0x4E gives "4e". Request ids can then be
// compared with digests written as text.
std::string Hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

TEST(FtmCrc32, IsTheCrcOfIeee8023)
{
    const std::string check = "123456789";
    // 0xCBF43926 is the published check value of this CRC for the nine digits, so a wrong
    // polynomial, bit order or final inversion shows up here.
    EXPECT_EQ(Crc32::Of(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    Crc32 crc; // fed in two parts, the register carries over
    crc.Update(reinterpret_cast<const uint8_t*>(check.data()), 4);
    // Update() returns the CRC of everything fed so far, not of the last part: 4 bytes and then 5
    // must equal the nine taken at once.
    EXPECT_EQ(crc.Update(reinterpret_cast<const uint8_t*>(check.data()) + 4, 5), 0xCBF43926u);
    // With length 0 the pointer is not read, so null is allowed, and the CRC of nothing is 0.
    EXPECT_EQ(Crc32::Of(nullptr, 0), 0u);
}

TEST(FtmFragmentTable, FragmentArithmeticOfFileSizes)
{
    struct Case
    {
        int32_t size;
        int32_t count;
        int32_t lastLength;
    };
    // The count is the size divided by 1280, rounded up, and the last fragment takes what remains.
    // 3000 bytes make 1280 + 1280 + 440, so 3 fragments. An exact multiple such as 2560 ends in a
    // full fragment, not in an empty one.
    const Case cases[] = {{1, 1, 1},    {1279, 1, 1279}, {1280, 1, 1280},
                          {1281, 2, 1}, {2560, 2, 1280}, {3000, 3, 440}};
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        RealFile file(dir.File("missing")); // nothing on disk yet: no CRC is read
        FtmFileID id;
        id.size = c.size;
        FtmFragmentTable table;
        ASSERT_EQ(table.Build(id, file), 0);
        EXPECT_EQ(table.GetFragmentCount(), c.count);
        EXPECT_EQ(table.GetFragmentLength(static_cast<uint32_t>(c.count - 1)), c.lastLength);
        // With a single fragment the first is also the last and may be short, as with size 1, so
        // the full length is expected only from two fragments up.
        if (c.count > 1)
        {
            EXPECT_EQ(table.GetFragmentLength(0), 1280);
        }
    }
}

TEST(FtmFragmentTable, RecordsTheWholeFragmentsOnDiskAndRefusesALongerFile)
{
    TempDir dir;
    std::string content(3000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    // 2600 is 2 * 1280 + 40, so the third fragment has 40 of its 440 bytes on disk.
    ASSERT_TRUE(WriteTextFile(dir.File("part"), content.substr(0, 2600))); // two whole fragments and a piece
    RealFile file(dir.File("part"));
    FtmFileID id;
    id.size = 3000;
    FtmFragmentTable table;
    ASSERT_EQ(table.Build(id, file), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    EXPECT_EQ(table.GetCrc(0), Crc32::Of(bytes, 1280));
    EXPECT_EQ(table.GetCrc(1), Crc32::Of(bytes + 1280, 1280));
    EXPECT_EQ(table.GetCrc(2), 0u); // the piece is not a whole fragment

    id.size = 2000; // the file on disk is longer than the content
    // 2600 bytes on disk cannot be a beginning of a 2000-byte content. The failed Build() also
    // drops the three fragments of the earlier successful one, so no stale table stays behind.
    EXPECT_EQ(table.Build(id, file), FtmError::kCrcError);
    EXPECT_EQ(table.GetFragmentCount(), 0);
}

TEST(FtmRealFile, WritesAtTheOffsetNotAtTheEnd)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.File("f"), "0123456789"));
    RealFile file(dir.File("f"));
    const uint8_t patch[] = {'a', 'b'};
    // The arguments are bytes, offset and length. Offset 2 replaces '2' and '3' in place, so the
    // size stays 10; an appending write would give 12.
    ASSERT_EQ(file.Write(patch, 2, 2), 0);
    int32_t size = 0;
    ASSERT_EQ(file.GetSize(size), 0);
    EXPECT_EQ(size, 10);
    // The file ends at 10 and the write starts at 12, so bytes 10 and 11 read back as zeros and
    // the size becomes 12 + 2 = 14.
    ASSERT_EQ(file.Write(patch, 12, 2), 0); // past the end: a gap, then the bytes
    ASSERT_EQ(file.GetSize(size), 0);
    EXPECT_EQ(size, 14);
    file.Close();
    // The length 14 is needed because the text holds zero bytes: without it the string would end
    // after "01ab456789".
    EXPECT_EQ(ReadTextFile(dir.File("f")), std::string("01ab456789\0\0ab", 14));

    uint8_t back[4] = {};
    // This read follows Close(), so a RealFile must open its path again when it is next used.
    ASSERT_EQ(file.Read(back, 1, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 3), "1ab");
    // Bytes 12 to 15 are asked for and the file ends at 14. A read gives all the bytes or an
    // error, never a short count.
    EXPECT_EQ(file.Read(back, 12, 4), FtmError::kReadFailed); // runs past the end
}

TEST(FtmRealFile, OpenErrorsAndTheOneGibibyteLimit)
{
    TempDir dir;
    RealFile missing(dir.File("missing"));
    // Starts at a value other than 0 so that the check below proves GetSize() clears it on
    // failure.
    int32_t size = 5;
    EXPECT_EQ(missing.GetSize(size), FtmError::kOpenReadFailed);
    EXPECT_EQ(size, 0);
    uint8_t byte = 0;
    EXPECT_EQ(missing.Read(&byte, 0, 1), FtmError::kOpenReadFailed);
    // The parent folders do not exist. Creating the file on the first write does not create them,
    // so the open itself fails.
    RealFile unwritable(dir.File("no/such/folder"));
    EXPECT_EQ(unwritable.Write(&byte, 0, 1), FtmError::kOpenWriteFailed);

    struct Case
    {
        off_t size;
        int32_t expected;
    };
    // The limit is inclusive: 0x40000000 bytes, exactly 1 GiB, pass and one byte more is refused.
    for (const Case c : {Case{0x40000000, 0}, Case{0x40000001, FtmError::kTooLarge}})
    {
        const std::string path = dir.File("big" + std::to_string(c.size));
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Only the length is set and no data is written, so the test does not have to fill a
        // gibibyte of disk.
        ASSERT_EQ(ftruncate(fd, c.size), 0); // sparse
        close(fd);
        RealFile big(path);
        EXPECT_EQ(big.GetSize(size), c.expected) << c.size;
    }
}

TEST(FtmRealFile, CreatesFilesPrivateToTheUser)
{
    TempDir dir;
    RealFile file(dir.File("new"));
    const uint8_t byte = 1;
    ASSERT_EQ(file.Write(&byte, 0, 1), 0);
    struct stat info;
    ASSERT_EQ(stat(dir.File("new").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode. Group and others must have no access at
    // all, whatever looser umask the test runs under.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FtmFileIds, ContentIdIsMd5AndSize)
{
    TempDir dir;
    struct Case
    {
        std::string content;
        const char* md5;
    };
    // An empty file is valid content: its id is the MD5 of no input together with size 0, not an
    // error.
    const Case cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                          {"abc", "900150983cd24fb0d6963f7d28e17f72"}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteTextFile(dir.File("c"), c.content));
        RealFile file(dir.File("c"));
        FtmFileID id;
        ASSERT_EQ(file.ComputeFileID(id), 0);
        EXPECT_EQ(id.Md5Hex(), c.md5);
        EXPECT_EQ(id.size, static_cast<int32_t>(c.content.size()));
    }
    // Across the 16384-byte reading blocks: one million 'a' (a known digest).
    ASSERT_TRUE(WriteTextFile(dir.File("m"), std::string(1000000, 'a')));
    // A million bytes are 61 blocks of 16384 and a last one of 576, so both the carry between
    // blocks and the short final block are covered.
    RealFile million(dir.File("m"));
    FtmFileID id;
    ASSERT_EQ(million.ComputeFileID(id), 0);
    EXPECT_EQ(id.Md5Hex(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(FtmFileIds, RequestIdIsMd5OfTheIdBytesAndTheMember)
{
    FtmFileID id;
    for (int i = 0; i < 16; ++i)
        id.md5[i] = static_cast<uint8_t>(i);
    // 1281 is 5 * 256 + 1, so two of its bytes are non-zero and a wrong byte order would change
    // the digest.
    id.size = 1281;
    // MD5 over 00..0F, 01 05 00 00 (1281), then the member id little-endian.
    const FtmFileRequestID seven(id, 7);
    const FtmFileRequestID eight(id, 8);
    EXPECT_EQ(Hex(seven.bytes, 16), "46dd1b4917d9c25537d89676fdb105dd");
    EXPECT_EQ(Hex(eight.bytes, 16), "3f38bac85a8fabe05b3db3d4d0c79b1a");
    // Two members asking for the same content get different request ids, while the same id and
    // member give the same one each time.
    EXPECT_FALSE(seven.Equals(eight));
    EXPECT_TRUE(seven.Equals(FtmFileRequestID(id, 7)));
}

TEST(FtmFileSpecs, NameCutKeepsTheExtension)
{
    const std::string a200(200, 'a');
    struct Case
    {
        std::string name;
        std::string expected;
    };
    // The limit is 128 characters, extension included: 200 letters and ".txt" keep 124 + 4. An
    // extension that is itself too long cannot be kept, so "bbbbbbbbbb." and its 200 letters are
    // simply cut after 128.
    const Case cases[] = {
        {"short.txt", "short.txt"},
        {std::string(128, 'n'), std::string(128, 'n')},
        {a200 + ".txt", std::string(124, 'a') + ".txt"},
        {a200, std::string(128, 'a')},
        {std::string(10, 'b') + "." + a200, (std::string(10, 'b') + "." + a200).substr(0, 128)},
        // Characters, not bytes: 130 two-byte letters and ".txt".
        {[]
         {
             // This name has 134 characters in 264 bytes. The expected one has 124 letters and the
             // extension, 128 characters in 252 bytes; a cut by bytes would keep far fewer letters
             // and could split one in half.
             std::string s;
             for (int i = 0; i < 130; ++i)
                 s += "\xC3\xA9";
             return s + ".txt";
         }(),
         []
         {
             std::string s;
             for (int i = 0; i < 124; ++i)
                 s += "\xC3\xA9";
             return s + ".txt";
         }()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FtmFileSpecs(4, c.name).name, c.expected) << c.name;
    }
    // The constructor is given only a number and a name; the remaining fields must come out with
    // these fixed values.
    const FtmFileSpecs built(4, "a.txt");
    EXPECT_EQ(built.priority, 0x80000000u);
    EXPECT_EQ(built.tag, 0u);
    EXPECT_EQ(built.flags, 0u);
    EXPECT_EQ(built.local, 1);
}

TEST(FtmReceivedName, OnlyPlainBaseNamesPass)
{
    struct Case
    {
        std::string name;
        bool accepted;
    };
    // Separators of both kinds, control characters and broken UTF-8 are refused. C2 85 is the
    // valid encoding of control U+0085, so bytes must be decoded before they are judged. C0 AF
    // would decode to 0x2F, which is '/', so a decoder that accepts overlong forms would let a
    // separator through.
    const Case cases[] = {
        {"report.pdf", true},
        {"\xC3\xA9t\xC3\xA9.txt", true},
        {std::string(128, 'x'), true},
        {std::string(129, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../etc/passwd", false},
        {"dir/file", false},
        {"/abs", false},
        {"back\\slash", false},
        {"line\nbreak", false},
        {"tab\tname", false},
        {"del\x7F", false},
        {"c1\xC2\x85", false},
        {"bad\xFF", false},
        {"cut\xC3", false},
        {"overlong\xC0\xAFslash", false}, // '/' in an overlong form
        {"surrogate\xED\xA0\x80", false}, // U+D800
        {"\xF0\x9F\x98\x80.png", true},   // four bytes, above the BMP
    };
    for (const Case& c : cases)
    {
        std::string reason;
        const std::string result = CheckReceivedFileName(c.name, reason);
        // A non-empty result means accepted, and the reason is filled exactly when the name is
        // refused.
        EXPECT_EQ(!result.empty(), c.accepted) << c.name;
        EXPECT_EQ(reason.empty(), c.accepted) << c.name;
    }
}

// An offered "invoice<RLO>fdp.exe" shows as "invoiceexe.pdf": the name written drops every
// bidirectional formatting character, and one of nothing else is refused.
TEST(FtmReceivedName, BidirectionalControlsAreDropped)
{
    struct Case
    {
        std::string name;
        std::string written; // empty: refused
    };
    // Some literals are split because a hex escape takes every hex digit that follows: "\xAE"
    // directly before "fdp" would swallow the 'f'. The last case fixes the order of work: the name
    // must be cleaned before it is checked, or U+202E followed by ".." would pass and be written
    // as "..".
    const Case cases[] = {
        {"invoice\xE2\x80\xAE"
         "fdp.exe",
         "invoicefdp.exe"}, // U+202E
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD"
         "a.txt",
         "a.txt"}, // U+202A..U+202D
        {"\xE2\x81\xA6"
         "b\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9.txt",
         "b.txt"},                                  // U+2066..U+2069
        {"c\xE2\x80\x8E\xE2\x80\x8F.txt", "c.txt"}, // U+200E, U+200F
        {"\xE2\x80\x8Dj.txt", "\xE2\x80\x8Dj.txt"}, // U+200D stays
        {"\xE2\x80\xAE", ""},                       // nothing else: refused
        {"\xE2\x80\xAE..", ""},                     // ".." once cleaned: refused
    };
    for (const Case& c : cases)
    {
        std::string reason;
        EXPECT_EQ(CheckReceivedFileName(c.name, reason), c.written) << c.name;
        // Dropping characters is not a refusal: the reason stays empty as long as a usable name is
        // left.
        EXPECT_EQ(reason.empty(), !c.written.empty()) << c.name;
    }
}

TEST(FtmCopyFileTail, CopiesOnlyWhatTheTargetLacks)
{
    TempDir dir;
    std::string content(10000, '\0');
    // The pattern shows a tail taken from the wrong place: byte 5000 is 5000 * 13 + 1 = 65001, low
    // byte 233, while byte 0 is 1.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + 1);
    ASSERT_TRUE(WriteTextFile(dir.File("source"), content));
    struct Case
    {
        std::string target;
        std::string expected;
    };
    // The target's size decides where copying starts: at 0, at 5000, or not at all when it is as
    // long as the source or longer. A longer target is left as it is and still counts as success.
    const Case cases[] = {
        {"", content},
        {content.substr(0, 5000), content},
        {content, content},
        {content + "more", content + "more"}, // longer: nothing copied
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteTextFile(dir.File("target"), c.target));
        RealFile source(dir.File("source"));
        RealFile target(dir.File("target"));
        // Set to the opposite of what is expected, so the call has to write the flag on success
        // too.
        bool sourceFailed = true;
        EXPECT_EQ(CopyFileTail(target, source, sourceFailed), 0);
        EXPECT_FALSE(sourceFailed);
        target.Close();
        EXPECT_EQ(ReadTextFile(dir.File("target")), c.expected) << c.target.size();
    }
    RealFile missing(dir.File("missing"));
    RealFile target(dir.File("target"));
    bool sourceFailed = false;
    EXPECT_EQ(CopyFileTail(target, missing, sourceFailed), FtmError::kOpenReadFailed);
    // The flag tells which side failed, since an error code alone does not say whether the source
    // or the target caused it.
    EXPECT_TRUE(sourceFailed);
}

TEST(FtmDownloadFile, RenamedOnlyOnCommitAndNeverOverAnExistingFile)
{
    TempDir dir;
    FtmFileID id;
    id.md5[0] = 0xAB;
    id.size = 3;
    DownloadFile download(dir.File("got.txt"), id);
    // The temporary file lies in the folder of the final name, so the commit can be a rename
    // within one file system. Its name comes from the content id and not from the final name.
    EXPECT_EQ(download.GetPath(), DownloadFile::TemporaryPath(dir.Path(), id));
    EXPECT_NE(download.GetPath().find(id.Md5Hex()), std::string::npos);
    const uint8_t bytes[] = {'x', 'y', 'z'};
    ASSERT_EQ(download.Write(bytes, 0, 3), 0);
    EXPECT_NE(access(dir.File("got.txt").c_str(), F_OK), 0); // not visible before the commit
    ASSERT_EQ(download.Commit(), 0);
    EXPECT_EQ(ReadTextFile(dir.File("got.txt")), "xyz");
    // The commit moves the file, so nothing stays under the temporary name. The second download
    // below has the same id and folder and therefore uses that same name again.
    EXPECT_NE(access(DownloadFile::TemporaryPath(dir.Path(), id).c_str(), F_OK), 0);

    ASSERT_TRUE(WriteTextFile(dir.File("taken.txt"), "the user's own file"));
    DownloadFile second(dir.File("taken.txt"), id);
    ASSERT_EQ(second.Write(bytes, 0, 3), 0);
    // A plain POSIX rename() silently replaces its target, so Commit() has to refuse a name that
    // is taken.
    EXPECT_EQ(second.Commit(), FtmError::kWriteFailed);
    EXPECT_EQ(ReadTextFile(dir.File("taken.txt")), "the user's own file");
    EXPECT_EQ(ReadTextFile(DownloadFile::TemporaryPath(dir.Path(), id)), "xyz"); // kept, not lost
}

TEST(FtmDownloadFile, NeverWritesThroughWhatIsPlantedUnderItsTemporaryName)
{
    // Anybody who reads an offer can predict the temporary name: what is found there is
    // written only when it is a plain file of this user with that one name.
    TempDir dir;
    TempDir outside;
    FtmFileID id;
    id.md5[0] = 0xCD;
    id.size = 3;
    const std::string temporary = DownloadFile::TemporaryPath(dir.Path(), id);
    const std::string victim = outside.File("victim");
    const std::string absent = outside.File("absent");
    struct Case
    {
        const char* name;
        std::function<bool()> plant;
    };
    // Each plant fails in its own way if merely opened for writing. Creating through a link to a
    // missing file would make that file elsewhere. A hard link looks like a plain file and shows
    // only in its link count. Opening a pipe for writing normally waits for a reader, so the
    // refusal must also not hang.
    const Case cases[] = {
        {"link to a file", [&] { return symlink(victim.c_str(), temporary.c_str()) == 0; }},
        {"link to a missing file", [&] { return symlink(absent.c_str(), temporary.c_str()) == 0; }},
        {"hard link to a file", [&] { return link(victim.c_str(), temporary.c_str()) == 0; }},
        {"pipe", [&] { return mkfifo(temporary.c_str(), 0600) == 0; }},
        {"folder", [&] { return mkdir(temporary.c_str(), 0700) == 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextFile(victim, "the user's own file"));
        ASSERT_TRUE(c.plant());
        DownloadFile download(dir.File("got.txt"), id);
        const uint8_t bytes[] = {'x', 'y', 'z'};
        // The refusal comes from the open, before any byte is written; the next two checks confirm
        // that the link targets were neither changed nor created.
        EXPECT_EQ(download.Write(bytes, 0, 3), FtmError::kOpenWriteFailed);
        EXPECT_EQ(ReadTextFile(victim), "the user's own file");
        EXPECT_NE(access(absent.c_str(), F_OK), 0);
        // A failed write must not leave a download that can still be committed, or the planted
        // object could end up under the final name.
        EXPECT_NE(download.Commit(), 0);
        EXPECT_NE(access(dir.File("got.txt").c_str(), F_OK), 0);
        // The name must be free for the next case, whose plant would otherwise fail. unlink() does
        // not remove a folder, hence the rmdir().
        if (unlink(temporary.c_str()) != 0)
            rmdir(temporary.c_str());
    }
    // A plain file left by an earlier run of the download is resumed into.
    ASSERT_TRUE(WriteTextFile(temporary, "x"));
    // Gives the file the mode that RealFile uses for files it creates, as one left by an earlier
    // run would have.
    chmod(temporary.c_str(), 0600);
    DownloadFile resumed(dir.File("got.txt"), id);
    const uint8_t rest[] = {'y', 'z'};
    // Writing starts at offset 1, so the 'x' already on disk is kept and the commit yields "xyz".
    EXPECT_EQ(resumed.Write(rest, 1, 2), 0);
    EXPECT_EQ(resumed.Commit(), 0);
    EXPECT_EQ(ReadTextFile(dir.File("got.txt")), "xyz");
}

TEST(FtmDownloadFile, ARefusedNameIsNeverWritten)
{
    TempDir dir;
    FtmFileID id;
    id.size = 1;
    // The control character case is split so that 'b' is not read as part of the hex escape.
    const std::vector<std::string> names = {"",
                                            "..",
                                            ".",
                                            "a\x01"
                                            "b",
                                            "a\\b",
                                            std::string(129, 'n')};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // Joined by hand so that the final name is exactly the one listed, even when it is empty
        // and the path ends in a slash.
        DownloadFile download(dir.Path() + "/" + name, id);
        const uint8_t byte = 'x';
        EXPECT_EQ(download.Write(&byte, 0, 1), FtmError::kOpenWriteFailed);
        EXPECT_NE(download.Commit(), 0);
        // The name is judged before anything is created: not even a temporary file may appear for
        // a name that could never be committed.
        EXPECT_NE(access(DownloadFile::TemporaryPath(dir.Path(), id).c_str(), F_OK), 0);
    }
    // The same folder and id work with an acceptable name, so the failures above come from the
    // names alone.
    DownloadFile fine(dir.File("fine.txt"), id);
    const uint8_t byte = 'x';
    EXPECT_EQ(fine.Write(&byte, 0, 1), 0);
}

TEST(FtmRealFile, AFullDiskIsToldApartFromOtherWriteFailures)
{
    // On Linux this device opens normally but fails each write with ENOSPC, which gives a full
    // disk without filling one.
    RealFile full("/dev/full");
    const uint8_t bytes[16] = {};
    EXPECT_EQ(full.Write(bytes, 0, sizeof bytes), FtmError::kDiskFull);
}

TEST(FtmCompressor, RoundTripsAndRefusesWhatDoesNotFit)
{
    FtmCompressor& compressor = FtmCompressor::GetInstance();
    std::vector<uint8_t> text(1280);
    // The phrase is 14 characters long and repeats about 91 times in 1280 bytes, so it packs well
    // below the 200 bytes checked later.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("file transfer "[i % 14]);
    ASSERT_TRUE(compressor.Compress(text.data(), text.size()));
    // Copied out because GetOutput() serves both directions: the Decompress() below puts its
    // result where the packed bytes were read from.
    const std::vector<uint8_t> packed(compressor.GetOutput(),
                                      compressor.GetOutput() + compressor.GetOutputLength());
    EXPECT_LT(packed.size(), 200u);
    ASSERT_TRUE(compressor.Decompress(packed.data(), packed.size()));
    EXPECT_EQ(
        std::vector<uint8_t>(compressor.GetOutput(), compressor.GetOutput() + compressor.GetOutputLength()),
        text);
    // Taken after one full round, when the buffers for both directions exist. A second round of
    // the same size must not raise the count.
    const size_t blocks = compressor.GetBlockCount();
    ASSERT_TRUE(compressor.Compress(text.data(), text.size()));
    ASSERT_TRUE(compressor.Decompress(packed.data(), packed.size()));
    EXPECT_EQ(compressor.GetBlockCount(), blocks); // the work buffers are reused

    // A fixed seed gives the same noise on each run. Random bytes do not shrink, and Compress()
    // then reports false instead of handing out something that does not fit.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(1280);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    EXPECT_FALSE(compressor.Compress(noise.data(), noise.size()));
    EXPECT_FALSE(compressor.Decompress(packed.data(), packed.size() - 5)); // truncated stream
    std::vector<uint8_t> damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    // Flipped bits may still decode, so either a failure or a different text is accepted; only
    // success with the original text is ruled out. The output is looked at only after Decompress()
    // has succeeded.
    EXPECT_FALSE(compressor.Decompress(damaged.data(), damaged.size()) &&
                 std::vector<uint8_t>(compressor.GetOutput(),
                                      compressor.GetOutput() + compressor.GetOutputLength()) == text);
    // Ends the shared instance, so the reference taken at the start must not be used after this.
    FtmCompressor::DestroyInstance();
}

} // namespace
