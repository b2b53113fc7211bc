// ReserveUdpPort, ReserveTcpPort: random ports below the ephemeral range, each taken by a lock
// file first.
#include "support/udp_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "base/net_message/ipv4_endpoint.h"

namespace
{

constexpr const char* kLockFolder = "/tmp/vorlan-test-ports";
constexpr uint16_t kLowestPort = 20000;

// The first port of the ephemeral range (32768 when it cannot be read).
uint16_t EphemeralStart()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0, high = 0;
    if (range >> low >> high && low > kLowestPort + 1000 && low <= 65535)
        return static_cast<uint16_t>(low);
    return 32768;
}

bool CanBind(const char* address, uint16_t port, int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    Ipv4Endpoint endpoint;
    if (!Ipv4Endpoint::Parse(std::string(address) + ":" + std::to_string(port), endpoint))
    {
        ::close(fd);
        return false;
    }
    sockaddr_in at = endpoint.ToSockaddr();
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return ok;
}

// Takes the port's lock file; the descriptor stays open (and the lock held) for the
// process's life.
bool Lock(uint16_t port)
{
    ::mkdir(kLockFolder, 01777);
    const std::string path = std::string(kLockFolder) + "/" + std::to_string(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    return true;
}

// Whether the socket table (/proc/net/udp or /proc/net/tcp) holds a socket bound to the port.
bool IsBoundIn(const char* tablePath, uint16_t port)
{
    std::ifstream table(tablePath);
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::getline(table, line); // the heading
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            return true;
    }
    return false;
}

uint16_t Reserve(const char* address, int type, const char* tablePath)
{
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(kLowestPort, EphemeralStart() - 1);
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const uint16_t port = static_cast<uint16_t>(pick(random));
        if (IsBoundIn(tablePath, port) || !Lock(port))
            continue;
        if (CanBind(address, port, type))
            return port;
    }
    return 0;
}

} // namespace

uint16_t ReserveUdpPort(const char* address)
{
    return Reserve(address, SOCK_DGRAM, "/proc/net/udp");
}

uint16_t ReserveTcpPort(const char* address)
{
    return Reserve(address, SOCK_STREAM, "/proc/net/tcp");
}

bool IsUdpPortBound(uint16_t port)
{
    return IsBoundIn("/proc/net/udp", port);
}

bool IsTcpPortBound(uint16_t port)
{
    return IsBoundIn("/proc/net/tcp", port);
}
