// ModuleStack: creates the protocol and media modules, wires their message paths, runs their threads and
// stops them in stages.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/event/event.h"
#include "base/net_message/message_demultiplexer.h"
#include "base/net_message/net_message.h"

class Thread;

// ---- module classes (each module adds its forward declaration here) ----
class Network;
class HttpConnectionManager;
class Ice;
class Sip;
// class Gcp;
// class DListManager;
// class Qos;
// class Audio;
// class Video;
// class Chat;
// class Ftm;

// The one place that knows the modules of a running client. Both the client and the
// headless node build their modules through it, so both wire and stop them the same way.
//
// Use: CreateModules, ConnectModules, RunThreads; at the end StopThreads, then delete.
// A module whose code is not part of the build is simply not created; every step
// skips what does not exist. Adding a module: its forward declaration and pointer below,
// its include in module_stack.cpp, one block in CreateModules (create it, then Add it with
// its row), and its lines in ConnectModules; the rows already hold its thread name,
// priority, run order, stop stage and delete order.
//
// Test builds (VORLAN_TEST_HOOKS) read two variables: VORLAN_TEST_IGNORE_STOP=<module
// number> sends that module no stop event, VORLAN_TEST_FAIL_THREAD=<thread name> makes
// that thread fail to start.
class ModuleStack : public EventSender
{
public:
    // How one module thread runs, stops and is deleted.
    struct ModuleRow
    {
        const char* threadName;
        int priority;         // 0..100, 50 = normal
        int32_t moduleNumber; // the number its AppTerminateEvent carries
        int runOrder;         // position among the threads started by RunThreads
        int stopStage;        // 1..5, see StopThreads; 6 for the HTTP connection manager
        int deleteOrder;      // position among the modules deleted by the destructor
    };

    ModuleStack();
    ~ModuleStack() override; // deletes the modules top down (audio first, network last, then HTTP)

    ModuleStack(const ModuleStack&) = delete;
    ModuleStack& operator=(const ModuleStack&) = delete;

    // Creates the modules in the order Network, HTTP connection manager, Ice, Sip, Gcp,
    // DListManager, Qos, Audio, Video, Chat, Ftm. No thread is started.
    void CreateModules();

    // Sets every module's lower node and registers the receivers at the two demultiplexers.
    void ConnectModules();

    // Starts one thread per module, in the run order, with its name and priority. Returns
    // false at the first thread that cannot start (after logging "Could not start <name>
    // thread."); the threads already running keep running and must be ended by StopThreads.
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
    int RunningThreadCount() const { return runningThreads; }
    // Number of modules created (the number of start reports to expect).
    int ModuleCount() const { return static_cast<int>(modules.size()); }

    // The receiver above Network; free places may be used by test tools for their own module ids.
    MessageDemultiplexer<9>& NetworkDemultiplexer() { return networkDemultiplexer; }
    MessageDemultiplexer<4>& GroupDemultiplexer() { return groupDemultiplexer; }

    // Records a created module: CreateModules does this for every module; test tools may
    // add modules of their own. stop is given only for a module that is stopped by its own
    // call at stage 0 (the HTTP connection manager) rather than by an AppTerminateEvent;
    // destroy deletes the module.
    void Add(Thread* thread, const ModuleRow& row, std::function<void()> destroy,
             std::function<void()> stop = {});

    // The row of a module number (the HTTP connection manager's for an unknown number).
    static const ModuleRow& Row(int32_t moduleNumber);

    // Number of polls that each stage waits at most (stage 6: the HTTP manager's threads).
    static int StagePolls(int stage);
    static constexpr int kPollMs = 200;
    // The length of one poll; tests shorten it.
    void SetPollMs(int ms) { pollMs = ms; }

    // ---- the modules (null when not part of the build); owned ----
    Network* network = nullptr;
    HttpConnectionManager* http = nullptr;
    Ice* ice = nullptr;
    Sip* sip = nullptr;
    // Gcp* gcp = nullptr;
    // DListManager* dlm = nullptr;
    // Qos* qos = nullptr;
    // Audio* audio = nullptr;
    // Video* video = nullptr;
    // Chat* chat = nullptr;
    // Ftm* ftm = nullptr;

private:
    struct Module
    {
        Thread* thread;
        ModuleRow row;
        std::function<void()> destroy; // deletes the module and clears its pointer
        std::function<void()> stop;    // the HTTP manager's own stop call; empty for modules
        bool started;
    };

    bool RunThread(Module& module);
    // Sends one AppTerminateEvent per module of the stage, then waits; true when all ended.
    bool StopStage(int stage);
    // Waits until every started thread of the stage ended or the stage's polls are spent.
    bool WaitStage(int stage);

    std::vector<Module> modules;
    MessageDemultiplexer<9> networkDemultiplexer;
    MessageDemultiplexer<4> groupDemultiplexer;
    int runningThreads = 0;
    int pollMs = kPollMs;
    bool stopped = false;
};
