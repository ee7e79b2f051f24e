#include "integration/processes.h"
#include "integration/window_messages.h"
#include "storage/relauncher.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <csignal>
#include <mutex>

using namespace newsvane;
using newsvane::test::TempHome;
using std::chrono::milliseconds;

namespace {

// A stand-in fetcher that runs until it is ended: a copy of yes(1) under a
// name of its own (the relauncher gives it no arguments).
class StandInFetcher {
  public:
    explicit StandInFetcher(const TempHome& home) : path_(home.file("NvFetcherStandIn")) {
        QFile::copy(QStringLiteral("/usr/bin/yes"), path_);
    }
    ~StandInFetcher() {
        const QString name = QStringLiteral("NvFetcherStandIn");
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
            if (exe == path_)
                kill(entry.toInt(), SIGKILL);
        }
        for (int i = 0; i < 200 && count_running(name) > 0; ++i)
            QThread::msleep(10);
    }
    QString path() const { return path_; }
    int running() const { return count_running(QStringLiteral("nvfetcherstandin")); }

  private:
    QString path_;
};

// Serves the reader's messages on this thread until the condition holds or
// five seconds pass (a guard against hanging, not a measure of speed).
template <typename Condition> bool serve_until(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return condition();
}

} // namespace

TEST(Relauncher, StartsOneFetcherAndACompanionOnlyAfterTenTicks) {
    TempHome home; // no reachability hosts: the network counts as up
    StandInFetcher fetcher(home);
    int network_up = 0;
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen());
    receiver.set_handler(kMsgNetworkUp, [&](int, int) { ++network_up; });

    FetcherRelauncher relauncher({milliseconds(30), fetcher.path(), milliseconds(500)});
    relauncher.start();
    ASSERT_TRUE(serve_until([&] { return fetcher.running() == 1; }));
    EXPECT_EQ(network_up, 1);

    // While it runs, ticks only count, until the counter passes nine.
    ASSERT_TRUE(serve_until([&] { return relauncher.tick_counter() >= 5; }));
    EXPECT_EQ(fetcher.running(), 1);
    EXPECT_EQ(network_up, 1);
    ASSERT_TRUE(serve_until([&] { return fetcher.running() == 2; }));
    EXPECT_EQ(network_up, 2);
    EXPECT_TRUE(serve_until([&] { return relauncher.tick_counter() <= 1; })) << "counter reset";

    // A tick may be waiting for this thread's answer: serve it while the thread ends.
    relauncher.stop();
    EXPECT_TRUE(serve_until([&] { return !relauncher.running(); }));
}

TEST(Relauncher, StopEndsTheSleepAtOnce) {
    TempHome home;
    StandInFetcher fetcher(home);
    FetcherRelauncher relauncher({std::chrono::hours(1), fetcher.path(), milliseconds(500)});
    relauncher.start();
    relauncher.stop();
    EXPECT_TRUE(relauncher.wait(QDeadlineTimer(5000))) << "the hour-long sleep was not cut short";
    EXPECT_EQ(fetcher.running(), 0);
}

TEST(Relauncher, GoingAwayWaitsForTheTickInProgress) {
    TempHome home; // no reachability hosts: the network counts as up
    StandInFetcher fetcher(home);
    // A reader that takes the tick's message and does not answer yet.
    QLocalServer reader;
    QLocalServer::removeServer(reader_socket_name());
    ASSERT_TRUE(reader.listen(reader_socket_name()));
    {
        FetcherRelauncher relauncher({milliseconds(30), fetcher.path(), milliseconds(500)});
        relauncher.start();
        ASSERT_TRUE(reader.waitForNewConnection(5000));
        QLocalSocket* message = reader.nextPendingConnection();
        ASSERT_NE(message, nullptr);
        relauncher.stop();
        EXPECT_EQ(fetcher.running(), 0) << "the tick is still waiting for the reader";
        // The reader goes away without an answer: the tick goes on and starts the fetcher.
        delete message;
    }
    EXPECT_EQ(fetcher.running(), 1) << "the relauncher went away before its tick ended";
}

TEST(Relauncher, CounterHitSendsTheInstallationId) {
    TempHome home;
    newsvane::test::HttpServer server;
    std::mutex mutex;
    std::string id;
    server.raw().Get("/licznik.php", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        id = req.get_param_value("id");
        res.set_content("ok", "text/plain");
    });
    server.start();
    home.write("sys.ini", "[serwer]\nlicznik=" + server.url("/licznik.php").toUtf8() + "\n");
    send_counter_hit(QStringLiteral("A1 B&2"));
    std::lock_guard lock(mutex);
    EXPECT_EQ(id, "A1 B&2");
}
