#include "integration/reachability.h"
#include "integration/system_network.h"
#include "integration/window_messages.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace newsvane;
using newsvane::test::TempHome;

namespace {

using std::chrono::milliseconds;

bool echo_socket_allowed() {
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A loopback port that takes no connection: its one-place backlog is filled,
// so a further connect waits unanswered, as a host that is down does.
class SilentPort {
  public:
    SilentPort() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 0);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        for (int& fd : fillers_) {
            fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
    }
    ~SilentPort() {
        for (int fd : fillers_)
            close(fd);
        close(listener_);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  private:
    int listener_ = -1;
    int port_ = 0;
    int fillers_[3]{};
};

// check_network from another thread, as the relauncher calls it, while this
// thread serves the reader's messages; the message numbers received.
std::vector<int> check_from_thread(bool& result) {
    std::vector<int> received;
    WindowMessageReceiver receiver;
    EXPECT_TRUE(receiver.listen());
    for (int msg : {kMsgNetworkUp, kMsgNetworkDown})
        receiver.set_handler(msg, [&received, msg](int, int) { received.push_back(msg); });
    auto done = std::async(std::launch::async, [] { return check_network(milliseconds(500)); });
    while (done.wait_for(milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    result = done.get();
    return received;
}

} // namespace

TEST(Reachability, LoopbackAnswersAndEmptyHostsCount) {
    EXPECT_TRUE(host_reachable(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(host_reachable(QStringLiteral("  ")));
    EXPECT_TRUE(host_reachable(QStringLiteral("127.0.0.1:1"))) << "a refusal is an answer";
}

TEST(Reachability, SilentHostIsUnreachableAfterTheTimeOut) {
    SilentPort silent;
    // An echo socket reaches 127.0.0.1 whatever the port; only the TCP
    // stand-in meets the silent port.
    EXPECT_EQ(host_reachable(silent.host(), milliseconds(300)), echo_socket_allowed());
}

TEST(Reachability, CheckTellsTheReaderTheResult) {
    TempHome home;
    struct Case {
        QString ping1;
        QString ping2;
        bool up;
    };
    SilentPort silent;
    const bool down_possible = !echo_socket_allowed();
    QList<Case> cases{{"", "", true}, {"127.0.0.1", "", true}, {silent.host(), "127.0.0.1", true}};
    if (down_possible) {
        cases.append({silent.host(), silent.host(), false});
        // An empty host stands for no host: the one that is set decides.
        cases.append({"", silent.host(), false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ping1.toStdString() + " / " + c.ping2.toStdString());
        home.write("sys.ini",
                   QStringLiteral("[serwer]\nping1=%1\nping2=%2\n").arg(c.ping1, c.ping2).toUtf8());
        bool result = false;
        const std::vector<int> received = check_from_thread(result);
        EXPECT_EQ(result, c.up);
        EXPECT_EQ(network_ok(), c.up);
        EXPECT_EQ(received, std::vector<int>{c.up ? kMsgNetworkUp : kMsgNetworkDown});
    }
}

TEST(SystemNetwork, StatesThatCountAsOnline) {
    using R = QNetworkInformation::Reachability;
    const std::pair<R, bool> cases[] = {{R::Unknown, true},
                                        {R::Disconnected, false},
                                        {R::Local, false},
                                        {R::Site, true},
                                        {R::Online, true}};
    for (const auto& [reachability, online] : cases)
        EXPECT_EQ(counts_as_online(reachability), online) << int(reachability);
}

// With no host set, the system's answer, read on this thread, decides what
// the relauncher's thread finds; its return is announced once.
TEST(SystemNetwork, DecidesWhenNoHostIsSetAndAnnouncesItsReturn) {
    TempHome home;
    home.write("sys.ini", "[serwer]\nping1=\nping2=\n");
    SystemNetworkWatch watch;
    int back = 0;
    QObject::connect(&watch, &SystemNetworkWatch::came_back, [&back] { ++back; });
    watch.take_reachability(QNetworkInformation::Reachability::Disconnected);
    EXPECT_FALSE(system_network_online());
    bool result = true;
    EXPECT_EQ(check_from_thread(result), std::vector<int>{kMsgNetworkDown});
    EXPECT_FALSE(result);
    EXPECT_EQ(back, 0);

    watch.take_reachability(QNetworkInformation::Reachability::Online);
    watch.take_reachability(QNetworkInformation::Reachability::Online);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(check_from_thread(result), std::vector<int>{kMsgNetworkUp});
    EXPECT_TRUE(result);

    // A host that is set is asked instead of the system.
    watch.take_reachability(QNetworkInformation::Reachability::Disconnected);
    home.write("sys.ini", "[serwer]\nping1=127.0.0.1\n");
    EXPECT_EQ(check_from_thread(result), std::vector<int>{kMsgNetworkUp});
    watch.take_reachability(QNetworkInformation::Reachability::Unknown);
}
