/*
 * Tests a single fetch run, fetch_cycle, against channels stored through FetcherTest and served by
 * FeedServer, and runs each test on both engines. open_fetcher must come before add_channel,
 * because channels are written through the open database. The tests cover the due rule in whole
 * minutes and which channels a run downloads. They also cover what a failed download leaves
 * behind, how each outcome is recorded and logged, how duplicate items are handled across runs,
 * how new and hunter marks are set, and the message the reader receives after a run.
 */
#include "fetch_fixture.h"

#include "fetcher/fetch_cycle.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"
#include "integration/window_messages.h"
#include "storage/channel_health.h"
#include "storage/keyword_hunter.h"

#include <QDir>
#include <QFile>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// Three distinct items shared by several tests. Each gets its own link from rss_document.
const std::vector<FeedEntry> kThreeItems = {
    {QStringLiteral("Pierwsza"), QStringLiteral("opis jeden")},
    {QStringLiteral("Druga"), QStringLiteral("opis dwa")},
    {QStringLiteral("Trzecia"), QStringLiteral("opis trzy")},
};

} // namespace

TEST(DueRule, CountsWholeMinutesOnly) {
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0, 0, 0));
    struct Case {
        qint64 msecs_ago;
        int period;
        bool due;
    };
    // A channel is due when elapsed_minutes, truncated toward zero, is at least the period. For
    // example, 59.9 minutes gives 59, which is less than 60, so it is not due; 600 s in the future
    // gives -10, which is less than 5.
    const Case cases[] = {
        {3599900, 60, false},                // 59 min 59.9 s
        {3600000, 60, true},                 // 60 min
        {3600000 + 59999, 61, false},        // 60 min 59.999 s
        {7200000, 60, true},                 // two hours
        {-30000, 0, true},                   // half a minute ahead, period 0: 0 minutes
        {-600000, 5, false},                 // ten minutes ahead
        {-600000 + 15 * 60000, 5, true},     // five minutes after that future moment
        {3 * 86400000LL + 1000, 4320, true}, // three days
    };
    for (const Case& c : cases) {
        TKanalTree channel;
        // Each time is set relative to a fixed now, so the clock moving during the test cannot
        // change a case.
        channel.kanal_uakt_last = now.addMSecs(-c.msecs_ago);
        channel.kanal_uakt_okres = c.period;
        EXPECT_EQ(is_due(channel, now), c.due) << c.msecs_ago << " ms ago, period " << c.period;
    }
    EXPECT_EQ(elapsed_minutes(now.addMSecs(-3599900), now), 59);
    // 90 s ahead gives -1 and not -2, so truncation is toward zero.
    EXPECT_EQ(elapsed_minutes(now.addSecs(90), now), -1);
}

class FetchCycle : public FetcherTest {};
NEWSVANE_BOTH_ENGINES(FetchCycle);

// Seven feeds are published, but only six channels are added.
TEST_P(FetchCycle, FetchesOnlyVisibleChannelsThatAreDue) {
    open_fetcher();
    for (const char* name : {"due", "recent", "future", "hidden", "norow", "down", "zero"})
        feeds_.set(name, rss_document(QString::fromLatin1(name), kThreeItems));
    feeds_.set("down", "", "text/plain");
    // Updated two hours ago with the default period of 60, so it is due.
    const int due = add_channel({5001, "due", 2 * 3600});
    // Updated 59 min 50 s ago, which is 59 whole minutes, less than 60, so it is not due.
    const int recent = add_channel({5002, "recent", 59 * 60 + 50});
    const int future = add_channel({5003, "future", -600, 5});
    // Due by time, but marked hidden, so it is skipped.
    const int hidden = add_channel({5004, "hidden", 2 * 3600, 60, 1, 1});
    // Has no tb_channel row. It is never requested, and its update time stays as it was.
    add_channel({5005, "norow", 2 * 3600, 60, 1, 0, false});
    // 20 s in the future gives 0 minutes, which is at least period 0, so it is due.
    const int zero = add_channel({5007, "zero", -20, 0});
    const QDateTime before = tree_row(5002).kanal_uakt_last;
    const QDateTime future_time = tree_row(5003).kanal_uakt_last;

    // The result counts the channels fetched in this run: here due and zero.
    EXPECT_EQ(fetch_cycle(db()), 2);

    EXPECT_EQ(items_of(due), 3);
    EXPECT_EQ(items_of(zero), 3) << "period 0 is fetched on every run";
    // A successful fetch stamps kanal_uakt_last with the current time.
    EXPECT_GT(tree_row(5001).kanal_uakt_last, QDateTime::currentDateTime().addSecs(-60));
    for (const char* name : {"recent", "future", "hidden", "norow"})
        EXPECT_EQ(feeds_.requests(name), 0) << name;
    EXPECT_EQ(items_of(recent) + items_of(future) + items_of(hidden), 0);
    EXPECT_EQ(tree_row(5002).kanal_uakt_last, before);
    EXPECT_EQ(tree_row(5003).kanal_uakt_last, future_time);
    // Two hours ago gives 7200 s, and 7200 / 60 = 120.
    EXPECT_EQ(tree_row(5005).kanal_uakt_last.secsTo(QDateTime::currentDateTime()) / 60, 120)
        << "a channel without its tb_channel row stays due";
    // No file matching *tmp2* may remain in the temporary folder after the run.
    EXPECT_TRUE(QDir(tmp_folder()).entryList({QStringLiteral("*tmp2*")}, QDir::Files).isEmpty())
        << "the run's work file is gone";
}

// A 404 leaves the update time untouched, so the next run retries the channel.
TEST_P(FetchCycle, FailedDownloadLeavesTheChannelDueForTheNextRun) {
    open_fetcher();
    const int channel = add_channel({5001, "missing", 2 * 3600});
    const QDateTime before = tree_row(5001).kanal_uakt_last;
    EXPECT_EQ(fetch_cycle(db()), 0);
    EXPECT_EQ(tree_row(5001).kanal_uakt_last, before);

    feeds_.set("missing", rss_document(QStringLiteral("back"), kThreeItems));
    EXPECT_EQ(fetch_cycle(db()), 1);
    EXPECT_EQ(items_of(channel), 3);
    // The two requests are one from each run.
    EXPECT_EQ(feeds_.requests("missing"), 2) << "404 makes no second attempt";
}

// Every download records its outcome on the channel: a failure with its
// reason until a later download succeeds, which clears it.
TEST_P(FetchCycle, RecordsEachDownloadsOutcome) {
    // A log file is installed so the log line can be checked at the end.
    install_log_file(QStringLiteral("newsvanereader")); // as the program does
    open_fetcher();
    struct Case {
        const char* body; // nullptr: the server answers 404
        const char* type;
        DownloadFailure expected;
    };
    const std::string feed = rss_document(QStringLiteral("ok"), kThreeItems);
    // The cases run in order: a 404, then an HTML page that is not a feed, then a valid feed whose
    // empty expected failure means success, then a 404 again.
    const Case cases[] = {
        {nullptr, "", {DownloadProblem::http_error, 404, {}}},
        {"<html><body><p>Strona bez kanału</p></body></html>",
         "text/html",
         {DownloadProblem::not_a_feed, 0, {}}},
        {feed.c_str(), "application/rss+xml", {}},
        {nullptr, "", {DownloadProblem::http_error, 404, {}}},
    };
    // Period 0, so the channel is due on every pass of the loop.
    const int channel = add_channel({5001, "outcome", 2 * 3600, 0});
    for (const Case& c : cases) {
        if (c.body)
            feeds_.set("outcome", c.body, c.type);
        else
            feeds_.remove("outcome");
        // Set one second early, so an outcome stamped at the start of the run still compares as
        // greater or equal.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        fetch_cycle(db());
        const DownloadOutcome outcome = load_download_outcome(db(), channel);
        EXPECT_EQ(outcome.failure.problem, c.expected.problem) << c.type;
        EXPECT_EQ(outcome.failure.http_status, c.expected.http_status) << c.type;
        EXPECT_GE(outcome.time, before) << c.type;
        // expected.failed() decides whether the channel must appear in the list of failed
        // downloads.
        EXPECT_EQ(load_failed_downloads(db()).contains(channel), c.expected.failed()) << c.type;
    }
    // All three items come from the single successful download.
    EXPECT_EQ(items_of(channel), 3);
    QFile log(log_file_path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log line holds the channel name, its URL and the HTTP status.
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("kanał „outcome” (%1): Serwer odpowiedział błędem "
                                             "HTTP 404.")
                                  .arg(feeds_.url("outcome"))));
}

// The copy repeats the second item's title and link, so both share one identity key.
TEST_P(FetchCycle, ItemsAreStoredOnceAcrossRuns) {
    open_fetcher();
    std::vector<FeedEntry> entries = kThreeItems;
    // The second item once more, under its own link, with another description.
    const std::string copy = "<item><title>Druga</title><link>http://127.0.0.1/2</link>"
                             "<description>ta sama tożsamość</description></item>\n";
    std::string document = rss_document(QStringLiteral("kanał"), entries);
    // The copy goes in just before </channel>, so it follows the three generated items.
    feeds_.set("feed", document.insert(document.rfind("</channel>"), copy));
    // Updated just now with period 0, so it is due on every run.
    const int channel = add_channel({5001, "feed", 0, 0});

    fetch_cycle(db());
    // Only one row carries the original description, which shows the earlier of the two items was
    // kept.
    EXPECT_EQ(items_of(channel), 3) << "two items with one identity key: the first is kept";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=? AND "
                                   "item_description=?"),
                    {channel, QStringLiteral("opis dwa")}),
              1);

    entries.push_back({QStringLiteral("Czwarta"), QStringLiteral("nowa")});
    document = rss_document(QStringLiteral("kanał"), entries);
    feeds_.set("feed", document.insert(document.rfind("</channel>"), copy));
    // Clearing every new mark leaves only items stored by the next run able to carry one.
    exec(QStringLiteral("UPDATE tb_item SET item_nowy=0"));
    fetch_cycle(db());
    EXPECT_EQ(items_of(channel), 4);
    // Only the fourth item is new. The repeated copy and the three stored items get no mark.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_nowy=1")), 1)
        << "stored items get no new marks";
}

// item_nowy by ignorujkanal and the channel's notification box; the hunter
// mark by the keyword list.
TEST_P(FetchCycle, MarksNewItemsAndHunterMatches) {
    // ignorujkanal 0 makes the new mark follow the notification box, 1 always marks items, and 2
    // or -1 never do.
    struct Case {
        const char* ignore;
        int notifications;
        int expected_new;
    };
    const Case cases[] = {
        {"0", 1, 1}, {"0", 0, 0}, {"1", 0, 1}, {"1", 1, 1}, {"2", 1, 0}, {"-1", 1, 0},
    };
    int tree_id = 5001;
    for (const Case& c : cases) {
        // The setting is written before the modules open, and a fresh channel is added on each
        // pass.
        write_setting(QStringLiteral("ustawienia"), QStringLiteral("ignorujkanal"),
                      QString::fromLatin1(c.ignore));
        open(QueryModuleRole::reader);
        // The list contains a blank line and padded words. "Nowe kanały rss" matches RSS and
        // "łódź" matches ŁÓDŹ despite the different case, while "kotek", which holds kot only
        // inside a longer word, stays unmarked.
        save_keywords(db(), 1, QStringLiteral("RSS\r\n\r\n kot \r\nŁÓDŹ"));
        const std::string name = "f" + std::to_string(tree_id);
        feeds_.set(name, rss_document(QStringLiteral("k"),
                                      {{QStringLiteral("Nowe kanały rss"), QStringLiteral("x")},
                                       {QStringLiteral("łódź"), QStringLiteral("<b> kot </b>")},
                                       {QStringLiteral("nic"), QStringLiteral("kotek")}}));
        // tree_id++ gives every case its own feed name and tree row.
        const int channel = add_channel({tree_id++, name, 3600, 0, c.notifications});
        open_fetcher();
        fetch_cycle(db());
        const QString sql = QStringLiteral(
            "SELECT item_nowy, item_lowca FROM tb_item WHERE item_chanel_id=? AND item_title=?");
        const struct {
            QString title;
            int hunter;
        } items[] = {{QStringLiteral("Nowe kanały rss"), 1},
                     {QStringLiteral("łódź"), 1},
                     {QStringLiteral("nic"), 0}};
        for (const auto& item : items) {
            QSqlQuery row = db().open_query(sql, {channel, item.title});
            ASSERT_TRUE(row.next()) << item.title.toStdString();
            EXPECT_EQ(row.value(0).toInt(), c.expected_new)
                << "ignorujkanal " << c.ignore << ", notifications " << c.notifications;
            EXPECT_EQ(row.value(1).toInt(), item.hunter) << item.title.toStdString();
        }
        // Later runs must not see this channel as due.
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_ukryty=1 WHERE kanal_id=?"),
             {tree_id - 1});
    }
}

// A non-numeric ignorujkanal makes the run skip every channel: nothing is fetched, and the update
// time is unchanged.
TEST_P(FetchCycle, NonNumericIgnoreSettingSkipsEveryChannel) {
    write_setting(QStringLiteral("ustawienia"), QStringLiteral("ignorujkanal"),
                  QStringLiteral("tak"));
    open_fetcher();
    feeds_.set("feed", rss_document(QStringLiteral("k"), kThreeItems));
    const int channel = add_channel({5001, "feed", 3600});
    const QDateTime before = tree_row(5001).kanal_uakt_last;
    EXPECT_EQ(fetch_cycle(db()), 0);
    EXPECT_EQ(items_of(channel), 0);
    EXPECT_EQ(tree_row(5001).kanal_uakt_last, before);
}

TEST_P(FetchCycle, ReaderIsToldAfterEveryRunWithChannels) {
    WindowMessageReceiver receiver;
    int received = 0;
    // The handler checks both message parameters on each delivery and counts the deliveries.
    receiver.set_handler(kMsgNewItems, [&](int wparam, int lparam) {
        EXPECT_EQ(wparam, 2);
        EXPECT_EQ(lparam, 20);
        ++received;
    });
    ASSERT_TRUE(receiver.listen(reader_socket_name()));
    open_fetcher();
    // Removes every channel row, so the first run finds no channels.
    exec(QStringLiteral("DELETE FROM tb_kanaltree WHERE kanal_typ=?"), {kKindChannel});

    fetch_cycle(db());
    EXPECT_EQ(received, 0) << "no channels: the reader is not told";

    feeds_.set("feed", rss_document(QStringLiteral("k"), kThreeItems));
    // Updated just now with period 60, so it is not due, yet the run still sends the message.
    add_channel({5001, "feed", 0, 60});
    fetch_cycle(db());
    EXPECT_EQ(received, 1) << "nothing due, still told";
    EXPECT_EQ(feeds_.requests("feed"), 0);
}
