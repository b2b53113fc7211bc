// ModuleStack: module creation order, message wiring, thread start and the staged shut-down.
#include "base/modules/module_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/event/ref_ptr.h"
#include "base/thread/thread.h"

// ---- module headers (each module adds its own include here) ----
#include "mods/http/http_connection_manager.h"
#include "mods/ice/ice.h"
#include "mods/network/network.h"
#include "mods/sip/sip.h"
// #include "mods/gcp/gcp.h"
// #include "mods/dlm/dlist_manager.h"
// #include "mods/qos/qos.h"
// #include "mods/audio/audio.h"
// #include "mods/video/video.h"
// #include "mods/chat/chat.h"
// #include "mods/ftm/ftm.h"

namespace
{

constexpr int kDefaultPriority = 50;

// How each module thread runs, stops and is deleted.
// clang-format off
//                                               thread     priority          module number              run stage delete
const ModuleStack::ModuleRow kNetworkRow      = {"network", 80,               ModuleNumber::Network,      1,  5,    10};
const ModuleStack::ModuleRow kHttpRow         = {"http",    kDefaultPriority, ModuleNumber::Http,         2,  6,    11};
const ModuleStack::ModuleRow kSipRow          = {"sip",     kDefaultPriority, ModuleNumber::Sip,          3,  2,    8};
const ModuleStack::ModuleRow kIceRow          = {"ice",     70,               ModuleNumber::Ice,          4,  2,    9};
const ModuleStack::ModuleRow kGcpRow          = {"gcp",     80,               ModuleNumber::Gcp,          5,  4,    7};
const ModuleStack::ModuleRow kDListManagerRow = {"dlm",     kDefaultPriority, ModuleNumber::DListManager, 6,  3,    6};
const ModuleStack::ModuleRow kChatRow         = {"chat",    kDefaultPriority, ModuleNumber::Chat,         7,  1,    3};
const ModuleStack::ModuleRow kQosRow          = {"qos",     kDefaultPriority, ModuleNumber::Qos,          8,  2,    5};
const ModuleStack::ModuleRow kFtmRow          = {"ftm",     kDefaultPriority, ModuleNumber::Ftm,          9,  1,    4};
const ModuleStack::ModuleRow kAudioRow        = {"audio",   70,               ModuleNumber::Audio,        10, 1,    1};
const ModuleStack::ModuleRow kVideoRow        = {"video",   5,                ModuleNumber::Video,        11, 1,    2};
// clang-format on

// The HTTP connection manager is told to stop before everything else and waited for last.
constexpr int kHttpStage = 6;
constexpr int kLastModuleStage = 5;

} // namespace

int ModuleStack::StagePolls(int stage)
{
    switch (stage)
    {
    case 1:
        return 50; // audio, video, chat, file transfer
    case 2:
        return 25; // ICE, SIP, QoS
    case 3:
        return 25; // lists
    case 4:
        return 50; // group protocol
    case 5:
        return 25; // network
    case kHttpStage:
        return 150; // HTTP dispatcher and workers
    default:
        return 0;
    }
}

const ModuleStack::ModuleRow& ModuleStack::Row(int32_t moduleNumber)
{
    switch (moduleNumber)
    {
    case ModuleNumber::Network:
        return kNetworkRow;
    case ModuleNumber::Sip:
        return kSipRow;
    case ModuleNumber::Ice:
        return kIceRow;
    case ModuleNumber::Gcp:
        return kGcpRow;
    case ModuleNumber::DListManager:
        return kDListManagerRow;
    case ModuleNumber::Chat:
        return kChatRow;
    case ModuleNumber::Qos:
        return kQosRow;
    case ModuleNumber::Ftm:
        return kFtmRow;
    case ModuleNumber::Audio:
        return kAudioRow;
    case ModuleNumber::Video:
        return kVideoRow;
    default:
        return kHttpRow;
    }
}

ModuleStack::ModuleStack() = default;

ModuleStack::~ModuleStack()
{
    std::vector<Module*> order;
    for (Module& module : modules)
        order.push_back(&module);
    std::sort(order.begin(), order.end(),
              [](const Module* a, const Module* b) { return a->row.deleteOrder < b->row.deleteOrder; });
    for (Module* module : order)
    {
        // A thread that is still running uses its object: leave it rather than free it
        // under the thread. This only happens when StopThreads failed and the caller did
        // not end the process as it should.
        if (module->started && module->thread->IsRunning())
        {
            DEBUG_ERROR("%s thread still running, module not deleted", module->row.threadName);
            continue;
        }
        module->destroy();
    }
    modules.clear();
}

void ModuleStack::Add(Thread* thread, const ModuleRow& row, std::function<void()> destroy,
                      std::function<void()> stop)
{
    modules.push_back(Module{thread, row, std::move(destroy), std::move(stop), false});
}

void ModuleStack::CreateModules()
{
    // Each block creates one module; the order of the blocks is the creation order.

    // ---- Network ----
    network = new Network();
    Add(network, kNetworkRow,
        [this]
        {
            delete network;
            network = nullptr;
        });

    // ---- HTTP connection manager (process-wide instance; stopped by Stop, not by an event) ----
    http = HttpConnectionManager::GetInstance();
    Add(
        http, kHttpRow,
        [this]
        {
            HttpConnectionManager::DeleteInstance();
            http = nullptr;
        },
        [this] { http->Stop(); });

    // ---- Ice (process-wide instance) ----
    ice = Ice::GetInstance();
    Add(ice, kIceRow,
        [this]
        {
            Ice::DeleteInstance();
            ice = nullptr;
        });
    // ---- Sip ----
    sip = new Sip();
    Add(sip, kSipRow,
        [this]
        {
            delete sip;
            sip = nullptr;
        });
    // ---- Gcp ----
    // ---- DListManager (process-wide instance) ----
    // ---- Qos ----
    // ---- Audio ----
    // ---- Video ----
    // ---- Chat ----
    // ---- Ftm ----
}

void ModuleStack::ConnectModules()
{
    // Lower nodes: Gcp, Audio, Video, Ice, Sip, Qos send through Network; Chat,
    // DListManager, Ftm send through Gcp; Ftm also keeps a direct link to Network.
    // Receivers: the network demultiplexer above Network takes Gcp 0x1009, Video 0x1003,
    // Audio 0x1002, Ice 0x1005, Sip 0x1006, Qos 0x1008, Ftm 0x1084; the group
    // demultiplexer above Gcp takes DListManager 0x1080, Chat 0x1082, Ftm 0x1084.

    // ---- Network ----
    if (network)
        network->SetReceiver(&networkDemultiplexer, 0);

    // ---- Gcp ----
    // if (gcp && network) gcp->SetSender(network);
    // if (gcp) gcp->SetReceiver(&groupDemultiplexer, 0);

    // ---- Audio ----
    // ---- Video ----
    // ---- Ice ----
    if (ice && network)
        ice->SetSender(network);
    // ---- Sip ----
    if (sip && network)
        sip->SetSender(network);
    // ---- Qos ----
    // ---- Chat ----
    // ---- DListManager ----
    // ---- Ftm ----

    // Receivers above Network, in this order.
    // if (gcp) networkDemultiplexer.SetReceiver(gcp, ModuleId::Gcp);
    // if (video) networkDemultiplexer.SetReceiver(video, ModuleId::Video);
    // if (audio) networkDemultiplexer.SetReceiver(audio, ModuleId::Audio);
    if (ice)
        networkDemultiplexer.SetReceiver(ice, ModuleId::Ice);
    if (sip)
        networkDemultiplexer.SetReceiver(sip, ModuleId::Sip);
    // if (qos) networkDemultiplexer.SetReceiver(qos, ModuleId::Qos);
    // if (ftm) networkDemultiplexer.SetReceiver(ftm, ModuleId::Ftm);

    // Receivers above Gcp, in this order.
    // if (dlm) groupDemultiplexer.SetReceiver(dlm, ModuleId::DListManager);
    // if (chat) groupDemultiplexer.SetReceiver(chat, ModuleId::Chat);
    // if (ftm) groupDemultiplexer.SetReceiver(ftm, ModuleId::Ftm);
}

bool ModuleStack::RunThread(Module& module)
{
    bool refused = false;
#ifdef VORLAN_TEST_HOOKS
    // Test builds: the thread named by VORLAN_TEST_FAIL_THREAD fails to start.
    const char* failing = std::getenv("VORLAN_TEST_FAIL_THREAD");
    refused = failing && std::string(failing) == module.row.threadName;
#endif
    if (refused || !module.thread->Run(module.row.threadName, module.row.priority))
    {
        DEBUG_ERROR("Could not start %s thread.", module.row.threadName);
        return false;
    }
    module.started = true;
    ++runningThreads;
    return true;
}

bool ModuleStack::RunThreads()
{
    std::vector<Module*> order;
    for (Module& module : modules)
        order.push_back(&module);
    std::sort(order.begin(), order.end(),
              [](const Module* a, const Module* b) { return a->row.runOrder < b->row.runOrder; });
    for (Module* module : order)
    {
        if (module->started)
            continue;
        if (!RunThread(*module))
            return false;
    }
    return true;
}

bool ModuleStack::WaitStage(int stage)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StagePolls(stage) * pollMs);
    bool allEnded = true;
    for (Module& module : modules)
    {
        if (module.row.stopStage != stage || !module.started)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int leftMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        if (!module.thread->Wait(leftMs))
        {
            DEBUG_ERROR("%s thread did not end within %d ms", module.row.threadName,
                        StagePolls(stage) * pollMs);
            allEnded = false;
        }
    }
    return allEnded;
}

bool ModuleStack::StopStage(int stage)
{
#ifdef VORLAN_TEST_HOOKS
    // Test builds: the module named by VORLAN_TEST_IGNORE_STOP never receives its stop
    // event, so that its thread outlives its stage.
    const char* ignored = std::getenv("VORLAN_TEST_IGNORE_STOP");
    const int32_t ignoredNumber = ignored ? static_cast<int32_t>(std::atoi(ignored)) : -1;
#endif
    for (Module& module : modules)
    {
        if (module.row.stopStage != stage)
            continue;
#ifdef VORLAN_TEST_HOOKS
        if (module.row.moduleNumber == ignoredNumber)
        {
            DEBUG_INFO("test hook: %s thread keeps running", module.row.threadName);
            continue;
        }
#endif
        SendEvent(RefPtr<Event>(new AppTerminateEvent(module.row.moduleNumber)));
    }
    return WaitStage(stage);
}

bool ModuleStack::StopThreads(const std::function<void()>& beforeHttpWait)
{
    if (stopped)
        return true;
    stopped = true;

    // Stage 0: the HTTP connection manager first, so that no new transfer starts.
    for (Module& module : modules)
    {
        if (module.row.stopStage == kHttpStage && module.stop)
            module.stop();
    }

    bool allEnded = true;
    for (int stage = 1; stage <= kLastModuleStage; ++stage)
    {
        if (!StopStage(stage))
            allEnded = false;
    }
    if (beforeHttpWait)
        beforeHttpWait();
    if (!WaitStage(kHttpStage))
        allEnded = false;
    return allEnded;
}
