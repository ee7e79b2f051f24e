/*
 * Judges whether the network is usable by asking configured hosts for an answer. host_reachable
 * resolves a host and sends one ICMP echo from a datagram socket. When such sockets are not
 * allowed, it tries a TCP connection instead. check_network tries the ping hosts, or the system's
 * network state when none is set, stores the outcome for network_ok and tells the reader.
 */
#include "integration/reachability.h"

#include "integration/log.h"
#include "integration/server_addresses.h"
#include "integration/system_network.h"
#include "integration/window_messages.h"

#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace newsvane {

namespace {

// True until the first check, so network_ok reports online before check_network has run.
std::atomic<bool> network_flag = true;

struct Target {
    QString host;
    QString port = QStringLiteral("80");
};

// "host", "host:port" or "[v6]:port"; parsed as the authority of an address.
Target split_host(const QString& text) {
    // The prefix makes QUrl parse the text as an authority: "[::1]:8080" gives host ::1 and port
    // 8080, and a bare name gives port 80. Text QUrl rejects becomes the host whole.
    const QUrl url(QStringLiteral("tcp://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return {text, QStringLiteral("80")};
    return {url.host(), QString::number(url.port(80))};
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

// Waits for the events on fd; false on time-out or error.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = poll(&p, 1, int(timeout.count()));
    } while (n < 0 && errno == EINTR);
    return n == 1 && (p.revents & events);
}

enum class Echo { answered, failed, not_allowed };

Echo icmp_echo(const addrinfo& addr, std::chrono::milliseconds timeout) {
    const bool v6 = addr.ai_family == AF_INET6;
    // Datagram ICMP sockets need no raw-socket privilege; when the system forbids them, the errors
    // below lead to the TCP check.
    Fd sock{socket(addr.ai_family, SOCK_DGRAM | SOCK_CLOEXEC,
                   v6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP))};
    if (sock.fd < 0)
        return (errno == EACCES || errno == EPERM || errno == EPROTONOSUPPORT) ? Echo::not_allowed
                                                                               : Echo::failed;
    // The kernel fills in the identifier and the checksum of an echo socket.
    icmphdr request{};
    // icmphdr serves both families, since an ICMPv6 echo request has the same layout.
    request.type = v6 ? uint8_t(ICMP6_ECHO_REQUEST) : uint8_t(ICMP_ECHO);
    request.un.echo.sequence = htons(1);
    if (sendto(sock.fd, &request, sizeof request, 0, addr.ai_addr, addr.ai_addrlen) < 0)
        return Echo::failed;
    if (!wait_for(sock.fd, POLLIN, timeout))
        return Echo::failed;
    char reply[512];
    // Any received datagram counts as an answer.
    return recv(sock.fd, reply, sizeof reply, 0) > 0 ? Echo::answered : Echo::failed;
}

// Connected or refused: either way the host answered.
bool tcp_answer(const addrinfo& addr, std::chrono::milliseconds timeout) {
    Fd sock{socket(addr.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (sock.fd < 0)
        return false;
    if (connect(sock.fd, addr.ai_addr, addr.ai_addrlen) == 0)
        return true;
    if (errno == ECONNREFUSED)
        return true;
    if (errno != EINPROGRESS || !wait_for(sock.fd, POLLOUT, timeout))
        return false;
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &len);
    // After POLLOUT, SO_ERROR holds the connect's outcome; a refusal still shows the host is
    // there.
    return error == 0 || error == ECONNREFUSED;
}

} // namespace

bool host_reachable(const QString& host, std::chrono::milliseconds timeout) {
    if (host.trimmed().isEmpty())
        return true;
    const Target target = split_host(host.trimmed());
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Only the first resolved address is tried, for both checks.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.host.toUtf8().constData(), target.port.toUtf8().constData(), &hints,
                    &found) != 0 ||
        !found) {
        qCDebug(lcIntegration) << "cannot resolve" << target.host;
        return false;
    }
    const Echo echo = icmp_echo(*found, timeout);
    // An unanswered echo is final; TCP runs only when echo sockets are not allowed, so each host
    // costs about one timeout after resolving.
    const bool ok =
        echo == Echo::answered || (echo == Echo::not_allowed && tcp_answer(*found, timeout));
    freeaddrinfo(found);
    return ok;
}

namespace {

bool any_host_answers(std::chrono::milliseconds timeout) {
    QStringList hosts;
    for (ServerAddress which : {ServerAddress::PingHost1, ServerAddress::PingHost2}) {
        const QString host = server_address(which);
        if (!host.isEmpty())
            hosts << host;
    }
    if (hosts.isEmpty())
        return system_network_online();
    // Hosts are tried in order and the first answer ends the search; two silent hosts wait about
    // twice the timeout.
    for (const QString& host : hosts) {
        if (host_reachable(host, timeout))
            return true;
    }
    return false;
}

} // namespace

bool check_network(std::chrono::milliseconds timeout) {
    const bool up = any_host_answers(timeout);
    // Stored before the reader is told, and the reader is told after every check, changed or not.
    network_flag = up;
    send_reader_message(up ? kMsgNetworkUp : kMsgNetworkDown, 2, 20,
                        QDeadlineTimer(kBackgroundAnswerWaitMs));
    return up;
}

bool network_ok() {
    return network_flag;
}

} // namespace newsvane
