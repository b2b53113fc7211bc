// Guards where a downloaded update is kept: a folder only its owner may enter (also one that
// was left open before), never a link in its place, and files made anew with exactly the mode
// asked (the program executable), without following a link planted at their name.
#include "gui/update/update_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/file_io.h"
#include "support/temp_dir.h"

namespace
{

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(UpdateFilesTest, TheFolderIsPrivateAndNoLink)
{
    TempDir dir;
    const std::string folder = dir.File("update");
    ASSERT_TRUE(MakePrivateFolder(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);
    // One left open by an earlier version is closed.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_TRUE(MakePrivateFolder(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);
    // A link in a folder's place is refused, and what it points to keeps its mode.
    const std::string elsewhere = dir.File("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    const std::string planted = dir.File("planted");
    ASSERT_EQ(symlink(elsewhere.c_str(), planted.c_str()), 0);
    EXPECT_FALSE(MakePrivateFolder(planted));
    EXPECT_EQ(ModeOf(elsewhere), 0755u);
    // A file in its place too.
    ASSERT_TRUE(WriteTextFile(dir.File("file"), "x"));
    EXPECT_FALSE(MakePrivateFolder(dir.File("file")));
    EXPECT_EQ(UpdateDownloadFolder("/data", 2787), "/data/update/selvane_opal_1.5.1.20.2787");
}

TEST(UpdateFilesTest, FilesAreMadeAnewWithTheirModeAndFollowNoLink)
{
    TempDir dir;
    const std::string program = dir.File("vorlan");
    ASSERT_TRUE(WriteNewFile(program, "first", 0700));
    EXPECT_EQ(ReadTextFile(program), "first");
    EXPECT_EQ(ModeOf(program), 0700u); // executable, for this user only
    // An earlier attempt's file is replaced.
    ASSERT_TRUE(WriteNewFile(program, "second", 0700));
    EXPECT_EQ(ReadTextFile(program), "second");
    // A link planted at the name is replaced, not written through.
    const std::string victim = dir.File("victim");
    ASSERT_TRUE(WriteTextFile(victim, "keep"));
    const std::string signature = dir.File("vorlan.sig");
    ASSERT_EQ(symlink(victim.c_str(), signature.c_str()), 0);
    ASSERT_TRUE(WriteNewFile(signature, "sig", 0600));
    EXPECT_EQ(ReadTextFile(victim), "keep");
    EXPECT_EQ(ReadTextFile(signature), "sig");
    EXPECT_EQ(ModeOf(signature), 0600u);
    // Nothing is left behind where it cannot be written.
    EXPECT_FALSE(WriteNewFile(dir.File("missing/vorlan"), "x", 0700));
}

} // namespace
