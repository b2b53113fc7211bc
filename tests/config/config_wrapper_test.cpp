// Guards the ini file image: unreadable files told apart from missing ones, malformed lines,
// atomic replacement with mode 0600, kiosk mode, moving files aside and confined paths.
#include "config/config_wrapper.h"

#include "config_test_support.h"

using namespace config_test;

namespace
{

// Gives the tests one ini path, file.ini, in the test's own data directory. Nothing creates that
// file in advance, so a test that needs one writes it before calling Open.
class ConfigWrapperTest : public DataDirectoryTest
{
protected:
    // The base SetUp has to run first: it points XDG_DATA_HOME at the fresh temporary folder that
    // the data directory asked for here depends on.
    void SetUp() override
    {
        DataDirectoryTest::SetUp();
        folder_ = Config::GetDataDirectory();
        path_ = folder_ + "/file.ini";
    }

    // Opens path_ and checks the outcome. A mismatch doesn't end the test, and the wrapper is
    // handed back whatever the outcome was. The result starts as Read, so Missing or Unreadable
    // can only come from Open itself.
    std::unique_ptr<ConfigWrapper> Open(ConfigWrapper::OpenResult expected)
    {
        ConfigWrapper::OpenResult result = ConfigWrapper::OpenResult::Read;
        auto wrapper = ConfigWrapper::Open(path_, &result);
        EXPECT_EQ(result, expected);
        return wrapper;
    }

    std::string folder_;
    std::string path_;
};

TEST_F(ConfigWrapperTest, MissingReadAndUnreadableFiles)
{
    // This has to precede the rows, since the first of them creates the file.
    Open(ConfigWrapper::OpenResult::Missing);
    const struct
    {
        std::string bytes;
        ConfigWrapper::OpenResult expected;
        // Null skips the lookup, both for unreadable rows and for the empty file, which counts as
        // read but has no g/k.
        const char* value; // of g/k when read
    } rows[] = {
        {"[g]\nk=v\n", ConfigWrapper::OpenResult::Read, "v"},
        {"\xEF\xBB\xBF[g]\nk=v\n", ConfigWrapper::OpenResult::Read, "v"},
        {"", ConfigWrapper::OpenResult::Read, nullptr},
        {"[g]\nk=J\xFCrgen\n", ConfigWrapper::OpenResult::Read,
         "J\xC3\xBCrgen"}, // Latin-1, as the toolkit reads it
        {std::string("[g]\nk=\0v\n", 8), ConfigWrapper::OpenResult::Unreadable, nullptr},
        {"[g]\nk=v\nm=cut in the mid", ConfigWrapper::OpenResult::Unreadable, nullptr},
        {"[g]\nno setting\n\nneither\n", ConfigWrapper::OpenResult::Unreadable, nullptr}, // all malformed
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.bytes);
        WriteFile(path_, row.bytes);
        auto wrapper = Open(row.expected);
        if (row.value != nullptr)
        {
            std::string value;
            EXPECT_TRUE(wrapper->ReadText("g/k", &value));
            EXPECT_EQ(value, row.value);
        }
    }
    // A folder in the file's place exists but has no text to read, so it must be reported as
    // Unreadable and not as Missing.
    mkdir((folder_ + "/dir.ini").c_str(), 0700);
    ConfigWrapper::OpenResult result = ConfigWrapper::OpenResult::Read;
    ConfigWrapper::Open(folder_ + "/dir.ini", &result);
    EXPECT_EQ(result, ConfigWrapper::OpenResult::Unreadable);
}

// Zero bytes make a plain file unreadable, but here the byte order mark announces two-byte text,
// and the value must come back as the plain "v".
TEST_F(ConfigWrapperTest, WideTextWithAByteOrderMarkIsRead)
{
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[g]\nk=v\n"))
    {
        // Little-endian order, low byte first: "[" becomes 5B 00. The zero is added as a char
        // because appending the literal "\0" would add nothing.
        utf16 += c;
        utf16 += '\0';
    }
    WriteFile(path_, utf16);
    auto wrapper = Open(ConfigWrapper::OpenResult::Read);
    std::string value;
    EXPECT_TRUE(wrapper->ReadText("g/k", &value));
    EXPECT_EQ(value, "v");
}

TEST_F(ConfigWrapperTest, FlushReplacesTheFileAtomicallyWithMode0600)
{
    // The mode 0644 shows whether the file was replaced: it must survive the first Flush, which
    // has nothing to write, and become 0600 after the second.
    WriteFile(path_, "[g]\nold=1\n", 0644);
    auto wrapper = Open(ConfigWrapper::OpenResult::Read);
    EXPECT_TRUE(wrapper->Flush()); // nothing changed: the file is left alone
    EXPECT_EQ(FileMode(path_), 0644u);
    EXPECT_TRUE(ConfigWrapper::WriteInt(wrapper.get(), "g/new", 2));
    EXPECT_TRUE(ConfigWrapper::WriteBool(wrapper.get(), "h/flag", true));
    EXPECT_TRUE(wrapper->Flush());
    // The new entry joins the end of its existing group, the unknown group h is added after it,
    // and true is stored as 1.
    EXPECT_EQ(ReadTextFile(path_), "[g]\nold=1\nnew=2\n[h]\nflag=1\n");
    EXPECT_EQ(FileMode(path_), 0600u);
    auto entries = Snapshot(folder_);
    EXPECT_EQ(entries.size(), 1u); // no temporary file left behind
}

TEST_F(ConfigWrapperTest, WritesDoNothingWithoutAWrapperOrInKioskMode)
{
    EXPECT_FALSE(ConfigWrapper::WriteString(nullptr, "g/k", "v"));
    auto wrapper = Open(ConfigWrapper::OpenResult::Missing);
    kioskMode = true;
    EXPECT_FALSE(ConfigWrapper::WriteString(wrapper.get(), "g/k", "v"));
    EXPECT_FALSE(ConfigWrapper::DeleteKey(wrapper.get(), "g/k"));
    EXPECT_TRUE(wrapper->Flush());
    // The wrapper is destroyed while kiosk mode is still on, so the check for the file also covers
    // its destruction.
    wrapper.reset();
    kioskMode = false;
    EXPECT_FALSE(Exists(path_));
}

// These entries stand before any group line, so their keys have no group part. A decimal comma is
// accepted: 0,5 reads as 0.5.
TEST_F(ConfigWrapperTest, DoubleReading)
{
    WriteFile(path_, "a=0.5\nb=0,5\nc=x\nd=1e3\n");
    auto wrapper = Open(ConfigWrapper::OpenResult::Read);
    const struct
    {
        const char* key;
        bool found;
        double expected;
    } rows[] = {
        {"a", true, 0.5}, {"b", true, 0.5}, {"c", false, 7}, {"d", true, 1000}, {"missing", false, 7}};
    for (const auto& row : rows)
    {
        // Starting at 0 shows that the 7 for "c" and "missing" was stored by the call, which still
        // returns false.
        double value = 0;
        EXPECT_EQ(wrapper->ReadDoubleDefault(row.key, &value, 7), row.found) << row.key;
        EXPECT_DOUBLE_EQ(value, row.expected) << row.key;
        // ReadDouble has no default and must leave its target alone on failure; 42 differs from
        // every value in the rows.
        double untouched = 42;
        EXPECT_EQ(wrapper->ReadDouble(row.key, &untouched), row.found) << row.key;
        if (!row.found)
        {
            EXPECT_DOUBLE_EQ(untouched, 42) << row.key;
        }
    }
}

TEST_F(ConfigWrapperTest, DeletingEntriesAndGroups)
{
    WriteFile(path_, "[g]\nk=1\n[g/sub]\nx=2\n");
    auto wrapper = Open(ConfigWrapper::OpenResult::Read);
    EXPECT_TRUE(ConfigWrapper::DeleteKey(wrapper.get(), "g/k"));
    // The same call takes a group: g/sub goes together with its entry x. A name that is neither
    // entry nor group returns false.
    EXPECT_TRUE(ConfigWrapper::DeleteKey(wrapper.get(), "g/sub"));
    EXPECT_FALSE(ConfigWrapper::DeleteKey(wrapper.get(), "g/none"));
    EXPECT_FALSE(wrapper->HasEntryKey("g/sub/x"));
    EXPECT_FALSE(wrapper->HasEntryKey("g/k"));
}

TEST_F(ConfigWrapperTest, MoveAsideNumbersItsCopies)
{
    WriteFile(path_, "one");
    EXPECT_EQ(MoveFileAside(path_), path_ + ".bad");
    // The first copy still holds the name ending in .bad, so the next gets .bad2, and the contents
    // below show that neither overwrote the other.
    WriteFile(path_, "two");
    EXPECT_EQ(MoveFileAside(path_), path_ + ".bad2");
    EXPECT_EQ(ReadTextFile(path_ + ".bad"), "one");
    EXPECT_EQ(ReadTextFile(path_ + ".bad2"), "two");
    // An empty result means nothing was moved, here because the file is missing and below because
    // the path is a folder, which must stay in place.
    EXPECT_EQ(MoveFileAside(folder_ + "/none.ini"), "");
    mkdir((folder_ + "/folder.ini").c_str(), 0700);
    EXPECT_EQ(MoveFileAside(folder_ + "/folder.ini"), "");
    EXPECT_TRUE(Exists(folder_ + "/folder.ini"));
}

// The rule looks at whole path components: "/..hidden" passes because only a component that is
// exactly ".." is refused. A doubled or trailing slash fails for its empty component, and "/\xFF"
// is not valid UTF-8.
TEST(ConfinedPathTest, OnlyPathsBelowTheDataDirectory)
{
    const struct
    {
        const char* path;
        bool confined;
    } rows[] = {
        {"/vorlan_config.ini", true},
        {"/profile/profile2.ini", true},
        {"/contacts/addressbook.xml", true},
        {"", false},
        {"relative.ini", false},
        {"/../etc/passwd", false},
        {"/profile/../../x", false},
        {"/a//b", false},
        {"/a/./b", false},
        {"/a/", false},
        {"/a\nb", false},
        {"/\xFF", false},
        {"/..hidden", true},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(IsConfinedRelativePath(row.path), row.confined) << row.path;
    }
    // Each character is fine here; the length of 1101 alone gets the path refused.
    EXPECT_FALSE(IsConfinedRelativePath("/" + std::string(1100, 'a')));
}

} // namespace

TEST_F(ConfigWrapperTest, RepeatedGroupsAndEntriesSurviveAWriteWithTheValueRead)
{
    // The toolkit reads the last copy of an entry, ignores case and resolves a group's path;
    // it loses group lines when it writes a file with repeated groups or entries back, and a
    // deleted entry's other copy comes back at the next read. Every row is written, changed
    // (one entry deleted, one added) and read again: the file holds each key once.
    const struct
    {
        const char* text;
        // A merged group keeps the place and spelling of its first line, while an entry takes the
        // last copy's spelling and value: [g] k=1 followed by [G] K=5 gives [g] K=5. A group
        // emptied by the deletion keeps its line, as in the row with [/].
        const char* written;
    } rows[] = {
        {"[g]\nk=1\nk=2\n[h]\nz=3\n[g]\ny=4\nk=5\n", "[g]\nk=5\n[h]\nz=3\nnew=6\n"},
        {"[g]\nk=1\ny=2\n[h]\nz=3\n[G]\nK=5\n", "[g]\nK=5\n[h]\nz=3\nnew=6\n"},
        {"[g]\nk=1\ny=2\n[h]\nz=3\n[/g/]\nk=5\n", "[g]\nk=5\n[h]\nz=3\nnew=6\n"},
        {"[h]\nz=3\n[g]\nk=1\ny=2\n[x/../g]\nk=5\n", "[h]\nz=3\nnew=6\n[g]\nk=5\n"},
        {"r=1\n[h]\nz=3\n[/]\nr=2\n[g]\ny=2\n", "r=2\n[h]\nz=3\nnew=6\n[g]\n"},
        // A group line without its "]" is skipped: what follows stays in the group before.
        {"[g]\nk=1\ny=2\n[h]\nz=3\n[g\nk=5\n", "[g]\nk=1\n[h]\nz=3\nk=5\nnew=6\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        WriteFile(path_, row.text);
        auto wrapper = Open(ConfigWrapper::OpenResult::Read);
        EXPECT_TRUE(ConfigWrapper::WriteString(wrapper.get(), "h/new", "6"));
        // Each row has y in g, in the first row only in the repeated group, so the deletion must
        // succeed everywhere.
        EXPECT_TRUE(ConfigWrapper::DeleteKey(wrapper.get(), "g/y"));
        ASSERT_TRUE(wrapper->Flush());
        wrapper.reset();
        EXPECT_EQ(ReadTextFile(path_), row.written);
        auto again = Open(ConfigWrapper::OpenResult::Read);
        std::string value;
        EXPECT_FALSE(again->ReadText("g/y", &value));
    }
}
