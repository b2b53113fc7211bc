// Guards the HTTP connection manager's place in the module stack: it is created with the
// modules, reports its start, and the staged shut-down ends within its bounded wait even
// while a request hangs on a stalled server.
#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include <gtest/gtest.h>

#include "app/modules/module_stack.h"
#include "base/event/core_events.h"
#include "config/config.h"
#include "http_test_peers.h"
#include "languages/service/language.h"
#include "mods/http/http.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"

namespace
{

using namespace http_test;

TEST(HttpInModuleStack, StartsWithTheModulesAndStopsInTimeDespiteAStall)
{
    TempDir dir;
    SlowPeer slow;
    ASSERT_TRUE(slow.Start(dir));
    EventRecorder starts({EventId::ModuleInitialized});
    // Made before the module threads run, as the client's start-up does.
    ClientPieces pieces;
    pieces.Ensure<Language, Config>();
    {
        ModuleStack stack;
        stack.CreateModules();
        ASSERT_NE(stack.Find<HttpConnectionManager>(ModuleNumber::Http), nullptr);
        EXPECT_EQ(stack.Find<HttpConnectionManager>(ModuleNumber::Http),
                  HttpConnectionManager::GetInstance());
        stack.ConnectModules();
        ASSERT_TRUE(stack.RunThreads());
        const auto isHttp = [](const Event& event)
        { return static_cast<const ModuleInitializedEvent&>(event).moduleNumber == ModuleNumber::Http; };
        ASSERT_TRUE(starts.Next(EventId::ModuleInitialized, 10000, isHttp));
        EXPECT_FALSE(starts.Next(EventId::ModuleInitialized, 0, isHttp)); // once

        Http http;
        RefPtr<HttpConnection> stalled = http.Get(HttpUrl(slow.Url("/stall-headers")));
        ASSERT_TRUE(WaitUntil([&] { return stalled->GetProgressReportCount() > 0; }, 10000));
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(stack.StopThreads());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(stalled->GetResult(), CURLE_ABORTED_BY_CALLBACK);
    }
    // The stack deleted the manager; the next use makes a fresh one.
    HttpConnectionManager::DeleteInstance();
    // The settings outlive the modules that read them, as in the client.
    pieces.Clear();
}

} // namespace
