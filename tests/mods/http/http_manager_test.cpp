// Guards the dispatcher and its workers: results come back as events on worker threads
// (to the request's receiver or, without one, to every subscriber), at most five run at
// once, a cancelled request gives no answer, and a stop ends quickly even while a server
// stalls, with the requests still running or queued aborted.
#include <curl/curl.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/event/core_events.h"
#include "config/config.h"
#include "http_test_peers.h"
#include "languages/service/language.h"
#include "mods/http/http.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

using namespace http_test;

// Keeps the events it receives, as the shared recorder does, and the threads they came on.
class Recorder : public EventRecorder
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        {
            // The thread is noted before the base class counts the event, so whoever sees a count
            // reached also finds that event's thread in the set. The lock is released before the
            // base call and guards the set alone.
            std::lock_guard<std::mutex> guard(threadLock_);
            threads_.insert(std::this_thread::get_id());
        }
        EventRecorder::Receive(event);
    }
    bool WaitForCount(size_t count, int timeoutMs)
    {
        return WaitUntil([&] { return Count() >= count; }, timeoutMs);
    }
    // Picks the requests out of the kept events in the order they were recorded. The type is
    // checked before the cast, because a recorder may also be connected to other events.
    std::vector<RefPtr<HttpConnection>> Requests()
    {
        std::vector<RefPtr<HttpConnection>> requests;
        for (const RefPtr<Event>& event : Kept())
        {
            if (event->GetTypeId() == EventId::HttpConnectionResponse)
            {
                requests.push_back(static_cast<HttpConnectionResponseEvent*>(event.Get())->GetRequest());
            }
        }
        return requests;
    }
    // Returns a copy made under the lock, since workers may still be inserting.
    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> guard(threadLock_);
        return threads_;
    }

private:
    std::mutex threadLock_;
    std::set<std::thread::id> threads_;
};

// Members are destroyed in reverse order, so nginx goes first and the folder with its files last.
struct Peers
{
    TempDir dir;
    TestCertificates certs;
    NginxPeer nginx;
};

class HttpManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peers_ = new Peers();
        // nginx is started only when the certificates could be made. The outcome is kept in a flag
        // because each test's SetUp has to check it.
        started_ = peers_->certs.Make(peers_->dir) && peers_->nginx.Start(peers_->dir, peers_->certs);
    }
    static void TearDownTestSuite()
    {
        delete peers_;
        peers_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started_) << "could not start nginx";
        ASSERT_TRUE(slow_.Start(slowDir_)) << "could not start the slow server";
        // Creating the manager already starts its workers: the count is full before Run starts the
        // manager's own thread.
        manager_ = HttpConnectionManager::GetInstance();
        ASSERT_EQ(manager_->GetStartedWorkerCount(), HttpConnectionManager::kWorkerCount);
        ASSERT_TRUE(manager_->Run(HttpConnectionManager::kThreadName));
    }
    void TearDown() override
    {
        // The pointer is null when SetUp failed before getting the manager, or when a test deleted
        // the manager itself. Otherwise Stop must come before Wait, and both must also work on a
        // manager that a test has already stopped.
        if (manager_ != nullptr)
        {
            manager_->Stop();
            EXPECT_TRUE(manager_->Wait(10000));
        }
        HttpConnectionManager::DeleteInstance();
    }
    // Makes a new verifier for each call, given the test CA's text. Nothing here deletes it: the
    // pointer is handed on with the request.
    SSLVerifier* Verifier()
    {
        SSLVerifier* verifier = new SSLVerifier();
        std::string ca = ReadTextFile(peers_->certs.caCert);
        verifier->SetCertificates("", "", "", ca.c_str(), 0, 0, 0);
        return verifier;
    }
    std::string Stats() { return RawHttpGet(slow_.port, "/stats"); }
    bool WaitForActiveHolds(int count)
    {
        // The trailing space ends the number, so a wait for "active=5 " is not met by "active=50
        // ". The statistics must begin with this text, hence the comparison with 0.
        std::string want = "active=" + std::to_string(count) + " ";
        return WaitUntil([&] { return Stats().find(want) == 0; }, 10000);
    }
    void Release(const std::string& name)
    {
        EXPECT_EQ(RawHttpGet(slow_.port, "/release/" + name), "released");
    }
    // All workers idle means that each has finished with its request, so results can be read and
    // no answer is still on its way.
    bool WaitForAllIdle()
    {
        return WaitUntil(
            [&] { return manager_->GetIdleWorkerCount() == HttpConnectionManager::kWorkerCount; }, 10000);
    }

    static Peers* peers_;
    static bool started_;
    // The folder is declared before the server that uses it, so it is destroyed after it. TearDown
    // stops and deletes the manager before these members go, so workers do not report into a
    // destroyed recorder.
    TempDir slowDir_;
    SlowPeer slow_;
    HttpConnectionManager* manager_ = nullptr;
    Recorder recorder_;
};

Peers* HttpManagerTest::peers_ = nullptr;
bool HttpManagerTest::started_ = false;

TEST_F(HttpManagerTest, RequestsReportThroughTheirReceiverOnWorkerThreads)
{
    Https https(&recorder_);
    RefPtr<HttpConnection> get = https.Get(HttpUrl(peers_->nginx.HttpUrl("/hello.txt")));
    RefPtr<HttpConnection> post = https.Post(HttpUrl(peers_->nginx.HttpUrl("/echo")), "a=1");
    RefPtr<HttpConnection> getSecure =
        https.GetSecure(HttpUrl(peers_->nginx.HttpsUrl("/cs/utf8-caps")), Verifier());
    RefPtr<HttpConnection> postSecure =
        https.PostSecure(HttpUrl(peers_->nginx.HttpsUrl("/echo")), Verifier(), "b=2");
    // The workers fill in the requests, so nothing is read from them until all four answers have
    // arrived.
    ASSERT_TRUE(recorder_.WaitForCount(4, 10000));
    EXPECT_TRUE(get->IsGet());
    EXPECT_FALSE(post->IsGet());
    EXPECT_TRUE(getSecure->IsTls());
    EXPECT_FALSE(get->IsTls());
    for (const RefPtr<HttpConnection>& request : {get, post, getSecure, postSecure})
    {
        EXPECT_EQ(request->GetResult(), CURLE_OK);
        EXPECT_EQ(request->GetResponseCode(), 200);
    }
    EXPECT_EQ(get->GetResponseBytes(), "hello from nginx\n");
    EXPECT_EQ(post->GetResponseBytes(), "POST a=1");
    EXPECT_EQ(getSecure->GetCharset(), HttpCharset::Utf8);
    EXPECT_EQ(postSecure->GetResponseBytes(), "POST b=2");
    std::vector<RefPtr<HttpConnection>> delivered = recorder_.Requests();
    ASSERT_EQ(delivered.size(), 4u);
    for (const RefPtr<HttpConnection>& request : {get, post, getSecure, postSecure})
    {
        // Four workers may finish in any order, so only membership is checked, not position.
        EXPECT_NE(std::find(delivered.begin(), delivered.end(), request), delivered.end());
    }
    std::set<std::thread::id> threads = recorder_.Threads();
    // No answer may come on the thread that asked. Four requests use at most four threads, or
    // fewer when one worker takes several.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_LE(threads.size(), 4u);
}

TEST_F(HttpManagerTest, WithoutReceiverTheEventGoesToEverySubscriber)
{
    Recorder second;
    // Both recorders subscribe before the request is made, or a quick answer could be missed.
    recorder_.Connect(EventId::HttpConnectionResponse);
    second.Connect(EventId::HttpConnectionResponse);
    Http http;
    RefPtr<HttpConnection> request = http.Get(HttpUrl(peers_->nginx.HttpUrl("/hello.txt")));
    ASSERT_TRUE(recorder_.WaitForCount(1, 10000));
    // Waited for separately, because the event may reach one subscriber before the other.
    ASSERT_TRUE(second.WaitForCount(1, 10000));
    EXPECT_TRUE(recorder_.Requests()[0] == request);
    EXPECT_TRUE(second.Requests()[0] == request);
}

TEST(HttpManagerStart, ReportsItsModuleStart)
{
    Recorder recorder;
    // Connected before Run, because the start is reported once the thread is running and would
    // otherwise be missed.
    recorder.Connect(EventId::ModuleInitialized);
    HttpConnectionManager* manager = HttpConnectionManager::GetInstance();
    ASSERT_TRUE(manager->Run(HttpConnectionManager::kThreadName));
    ASSERT_TRUE(recorder.WaitForCount(1, 10000));
    RefPtr<Event> event = recorder.Kept()[0];
    EXPECT_EQ(static_cast<ModuleInitializedEvent*>(event.Get())->moduleNumber, ModuleNumber::Http);
    manager->Stop();
    EXPECT_TRUE(manager->Wait(5000));
    // Once the manager's thread has ended, no worker is left waiting for work.
    EXPECT_EQ(manager->GetIdleWorkerCount(), 0);
    HttpConnectionManager::DeleteInstance();
}

TEST(HttpManagerStart, DeletingAManagerThatNeverRanStopsItsWorkers)
{
    HttpConnectionManager* manager = HttpConnectionManager::GetInstance();
    // The workers wait for work although Run was never called, so deletion has to end them without
    // the manager's thread. A hang here would show up as a test that never returns.
    EXPECT_EQ(manager->GetIdleWorkerCount(), HttpConnectionManager::kWorkerCount);
    HttpConnectionManager::DeleteInstance();
    EXPECT_NE(HttpConnectionManager::GetInstance(), nullptr);
    HttpConnectionManager::DeleteInstance();
}

TEST_F(HttpManagerTest, SixRequestsAtOnceRunFiveAndTheSixthWhenOneIsFree)
{
    Http http(&recorder_);
    std::vector<RefPtr<HttpConnection>> requests;
    for (int i = 0; i < 6; ++i)
    {
        requests.push_back(http.Get(HttpUrl(slow_.Url("/hold/r" + std::to_string(i)))));
    }
    // Asks the server, not the manager, how many requests are open: r0 to r4 are held there while
    // r5 has not arrived.
    ASSERT_TRUE(WaitForActiveHolds(5)) << Stats();
    EXPECT_EQ(manager_->GetIdleWorkerCount(), 0);
    EXPECT_EQ(Stats().find("r5"), std::string::npos) << Stats(); // the sixth waits in the queue
    EXPECT_EQ(requests[5]->GetResult(), HttpResult::NotRun);

    // Freeing r0 leaves four open, and its worker then takes r5. The server is back at five, and
    // its maximum must still be 5, not 6.
    Release("r0");
    ASSERT_TRUE(recorder_.WaitForCount(1, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Stats().find("r5") != std::string::npos; }, 10000)) << Stats();
    EXPECT_NE(Stats().find("active=5 max=5"), std::string::npos) << Stats();
    // Releases the remaining r1 to r5, so that all six have answered before the results are read.
    for (int i = 1; i < 6; ++i)
    {
        Release("r" + std::to_string(i));
    }
    ASSERT_TRUE(recorder_.WaitForCount(6, 10000));
    for (const RefPtr<HttpConnection>& request : requests)
    {
        EXPECT_EQ(request->GetResult(), CURLE_OK);
        EXPECT_EQ(request->GetResponseCode(), 200);
    }
    // Six answers on at most five threads: at least one worker was used again.
    EXPECT_LE(recorder_.Threads().size(), 5u);
    EXPECT_NE(Stats().find("max=5 "), std::string::npos) << Stats();
}

TEST_F(HttpManagerTest, RequestAbortedWhileRunningEndsWithoutAnswer)
{
    Http http(&recorder_);
    RefPtr<HttpConnection> request = http.Get(HttpUrl(slow_.Url("/trickle?n=400&ms=25")));
    // Waits for the first byte, so that the abort meets a transfer under way and not a queued
    // request.
    ASSERT_TRUE(WaitUntil([&] { return request->GetReceivedByteCount() > 0; }, 10000));
    EXPECT_EQ(request->GetExpectedSize(), 400);
    request->SetAbort();
    // An aborted request sends no event to wait for, so its end is seen by the workers becoming
    // idle.
    ASSERT_TRUE(WaitForAllIdle());
    EXPECT_EQ(request->GetResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_LT(request->GetReceivedByteCount(), 400u);
    // A later request still reports, so the missing answer is not just slowness.
    RefPtr<HttpConnection> later = http.Get(HttpUrl(peers_->nginx.HttpUrl("/hello.txt")));
    // Had the aborted request reported, its event would have come first and the check below would
    // find it in place of the later one.
    ASSERT_TRUE(recorder_.WaitForCount(1, 10000));
    EXPECT_TRUE(recorder_.Requests()[0] == later);
}

TEST_F(HttpManagerTest, RequestAbortedWhileQueuedStillRunsButGivesNoAnswer)
{
    Http http(&recorder_);
    std::vector<RefPtr<HttpConnection>> holds;
    for (int i = 0; i < 5; ++i)
    {
        holds.push_back(http.Get(HttpUrl(slow_.Url("/hold/q" + std::to_string(i)))));
    }
    // All five workers must be held before the next request is made, or a free one could run it
    // before the abort.
    ASSERT_TRUE(WaitForActiveHolds(5)) << Stats();
    RefPtr<HttpConnection> queued = http.Get(HttpUrl(peers_->nginx.HttpUrl("/hello.txt")));
    queued->SetAbort();
    for (int i = 0; i < 5; ++i)
    {
        Release("q" + std::to_string(i));
    }
    ASSERT_TRUE(recorder_.WaitForCount(5, 10000));
    // The queued request gives no event, so its result is polled. It changes from NotRun because a
    // worker still takes the request and ends it at once.
    ASSERT_TRUE(WaitUntil([&] { return queued->GetResult() != HttpResult::NotRun; }, 10000));
    // Waits for the worker to finish completely, so that a wrongly sent sixth event would be in
    // the count checked below.
    ASSERT_TRUE(WaitForAllIdle());
    EXPECT_EQ(queued->GetResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(recorder_.Count(), 5u);
    for (const RefPtr<HttpConnection>& request : recorder_.Requests())
    {
        EXPECT_FALSE(request == queued);
    }
}

TEST_F(HttpManagerTest, StopEndsQuicklyWhileAServerStalls)
{
    // Five workers stuck on a server that never answers, three more requests queued
    // behind them; the default time-outs are far longer than the wait allowed here.
    Http http(&recorder_);
    std::vector<RefPtr<HttpConnection>> requests;
    for (int i = 0; i < 8; ++i)
    {
        requests.push_back(http.Get(HttpUrl(slow_.Url("/stall-headers"))));
    }
    ASSERT_TRUE(WaitUntil([&] { return manager_->GetIdleWorkerCount() == 0; }, 10000));
    // A busy worker may not have begun its transfer yet. A progress report shows that the first
    // request really is waiting on the server when the stop comes.
    ASSERT_TRUE(WaitUntil([&] { return requests[0]->GetProgressReportCount() > 0; }, 10000));
    // The clock starts before Stop, so time spent inside Stop counts as well as the wait.
    auto start = std::chrono::steady_clock::now();
    manager_->Stop();
    EXPECT_TRUE(manager_->Wait(8000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    for (const RefPtr<HttpConnection>& request : requests)
    {
        EXPECT_EQ(request->GetResult(), CURLE_ABORTED_BY_CALLBACK); // queued ones ran too, aborted
        EXPECT_TRUE(request->IsAborted());
    }
    // Aborted requests stay silent at a stop too, whether they were running or queued.
    EXPECT_EQ(recorder_.Count(), 0u);
}

TEST_F(HttpManagerTest, StalledRequestReportsItsTimeOut)
{
    Http http(&recorder_);
    HttpLimits limits;
    // Set before the request is made. One second without data ends it, well inside the 15 seconds
    // allowed below.
    limits.stallTimeoutS = 1;
    http.SetLimits(limits);
    RefPtr<HttpConnection> request = http.Get(HttpUrl(slow_.Url("/stall-body")));
    ASSERT_TRUE(recorder_.WaitForCount(1, 15000));
    // Unlike an abort, a time-out is reported. What arrived before the stall is kept: status 200
    // and the 3 bytes "abc" of 1000000 announced.
    EXPECT_EQ(request->GetResult(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetResponseBytes(), "abc");
    EXPECT_EQ(request->GetExpectedSize(), 1000000);
}

TEST_F(HttpManagerTest, RequestsQueuedAfterTheStopMarkerNeverRun)
{
    // The thread and its workers have ended before the request is made, but the manager still
    // exists and accepts it into the queue.
    manager_->Stop();
    EXPECT_TRUE(manager_->Wait(5000));
    Http http(&recorder_);
    RefPtr<HttpConnection> late = http.Get(HttpUrl(peers_->nginx.HttpUrl("/hello.txt")));
    HttpConnectionManager::DeleteInstance();
    // Tells TearDown that there is no manager left to stop and wait for.
    manager_ = nullptr;
    EXPECT_EQ(late->GetResult(), HttpResult::NotRun);
    EXPECT_EQ(late.GetCount(), 1); // the deleted queue released its reference
    EXPECT_EQ(recorder_.Count(), 0u);
}

} // namespace
