// ModuleStack: the table of the client's modules; creates them, wires their message paths, runs their
// threads with the global tick and stops them in stages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/message_demultiplexer.h"
#include "base/net_message/net_message.h"
#include "base/thread/thread.h"

class GlobalTimer;
class ModuleStack;

// How one module thread runs, stops and is deleted.
struct ModuleRow
{
    const char* threadName;
    int priority;         // 0..100, 50 = normal
    int32_t moduleNumber; // the number its AppTerminateEvent and ModuleInitializedEvent carry
    int runOrder;         // position among the threads started by RunThreads
    int stopStage;        // 1..5, see StopThreads; 6 for the HTTP connection manager
    int deleteOrder;      // position among the modules deleted by the destructor
};

// A module once created: its thread object, how it is deleted and, for the HTTP connection
// manager only, the call that stops it at stage 0 (modules stop on their AppTerminateEvent).
struct CreatedModule
{
    Thread* thread = nullptr;
    std::function<void()> destroy;
    std::function<void()> stop;
};

// One module of the stack: its row, how it is made and how it is wired.
struct ModuleDescriptor
{
    ModuleRow row;
    // Makes the module; no thread runs yet. Called in table order (the creation order).
    std::function<CreatedModule()> create;
    // Sets the module's lower node and registers it at the demultiplexer above that node
    // (stack.Find<Network>(...), stack.NetworkDemultiplexer(), stack.GroupDemultiplexer()).
    // Called in table order once every module of the table exists; may be empty.
    std::function<void(ModuleStack& stack, Thread& module)> connect;
};

// The client's modules, in creation order: Network, HTTP connection manager, Ice, Sip, then
// the modules above them. Defined in module_table.cpp, the one place that names them.
//
// Adding a module is one row in module_table.cpp (plus the module's folder src/mods/<name>,
// whose library is linked by this folder's CMakeLists.txt on its own): include the module's
// public header there and append its row at its place in the creation order, e.g.
//
//   {{"gcp", 80, ModuleNumber::Gcp, 5, 4, 7},
//    Owned<Gcp>,
//    ConnectAs<Gcp>([](ModuleStack& stack, Gcp& gcp) {
//        gcp.SetSender(stack.Find<Network>(ModuleNumber::Network));
//        gcp.SetReceiver(&stack.GroupDemultiplexer(), 0);
//        stack.NetworkDemultiplexer().SetReceiver(&gcp, ModuleId::Gcp);
//    })},
//
// Owned<T> makes the module with new and deletes it; a process-wide instance is made by
// Instance<T> (T::GetInstance, T::DeleteInstance). Nothing else needs an edit: the stack
// creates, connects, runs, stops and deletes the module by its row, vorlan-node reaches it
// with node.stack.Find<T>(ModuleNumber::...), and the client counts its start report.
//
// module_table.cpp holds the rows (thread, priority, module number, run stage, stop stage,
// delete order) with the node each module sends through and the id it receives at.
//
// A module that sends through Gcp finds it with stack.Find<Gcp>(ModuleNumber::Gcp) and
// registers at stack.GroupDemultiplexer(); Gcp itself hands what it delivers to that
// demultiplexer (gcp.SetReceiver(&stack.GroupDemultiplexer(), 0)).
const std::vector<ModuleDescriptor>& ClientModules();

// Makes a module with new; deletes it at the end.
template <class T> CreatedModule Owned()
{
    T* module = new T();
    return CreatedModule{module, [module] { delete module; }, {}};
}

// A module that is a process-wide instance: T::GetInstance makes it, T::DeleteInstance ends it.
template <class T> CreatedModule Instance()
{
    return CreatedModule{T::GetInstance(), [] { T::DeleteInstance(); }, {}};
}

// The one place that holds the modules of a running process. The client and vorlan-node build
// their modules through it, so both wire, tick and stop them the same way.
//
// Use: CreateModules, ConnectModules, RunThreads; at the end StopThreads, then delete.
// RunThreads also starts the GlobalTimer (the 20 ms, 100 ms and 1 s ticks the modules' duties
// run on); it ticks until StopThreads has stopped the last stage (or the stack is deleted).
//
// Test builds (VORLAN_TEST_HOOKS) read two variables: VORLAN_TEST_IGNORE_STOP=<module
// number> sends that module no stop event, VORLAN_TEST_FAIL_THREAD=<thread name> makes
// that thread fail to start.
class ModuleStack : public EventSender
{
public:
    // table: the modules to make (tests pass their own).
    explicit ModuleStack(std::vector<ModuleDescriptor> table = ClientModules());
    ~ModuleStack() override; // stops the tick, then deletes the modules in delete order

    ModuleStack(const ModuleStack&) = delete;
    ModuleStack& operator=(const ModuleStack&) = delete;

    // Creates the table's modules in table order. No thread is started.
    void CreateModules();

    // Runs every row's connect step, in table order.
    void ConnectModules();

    // Starts the global tick, then one thread per module, in the run order, with its name
    // and priority. Returns false at the first thread that cannot start (after logging
    // "Could not start <name> thread."); the threads already running keep running and must
    // be ended by StopThreads.
    bool RunThreads();

    // Stops the threads in stages, each with a bounded wait in 200 ms polls:
    //   0: the HTTP connection manager is told to stop
    //   1: audio, video, chat, file transfer (50 polls)
    //   2: ICE, SIP, QoS (25)
    //   3: lists (25)
    //   4: group protocol (50)
    //   5: network (25)
    //   then beforeHttpWait() runs (the client releases its instance lock there)
    //   6: the HTTP connection manager's threads (150)
    // Returns true when every thread ended within its wait. A thread that did not cannot be
    // ended from inside the process; the caller must then end the process at once.
    bool StopThreads(const std::function<void()>& beforeHttpWait = {});

    // Number of module threads RunThreads started: each reports its start once with
    // ModuleInitializedEvent.
    int RunningThreadCount() const { return runningThreads_; }
    // Number of modules created (the number of start reports to expect).
    int ModuleCount() const { return static_cast<int>(modules_.size()); }

    // The module of that number as a T; null when it was not created or is no T.
    template <class T> T* Find(int32_t moduleNumber) const
    {
        for (const Module& module : modules_)
        {
            if (module.row.moduleNumber == moduleNumber)
                return dynamic_cast<T*>(module.thread);
        }
        return nullptr;
    }

    // The receiver above Network; free places may be used by test tools for their own module ids.
    MessageDemultiplexer<9>& NetworkDemultiplexer() { return networkDemultiplexer_; }
    // The receiver above Gcp.
    MessageDemultiplexer<4>& GroupDemultiplexer() { return groupDemultiplexer_; }

    // Records a created module: CreateModules does this for every row; tests may add modules
    // of their own. stop is given only for a module that is stopped by its own call at
    // stage 0 (the HTTP connection manager) rather than by an AppTerminateEvent; destroy
    // deletes the module.
    void Add(Thread* thread, const ModuleRow& row, std::function<void()> destroy,
             std::function<void()> stop = {});

    // Number of polls that each stage waits at most (stage 6: the HTTP manager's threads).
    static int StagePolls(int stage);
    static constexpr int kPollMs = 200;
    // The length of one poll; tests shorten it.
    void SetPollMs(int ms) { pollMs_ = ms; }

private:
    struct Module
    {
        Thread* thread;
        ModuleRow row;
        std::function<void()> destroy; // deletes the module
        std::function<void()> stop;    // the HTTP manager's own stop call; empty for modules
        std::function<void(ModuleStack&, Thread&)> connect;
        bool started;
    };

    bool RunThread(Module& module);
    // Sends one AppTerminateEvent per module of the stage, then waits; true when all ended.
    bool StopStage(int stage);
    // Waits until every started thread of the stage ended or the stage's polls are spent.
    bool WaitStage(int stage);

    std::vector<ModuleDescriptor> table_;
    std::vector<Module> modules_;
    MessageDemultiplexer<9> networkDemultiplexer_;
    MessageDemultiplexer<4> groupDemultiplexer_;
    std::unique_ptr<GlobalTimer> timer_;
    int runningThreads_ = 0;
    int pollMs_ = kPollMs;
    bool stopped_ = false;
};

// A connect step written for the module's own type.
template <class T, class F> std::function<void(ModuleStack&, Thread&)> ConnectAs(F connect)
{
    return [connect](ModuleStack& stack, Thread& module) { connect(stack, static_cast<T&>(module)); };
}
