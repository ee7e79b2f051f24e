// Lists a generated SQLite database of channels x items (default 200 x 1000:
// titles of about 60 characters, descriptions of about 1 KB, download dates
// over a year) through the reader's own query and model code: one channel, a
// folder of all channels, bookmarks, the hunter's finds and a search over
// titles and descriptions. Each case is timed next to the sqlite3 command line
// running the statement that gives the same rows (for the search, its plain
// LIKE form), and the reader's resident memory is read after each.
//
// reader_bench [channels] [items per channel] [repetitions]   (default 200 1000 5)
#include "reader/display_document.h"
#include "reader/item_list_model.h"
#include "reader/item_query.h"
#include "reader/main_state.h"
#include "storage/connections.h"
#include "storage/db_values.h"
#include "storage/item_search.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace newsvane;

namespace {

// Tree id of the generated folder. Channel rows take the following ids, 6001 to 6200 with the
// default 200 channels.
constexpr int kFolderId = 6000;
// Channel ids start here, so channel c has id 100 + c and sits in tree row 6001 + c.
constexpr int kFirstChannel = 100;
constexpr int kRowsShown = 60; // one screen of the grid
const QString kSearchWord = QStringLiteral("zorza");

struct Size {
    int channels = 200;
    int items = 1000;
};

// Built once on first use: forty words. The search word is not among them, so it appears only
// where add_items inserts it.
const QStringList& words() {
    static const QStringList list =
        QStringLiteral(
            "rząd sejm miasto pogoda wiatr deszcz rynek ceny prąd szkoła kolej droga most rzeka "
            "sąd prawo lekarz szpital budżet podatek wybory radny wojewoda gmina wieś żniwa zboże "
            "ogień straż policja mecz trener liga puchar kino teatr muzyka książka wystawa nauka")
            .split(QLatin1Char(' '));
    return list;
}

// Appends random words, each with a space, until the length reaches characters, then drops the
// last space. The result is at least characters-1 long and may run a word over. For example, a 55
// target at length 52 plus a six-letter word and its space gives 59, trimmed to 58.
QString text_of(QRandomGenerator& random, int characters) {
    QString text;
    while (text.size() < characters)
        text += words().at(int(random.bounded(words().size()))) + QLatin1Char(' ');
    return text.trimmed();
}

// Present resident size in kB from /proc/self/status, or 0 if it cannot be read.
qint64 resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Adds one folder under tree row 1. For each channel it adds a tb_channel row and a tree row under
// that folder, all with fixed ids.
void add_channels(QueryModule& db, const Size& size) {
    TKanalTree folder;
    folder.kanal_id = kFolderId;
    folder.kanal_nazwa = QStringLiteral("Wszystkie");
    folder.kanal_typ = kKindFolder;
    folder.kanal_parent = 1;
    insert_tree_row(db, folder);
    for (int c = 0; c < size.channels; ++c) {
        const int channel = kFirstChannel + c;
        db.exec_sql(QStringLiteral("INSERT INTO tb_channel(chnl_id,chnl_title,chnl_link) "
                                   "VALUES (?,?,?)"),
                    {channel, QStringLiteral("Kanał numer %1").arg(c),
                     QStringLiteral("http://127.0.0.1/kanal/%1").arg(c)});
        TKanalTree row;
        row.kanal_id = kFolderId + 1 + c;
        row.kanal_nazwa = QStringLiteral("Kanał %1").arg(c);
        row.kanal_typ = kKindChannel;
        row.kanal_parent = kFolderId;
        row.kanal_channel_id = channel;
        insert_tree_row(db, row);
    }
}

// Every 100th item is bookmarked, every 50th a hunter's find, every 100th
// (another one) carries the search word in its description.
void add_items(QueryModule& db, const Size& size) {
    // Fixed seed, so every run generates the same titles, texts and dates.
    QRandomGenerator random(19);
    const QDateTime year_ago = QDateTime::currentDateTime().addDays(-365);
    QSqlQuery insert(db.data().ADOConnection1());
    insert.prepare(QStringLiteral(
        "INSERT INTO tb_item(item_chanel_id,item_title,item_link,item_guid,item_pubdate,"
        "item_pubdate_data,item_description,item_author,item_category,item_pobrano,"
        "item_zakladka,item_lowca,item_uid,item_przeczytana,item_nowy)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"));
    // One transaction covers all inserts. The ANALYZE afterwards gives the planner statistics for
    // the plans printed at the end.
    db.begin_write();
    // n counts items across all channels, so with 200 × 1000 items there are 2,000 search hits,
    // 2,000 bookmarks and 4,000 hunter's finds. Since n % 100 == 0 implies n % 50 == 0, every
    // bookmark is also a hunter's find. No search hit (n % 100 == 37, so odd) is either.
    int n = 0;
    for (int c = 0; c < size.channels; ++c) {
        for (int i = 0; i < size.items; ++i, ++n) {
            // Publication dates fall within the last 365 days; item_pobrano is set ten minutes
            // after each one.
            const QDateTime at = year_ago.addSecs(qint64(random.bounded(365 * 86400)));
            const QString link = QStringLiteral("http://127.0.0.1/kanal/%1/%2").arg(c).arg(i);
            QString description = text_of(random, 1000);
            // text_of leaves at least 999 characters, so position 300 always lies inside the text.
            if (n % 100 == 37)
                description.insert(300, QStringLiteral(" Zorza polarna ") + kSearchWord + u' ');
            const QVariantList values{kFirstChannel + c,
                                      text_of(random, 55) + QStringLiteral(" %1").arg(i),
                                      link,
                                      link,
                                      at.toString(Qt::RFC2822Date),
                                      db_datetime(at),
                                      description,
                                      QStringLiteral("Redakcja"),
                                      QStringLiteral("Kraj"),
                                      db_datetime(at.addSecs(600)),
                                      n % 100 == 0 ? 1 : 0,
                                      n % 50 == 0 ? 1 : 0,
                                      link,
                                      n % 3 == 0 ? 1 : 0};
            // Values are bound by position in the statement's column order; item_nowy is fixed at
            // 0 in the SQL itself.
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            if (!insert.exec())
                std::fprintf(stderr, "insert failed\n");
        }
    }
    db.commit();
    db.exec_sql(QStringLiteral("ANALYZE"));
}

// One case: the reader's query, the statement the command line runs for the
// same rows, and what the reader does before it (the search table).
struct Case {
    const char* name;
    ItemQuery query;
    QString cli_sql;
    // Runs inside the timed listing, so building the search table counts toward the reader's time.
    std::function<void(QueryModule&)> prepare;
    double goal_ms = 0; // an absolute goal besides the ratio; 0 for none
};

// What the reader does when a node is chosen: lists it, reads a screen of the
// grid and the rows of the display document.
int reader_listing(QueryModule& db, ItemListModel& model, const Case& c) {
    if (c.prepare)
        c.prepare(db);
    model.list(c.query, QString::fromLatin1(kDefaultSortClause));
    // Asking for every column of the first kRowsShown rows makes the model produce them as one
    // screen would. Fewer rows are read when the list is shorter.
    for (int row = 0; row < std::min(kRowsShown, model.rowCount()); ++row) {
        for (int column = 0; column < kItemColumnCount; ++column)
            model.data(model.index(row, column), Qt::DisplayRole);
    }
    model.leading_items(kDisplayDocumentItems);
    return model.rowCount();
}

// The engine's plan of the reader's list query of a case, on one line.
QString plan_of(QueryModule& db, const Case& c) {
    // Copied so the case's own query is left untouched. An empty where becomes a condition that
    // matches every row.
    ItemQuery query = c.query;
    if (query.where.isEmpty())
        query.where = QStringLiteral("1=1 ");
    QSqlQuery plan =
        db.open_query(QStringLiteral("EXPLAIN QUERY PLAN ") +
                          item_select(query, query.table + QStringLiteral(".item_id")) +
                          QString::fromLatin1(kDefaultSortClause),
                      query.values, true);
    QStringList steps;
    // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the detail text of each step.
    while (plan.next())
        steps << plan.value(3).toString();
    return steps.join(QStringLiteral("; "));
}

// Takes the upper middle for an even count, e.g. the third smallest of four values; an empty list
// gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The timed run includes starting sqlite3 and writing all rows to the null device. A second,
// untimed run counts the rows by wrapping the same statement in count(*). A nonzero exit of the
// timed run returns -1.
double cli_ms(const QString& database, const QString& sql, int& rows) {
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database, sql});
    cli.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    QProcess count;
    count.start(QStringLiteral("sqlite3"),
                {database, QStringLiteral("SELECT count(*) FROM (") + sql + QStringLiteral(")")});
    count.waitForFinished(-1);
    rows = count.readAllStandardOutput().trimmed().toInt();
    return cli.exitCode() == 0 ? ms : -1;
}

// The condition goes after WHERE and is followed by the reader's default sort, so the command line
// orders rows the same way.
QString cli_select(const QString& where) {
    return QStringLiteral("SELECT * FROM tb_item LEFT JOIN tb_channel ON "
                          "tb_channel.chnl_id=tb_item.item_chanel_id WHERE ") +
           where + QString::fromLatin1(kDefaultSortClause);
}

QList<Case> cases(const Size& size) {
    const QDate to = QDate::currentDate();
    // 366 days back up to today covers every generated date, all of which lie within the last 365
    // days.
    const QDate from = to.addDays(-366);
    QVariantList dates;
    download_date_fragment(from, to, dates);
    // The window quotes the two values that download_date_fragment puts into dates.
    const QString window = QStringLiteral(" AND item_pobrano BETWEEN '%1' AND '%2'")
                               .arg(dates.at(0).toString(), dates.at(1).toString());
    ItemQueryInput channel;
    channel.row.kanal_id = kFolderId + 1;
    channel.row.kanal_typ = kKindChannel;
    channel.channel_id = kFirstChannel;
    channel.from = from;
    channel.to = to;
    // Copied from the channel input, keeping its date range, then turned into the folder with
    // kFolderId in folder_ids.
    ItemQueryInput folder = channel;
    folder.row.kanal_id = kFolderId;
    folder.row.kanal_typ = kKindFolder;
    folder.folder_ids = {kFolderId};
    ItemQueryInput fixed;
    fixed.row.kanal_id = kTreeBookmarksId;
    const ItemQuery bookmarks = *base_item_query(fixed);
    fixed.row.kanal_id = kTreeHunterId;
    const ItemQuery hunter = *base_item_query(fixed);
    fixed.row.kanal_id = kTreeSearchId;
    const ItemQuery search = *base_item_query(fixed);
    const QString one_channel = QStringLiteral("%1 items").arg(size.items);
    // Static because Case.name is a bare pointer that must outlive this call. Each call rewrites
    // it, with the same text for the same size.
    static QByteArray channel_name;
    channel_name = QStringLiteral("channel (%1)").arg(one_channel).toUtf8();
    // Only the first case has an absolute goal, 100 ms. The search's command-line form is the
    // plain LIKE '%zorza%' over both columns, and its prepare step builds the reader's search
    // table for the same word.
    return {
        {channel_name.constData(), *base_item_query(channel),
         cli_select(QStringLiteral("item_chanel_id=%1").arg(kFirstChannel) + window), nullptr, 100},
        {"folder of all channels", *base_item_query(folder),
         cli_select(QStringLiteral("item_chanel_id IN (SELECT kanal_channel_id FROM tb_kanaltree "
                                   "WHERE kanal_parent IN (%1))")
                        .arg(kFolderId) +
                    window),
         nullptr},
        {"bookmarks", bookmarks, cli_select(QStringLiteral("item_zakladka<>0")), nullptr},
        {"hunter", hunter, cli_select(QStringLiteral("item_lowca<>0")), nullptr},
        {"search title+description", search,
         cli_select(QStringLiteral("item_title LIKE '%%1%' OR item_description LIKE '%%1%'")
                        .arg(kSearchWord)),
         [](QueryModule& db) { build_search_table(db, kSearchWord, kSearchWord); }},
    };
}

// Selects dbtype=0 storage for the installation in home, written before Connections opens it.
void write_ini(const QTemporaryDir& home) {
    QFile ini(home.filePath(QStringLiteral("sys.ini")));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[db]\ndbtype=0\n");
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication, so the widget code runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Size size;
    // The counts are taken only when both are given; a single argument leaves the defaults.
    if (argc > 2) {
        size.channels = QString::fromLocal8Bit(argv[1]).toInt();
        size.items = QString::fromLocal8Bit(argv[2]).toInt();
    }
    const int repetitions = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5;
    QTemporaryDir home;
    qputenv("NEWSVANE_HOME", QFile::encodeName(home.path()));
    // Keeps this run's Qt settings inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    write_ini(home);
    Connections data;
    QueryModule db(data, QueryModuleRole::reader);
    const QString database = data.ADOConnection1().databaseName();
    QElapsedTimer timer;
    timer.start();
    add_channels(db, size);
    add_items(db, size);
    std::printf("generated %d channels x %d items in %.1f s (%s, %.0f MB)\n", size.channels,
                size.items, timer.elapsed() / 1000.0, qPrintable(database),
                QFileInfo(database).size() / 1e6);
    // Returns heap freed after generation to the system, so the baseline is not inflated by it.
    malloc_trim(0);
    const qint64 base_kb = resident_kb();
    std::printf("reader resident memory before the first list: %.1f MB; median of %d runs\n\n",
                base_kb / 1024.0, repetitions);
    std::printf("%-28s %8s %9s %9s %6s %-24s %10s\n", "case", "rows", "reader ms", "sqlite3 ms",
                "ratio", "goal", "RSS growth");
    // One model serves all cases and is cleared before each repetition, so growth shows what stays
    // behind between listings.
    ItemListModel model(db);
    for (const Case& c : cases(size)) {
        QList<double> reader_times;
        QList<double> cli_times;
        int rows = 0;
        int cli_rows = 0;
        for (int r = 0; r < repetitions; ++r) {
            model.clear();
            timer.restart();
            rows = reader_listing(db, model, c);
            reader_times << timer.nsecsElapsed() / 1e6;
            // The command line runs right after the reader in each repetition; cli_rows ends as
            // the count from the last one.
            cli_times << cli_ms(database, c.cli_sql, cli_rows);
        }
        const double reader = median(reader_times);
        const double cli = median(cli_times);
        // A failed command-line run (-1) gives a ratio of 0.
        const double ratio = cli > 0 ? reader / cli : 0;
        const bool met = ratio <= 2.0 && (c.goal_ms == 0 || reader < c.goal_ms);
        const QString goal = c.goal_ms > 0 ? QStringLiteral("<= 2x, < %1 ms").arg(c.goal_ms)
                                           : QStringLiteral("<= 2x");
        // Growth is read after all repetitions of a case against the same baseline, so it
        // accumulates over earlier cases. A row-count mismatch with sqlite3 is appended after it.
        std::printf(
            "%-28s %8d %9.1f %9.1f %6.2f %-16s %-7s %7.1f MB%s\n", c.name, rows, reader, cli, ratio,
            qPrintable(goal), met ? "met" : "MISSED", (resident_kb() - base_kb) / 1024.0,
            rows == cli_rows ? ""
                             : qPrintable(QStringLiteral("  (sqlite3 rows %1)").arg(cli_rows)));
        std::fflush(stdout);
    }
    std::printf("\nRSS growth goal: under 50 MB after the folder of all channels\n\nplans:\n");
    // cases is called again for the plans and yields the same queries.
    for (const Case& c : cases(size))
        std::printf("%-28s %s\n", c.name, qPrintable(plan_of(db, c)));
    return 0;
}
