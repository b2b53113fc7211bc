// Guards opening web pages: only http and https addresses reach the browser, each as one
// argument of the opener started without a shell, so that a crafted address can neither run
// a command nor pass an option, a local file or a script to the browser.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "gui/controls/browser.h"
#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

// Puts a stand-in "xdg-open" first on PATH that writes its argument count and arguments.
class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        WriteTextFile(dir.File("xdg-open"),
                      "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + dir.File("args.tmp") + "' && mv '" +
                          dir.File("args.tmp") + "' '" + dir.File("args") + "'\n",
                      0755);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (dir.Path() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }
    bool OpenerRan() const
    {
        struct stat info;
        return stat(dir.File("args").c_str(), &info) == 0;
    }

    TempDir dir;
    std::string savedPath;
};

TEST_F(BrowserTest, WebAddressesGoToTheOpenerAsOneArgument)
{
    const char* urls[] = {
        "http://www.example.org/",
        "HTTPS://support.example.org/manual?build=12&lang=de",
        // Shell syntax stays part of the address: nothing is run, nothing is split.
        "https://example.org/a;touch${IFS}pwned|id&$(id)`id`'\"",
    };
    for (const char* url : urls)
    {
        SCOPED_TRACE(url);
        std::remove(dir.File("args").c_str());
        EXPECT_TRUE(IsBrowserUrl(url));
        ASSERT_TRUE(OpenUrlInBrowser(url));
        ASSERT_TRUE(WaitUntil([&] { return OpenerRan(); }, 10000));
        EXPECT_EQ(ReadTextFile(dir.File("args")), "1\n" + std::string(url) + "\n");
    }
    struct stat info;
    EXPECT_NE(stat("pwned", &info), 0);
}

TEST_F(BrowserTest, OtherAddressesAreRefusedWithoutStartingAnything)
{
    const char* urls[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.org/file",
        "--new-window=http://example.org",
        " http://example.org",
        "http:/example.org",
        "http://",
        "https:///etc/passwd",
        "http://example.org/a b",
        "http://example.org/\n--help",
        "http://example.org/\x7f",
        "",
    };
    for (const char* url : urls)
    {
        SCOPED_TRACE(url);
        EXPECT_FALSE(IsBrowserUrl(url));
        EXPECT_FALSE(OpenUrlInBrowser(url));
    }
    EXPECT_FALSE(OpenerRan());
}

} // namespace
