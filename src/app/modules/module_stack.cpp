// ModuleStack: creating and wiring the table's modules, the thread start and the staged shut-down.
#include "app/modules/module_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "base/event/ref_ptr.h"
#include "base/thread/thread.h"

#include "base/timer/global_timer.h"

namespace
{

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

ModuleStack::ModuleStack(std::vector<ModuleDescriptor> table) : table_(std::move(table)) {}

ModuleStack::~ModuleStack()
{
    // The tick goes first, so that no timer event reaches a module that is being deleted.
    timer_.reset();
    std::vector<Module*> order;
    for (Module& module : modules_)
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
    modules_.clear();
}

void ModuleStack::Add(Thread* thread, const ModuleRow& row, std::function<void()> destroy,
                      std::function<void()> stop)
{
    modules_.push_back(Module{thread, row, std::move(destroy), std::move(stop), {}, false});
}

void ModuleStack::CreateModules()
{
    for (const ModuleDescriptor& descriptor : table_)
    {
        CreatedModule created = descriptor.create();
        if (!created.thread)
        {
            DEBUG_ERROR("%s module could not be made", descriptor.row.threadName);
            continue;
        }
        Add(created.thread, descriptor.row, std::move(created.destroy), std::move(created.stop));
        modules_.back().connect = descriptor.connect;
    }
}

void ModuleStack::ConnectModules()
{
    for (Module& module : modules_)
    {
        if (module.connect)
            module.connect(*this, *module.thread);
    }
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
    ++runningThreads_;
    return true;
}

bool ModuleStack::RunThreads()
{
    // The tick runs before the modules so that none misses its first duties.
    if (!timer_)
        timer_ = std::make_unique<GlobalTimer>(nullptr, true);
    std::vector<Module*> order;
    for (Module& module : modules_)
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
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StagePolls(stage) * pollMs_);
    bool allEnded = true;
    for (Module& module : modules_)
    {
        if (module.row.stopStage != stage || !module.started)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int leftMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        if (!module.thread->Wait(leftMs))
        {
            DEBUG_ERROR("%s thread did not end within %d ms", module.row.threadName,
                        StagePolls(stage) * pollMs_);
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
    for (Module& module : modules_)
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
    if (stopped_)
        return true;
    stopped_ = true;

    // Stage 0: the HTTP connection manager first, so that no new transfer starts.
    for (Module& module : modules_)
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
    // The tick ends with the threads: the client takes its toolkit down after the stop, and a
    // tick handed to the GUI thread's queue then would call into a toolkit that is gone.
    timer_.reset();
    return allEnded;
}
