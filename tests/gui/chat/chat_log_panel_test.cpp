// Guards the chat log on a real text view under a private X server: a rebuild after a language
// switch, which replaces only the changed lines in place, leaves the same text and the same
// styles as a log filled anew, and the positions it keeps still trim exactly the oldest line
// once the log is full; a change of every line (the time prefix) refills the log; a web
// address in a text is a link (blue, underlined) both when appended and when filled anew, and
// the position of a click finds it (a name that looks like an address is no link).
#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "config/config.h"
#include "gui/chat/chat_log_panel.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"
#include "mods/chat/chat_shared.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"

namespace
{

std::unique_ptr<ChatMessage> Entry(int i)
{
    auto entry = std::make_unique<ChatMessage>();
    entry->senderId = 1 + static_cast<uint32_t>(i % 3);
    entry->forename = i % 2 ? "Zo\xc3\xab" : "Bob";
    entry->text = "line " + std::to_string(i) + " \xe2\x82\xac";
    entry->timeStampMs = 1700000000000LL + i * 1000LL;
    // Notices (their texts follow the language) and lengths that change with it.
    if (i % 7 == 0)
        entry->kind = i % 14 == 0 ? 3 : 4;
    return entry;
}

class ChatLogPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { started = StartToolkitOnTestDisplay("chat_log_panel_test"); }
    static void TearDownTestSuite()
    {
        if (started)
            StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        pieces_.Ensure<Language, Config>();
        ASSERT_TRUE(Config::GetInstance()->Load(folder.Path() + "/profile.ini"));
        Language::GetInstance()->SetLanguage(0);
        frame = new wxFrame(nullptr, wxID_ANY, "chat", wxDefaultPosition, wxSize(500, 300));
        frame->Show();
    }
    void TearDown() override
    {
        if (!started)
            return;
        frame->Destroy();
        wxTheApp->ProcessIdle();
        pieces_.End<Config>();
        pieces_.End<Language>();
    }

    // What a log shows: its text and, per line, each character's colour and weight (a line
    // break's own style shows nowhere and is left out).
    struct Shown
    {
        std::string text;
        std::vector<std::string> styles;
    };
    static Shown Read(ChatLogPanel& log)
    {
        Shown shown;
        wxTextCtrl* view = log.GetView();
        const wxString text = view->GetValue();
        shown.text = FromWx(text);
        shown.styles.emplace_back();
        for (long i = 0; i < view->GetLastPosition(); ++i)
        {
            if (text[static_cast<size_t>(i)] == '\n')
            {
                shown.styles.emplace_back();
                continue;
            }
            wxTextAttr style;
            view->GetStyle(i, style);
            shown.styles.back() += style.GetTextColour().GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
            shown.styles.back() += style.GetFontWeight() == wxFONTWEIGHT_BOLD ? "B" : "n";
        }
        return shown;
    }
    // The first line whose styles differ, -1 for none.
    static int FirstDifference(const Shown& a, const Shown& b)
    {
        const size_t lines = std::max(a.styles.size(), b.styles.size());
        for (size_t i = 0; i < lines; ++i)
        {
            if (i >= a.styles.size() || i >= b.styles.size() || a.styles[i] != b.styles[i])
                return static_cast<int>(i);
        }
        return -1;
    }
    Shown Fresh()
    {
        auto* fresh = new ChatLogPanel(frame, &history);
        fresh->Rebuild();
        Shown shown = Read(*fresh);
        fresh->Destroy();
        return shown;
    }

    static bool started;
    TempDir folder;
    wxFrame* frame = nullptr;
    ChatShared history;

protected:
    ClientPieces pieces_;
};
bool ChatLogPanelTest::started = false;

TEST_F(ChatLogPanelTest, ALanguageSwitchReplacesTheChangedLinesAsAFreshLogShowsThem)
{
    for (int i = 0; i < 60; ++i)
        history.AddMessage(Entry(i));
    auto* log = new ChatLogPanel(frame, &history);
    log->Rebuild();
    const std::string english = FromWx(log->GetView()->GetValue());

    Language::GetInstance()->SetLanguage(1);
    log->Rebuild();
    const Shown german = Read(*log);
    EXPECT_NE(german.text, english);
    const Shown fresh = Fresh();
    EXPECT_EQ(german.text, fresh.text);
    EXPECT_EQ(FirstDifference(german, fresh), -1);

    // Back again: the same as at the start.
    Language::GetInstance()->SetLanguage(0);
    log->Rebuild();
    EXPECT_EQ(FromWx(log->GetView()->GetValue()), english);
}

TEST_F(ChatLogPanelTest, ThePositionsKeptThroughReplacementsStillTrimTheOldestLine)
{
    for (int i = 0; i < 1000; ++i)
        history.AddMessage(Entry(i));
    auto* log = new ChatLogPanel(frame, &history);
    log->Rebuild();
    Language::GetInstance()->SetLanguage(1);
    log->Rebuild();
    ASSERT_EQ(log->GetLineCount(), 1000u);

    // Two more lines trim the two oldest, each with its line break, and nothing else.
    for (int i = 1000; i < 1002; ++i)
    {
        const auto [added, number] = history.AddMessage(Entry(i));
        (void)added;
        log->AddMessage(ChatMessageEvent(*Entry(i), number));
    }
    EXPECT_EQ(log->GetLineCount(), 1000u);
    const Shown shown = Read(*log);
    const Shown fresh = Fresh();
    EXPECT_EQ(shown.text, fresh.text);
    EXPECT_EQ(FirstDifference(shown, fresh), -1);
}

TEST_F(ChatLogPanelTest, ANewTimePrefixChangesEveryLine)
{
    for (int i = 0; i < 30; ++i)
        history.AddMessage(Entry(i));
    auto* log = new ChatLogPanel(frame, &history);
    log->Rebuild();
    Config::GetInstance()->SetChatMessagePrefixIndex(2);
    log->Rebuild();
    const Shown shown = Read(*log);
    EXPECT_EQ(shown.text, Fresh().text);
    // Every one of the 30 lines starts with "[hh:mm:ss] ".
    const std::regex prefixed(R"(\[\d\d:\d\d:\d\d\] .*)");
    std::istringstream lines(shown.text);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, prefixed)) << line;
    EXPECT_EQ(count, 30);
}

TEST_F(ChatLogPanelTest, AWebAddressInATextIsALink)
{
    auto entry = std::make_unique<ChatMessage>();
    entry->senderId = 2;
    entry->forename = "http://name.example";
    entry->text = "\xe2\x82\xac see https://example.org/a?b=1, or ftp://x.example";
    const ChatMessage copy = *entry;
    const auto [added, number] = history.AddMessage(std::move(entry));
    (void)added;
    auto* log = new ChatLogPanel(frame, &history);
    log->AddMessage(ChatMessageEvent(copy, number));
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "appended" : "filled anew");
        wxTextCtrl* view = log->GetView();
        const wxString text = view->GetValue();
        const long start = static_cast<long>(text.find("https://"));
        const long end = start + static_cast<long>(wxString("https://example.org/a?b=1").length());
        ASSERT_GT(start, 0) << FromWx(text);
        for (long i = 0; i < view->GetLastPosition(); ++i)
        {
            wxTextAttr style;
            view->GetStyle(i, style);
            const bool inLink = i >= start && i < end;
            const bool blue = style.GetTextColour() == wxColour(0, 0, 255);
            const bool underlined = style.HasFontUnderlined() && style.GetFontUnderlined();
            if (inLink)
            {
                EXPECT_TRUE(blue && underlined) << i;
                EXPECT_EQ(log->LinkAt(i), "https://example.org/a?b=1") << i;
            }
            else if (i >= static_cast<long>(text.find(" see")))
            {
                EXPECT_FALSE(underlined) << i;
                EXPECT_EQ(log->LinkAt(i), "") << i;
            }
        }
        EXPECT_EQ(log->LinkAt(static_cast<long>(text.find("http://name"))), "") << "a name is no link";
        // A new time prefix changes every line: the log is filled anew in one insertion.
        Config::GetInstance()->SetChatMessagePrefixIndex(2);
        log->Rebuild();
    }
}

} // namespace
