/*
 * Tests id allocation from the tb_licznik counter table and the installation id kept in tb_cfg, on
 * both engines. next_id hands out the stored tb_nr and raises it by one, creating a row for an
 * unknown name. Worker processes allocating at once must never receive the same id. The
 * installation id is drawn once, kept in cfg_idinst of row 1, and comes back empty when tb_cfg
 * cannot be read.
 */
#include "storage_fixture.h"

#include "storage/counters.h"

#include <QProcess>
#include <QSet>

using namespace newsvane;
using namespace newsvane::test;

class Counters : public StorageTest {};
NEWSVANE_BOTH_ENGINES(Counters);

TEST_P(Counters, TreeIdsComeFromTheCounterAbove4999) {
    QueryModule& mod = open();
    const int first = next_id(mod, QStringLiteral("tb_kanaltree"));
    EXPECT_GT(first, 4999);
    EXPECT_EQ(next_id(mod, QStringLiteral("tb_kanaltree")), first + 1);
    // The stored counter is the next id to hand out: after first and first+1 have been handed out
    // it holds first+2.
    EXPECT_EQ(count(QStringLiteral("SELECT tb_nr FROM tb_licznik WHERE tb_nazwa=?"),
                    {QStringLiteral("tb_kanaltree")}),
              first + 2);
}

TEST_P(Counters, NameWithoutACounterStartsAtOne) {
    QueryModule& mod = open();
    // An unknown name gets 1 and leaves 2 stored.
    EXPECT_EQ(next_id(mod, QStringLiteral("tb_nowa")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT tb_nr FROM tb_licznik WHERE tb_nazwa=?"),
                    {QStringLiteral("tb_nowa")}),
              2);
    EXPECT_EQ(next_id(mod, QStringLiteral("tb_nowa")), 2);
}

// Several programs allocate at once, one of them starting the counter row:
// every id is handed out exactly once.
TEST_P(Counters, ConcurrentProcessesNeverReceiveTheSameId) {
    open();
    constexpr int kProcesses = 4;
    constexpr int kEach = 40;
    QList<QProcess*> workers;
    // tb_wspolny has no counter row, so its four workers race to create it.
    for (const char* table : {"tb_channel", "tb_wspolny"}) {
        for (int i = 0; i < kProcesses; ++i) {
            auto* worker = new QProcess;
            worker->start(QStringLiteral(NEWSVANE_NEXT_ID_WORKER),
                          {QString::fromLatin1(table), QString::number(kEach)});
            workers.append(worker);
        }
    }
    QSet<QString> ids[2];
    for (int i = 0; i < workers.size(); ++i) {
        QProcess* worker = workers[i];
        ASSERT_TRUE(worker->waitForFinished(120000));
        EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromLatin1(worker->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), kEach);
        for (const QString& id : lines)
            EXPECT_FALSE(ids[i / kProcesses].contains(id)) << "id twice: " << id.toStdString();
        for (const QString& id : lines)
            ids[i / kProcesses].insert(id);
        delete worker;
    }
    EXPECT_EQ(ids[0].size(), kProcesses * kEach);
    EXPECT_EQ(ids[1].size(), kProcesses * kEach);
    // The counter that started empty hands out 1, and 160 (4 × 40) is among its ids.
    EXPECT_TRUE(ids[1].contains(QStringLiteral("1")));
    EXPECT_TRUE(ids[1].contains(QString::number(kProcesses * kEach)));
}

TEST_P(Counters, InstallationIdIsDrawnOnceAndKept) {
    QueryModule& mod = open();
    const QString id = get_installation_id(mod);
    bool numeric = false;
    const int value = id.toInt(&numeric);
    EXPECT_TRUE(numeric) << id.toStdString();
    EXPECT_GE(value, 0);
    // The id is a number from 0 to 6999999; the second call returns the stored value instead of
    // drawing a new one.
    EXPECT_LT(value, 7000000);
    EXPECT_EQ(get_installation_id(mod), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT cfg_idinst FROM tb_cfg WHERE cfg_id=1")).toString(),
              id);
}

TEST_P(Counters, UnreadableConfigurationGivesAnEmptyInstallationId) {
    QueryModule& mod = open();
    // With tb_cfg dropped, the installation id is an empty string rather than an exception.
    exec(QStringLiteral("DROP TABLE tb_cfg"));
    EXPECT_EQ(get_installation_id(mod), QString());
}
