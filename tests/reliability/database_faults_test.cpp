// Faults of the database under the running programs: a write lock held past
// the busy time-out, the fetcher killed halfway through a pass.
#include "reliability_fixture.h"

#include "integration/folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>

using namespace newsvane;
using namespace newsvane::test;

class DatabaseLock : public ReliabilityTest {};
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseLock, ::testing::Values(Engine::sqlite), engine_name);

// Another process holds the write lock for longer than the busy time-out
// (15 s), until the fetcher has ended: each of the fetcher's writes gives up,
// the channel stays due, and the next pass stores the channel whole.
TEST_P(DatabaseLock, LockPastTheBusyTimeOutLeavesTheChannelDue) {
    feeds_.set("feed", numbered_feed(QStringLiteral("Wpis"), 1));
    open(QueryModuleRole::reader);
    const int channel = add_channel({5001, "feed", 7200});
    const QDateTime before = tree_row(5001).kanal_uakt_last;
    close();

    QProcess locker;
    locker.start(QStringLiteral(NEWSVANE_DB_LOCKER),
                 {QDir(data_folder()).filePath(QStringLiteral("rssDB.sqlite")), "300000"});
    ASSERT_TRUE(locker.waitForReadyRead(10000));
    ASSERT_EQ(locker.readAll().trimmed(), "locked");

    // Every statement of the pass waits out the busy time-out, so the pass
    // takes minutes: one item keeps it short.
    QProcess fetcher;
    fetcher.start(staged_program("newsvanereader"));
    ASSERT_TRUE(fetcher.waitForFinished(240000)) << "the fetcher still waits for the lock";
    EXPECT_EQ(fetcher.exitStatus(), QProcess::NormalExit);
    // Every write of the pass failed: the fetcher says so once and exits 1.
    EXPECT_EQ(fetcher.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(fetcher.readAllStandardError())
                  .count(QStringLiteral("no channel could be stored")),
              1);
    locker.kill();
    locker.waitForFinished(10000);
    open(QueryModuleRole::reader);
    EXPECT_EQ(items_of(channel), 0);
    EXPECT_TRUE(still_due(5001, before));
    close();

    const ProgramRun free = run_fetcher();
    EXPECT_EQ(free.exit_code, 0) << free.errors.toStdString();
    open(QueryModuleRole::reader);
    expect_complete(channel, QStringLiteral("Wpis"), 1);
}

class KilledFetcher : public ReliabilityTest {};
NEWSVANE_BOTH_ENGINES(KilledFetcher);

// The fetcher killed (SIGKILL) once some channels are stored: the database
// passes its check, every stored channel is whole, and the next pass
// completes the rest with no item stored twice.
TEST_P(KilledFetcher, NextPassCompletesEveryChannel) {
    constexpr int kChannels = 30;
    constexpr int kItems = 6;
    open(QueryModuleRole::reader);
    QList<int> channels;
    for (int i = 0; i < kChannels; ++i) {
        const std::string name = "k" + std::to_string(i);
        feeds_.set(name, numbered_feed(QString::fromStdString(name), kItems));
        channels.append(add_channel({5001 + i, name, 7200}));
    }
    close();

    // Slow feeds stretch the pass so the kill lands in its middle.
    HttpServer slow;
    slow.raw().Get(R"(/k(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        res.set_content(
            numbered_feed(QStringLiteral("k") + QString::fromStdString(req.matches[1]), kItems),
            "text/xml");
    });
    slow.start();
    open(QueryModuleRole::reader);
    for (int i = 0; i < kChannels; ++i)
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
             {slow.url(QStringLiteral("/k%1").arg(i)), 5001 + i});
    close();

    QProcess fetcher;
    fetcher.start(staged_program("newsvanereader"));
    ASSERT_TRUE(fetcher.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    int stored = 0;
    while (stored < 2 * kItems && waited.elapsed() < 30000 &&
           fetcher.state() == QProcess::Running) {
        QThread::msleep(50);
        // The fetcher's role: a reader's start would clear the work files of tmp/.
        open(QueryModuleRole::fetcher);
        stored = count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id>=?"),
                       {channels.first()});
        close();
    }
    ASSERT_EQ(fetcher.state(), QProcess::Running) << "the pass ended before the kill";
    ::kill(pid_t(fetcher.processId()), SIGKILL);
    fetcher.waitForFinished(10000);

    open(QueryModuleRole::reader);
    if (GetParam() == Engine::sqlite) {
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    }
    int whole = 0;
    for (int i = 0; i < kChannels; ++i) {
        const int n = items_of(channels[i]);
        EXPECT_TRUE(n == 0 || n == kItems) << "channel " << i << " half stored: " << n;
        whole += n == kItems;
    }
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, kChannels);
    close();

    const ProgramRun next = run_fetcher();
    EXPECT_EQ(next.exit_code, 0) << next.errors.toStdString();
    open(QueryModuleRole::reader);
    for (int i = 0; i < kChannels; ++i)
        expect_complete(channels[i], QStringLiteral("k%1").arg(i), kItems);
    expect_unique_item_ids();
}
