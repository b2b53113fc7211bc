// chat_log_bench: the chat log's cost on a display (DISPLAY, e.g. under xvfb-run): appending one
// line to a full 1000-line log (goal: well under a 16 ms frame), rebuilding the 1000 lines
// (every tenth a join or leave notice) after a language switch (goal: well under 200 ms), and
// rebuilding them after a chat setting that changes every line (the time prefix). Each figure
// counts until the view has laid its text out. Prints one JSON line of figures.
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "gui/chat/chat_log_panel.h"
#include "languages/service/language.h"
#include "mods/chat/chat_shared.h"

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::unique_ptr<ChatMessage> Line(int i)
{
    auto entry = std::make_unique<ChatMessage>();
    entry->senderId = 1 + static_cast<uint32_t>(i % 4);
    entry->forename = i % 2 ? "Zo\xc3\xab" : "Bob";
    entry->text =
        "line " + std::to_string(i) + " <<with markup<< and <b>bold</b> \xe2\x82\xac text of a chat";
    entry->timeStampMs = 1700000000000LL + i * 1000LL;
    // Every tenth line a member joining or leaving: its notice text follows the language.
    if (i % 10 == 0)
        entry->kind = i % 20 == 0 ? 3 : 4;
    return entry;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    // The language and the profile's settings the chat log reads.
    ContextMember<Language> language;
    ContextMember<Config> config;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "chat_log_bench: no display (run it under xvfb-run)\n");
        return 1;
    }
    // A profile of its own, so that the chat settings can be changed.
    char folder[] = "/tmp/chat_log_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr || !Config::GetInstance()->Load(std::string(folder) + "/profile.ini"))
    {
        std::fprintf(stderr, "chat_log_bench: no profile in %s\n", folder);
        return 1;
    }
    ChatShared history;
    for (int i = 0; i < 1000; ++i)
        history.AddMessage(Line(i));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "chat_log_bench", wxDefaultPosition, wxSize(600, 400));
    auto* log = new ChatLogPanel(frame, &history);
    frame->Show();
    log->Rebuild();
    // The view lays the rebuilt log out before the appends are timed (else the first append
    // would carry that layout).
    wxTheApp->Yield(true);

    std::vector<double> appends;
    for (int i = 1000; i < 1200; ++i)
    {
        const auto [added, number] = history.AddMessage(Line(i));
        (void)added;
        ChatMessage copy = *Line(i);
        const Clock::time_point start = Clock::now();
        log->AddMessage(ChatMessageEvent(copy, number));
        wxTheApp->Yield(true);
        appends.push_back(Ms(start));
    }
    std::vector<double> rebuilds;
    for (int round = 0; round < 10; ++round)
    {
        Language::GetInstance()->SetLanguage(round % 2);
        const Clock::time_point start = Clock::now();
        log->Rebuild();
        wxTheApp->Yield(true);
        rebuilds.push_back(Ms(start));
    }
    std::vector<double> anew;
    for (int round = 0; round < 10; ++round)
    {
        Config::GetInstance()->SetChatMessagePrefixIndex(1 + round % 2);
        const Clock::time_point start = Clock::now();
        log->Rebuild();
        wxTheApp->Yield(true);
        anew.push_back(Ms(start));
    }
    std::printf("{\"lines\":%zu,\"appendMedianMs\":%.3f,\"appendMaxMs\":%.3f,\"rebuildMedianMs\":%.2f,"
                "\"rebuildMaxMs\":%.2f,\"prefixRebuildMedianMs\":%.2f,\"prefixRebuildMaxMs\":%.2f}\n",
                log->GetLineCount(), Median(appends), *std::max_element(appends.begin(), appends.end()),
                Median(rebuilds), *std::max_element(rebuilds.begin(), rebuilds.end()), Median(anew),
                *std::max_element(anew.begin(), anew.end()));
    frame->Destroy();
    std::remove((std::string(folder) + "/profile.ini").c_str());
    rmdir(folder);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
