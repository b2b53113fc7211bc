// Safe file access: a whole-file read tells a missing file from one that is there but must not
// be read (a link, a folder, a pipe, one past the bound), and a file written in parts replaces
// the old one only when committed, whole, with mode 0600.
#include "config/safe_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

int EntriesIn(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            count += name == "." || name == ".." ? 0 : 1;
        }
        closedir(dir);
    }
    return count;
}

TEST(SafeFile, AWholeFileReadTellsWhatIsThere)
{
    TempDir dir;
    const std::string file = dir.File("file");
    WriteTextFile(file, "0123456789");
    ASSERT_EQ(symlink(file.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
    struct Case
    {
        std::string path;
        uint64_t maxBytes;
        FileRead::Status status;
        FileRead::Problem problem;
    };
    const Case cases[] = {
        {file, 10, FileRead::Status::Read, FileRead::Problem::None},
        {file, 9, FileRead::Status::Failed, FileRead::Problem::TooLarge},
        {dir.File("missing"), 10, FileRead::Status::Missing, FileRead::Problem::None},
        {dir.File("link"), 10, FileRead::Status::Failed, FileRead::Problem::Link},
        {dir.File("pipe"), 10, FileRead::Status::Failed, FileRead::Problem::NotRegular},
        {dir.File("folder"), 10, FileRead::Status::Failed, FileRead::Problem::Folder},
        {file + "/below", 10, FileRead::Status::Failed, FileRead::Problem::System},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const FileRead read = ReadRegularFile(c.path, c.maxBytes); // a pipe must not be waited on
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.bytes, c.status == FileRead::Status::Read ? "0123456789" : "");
    }
    EXPECT_EQ(ReadRegularFile(file + "/below", 10).error, ENOTDIR);
}

TEST(SafeFile, AFileWrittenInPartsReplacesTheOldOneOnlyWhenCommitted)
{
    TempDir dir;
    const std::string file = dir.File("book.xml");
    WriteTextFile(file, "old");
    {
        AtomicFileWriter abandoned(file);
        ASSERT_TRUE(abandoned.IsGood());
        ASSERT_TRUE(abandoned.Write("new", 3));
    }
    // Not committed: the old file stays and no temporary file is left.
    EXPECT_EQ(ReadTextFile(file), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1);

    AtomicFileWriter writer(file);
    for (int part = 0; part < 1000; ++part)
    {
        const std::string line = "line " + std::to_string(part) + "\n";
        ASSERT_TRUE(writer.Write(line.data(), line.size()));
    }
    EXPECT_EQ(ReadTextFile(file), "old"); // nothing shows before the commit
    EXPECT_EQ(EntriesIn(dir.Path()), 2);  // the file and the one being written
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
    const std::string written = ReadTextFile(file);
    EXPECT_EQ(written.substr(0, 14), "line 0\nline 1\n");
    EXPECT_EQ(written.size(), 8890u);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(writer.Write("x", 1)); // a committed writer takes nothing more

    // A folder that cannot take the file: nothing is written and the writer says so.
    AtomicFileWriter nowhere(dir.File("missing/book.xml"));
    EXPECT_FALSE(nowhere.IsGood());
    EXPECT_FALSE(nowhere.Write("x", 1));
    EXPECT_FALSE(nowhere.Commit());
}

} // namespace
