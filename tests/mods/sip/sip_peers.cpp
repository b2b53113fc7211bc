// Real SIP peers for the tests: processes with deadlines, the kamailio configuration, sipp runs.
#include "sip_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/net_message/ipv4_endpoint.h"
#include "support/udp_peer.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* kKamailio = "/usr/sbin/kamailio";
constexpr const char* kSipp = "/usr/bin/sipp";
constexpr const char* kKamailioModules = "/usr/lib/x86_64-linux-gnu/kamailio/modules/";

bool PassedDeadline(Clock::time_point deadline)
{
    return Clock::now() >= deadline;
}

std::string KamailioConfig(uint16_t port, const std::map<std::string, std::string>& users)
{
    std::string passwords;
    for (const auto& user : users)
    {
        passwords += "        if ($au == \"" + user.first + "\") $var(pw) = \"" + user.second + "\";\n";
    }
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    return "#!KAMAILIO\n"
           "debug=2\nlog_stderror=yes\nchildren=1\ndisable_tcp=yes\nauto_aliases=no\n"
           "listen=udp:" +
           listen + "\nalias=\"" + listen +
           "\"\n"
           "mpath=\"" +
           std::string(kKamailioModules) +
           "\"\n"
           "loadmodule \"tm.so\"\nloadmodule \"sl.so\"\nloadmodule \"rr.so\"\nloadmodule \"pv.so\"\n"
           "loadmodule \"maxfwd.so\"\nloadmodule \"textops.so\"\nloadmodule \"siputils.so\"\n"
           "loadmodule \"xlog.so\"\nloadmodule \"usrloc.so\"\nloadmodule \"registrar.so\"\nloadmodule "
           "\"auth.so\"\n"
           "modparam(\"usrloc\", \"db_mode\", 0)\n"
           "modparam(\"auth\", \"nonce_expire\", 300)\n"
           "request_route {\n"
           "    if (!mf_process_maxfwd_header(\"10\")) { sl_send_reply(\"483\", \"Too Many Hops\"); exit; }\n"
           "    if (is_method(\"ACK\")) { if (t_check_trans()) t_relay(); exit; }\n"
           "    if (is_method(\"REGISTER\")) {\n"
           "        xlog(\"L_NOTICE\", \"REGISTER user=$fU cseq=$cs expires=$hdr(Expires) auth=$au\\n\");\n"
           "        if ($fU != \"open\") {\n"
           "            $var(pw) = \"\";\n" +
           passwords +
           "            if (!pv_www_authenticate(\"$td\", \"$var(pw)\", \"0\")) { www_challenge(\"$td\", "
           "\"1\"); exit; }\n"
           "        }\n"
           "        if (!save(\"location\")) sl_reply_error();\n"
           "        exit;\n"
           "    }\n"
           "    if (is_method(\"INVITE\")) {\n"
           "        if (!lookup(\"location\")) { xlog(\"L_NOTICE\", \"INVITE for unknown $rU\\n\"); "
           "sl_send_reply(\"404\", \"Not Found\"); exit; }\n"
           "        xlog(\"L_NOTICE\", \"INVITE relayed to $ru\\n\");\n"
           "        if (!t_relay()) sl_reply_error();\n"
           "        exit;\n"
           "    }\n"
           "    sl_send_reply(\"405\", \"Method Not Allowed\");\n"
           "}\n";
}

// True when kamailio answers an OPTIONS request (with 405) on the port.
bool ProbeSipServer(uint16_t port, int timeoutMs)
{
    UdpPeer peer;
    const std::string request = "OPTIONS sip:127.0.0.1:" + std::to_string(port) +
                                " SIP/2.0\r\n"
                                "Via: SIP/2.0/UDP 127.0.0.1:" +
                                std::to_string(peer.Port()) + ";branch=z9hG4bKprobe" +
                                std::to_string(std::rand()) +
                                ";rport\r\n"
                                "From: <sip:probe@127.0.0.1>;tag=1\r\nTo: <sip:probe@127.0.0.1>\r\n"
                                "Call-ID: probe" +
                                std::to_string(std::rand()) +
                                "@127.0.0.1\r\nCSeq: 1 OPTIONS\r\n"
                                "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    peer.SendTo(port, std::vector<uint8_t>(request.begin(), request.end()));
    std::vector<uint8_t> answer;
    return peer.Receive(answer, timeoutMs) &&
           std::string(answer.begin(), answer.end()).rfind("SIP/2.0", 0) == 0;
}

} // namespace

// ---- files ----

bool WaitForUdpPort(uint16_t port, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsUdpPortBound(port))
    {
        if (PassedDeadline(deadline))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// ---- processes ----

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath,
                         const std::string& workDir)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null >= 0)
            ::dup2(null, 0);
        if (log >= 0)
        {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    pid_ = child;
    return true;
}

bool ChildProcess::Wait(int timeoutMs, int* exitCode)
{
    if (pid_ < 0)
    {
        if (exitCode)
            *exitCode = status_;
        return true;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int raw = 0;
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_)
        {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            pid_ = -1;
            if (exitCode)
                *exitCode = status_;
            return true;
        }
        if (PassedDeadline(deadline))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildProcess::IsRunning()
{
    return pid_ >= 0 && !Wait(0);
}

void ChildProcess::Stop(int graceMs)
{
    if (pid_ < 0)
        return;
    ::kill(-pid_, SIGTERM);
    if (Wait(graceMs))
        return;
    ::kill(-pid_, SIGKILL);
    Wait(5000);
}

// ---- kamailio ----

bool Kamailio::Start(const std::map<std::string, std::string>& users)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        port_ = ReserveUdpPort();
        const std::string config = dir_.File("kamailio.cfg");
        logPath_ = dir_.File("kamailio.log");
        if (!WriteTextFile(config, KamailioConfig(port_, users)))
            return false;
        if (!process_.Start({kKamailio, "-DD", "-E", "-f", config, "-w", dir_.Path(), "-Y", dir_.Path(), "-P",
                             dir_.File("kamailio.pid"), "-m", "32", "-M", "8"},
                            logPath_))
        {
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!PassedDeadline(deadline) && process_.IsRunning())
        {
            if (ProbeSipServer(port_, 200))
                return true;
        }
        process_.Stop();
    }
    return false;
}

int Kamailio::CountLogLines(const std::vector<std::string>& texts) const
{
    std::istringstream log(Log());
    std::string line;
    int count = 0;
    while (std::getline(log, line))
    {
        bool all = true;
        for (const std::string& text : texts)
            all = all && line.find(text) != std::string::npos;
        count += all;
    }
    return count;
}

bool Kamailio::WaitForLogLine(const std::vector<std::string>& texts, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CountLogLines(texts) == 0)
    {
        if (PassedDeadline(deadline))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// ---- sipp ----

bool Sipp::Start(const std::string& scenarioXml, const std::string& remote,
                 const std::vector<std::string>& extra, uint16_t wantedPort, const std::string& address)
{
    const std::string scenario = dir_.File(name_ + ".xml");
    if (!WriteTextFile(scenario, scenarioXml))
        return false;
    port_ = wantedPort != 0 ? wantedPort : ReserveUdpPort(address.c_str());
    std::vector<std::string> argv = {kSipp};
    if (!remote.empty())
        argv.push_back(remote);
    for (const std::string& arg : std::vector<std::string>{
             "-sf", scenario, "-i", address, "-p", std::to_string(port_), "-m", "1", "-nostdin", "-trace_msg",
             "-message_file", dir_.File(name_ + ".messages"), "-trace_err", "-error_file",
             dir_.File(name_ + ".errors"), "-timeout", "60s", "-timeout_error"})
    {
        argv.push_back(arg);
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!process_.Start(argv, dir_.File(name_ + ".out"), dir_.Path()))
        return false;
    return WaitForUdpPort(port_, 5000);
}

int Sipp::Wait(int timeoutMs)
{
    int code = -1;
    if (!process_.Wait(timeoutMs, &code))
        return -1;
    return code;
}

std::string Sipp::MessageLog() const
{
    return ReadTextFile(dir_.File(name_ + ".messages"));
}

// ---- a server socket ----

SipServerSocket::SipServerSocket(const std::string& address, uint16_t wantedPort)
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    Ipv4Endpoint endpoint;
    if (!Ipv4Endpoint::Parse(address + ":" + std::to_string(wantedPort), endpoint))
    {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    sockaddr_in bound = endpoint.ToSockaddr();
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
    {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    socklen_t length = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
}

SipServerSocket::~SipServerSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SipServerSocket::Receive(std::string& text, int timeoutMs, uint16_t* fromPort)
{
    pollfd p = {fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, timeoutMs) <= 0)
        return false;
    std::vector<char> buffer(65536);
    sockaddr_in from;
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return false;
    text.assign(buffer.data(), static_cast<size_t>(n));
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return true;
}

bool SipServerSocket::ReceiveMessage(std::string& text, int timeoutMs, uint16_t* fromPort)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !Receive(text, static_cast<int>(left), fromPort))
            return false;
        if (text.find_first_not_of("\r\n") != std::string::npos)
            return true;
    }
}

bool SipServerSocket::SendTo(const std::string& text, uint16_t toPort, const std::string& toAddress)
{
    Ipv4Endpoint endpoint;
    if (!Ipv4Endpoint::Parse(toAddress + ":" + std::to_string(toPort), endpoint))
        return false;
    sockaddr_in to = endpoint.ToSockaddr();
    return ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(text.size());
}

std::string SipResponse(const std::string& request, int status, const std::string& reason,
                        const std::string& extraHeaders, const std::string& body)
{
    std::string response = "SIP/2.0 " + std::to_string(status) + " " + reason + "\r\n";
    std::istringstream lines(request);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (strncasecmp(line.c_str(), "Via:", 4) == 0 || strncasecmp(line.c_str(), "From:", 5) == 0 ||
            strncasecmp(line.c_str(), "Call-ID:", 8) == 0 || strncasecmp(line.c_str(), "CSeq:", 5) == 0)
        {
            response += line + "\r\n";
        }
        else if (strncasecmp(line.c_str(), "To:", 3) == 0)
        {
            response += line + (line.find(";tag=") == std::string::npos ? ";tag=server1" : "") + "\r\n";
        }
    }
    response += extraHeaders;
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return response;
}

// ---- message texts ----

std::vector<std::string> SippMessages(const std::string& log, const std::string& firstLineStart)
{
    // sipp writes each message after a line of dashes with the time and a line
    // "UDP message sent/received ...", then the message text up to the next line of dashes.
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line, current;
    bool inMessage = false;
    auto flush = [&]
    {
        if (inMessage && current.rfind(firstLineStart, 0) == 0)
            messages.push_back(current);
        current.clear();
    };
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("----------", 0) == 0)
        {
            flush();
            inMessage = true;
            continue;
        }
        if (!inMessage)
            continue;
        if (current.empty() && (line.empty() || line.rfind("UDP message", 0) == 0))
            continue;
        current += line + "\n";
    }
    flush();
    return messages;
}

std::string HeaderValue(const std::string& message, const std::string& name)
{
    std::istringstream lines(message);
    std::string line;
    const std::string prefix = name + ":";
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= prefix.size() && strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0)
        {
            std::string value = line.substr(prefix.size());
            const size_t start = value.find_first_not_of(' ');
            return start == std::string::npos ? std::string() : value.substr(start);
        }
    }
    return std::string();
}

std::string ViaParameter(const std::string& message, const std::string& name)
{
    const std::string via = HeaderValue(message, "Via");
    const std::string key = ";" + name + "=";
    const size_t at = via.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    const size_t end = via.find_first_of(";, ", start);
    return via.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
