// Real SIP peers for the tests: a kamailio registrar with digest authentication and sipp
// scenarios, both on loopback, started and stopped with deadlines; plus a scratch folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/udp_port.h"

// Waits until the port is bound, or the deadline passes.
bool WaitForUdpPort(uint16_t port, int timeoutMs);

// A child program with standard output and error in one log file; stopped (SIGTERM, then
// SIGKILL) when the object dies.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& logPath,
               const std::string& workDir = "");
    // Waits for the end; true with its exit code (128 + signal for a signal) when it ended in time.
    bool Wait(int timeoutMs, int* exitCode = nullptr);
    bool IsRunning();
    void Stop(int graceMs = 3000);
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// kamailio as registrar: REGISTER needs digest authentication (qop="auth") with the
// password of the user, except for the user "open", which is saved at once; INVITEs go to
// the registered contact, or get 404 when there is none. It logs one line per REGISTER:
//   REGISTER user=<from user> cseq=<cseq> expires=<Expires header> auth=<user or empty>
class Kamailio
{
public:
    explicit Kamailio(const TempDir& dir) : dir_(dir) {}
    ~Kamailio() { Stop(); }

    // users: name -> password.
    bool Start(const std::map<std::string, std::string>& users);
    void Stop() { process_.Stop(); }
    uint16_t Port() const { return port_; }
    std::string Log() const { return ReadTextFile(logPath_); }
    // Waits until the log has a line containing every one of the texts.
    bool WaitForLogLine(const std::vector<std::string>& texts, int timeoutMs) const;
    int CountLogLines(const std::vector<std::string>& texts) const;

private:
    const TempDir& dir_;
    ChildProcess process_;
    uint16_t port_ = 0;
    std::string logPath_;
};

// One sipp run of a scenario written by the test. The messages it sent and received go to
// a log that MessageLog returns.
class Sipp
{
public:
    explicit Sipp(const TempDir& dir, const std::string& name) : dir_(dir), name_(name) {}
    ~Sipp() { process_.Stop(); }

    // Starts sipp on address:port (port 0: a free one) with the scenario; remote is
    // "host:port" for a scenario that starts by sending, else empty. extra: further
    // arguments (-key name value ...). Waits until its socket is bound.
    bool Start(const std::string& scenarioXml, const std::string& remote,
               const std::vector<std::string>& extra, uint16_t port = 0,
               const std::string& address = "127.0.0.1");
    // The exit code (0: the scenario passed), or -1 when it did not end in time.
    int Wait(int timeoutMs);
    void Stop() { process_.Stop(); }
    uint16_t Port() const { return port_; }
    std::string MessageLog() const;
    // What it printed and the messages it did not expect.
    std::string Output() const
    {
        return ReadTextFile(dir_.File(name_ + ".out")) + ReadTextFile(dir_.File(name_ + ".errors"));
    }

private:
    const TempDir& dir_;
    std::string name_;
    ChildProcess process_;
    uint16_t port_ = 0;
};

// A UDP socket bound to an address and port of the test's choosing, for playing a silent or
// scripted registrar or proxy.
class SipServerSocket
{
public:
    SipServerSocket(const std::string& address, uint16_t port);
    ~SipServerSocket();
    SipServerSocket(const SipServerSocket&) = delete;
    SipServerSocket& operator=(const SipServerSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    uint16_t Port() const { return port_; }
    // One datagram within the time; false when none came.
    bool Receive(std::string& text, int timeoutMs, uint16_t* fromPort = nullptr);
    // The next datagram that is not a CR LF keep-alive.
    bool ReceiveMessage(std::string& text, int timeoutMs, uint16_t* fromPort = nullptr);
    bool SendTo(const std::string& text, uint16_t toPort, const std::string& toAddress = "127.0.0.1");

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A response to request: its Vias, From, To (with a tag when it had none), Call-ID and
// CSeq, then extra header lines (each ending in CR LF) and the body.
std::string SipResponse(const std::string& request, int status, const std::string& reason,
                        const std::string& extraHeaders = "", const std::string& body = "");

// The SIP messages of a sipp message log, each as its text.
std::vector<std::string> SippMessages(const std::string& log, const std::string& firstLineStart);
// The value of the first header of that name in a SIP message text (empty when absent).
std::string HeaderValue(const std::string& message, const std::string& name);
// A Via parameter of the first Via (empty when absent).
std::string ViaParameter(const std::string& message, const std::string& name);
