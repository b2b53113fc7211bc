// Guards the bridge of module events into the GUI thread: events sent from module threads
// only queue and run later on the GUI thread in their order (also inside a loop that a handler
// runs, while nested delivery is on), the modules-started notification comes once when every
// start report is in, and a 100 ms tick is dropped
// while the previous one still waits. The notices it raises (a critical error, once, then the
// program quits; none while quitting), finished HTTP requests reaching their listener, and the
// group's events reaching the conference through the family's subscriptions.
#include <wx/app.h>
#include <wx/init.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/event/core_events.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/waiting_response_model.h"
#include "gui/main/conference_wiring.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/network_state_model.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"
#include "mods/dlm/dlm.h"
#include "mods/gcp/gcp_events.h"
#include "mods/http/http_connection.h"
#include "mods/http/http_events.h"
#include "mods/http/http_listener.h"
#include "mods/ice/ice_events.h"
#include "mods/sip/sip_events.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/gui/module_thread_events.h"
#include "support/wait_until.h"

namespace
{

struct Recorder : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        aspects.push_back(aspect);
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int32_t> ValuesOf(int32_t aspect) const
    {
        std::vector<int32_t> found;
        for (size_t i = 0; i < aspects.size(); ++i)
            if (aspects[i] == aspect)
                found.push_back(values[i]);
        return found;
    }
    std::vector<int32_t> aspects;
    std::vector<int32_t> values;
    std::vector<std::thread::id> threads;
};

class InternalEventControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pieces_.Ensure<Language, GlobalConfig, Config, InternalEventController, SipController>();
        controller = InternalEventController::GetInstance();
        controller->Attach(&recorder);
        controller->SetNoticeShower(
            [this](const InternalEventController::Notice& notice)
            {
                notices.push_back(notice.captionKey + "|" + notice.messageKey);
                GuiController* gui = GuiController::GetExisting();
                quittingAtNotice.push_back(gui && gui->IsQuitting());
            });
    }
    void TearDown() override
    {
        controller->Detach(&recorder);
        pieces_.End<InternalEventController>();
        pieces_.End<GuiController>();
        pieces_.End<Language>();
    }

    wxInitializer toolkit;
    InternalEventController* controller = nullptr;
    Recorder recorder;
    std::vector<std::string> notices;
    std::vector<bool> quittingAtNotice;

protected:
    ClientPieces pieces_;
};

sockaddr_in Endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

TEST_F(InternalEventControllerTest, StartReportsRunOnTheGuiThreadAndNotifyOnce)
{
    ASSERT_TRUE(toolkit.IsOk());
    controller->SetExpectedModuleCount(3);
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(6)),
                          RefPtr<Event>(new ModuleInitializedEvent(15)),
                          RefPtr<Event>(new ModuleInitializedEvent(7))});
    // Only queued in the module thread.
    EXPECT_EQ(controller->GetInitializedModuleCount(), 0);
    EXPECT_EQ(controller->GetQueuedEventCount(), 3u);
    EXPECT_TRUE(recorder.aspects.empty());

    RunGuiTurn();
    EXPECT_EQ(controller->GetInitializedModuleCount(), 3);
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
    ASSERT_EQ(recorder.aspects, std::vector<int32_t>{Aspect::ModulesStarted});
    EXPECT_EQ(recorder.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(controller->AreModulesStarted());

    // A late report does not notify again.
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(9))});
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects.size(), 1u);
}

// A handler of the modules-started notification that runs a loop of its own (as the start-up
// profile selection's modal window does), in which a module sends a further start report.
struct LoopInHandler : Observer
{
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        if (aspect != Aspect::ModulesStarted)
            return;
        InternalEventController* bridge = InternalEventController::GetInstance();
        if (nested)
            bridge->SetNestedDelivery(true);
        std::thread module([] { EventSender().SendEvent(RefPtr<Event>(new ModuleInitializedEvent(9))); });
        module.join();
        // The window's loop turns.
        for (int turn = 0; turn < 3; ++turn)
            wxAppConsole::GetInstance()->ProcessPendingEvents();
        countInLoop = bridge->GetInitializedModuleCount();
        if (nested)
            bridge->SetNestedDelivery(false);
    }
    bool nested = false;
    int countInLoop = -1;
};

TEST_F(InternalEventControllerTest, EventsReachALoopInAHandlerOnlyWithNestedDelivery)
{
    ASSERT_TRUE(toolkit.IsOk());
    for (bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "nested delivery" : "one batch at a time");
        controller->Detach(&recorder);
        pieces_.End<InternalEventController>();
        controller = &pieces_.Make<InternalEventController>();
        controller->Attach(&recorder);
        const size_t notifiedBefore = recorder.ValuesOf(Aspect::ModulesStarted).size();
        LoopInHandler handler;
        handler.nested = nested;
        controller->Attach(&handler);
        controller->SetExpectedModuleCount(1);
        SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(6))});
        RunGuiTurn();
        // Inside the loop: the later report was handed over only with nested delivery.
        EXPECT_EQ(handler.countInLoop, nested ? 2 : 1);
        // Once the handler has returned it is handed over in any case, once.
        RunGuiTurn();
        EXPECT_EQ(controller->GetInitializedModuleCount(), 2);
        EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
        EXPECT_EQ(recorder.ValuesOf(Aspect::ModulesStarted).size(), notifiedBefore + 1);
        controller->Detach(&handler);
    }
}

TEST_F(InternalEventControllerTest, NotifiesBeforeTheCountIsKnownOnlyOnceItIs)
{
    ASSERT_TRUE(toolkit.IsOk());
    SendFromModuleThread({RefPtr<Event>(new ModuleInitializedEvent(6))});
    RunGuiTurn();
    EXPECT_TRUE(recorder.aspects.empty()); // nobody said how many to expect yet
    controller->SetExpectedModuleCount(1);
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects, std::vector<int32_t>{Aspect::ModulesStarted});
}

TEST_F(InternalEventControllerTest, NoModulesAtAllStillNotifies)
{
    ASSERT_TRUE(toolkit.IsOk());
    controller->SetExpectedModuleCount(0);
    EXPECT_TRUE(recorder.aspects.empty());
    RunGuiTurn();
    EXPECT_EQ(recorder.aspects, std::vector<int32_t>{Aspect::ModulesStarted});
}

TEST_F(InternalEventControllerTest, HundredMillisecondTickIsCoalesced)
{
    ASSERT_TRUE(toolkit.IsOk());
    RefPtr<Event> tick(new Timer100msEvent());
    SendFromModuleThread({tick, tick, RefPtr<Event>(new ModuleInitializedEvent(6)), tick, tick});
    EXPECT_EQ(controller->GetQueuedEventCount(), 2u);
    RunGuiTurn();
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
    EXPECT_EQ(controller->GetInitializedModuleCount(), 1);
    // Once taken, a later tick queues again (with no work for it: within a second).
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            SendFromModuleThread({tick});
            return controller->GetQueuedEventCount() == 1u;
        },
        5000));
    RunGuiTurn();
    EXPECT_EQ(controller->GetQueuedEventCount(), 0u);
}

// With no work for the tick, the GUI thread is not woken ten times a second: after one tick,
// those of the next second are not posted.
TEST_F(InternalEventControllerTest, WithoutWorkForItTheTickIsPostedOnceASecond)
{
    ASSERT_TRUE(toolkit.IsOk());
    RefPtr<Event> tick(new Timer100msEvent());
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            SendFromModuleThread({tick});
            const bool posted = controller->GetQueuedEventCount() == 1u;
            RunGuiTurn();
            return posted;
        },
        5000));
    const uint32_t postedMs = GetTimeMs();
    SendFromModuleThread({tick});
    if (TimeDiffMs(GetTimeMs(), postedMs) < 900)
    {
        EXPECT_EQ(controller->GetQueuedEventCount(), 0u) << "a tick with no work was posted";
    }
    RunGuiTurn();
}

TEST_F(InternalEventControllerTest, CriticalErrorIsShownOnceAndThenQuits)
{
    ASSERT_TRUE(toolkit.IsOk());
    GuiController* gui = &pieces_.Make<GuiController>();
    // The network state raises its notice through the bridge.
    pieces_.Make<NetworkStateModel>().Subscribe(*controller);
    SendFromModuleThread(
        {RefPtr<Event>(new AppCriticalErrorEvent()), RefPtr<Event>(new AppCriticalErrorEvent())});
    RunGuiTurn();
    RunGuiTurn();
    EXPECT_EQ(notices,
              std::vector<std::string>{"Critical Error|A critical error occured. VORLAN is terminating "
                                       "...\nLook at logfile to get more information."});
    EXPECT_EQ(quittingAtNotice, std::vector<bool>{false}); // not before the user has read it
    EXPECT_TRUE(gui->IsQuitting());
    // A program that quits shows nothing more.
    SendFromModuleThread({RefPtr<Event>(new IceNoLocalIpEvent())});
    RunGuiTurn();
    RunGuiTurn();
    EXPECT_EQ(notices.size(), 1u);
    pieces_.End<NetworkStateModel>();
}

struct ListenerRecorder : HttpListener
{
    void OnHttpResponse(RefPtr<HttpConnection> request) override
    {
        requests.push_back(request.Get());
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<HttpConnection*> requests;
    std::vector<std::thread::id> threads;
};

TEST_F(InternalEventControllerTest, FinishedHttpRequestReachesItsListenerOnTheGuiThread)
{
    ASSERT_TRUE(toolkit.IsOk());
    ListenerRecorder listener;
    RefPtr<HttpConnection> withListener(new HttpConnection(false, HttpUrl("http://127.0.0.1/x"), ProxyUrl(),
                                                           "", controller, &listener, true, HttpLimits(),
                                                           "test"));
    RefPtr<HttpConnection> without(new HttpConnection(false, HttpUrl("http://127.0.0.1/y"), ProxyUrl(), "",
                                                      controller, nullptr, true, HttpLimits(), "test"));
    // A worker hands the response to the request's receiver itself.
    std::thread worker(
        [&]
        {
            controller->Receive(RefPtr<Event>(new HttpConnectionResponseEvent(withListener)));
            controller->Receive(RefPtr<Event>(new HttpConnectionResponseEvent(without)));
        });
    worker.join();
    EXPECT_TRUE(listener.requests.empty());
    RunGuiTurn();
    ASSERT_EQ(listener.requests, std::vector<HttpConnection*>{withListener.Get()});
    EXPECT_EQ(listener.threads[0], std::this_thread::get_id());
}

} // namespace

// The group's events reach the conference on the GUI thread through the bridge, none of them
// dropped: join confirmation and late join add members, a leave notification removes one and
// allows invitations again, the leave confirmation ends the conference; an invitation is
// answered as the behaviour says; a refusal reaches the waiting list; a list made usable and
// its changes reach the moderation model.
TEST_F(InternalEventControllerTest, TheGroupsEventsReachTheConference)
{
    pieces_.Ensure<ConferenceModel, ConferenceControl>();
    ConferenceControl* control = ConferenceControl::GetInstance();
    ConferenceControl::Surroundings around;
    std::vector<bool> allowed;
    around.invitationAllowed = [&allowed](bool value) { allowed.push_back(value); };
    around.invitationBehaviour = [] { return 1; }; // accept automatically
    control->Install(around, controller, nullptr);
    SubscribeConferenceEvents(*controller);
    ConferenceModel& model = control->GetModel();
    EventRecorder answers({EventId::GcpJoinResponse});

    auto record = [](uint32_t id)
    {
        UserInfo info;
        info.SetId(id);
        return info;
    };
    auto* confirm = new GcpJoinConfirmEvent(7);
    confirm->ownJoinFlag = 1;
    confirm->AddRecord(record(11));
    confirm->AddRecord(record(12));
    RefPtr<DList> modeList(new UniqueItemDList(1, "", nullptr, 0));
    modeList->SetListId(40);
    const uint8_t moderation[4] = {1, 0, 0, 0};
    auto* modeChange = new DLMReplaceWithNewMemberEvent(40, moderation, 4, 0, 0);
    SendFromModuleThread({RefPtr<Event>(confirm),
                          RefPtr<Event>(new GcpJoinNotificationLateEvent(8, record(13))),
                          RefPtr<Event>(new DLMDListCreatedEvent(modeList))});
    controller->Receive(RefPtr<Event>(modeChange)); // posted by the list observer, not broadcast
    EXPECT_EQ(model.GetMemberCount(), 0) << "nothing runs before the GUI thread's turn";
    RunGuiTurn();
    ASSERT_TRUE(model.IsInConference());
    EXPECT_EQ(model.GetMemberCount(), 3);
    EXPECT_EQ(model.GetModerationModel().GetModeListId(), 40u);
    EXPECT_EQ(model.GetModerationModel().GetConferenceMode(), 1);

    GcpJoinIndicationEvent* invitation = new GcpJoinIndicationEvent(99, Endpoint(0x7F000001, 5540));
    SendFromModuleThread({RefPtr<Event>(new GcpLeaveNotificationEvent(13)), RefPtr<Event>(invitation),
                          RefPtr<Event>(new GcpJoinRefuseEvent(5, 42, "busy"))});
    RunGuiTurn();
    EXPECT_EQ(model.GetMemberCount(), 2);
    EXPECT_EQ(allowed.back(), true);
    ASSERT_TRUE(answers.Next(EventId::GcpJoinResponse, 1000));

    SendFromModuleThread({RefPtr<Event>(new GcpLeaveConfirmEvent())});
    RunGuiTurn();
    EXPECT_FALSE(model.IsInConference());
    EXPECT_EQ(model.GetMemberCount(), 0);
    EXPECT_EQ(model.GetModerationModel().GetModeListId(), 0u) << "the lists are let go";
    pieces_.End<ConferenceControl>();
    pieces_.End<ConferenceModel>();
}

// The SIP module's answers to calls reach the waiting list through the bridge: a found
// address is invited through the group protocol (the invitation waits for that protocol's
// answer), a failure ends its call with the status.
TEST_F(InternalEventControllerTest, SipCallAnswersReachTheWaitingList)
{
    pieces_.Ensure<ConferenceModel, ConferenceControl>();
    ConferenceControl* control = ConferenceControl::GetInstance();
    control->Install(ConferenceControl::Surroundings{}, controller, nullptr);
    SubscribeConferenceEvents(*controller);
    WaitingResponseModel& waiting = control->GetWaiting();
    for (int32_t contact : {5, 6})
    {
        Participant call;
        call.hostAddress = "sip:contact" + std::to_string(contact) + "@example.org";
        call.contactId = contact;
        ASSERT_TRUE(waiting.AddSipParticipant(call));
    }
    EventRecorder requests({EventId::GcpJoinRequest});
    sockaddr_in found{};
    found.sin_family = AF_INET;
    found.sin_addr.s_addr = htonl(0x7F000001);
    found.sin_port = htons(5540);
    SendFromModuleThread({RefPtr<Event>(new SipReturnedIpEvent(5, found, SipCallResult::kFound, "")),
                          RefPtr<Event>(new SipReturnedIpEvent(6, 404, "Not Found"))});
    RunGuiTurn();

    RefPtr<Event> sent = requests.Next(EventId::GcpJoinRequest, 1000);
    ASSERT_TRUE(sent);
    const auto& request = static_cast<const GcpJoinRequestEvent&>(*sent);
    ASSERT_EQ(request.count, 1);
    EXPECT_EQ(request.addresses[0].sin_addr.s_addr, found.sin_addr.s_addr);
    EXPECT_EQ(request.addresses[0].sin_port, found.sin_port);
    const Participant* invited = waiting.Find(request.joinIds[0]);
    ASSERT_NE(invited, nullptr);
    EXPECT_EQ(invited->state, Participant::Waiting);
    EXPECT_EQ(invited->hostAddress, "127.0.0.1");
    EXPECT_EQ(invited->port, 5540);
    EXPECT_FALSE(waiting.IsSipCallWaiting(6));
    EXPECT_EQ(waiting.GetParticipants().at(1).state, Participant::Refused);
    EXPECT_EQ(waiting.GetParticipants().at(1).responseCode, 404);

    SendFromModuleThread({RefPtr<Event>(new GcpJoinRefuseEvent(request.joinIds[0], 42, "busy"))});
    RunGuiTurn();
    EXPECT_EQ(waiting.Find(request.joinIds[0])->state, Participant::Refused);
    pieces_.End<ConferenceControl>();
    pieces_.End<ConferenceModel>();
}
