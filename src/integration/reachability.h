#pragma once

#include <QString>

#include <chrono>

// The network reachability test of the reader, vanechan and vanemsg. Each
// reachability host (sys.ini, serwer/ping1 and ping2) gets one ICMP echo
// request on an unprivileged echo socket; where the system allows no such
// socket, a TCP connect to the host (port 80 unless "host:port" names one)
// stands in, and an answer of any kind, a refusal included, counts.
namespace newsvane {

inline constexpr std::chrono::milliseconds kPingTimeout{5000};

// True when the host answers within the time-out; an empty host counts as
// reachable, so an installation without hosts never stops its fetcher.
bool host_reachable(const QString& host, std::chrono::milliseconds timeout = kPingTimeout);

// Tests the two hosts in order; when one counts, records the network as up
// and sends message 2027 to the reader, otherwise records it as down and
// sends 2028. Returns the result.
bool check_network(std::chrono::milliseconds timeout = kPingTimeout);

// The result of the last check_network (true before the first one).
bool network_ok();

} // namespace newsvane
