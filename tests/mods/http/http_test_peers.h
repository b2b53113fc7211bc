// Real peers for the HTTP client tests: nginx (HTTP, HTTPS, client certificates), tinyproxy,
// the slow test server, and the certificates they use, all made and started by the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/udp_port.h"
#include "support/wait_until.h"

namespace http_test
{

using ::TempDir;

// A child process whose output goes to a log file; stopped (TERM, then KILL) on destruction.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    void Stop();
    bool IsRunning();
    pid_t Pid() const { return pid_; }
    void Forget() { pid_ = -1; }

private:
    pid_t pid_ = -1;
};

// Runs a program to its end (at most timeoutMs); true when it exited with 0.
bool RunProgram(const std::vector<std::string>& argv, const std::string& logPath, int timeoutMs = 20000);

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForTcpPort(uint16_t port, int timeoutMs);

// A plain HTTP/1.0 GET straight over a socket (not through the module under test);
// returns the body, or empty on failure.
std::string RawHttpGet(uint16_t port, const std::string& path, int timeoutMs = 5000);

using ::WaitUntil;

// A TCP port on 127.0.0.1 that listens but never accepts: shows whether anything connected.
class SilentListener
{
public:
    ~SilentListener();
    bool Start();
    // True when a connection waits in the backlog (it stays there after the peer closed).
    bool WasConnected() const;
    uint16_t port = 0;

private:
    int fd_ = -1;
};

// A CA, a server certificate for 127.0.0.1 and localhost, one for another host name, a
// client certificate with a key encrypted by a pass phrase, and a second, unrelated CA.
struct TestCertificates
{
    std::string caCert; // paths
    std::string serverCert, serverKey;
    std::string wrongHostCert, wrongHostKey;
    std::string clientCert, clientKey; // key encrypted with passPhrase, file mode 0600
    std::string passPhraseFile;        // mode 0600
    std::string otherCaCert;
    std::string passPhrase;
    bool Make(const TempDir& dir);
};

// nginx on 127.0.0.1 with four servers:
//   httpPort        plain HTTP
//   httpsPort       HTTPS with the server certificate
//   clientCertPort  HTTPS that requires a client certificate of the CA
//   wrongHostPort   HTTPS with a certificate for another host name
// Locations: /hello.txt, /big.bin, /echo (answers "<method> <body>"), /redirect,
// /redirect-loop, /redirect-other-host, /redirect-http, /agent, /headers, /auth/
// (basic auth user "vorlan" password "secret"), /cs/<name> (content-type variants).
class NginxPeer
{
public:
    ~NginxPeer() { Stop(); }
    bool Start(const TempDir& dir, const TestCertificates& certs);
    void Stop() { process_.Stop(); }
    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& path) const;
    std::string AccessLog() const { return ReadTextFile(accessLog_); }

    uint16_t httpPort = 0, httpsPort = 0, clientCertPort = 0, wrongHostPort = 0;
    std::string bigBody; // content of /big.bin

private:
    bool TryStart(const TempDir& dir, const TestCertificates& certs);
    ChildProcess process_;
    std::string accessLog_;
};

// tinyproxy on 127.0.0.1 (CONNECT allowed).
class TinyproxyPeer
{
public:
    bool Start(const TempDir& dir);
    void Stop() { process_.Stop(); }
    std::string Log() const { return ReadTextFile(log_); }
    // Whether the log shows a tunnel (CONNECT) to 127.0.0.1:targetPort.
    bool Tunnelled(uint16_t targetPort) const
    {
        return Log().find("CONNECT 127.0.0.1:" + std::to_string(targetPort)) != std::string::npos;
    }
    uint16_t port = 0;

private:
    ChildProcess process_;
    std::string log_;
};

// The slow server script (stalls, trickles, held requests); binds a port of its own.
class SlowPeer
{
public:
    bool Start(const TempDir& dir);
    void Stop() { process_.Stop(); }
    std::string Url(const std::string& path) const;
    uint16_t port = 0;

private:
    ChildProcess process_;
};

} // namespace http_test
