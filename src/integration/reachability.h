#pragma once

#include <QString>

#include <chrono>

// The network reachability test of the reader, vanechan and vanemsg. Each
// reachability host (sys.ini, serwer/ping1 and ping2) gets one ICMP echo
// request on an unprivileged echo socket; where the system allows no such
// socket, a TCP connect to the host (port 80 unless "host:port" names one)
// stands in, and an answer of any kind, a refusal included, counts. With no
// host set, the system's own view of the network decides (system_network.h).
namespace newsvane {

inline constexpr std::chrono::milliseconds kPingTimeout{5000};

// True when the host answers within the time-out; an empty host counts as
// reachable (check_network never asks about one).
bool host_reachable(const QString& host, std::chrono::milliseconds timeout = kPingTimeout);

// Tests the hosts that are set, in order, until one counts; with no host set,
// takes the system's last answer (system_network_online). When the network
// is up, records that and sends message
// 2027 to the reader, otherwise records it as down and sends 2028. Returns
// the result.
bool check_network(std::chrono::milliseconds timeout = kPingTimeout);

// The result of the last check_network (true before the first one).
bool network_ok();

} // namespace newsvane
