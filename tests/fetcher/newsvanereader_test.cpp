#include "fetch_fixture.h"

#include "integration/window_messages.h"
#include "support/staged_program.h"

#include <QFile>
#include <QProcess>
#include <QThread>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// The state letter of /proc/<pid>/stat: 'Z' once the process has ended.
char process_state(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const int at = line.lastIndexOf(')');
    return at >= 0 && at + 2 < line.size() ? line.at(at + 2) : '?';
}

} // namespace

class NewsvanereaderProgram : public FetcherTest {};
NEWSVANE_BOTH_ENGINES(NewsvanereaderProgram);

TEST_P(NewsvanereaderProgram, FetchesAndEndsOnlyAfterTheReaderAnswered) {
    open(QueryModuleRole::reader);
    feeds_.set("feed", rss_document(QStringLiteral("kanał"),
                                    {{QStringLiteral("Zażółć"), QStringLiteral("gęślą")},
                                     {QStringLiteral("Jaźń"), QStringLiteral("opis")}}));
    const int channel = add_channel({5001, "feed", 7200});
    close();

    QProcess process;
    WindowMessageReceiver receiver;
    int received = 0;
    char state_in_handler = '?';
    receiver.set_handler(kMsgNewItems, [&](int, int) {
        ++received;
        // The fetcher waits for this handler: it must still be alive after a while.
        QThread::msleep(300);
        state_in_handler = process_state(process.processId());
    });
    ASSERT_TRUE(receiver.listen(reader_socket_name()));

    EXPECT_EQ(run_staged_program(process, "newsvanereader"), 0)
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(received, 1);
    EXPECT_NE(state_in_handler, 'Z');
    EXPECT_NE(state_in_handler, '?');

    open(QueryModuleRole::fetcher);
    EXPECT_EQ(items_of(channel), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title=?"),
                    {QStringLiteral("Zażółć")}),
              1);
}

TEST(NewsvanereaderWithoutDatabase, ReportsOnStandardErrorAndEnds) {
    TempHome home;
    home.write(QStringLiteral("sys.ini"),
               "[db]\ndbtype=1\nhostname=127.0.0.1:1\ndatabase=none\nuser=x\npassword=y\n");
    QProcess process;
    EXPECT_EQ(run_staged_program(process, "newsvanereader"), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains(QString::fromUtf8(kConnectionFailedMessage)));
}
