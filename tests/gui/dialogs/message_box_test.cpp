// Guards the program's message box as a user meets it, on the gallery tool under a private X
// server: Escape, Enter, the window's close button and the other button give the answers the
// box promises (a Yes/No question answers No on Escape and on Enter), and each box kind opens
// with its buttons and prints its end code. A screenshot of the question is kept under the
// build's Testing folder. (The question in every language is read through the accessibility
// bus by gallery_atspi_test.)
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "client_process.h"
#include "support/require.h"
#include "support/wait_until.h"

using namespace app_test;

namespace
{

constexpr int kStartMs = 60000; // sanitizer builds start slowly
constexpr int kEndMs = 30000;

std::string GalleryProgram()
{
    const char* dir = std::getenv("VORLAN_BIN_DIR");
    return std::string(dir ? dir : VORLAN_BIN_DIR) + "/vorlan-gui-gallery";
}

std::string ArtefactDir()
{
    const char* dir = std::getenv("VORLAN_BIN_DIR");
    const std::string folder = std::string(dir ? dir : VORLAN_BIN_DIR) + "/../Testing/gui";
    Shell("mkdir -p '" + folder + "'");
    return folder;
}

// Gives the window the keyboard focus and types the keys (xdotool's key names).
bool PressKeys(unsigned long window, const std::string& keys)
{
    const std::string prefix = "DISPLAY=" + TestDisplay::Get() + " timeout 20 xdotool ";
    return Shell(prefix + "windowfocus " + std::to_string(window)) == 0 && Shell(prefix + "key " + keys) == 0;
}

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TestDisplay::Get().empty())
            SKIP_WITHOUT("no X server (Xvfb) available");
    }
    TempDir data;
    TempDir runtime;
};

TEST_F(MessageBoxTest, KeysAndCloseGiveTheBoxsAnswers)
{
    struct Case
    {
        const char* box;
        const char* title;
        const char* keys; // empty: the window manager's close request
        int result;
    };
    const Case cases[] = {
        {"question", "^Remove files$", "Escape", 5104},
        {"question", "^Remove files$", "Return", 5104},
        {"question", "^Remove files$", "", 5104},
        {"question", "^Remove files$", "shift+Tab Return", 5103},
        {"information", "^Information$", "Escape", 5100},
        {"warning", "^Warning$", "Return", 5100},
        {"error", "^Error$", "", 5100},
        {"success", "^Registration successful$", "Escape", 5100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.box) + " / " + c.keys);
        ClientProcess gallery(data.Path(), runtime.Path());
        ASSERT_TRUE(gallery.Start({"--box", c.box}, GalleryProgram()));
        const unsigned long window = gallery.WaitForWindow(c.title, kStartMs);
        ASSERT_NE(window, 0u) << gallery.Stderr();
        if (std::string(c.box) == "question" && std::string(c.keys) == "Escape")
        {
            const std::string shot = ArtefactDir() + "/message_box_question.png";
            EXPECT_EQ(
                Shell("import -display " + TestDisplay::Get() + " -window root '" + shot + "' 2>/dev/null"),
                0);
            EXPECT_TRUE(WaitUntil([&] { return gallery.CountWindowColours(window) > 1; },
                                  5000)); // drawn soon after it is mapped
        }
        if (*c.keys)
            ASSERT_TRUE(PressKeys(window, c.keys));
        else
            ASSERT_TRUE(gallery.RequestClose(window));
        const auto code = gallery.WaitForExit(kEndMs);
        ASSERT_TRUE(code.has_value()) << gallery.Stdout();
        EXPECT_EQ(*code, 0) << gallery.Stderr();
        EXPECT_EQ(gallery.Stdout(), "result " + std::to_string(c.result) + "\n");
    }
}

TEST_F(MessageBoxTest, GalleryWindowOpensAndCloses)
{
    ClientProcess gallery(data.Path(), runtime.Path());
    ASSERT_TRUE(gallery.Start({}, GalleryProgram()));
    const unsigned long window = gallery.WaitForWindow("^VORLAN gallery$", kStartMs);
    ASSERT_NE(window, 0u) << gallery.Stderr();
    EXPECT_TRUE(WaitUntil([&] { return gallery.CountWindowColours(window) > 1; },
                          5000)); // drawn soon after it is mapped
    ASSERT_TRUE(gallery.RequestClose(window));
    const auto code = gallery.WaitForExit(kEndMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << gallery.Stderr();
    EXPECT_EQ(gallery.Stdout(), "");
}

TEST_F(MessageBoxTest, UnknownBoxKindIsRefused)
{
    ClientProcess gallery(data.Path(), runtime.Path());
    ASSERT_TRUE(gallery.Start({"--box", "questions"}, GalleryProgram()));
    const auto code = gallery.WaitForExit(kEndMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_NE(gallery.Stderr().find("unknown box questions"), std::string::npos) << gallery.Stderr();
    EXPECT_EQ(gallery.Stdout(), "");
}

} // namespace
