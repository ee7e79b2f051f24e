/*
 * Runs the staged newsvanereader program as a separate process against a database prepared through
 * FetcherTest, with feeds served by FeedServer. Each test prepares channels with the reader role
 * and closes the connection. It then runs the program and reopens with the fetcher role to count
 * stored items. Together the tests check three things: the program waits for the reader's message
 * handler before it exits, it returns 1 and reports on standard error when the database cannot be
 * reached, and items from varied real-world feeds are stored exactly once across repeated runs.
 */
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
    // Reads the Linux procfs entry for the process.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    // The command name in parentheses can itself contain spaces or ')', so the state is taken two
    // characters after the last ')'.
    const int at = line.lastIndexOf(')');
    // Returns '?' when the file cannot be read or the line ends too soon.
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
    // The handler sleeps 300 ms and then reads the process state. 'Z' would mean the program had
    // already ended without waiting.
    receiver.set_handler(kMsgNewItems, [&](int, int) {
        ++received;
        // The fetcher waits for this handler: it must still be alive after a while.
        QThread::msleep(300);
        state_in_handler = process_state(process.processId());
    });
    ASSERT_TRUE(receiver.listen(reader_socket_name()));

    // A result of 0 is expected, and on failure the program's standard error is printed.
    EXPECT_EQ(run_staged_program(process, "newsvanereader"), 0)
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(received, 1);
    EXPECT_NE(state_in_handler, 'Z');
    // '?' would mean the process entry was already gone or could not be read.
    EXPECT_NE(state_in_handler, '?');

    open(QueryModuleRole::fetcher);
    EXPECT_EQ(items_of(channel), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title=?"),
                    {QStringLiteral("Zażółć")}),
              1);
}

// sys.ini points at port 1 on loopback, so the connection attempt fails, and the program must exit
// with 1 and print the connection message.
TEST(NewsvanereaderWithoutDatabase, ReportsOnStandardErrorAndEnds) {
    TempHome home;
    home.write(QStringLiteral("sys.ini"),
               "[db]\ndbtype=1\nhostname=127.0.0.1:1\ndatabase=none\nuser=x\npassword=y\n");
    QProcess process;
    EXPECT_EQ(run_staged_program(process, "newsvanereader"), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains(QString::fromUtf8(kConnectionFailedMessage)));
}

namespace {

// An RSS document of items written as given (title, guid and description elements).
std::string raw_feed(const QStringList& items) {
    // The channel has only a title, and each item string is pasted verbatim between item tags.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rss version=\"2.0\"><channel><title>t</title>\n");
    for (const QString& item : items)
        xml += QStringLiteral("<item>") + item + QStringLiteral("</item>\n");
    return (xml + QStringLiteral("</channel></rss>\n")).toStdString();
}

// With with_guids set, each title gets a non-permalink guid: id-1, id-2, and so on.
QStringList titled(const QStringList& titles, bool with_guids = false) {
    QStringList items;
    int n = 0;
    for (const QString& title : titles) {
        QString item = QStringLiteral("<title>%1</title>").arg(title);
        if (with_guids)
            item += QStringLiteral("<guid isPermaLink=\"false\">id-%1</guid>").arg(++n);
        items << item;
    }
    return items;
}

} // namespace

// Feeds as they are found: titles in other scripts and no links, titles alike under their
// own guids, no titles at all. Every item is stored, once, however often the feed is read.
TEST_P(NewsvanereaderProgram, StoresEveryItemOfRealWorldFeedsOnce) {
    open(QueryModuleRole::reader);
    const struct {
        std::string name;
        QStringList items;
    } feeds[] = {
        {"cyrillic", titled({QStringLiteral("Новости дня"), QStringLiteral("Погода на завтра"),
                             QStringLiteral("Курс валют"), QStringLiteral("Спорт: итоги"),
                             QStringLiteral("Культура и искусство")})},
        {"chinese", titled({QStringLiteral("今日新闻"), QStringLiteral("天气预报"),
                            QStringLiteral("体育新闻"), QStringLiteral("财经要闻")})},
        {"alike", titled({QStringLiteral("Pogoda na dziś"), QStringLiteral("Pogoda na dziś"),
                          QStringLiteral("Pogoda na dziś"), QStringLiteral("Pogoda na dziś")},
                         true)},
        {"untitled",
         {QStringLiteral("<description>Pierwszy opis</description>"),
          QStringLiteral("<description>Drugi opis</description>"),
          QStringLiteral("<description>Trzeci opis</description>")}},
    };
    std::vector<std::pair<int, qsizetype>> channels;
    int tree_id = 5001;
    for (const auto& feed : feeds) {
        feeds_.set(feed.name, raw_feed(feed.items));
        // Each pair holds a channel id and the number of items its feed has, which is the count
        // expected after every run.
        channels.emplace_back(add_channel({tree_id++, feed.name, 7200}), feed.items.size());
    }
    close();

    for (int run = 0; run < 2; ++run) {
        // The second run finds the channels due again and reads the same feeds.
        if (run == 1) {
            open(QueryModuleRole::fetcher);
            // Setting kanal_uakt_last to NULL makes every channel due again for the second run.
            exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=NULL"));
            close();
        }
        QProcess process;
        EXPECT_EQ(run_staged_program(process, "newsvanereader"), 0)
            << process.readAllStandardError().toStdString();
        open(QueryModuleRole::fetcher);
        for (const auto& [channel, expected] : channels)
            EXPECT_EQ(items_of(channel), expected) << "channel " << channel << ", run " << run;
        close();
    }
}
