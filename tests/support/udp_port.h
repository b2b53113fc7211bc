// ReserveUdpPort, ReserveTcpPort: a port number for a program that must be told its port (a
// registrar, a client started with --port, a web server), kept from every other test of the
// machine.
#pragma once

#include <cstdint>

// A port outside the system's ephemeral range (so that no socket bound to port 0 can take
// it), free on the address now, and reserved for this process: a lock file under
// /tmp/vorlan-test-ports, held until the process ends, keeps other test processes from
// choosing it. 0 when none could be found. Tests that can, bind port 0 and read the port
// back instead.
uint16_t ReserveUdpPort(const char* address = "127.0.0.1");
// The same for a TCP server that must be told its port (nginx, tinyproxy); the UDP and TCP
// reservations share one set of numbers.
uint16_t ReserveTcpPort(const char* address = "127.0.0.1");

// Whether some socket of this machine is bound to the UDP port (from /proc/net/udp).
bool IsUdpPortBound(uint16_t port);
// Whether some socket of this machine is bound to the TCP port (from /proc/net/tcp).
bool IsTcpPortBound(uint16_t port);
