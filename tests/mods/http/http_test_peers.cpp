// Real peers for the HTTP client tests: process control, certificates and server configs.
#include "http_test_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/net_message/ipv4_address.h"

namespace http_test
{

namespace
{

// Starts the servers that the HTTP client tests talk to and makes the certificates and configs
// those servers need. ChildProcess is the base: it forks a program, sends its output to a log and
// reaps it, and RunProgram and the peer classes are built on it. A peer's Start picks or learns
// its ports, writes its files into the caller's TempDir, launches the server and returns true once
// the ports answer. TestCertificates::Make has to succeed before NginxPeer::Start, because the
// nginx config names its certificate paths. Readiness is found by polling with WaitUntil, mostly
// on a pid file or log text followed by a trial connect.
std::string SourceDir()
{
    // The environment variable wins over the path compiled in, so a built test can run against a
    // source tree that lies elsewhere.
    const char* dir = std::getenv("VORLAN_SOURCE_DIR");
    return dir != nullptr ? dir : VORLAN_SOURCE_DIR;
}

sockaddr_in Loopback(uint16_t port)
{
    return MakeIPv4Address(INADDR_LOOPBACK, port);
}

} // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath)
{
    // A child from an earlier Start is ended first, since pid_ holds one pid and overwriting it
    // would leave that process running and never reaped.
    Stop();
    // Taken before the fork so that the child can compare it with getppid() below.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
    {
        return false;
    }
    if (pid == 0)
    {
        // The kernel kills the child when its parent dies, so a crashed test leaves no server
        // behind. The request covers only deaths after this call. If the parent died between fork
        // and prctl, the child already has another parent, and the getppid() check ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
        {
            _exit(127);
        }
        // O_APPEND lets several programs share one log, as the openssl runs in
        // TestCertificates::Make do. If the log cannot be opened, the child keeps the inherited
        // output streams.
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0)
        {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        // With stdin on /dev/null, a program that asks for input reads end of file instead of
        // waiting on the terminal of the test run.
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
        {
            dup2(null, STDIN_FILENO);
            close(null);
        }
        // execv needs a null-terminated array of char pointers. They point into argv's strings,
        // which stay alive until the process image is replaced.
        std::vector<char*> args;
        for (const std::string& arg : argv)
        {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program. It returns only on
        // failure, and _exit then ends the child without running the parent's exit handlers or
        // flushing its copied stdio buffers. Start has still returned true by then, so a caller
        // sees a missing program as a child that ends with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

// Also reaps: once waitpid reports the child's end, the pid may be reused by the system, so pid_
// is cleared at once. The exit status is dropped here, which is why RunProgram calls waitpid
// itself.
bool ChildProcess::IsRunning()
{
    if (pid_ <= 0)
    {
        return false;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
    {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0)
    {
        return;
    }
    kill(pid_, SIGTERM);
    // The wait goes through IsRunning, so a child that obeys SIGTERM is reaped and pid_ is already
    // -1 when this returns. The child gets 3000 ms before the harder signal.
    bool ended = WaitUntil([this] { return !IsRunning(); }, 3000);
    if (!ended && pid_ > 0)
    {
        kill(pid_, SIGKILL);
        int status;
        // SIGKILL cannot be caught, so this blocking wait is expected to be short. It removes the
        // zombie entry.
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

bool RunProgram(const std::vector<std::string>& argv, const std::string& logPath, int timeoutMs)
{
    ChildProcess child;
    if (!child.Start(argv, logPath))
    {
        return false;
    }
    // The pid is copied because the lambda reaps the child behind the back of ChildProcess, which
    // keeps the exit status but leaves pid_ set until Forget().
    pid_t pid = child.Pid();
    int status = 0;
    bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended)
    {
        return false; // the destructor kills it
    }
    child.Forget(); // already reaped: the destructor must not signal a reused pid
    // A program ended by a signal has no exit status, so WIFEXITED is checked first. A failed
    // execv gives 127 and counts as failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitForTcpPort(uint16_t port, int timeoutMs)
{
    // Each try uses a new socket and closes it at once. Success shows that something listens on
    // the port, not which process it is, so NginxPeer::TryStart checks the pid file first.
    return WaitUntil(
        [port]
        {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = Loopback(port);
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            return ok;
        },
        timeoutMs);
}

std::string RawHttpGet(uint16_t port, const std::string& path, int timeoutMs)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return std::string();
    }
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
    // that would end the test program. A partial send counts as failure.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    {
        close(fd);
        return std::string();
    }
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // The deadline covers the whole answer, so a server that trickles bytes cannot extend it.
        // The left <= 0 test must come before poll, which takes a negative timeout as an endless
        // wait.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        pollfd item{fd, POLLIN, 0};
        if (left <= 0 || poll(&item, 1, left) <= 0)
        {
            break;
        }
        char buffer[4096];
        ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // 0 means the server closed the connection, the normal end of an HTTP/1.0 answer. An error
        // or a timeout also leaves the loop, and the bytes received so far are still used.
        if (got <= 0)
        {
            break;
        }
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    // The first blank line ends the headers. In "HTTP/1.1 200 OK\r\n\r\nhi" it is found at 15, and
    // the body "hi" starts at 19. An answer without one gives an empty string, the same as an
    // answer with an empty body.
    size_t bodyStart = answer.find("\r\n\r\n");
    return bodyStart == std::string::npos ? std::string() : answer.substr(bodyStart + 4);
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0)
    {
        close(fd_);
    }
}

// Binds port 0 so that the kernel picks a free port, then reads the choice back with getsockname.
// After listen the kernel completes handshakes by itself, so clients connect although accept is
// never called. On failure the descriptor stays in fd_ for the destructor to close.
bool SilentListener::Start()
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        return false;
    }
    port = ntohs(address.sin_port);
    return true;
}

bool SilentListener::WasConnected() const
{
    // A listening socket is readable while a connection is queued. The zero timeout makes this a
    // snapshot, and since nothing is accepted, asking again does not use the connection up.
    pollfd item{fd_, POLLIN, 0};
    return poll(&item, 1, 0) > 0;
}

bool TestCertificates::Make(const TempDir& dir)
{
    const std::string openssl = "/usr/bin/openssl";
    const std::string log = dir.File("openssl.log");
    const std::vector<std::string> ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
    auto makeCa = [&](const std::string& name, const std::string& subject)
    {
        std::vector<std::string> args = {openssl, "req", "-x509"};
        args.insert(args.end(), ecKey.begin(), ecKey.end());
        std::vector<std::string> rest = {
            "-nodes", "-keyout", dir.File(name + ".key"), "-out", dir.File(name + ".crt"), "-days", "2",
            "-subj",  subject};
        args.insert(args.end(), rest.begin(), rest.end());
        return RunProgram(args, log);
    };
    // Makes "<name>.crt" signed by the CA, for the given extensions.
    auto makeSigned = [&](const std::string& name, const std::string& subject, const std::string& extensions,
                          const std::string& keyPass)
    {
        std::vector<std::string> args = {openssl, "req", "-new"};
        args.insert(args.end(), ecKey.begin(), ecKey.end());
        // Without a pass phrase -nodes leaves the key unencrypted, which lets nginx load the
        // server keys with nobody there to type one. With a pass phrase openssl encrypts the key.
        if (keyPass.empty())
        {
            args.push_back("-nodes");
        }
        else
        {
            args.push_back("-passout");
            args.push_back("pass:" + keyPass);
        }
        std::vector<std::string> rest = {
            "-keyout", dir.File(name + ".key"), "-out", dir.File(name + ".csr"), "-subj", subject};
        args.insert(args.end(), rest.begin(), rest.end());
        if (!RunProgram(args, log) || !WriteTextFile(dir.File(name + ".ext"), extensions))
        {
            return false;
        }
        // The extensions are given at signing time through the .ext file; the request itself
        // carries none. -CAcreateserial makes the CA's serial file when it does not exist yet.
        return RunProgram({openssl, "x509", "-req", "-in", dir.File(name + ".csr"), "-CA", dir.File("ca.crt"),
                           "-CAkey", dir.File("ca.key"), "-CAcreateserial", "-out", dir.File(name + ".crt"),
                           "-days", "2", "-extfile", dir.File(name + ".ext")},
                          log);
    };
    passPhrase = "vorlan test pass phrase";
    // "ca" must come first, because makeSigned reads ca.crt and ca.key. The || chain stops at the
    // first step that fails. "other-ca" signs nothing here. "wrong-host" is signed by the same CA
    // as "server", so it differs in the name and not in the chain.
    if (!makeCa("ca", "/CN=Vorlan Test CA") || !makeCa("other-ca", "/CN=Unrelated Test CA") ||
        !makeSigned("server", "/CN=127.0.0.1",
                    "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n", "") ||
        !makeSigned("wrong-host", "/CN=elsewhere.invalid",
                    "subjectAltName=DNS:elsewhere.invalid\nextendedKeyUsage=serverAuth\n", "") ||
        !makeSigned("client", "/CN=vorlan-test-client", "extendedKeyUsage=clientAuth\n", passPhrase))
    {
        return false;
    }
    // The paths are set only after every openssl run succeeded, so a first call that fails leaves
    // them empty.
    caCert = dir.File("ca.crt");
    otherCaCert = dir.File("other-ca.crt");
    serverCert = dir.File("server.crt");
    serverKey = dir.File("server.key");
    wrongHostCert = dir.File("wrong-host.crt");
    wrongHostKey = dir.File("wrong-host.key");
    clientCert = dir.File("client.crt");
    clientKey = dir.File("client.key");
    passPhraseFile = dir.File("client.pass");
    chmod(clientKey.c_str(), 0600);
    return WriteTextFile(passPhraseFile, passPhrase + "\n", 0600);
}

// Each attempt reserves new ports and writes the configs again, so the port members and the URLs
// built from them hold for the last attempt. Stop clears a child that started but never became
// ready.
bool NginxPeer::Start(const TempDir& dir, const TestCertificates& certs)
{
    // A port picked as free may be taken by the time nginx binds it: try again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (TryStart(dir, certs))
        {
            return true;
        }
        process_.Stop();
    }
    return false;
}

bool NginxPeer::TryStart(const TempDir& dir, const TestCertificates& certs)
{
    httpPort = ReserveTcpPort();
    httpsPort = ReserveTcpPort();
    clientCertPort = ReserveTcpPort();
    wrongHostPort = ReserveTcpPort();
    const std::string root = dir.File("www");
    mkdir(root.c_str(), 0755);
    mkdir((root + "/auth").c_str(), 0755);
    // The body has 3 * 1024 * 1024 + 17 = 3145745 bytes and a pattern that repeats every 251
    // bytes. That period does not divide power-of-two buffer sizes: after a lost block of 4096
    // bytes the pattern would be off by 80, so a comparison with bigBody would notice.
    bigBody.resize(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < bigBody.size(); ++i)
    {
        bigBody[i] = static_cast<char>(i % 251);
    }
    // "Grüße" in each character set.
    const std::string latin1 = "Gr\xFC\xDF"
                               "e";
    // The length 10 is needed because the text holds zero bytes; without it the string would end
    // after "G". The units are little-endian and have no byte order mark.
    const std::string utf16 = std::string("G\0r\0\xFC\0\xDF\0e\0", 10);
    if (!WriteTextFile(root + "/hello.txt", "hello from nginx\n") ||
        !WriteTextFile(root + "/big.bin", bigBody) ||
        !WriteTextFile(root + "/auth/secret.txt", "the secret page\n") ||
        !WriteTextFile(root + "/utf8.txt", "Gr\xC3\xBC\xC3\x9F"
                                           "e") ||
        !WriteTextFile(root + "/latin1.txt", latin1) || !WriteTextFile(root + "/utf16.txt", utf16))
    {
        return false;
    }
    const std::string htpasswdLog = dir.File("htpasswd.log");
    // A shell is needed for the command substitution and the redirection, since ChildProcess runs
    // programs directly. "\\n" reaches printf as \n, and the file gets one line with the user name
    // and the salted hash.
    if (!RunProgram(
            {"/bin/sh", "-c",
             "printf 'vorlan:%s\\n' \"$(/usr/bin/openssl passwd -apr1 secret)\" > " + dir.File("htpasswd")},
            htpasswdLog))
    {
        return false;
    }
    accessLog_ = dir.File("access.log");
    std::ostringstream common;
    // These locations are included by three of the four servers. /echo cannot answer with the body
    // directly, because return runs before nginx has read it. So it proxies to /echo-inner on the
    // plain port with the method and body copied into headers, and /echo-inner prints those
    // headers. Passing the body on is switched off, so Content-Length is cleared as well.
    // $server_port in /redirect-other-host keeps the port the request came in on and changes only
    // the host name.
    common << "location / { root " << root << "; }\n"
           << "location = /echo {\n"
              "  client_body_buffer_size 64k; client_body_in_single_buffer on;\n"
              "  proxy_set_header X-Body $request_body; proxy_set_header X-Method $request_method;\n"
              "  proxy_pass_request_body off; proxy_set_header Content-Length \"\";\n"
              "  proxy_pass http://127.0.0.1:"
           << httpPort << "/echo-inner;\n}\n"
           << "location = /echo-inner { default_type \"text/plain; charset=utf-8\"; return 200 "
              "\"$http_x_method $http_x_body\"; }\n"
              "location = /redirect { return 302 /hello.txt; }\n"
              "location = /redirect-loop { return 302 /redirect-loop; }\n"
              "location = /redirect-other-host { return 302 https://localhost:$server_port/hello.txt; }\n"
              "location = /redirect-http { return 302 http://127.0.0.1:"
           << httpPort << "/hello.txt; }\n"
           << "location = /agent { default_type text/plain; return 200 \"$http_user_agent\"; }\n"
              "location = /headers { default_type text/plain; return 200 "
              "\"$http_accept_charset|$http_accept_encoding\"; }\n"
              "location /auth/ { auth_basic \"vorlan\"; auth_basic_user_file "
           << dir.File("htpasswd") << "; root " << root << "; }\n";
    // Each row pairs a declared type with a file. "windows-1252", "capital-c" and "none" serve
    // UTF-8 bytes, because the client maps these headers to HttpCharset::Other, which it decodes
    // as UTF-8.
    struct ContentType
    {
        const char* name;
        const char* type;
        const char* file;
    } types[] = {
        {"utf8-caps", "text/plain; charset=UTF-8", "utf8.txt"},
        {"latin1-small", "text/html; charset=iso-8859-1", "latin1.txt"},
        {"windows-1252", "text/plain; charset=windows-1252", "utf8.txt"},
        {"capital-c", "text/plain; Charset=iso-8859-1", "utf8.txt"},
        {"utf16", "text/plain; charset=utf-16", "utf16.txt"},
        {"none", "text/plain", "utf8.txt"},
    };
    for (const ContentType& type : types)
    {
        // The empty types block removes the mapping by file extension, so the header sent is
        // exactly the row's default_type.
        common << "location = /cs/" << type.name << " { types {} default_type \"" << type.type << "\"; alias "
               << root << "/" << type.file << "; }\n";
    }
    if (!WriteTextFile(dir.File("common.conf"), common.str()))
    {
        return false;
    }
    auto tls = [&](const std::string& cert, const std::string& key)
    { return "  ssl_certificate " + cert + ";\n  ssl_certificate_key " + key + ";\n"; };
    std::ostringstream conf;
    // With daemon and master process off, nginx stays the very process that was forked, so Pid()
    // matches its pid file and Stop reaches it. The log format records the Authorization and Via
    // headers, so AccessLog() shows whether credentials were sent and whether a proxy passed the
    // request on. The temp paths keep nginx's working files inside the test folder.
    conf << "daemon off;\nmaster_process off;\npid " << dir.File("nginx.pid") << ";\nerror_log "
         << dir.File("nginx-error.log") << " info;\nevents { worker_connections 256; }\nhttp {\n"
         << "  log_format vorlan '$server_port $request_method $request_uri auth=[$http_authorization] "
            "via=[$http_via]';\n"
         << "  access_log " << accessLog_ << " vorlan;\n"
         << "  client_body_temp_path " << dir.File("body") << ";\n  proxy_temp_path " << dir.File("proxy")
         << ";\n  fastcgi_temp_path " << dir.File("fastcgi") << ";\n  uwsgi_temp_path " << dir.File("uwsgi")
         << ";\n  scgi_temp_path " << dir.File("scgi") << ";\n"
         << "  server { listen 127.0.0.1:" << httpPort << "; include " << dir.File("common.conf") << "; }\n"
         << "  server { listen 127.0.0.1:" << httpsPort << " ssl;\n"
         << tls(certs.serverCert, certs.serverKey) << "  include " << dir.File("common.conf") << "; }\n"
         << "  server { listen 127.0.0.1:" << clientCertPort << " ssl;\n"
         << tls(certs.serverCert, certs.serverKey) << "  ssl_client_certificate " << certs.caCert
         << ";\n  ssl_verify_client on;\n"
         << "  location / { default_type text/plain; return 200 \"client $ssl_client_s_dn\"; } }\n"
         << "  server { listen 127.0.0.1:" << wrongHostPort << " ssl;\n"
         << tls(certs.wrongHostCert, certs.wrongHostKey) << "  include " << dir.File("common.conf") << "; }\n"
         << "}\n";
    const std::string confPath = dir.File("nginx.conf");
    if (!WriteTextFile(confPath, conf.str()))
    {
        return false;
    }
    const std::string pidPath = dir.File("nginx.pid");
    // A pid file left by an earlier attempt must not be taken for a sign that this nginx is ready.
    unlink(pidPath.c_str());
    if (!process_.Start({"/usr/sbin/nginx", "-p", dir.Path(), "-c", confPath}, dir.File("nginx.out")))
    {
        return false;
    }
    // nginx writes its pid file only once every listening socket is bound, so from then
    // on the ports answer with this nginx and not with some other process's server.
    const std::string pid = std::to_string(process_.Pid());
    // The wait also ends when nginx exits, for example because a port was taken, so a failed
    // attempt does not use up the 10 seconds. That is why IsRunning is asked again below.
    bool bound =
        WaitUntil([&] { return !process_.IsRunning() || ReadTextFile(pidPath).rfind(pid, 0) == 0; }, 10000);
    if (!bound || !process_.IsRunning())
    {
        return false;
    }
    for (uint16_t port : {httpPort, httpsPort, clientCertPort, wrongHostPort})
    {
        if (!WaitForTcpPort(port, 5000))
        {
            return false;
        }
    }
    return true;
}

// Nothing is put between port and path, so path has to begin with "/".
std::string NginxPeer::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(httpPort) + path;
}

std::string NginxPeer::HttpsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(httpsPort) + path;
}

// Only a proxy that does not come up in time is tried again on a new port. A config that cannot be
// written or a failed fork ends the loop at once, since another port would not help.
bool TinyproxyPeer::Start(const TempDir& dir)
{
    log_ = dir.File("tinyproxy.log");
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        port = ReserveTcpPort();
        std::ostringstream conf;
        conf << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" << log_
             << "\"\nLogLevel Info\nMaxClients 50\nAllow 127.0.0.1\n";
        const std::string confPath = dir.File("tinyproxy.conf");
        // The log is searched for a start message below, and the one from an earlier attempt would
        // match too.
        unlink(log_.c_str());
        if (!WriteTextFile(confPath, conf.str()) ||
            !process_.Start({"/usr/bin/tinyproxy", "-d", "-c", confPath}, dir.File("tinyproxy.out")))
        {
            return false;
        }
        // The main loop starts only after tinyproxy's own socket listens on the port.
        bool listening = WaitUntil(
            [&] {
                return !process_.IsRunning() ||
                       ReadTextFile(log_).find("Starting main loop") != std::string::npos;
            },
            10000);
        // The wait is also over when tinyproxy has exited, so the process is checked again before
        // the port is tried.
        if (listening && process_.IsRunning() && WaitForTcpPort(port, 5000))
        {
            return true;
        }
        process_.Stop();
    }
    return false;
}

// The script chooses its own port and prints it as "port <number>", so no port is reserved and no
// retry is needed. The output file is polled until that line is there.
bool SlowPeer::Start(const TempDir& dir)
{
    const std::string out = dir.File("slow-server.out");
    if (!process_.Start({"/usr/bin/python3", SourceDir() + "/tests/mods/http/slow_http_server.py"}, out))
    {
        return false;
    }
    bool listening = WaitUntil(
        [&]
        {
            std::string text = ReadTextFile(out);
            size_t at = text.find("port ");
            size_t end = text.find('\n', at);
            // The line end is required because the file may be read in the middle of a write:
            // "port 80" could be the start of "port 8080\n".
            if (at == std::string::npos || end == std::string::npos)
            {
                return false;
            }
            // 5 is the length of "port ", so atoi starts at the first digit. It gives 0 for text
            // that is no number, and the wait then goes on.
            port = static_cast<uint16_t>(std::atoi(text.c_str() + at + 5));
            return port != 0;
        },
        10000);
    return listening && WaitForTcpPort(port, 5000);
}

std::string SlowPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace http_test
