// Stores channels x items parsed items (all new), then the same again (all
// duplicates), on SQLite and on MariaDB, next to a plain INSERT loop of the
// same rows on the same engine, and prints items per second and the ratios.
// Each channel's items go in within one write transaction, as the fetcher
// stores them, through the batched store (save_new_items) and, for
// comparison, item by item (save_item).
//
// storage_bench [channels] [items per channel] [rounds]   (default 200 50 3:
// feeds of the usual size)
// MariaDB comes from NEWSVANE_TEST_MYSQL_PORT / _USER / _PASSWORD (127.0.0.1,
// a database of its own, dropped afterwards); without them only SQLite runs.
#include "storage/connections.h"
#include "storage/item_rows.h"
#include "storage/item_store.h"
#include "storage/query_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace newsvane;

namespace {

struct Size {
    int channels = 200;
    int items = 50;
    int total() const { return channels * items; }
};

QList<TItem> parsed_items(const Size& size) {
    QList<TItem> items;
    items.reserve(size.total());
    for (int c = 1; c <= size.channels; ++c) {
        for (int i = 0; i < size.items; ++i) {
            TItem item;
            reset_item(item);
            item.item_chanel_id = 100 + c;
            item.item_title = QStringLiteral("Wiadomość numer %1 z kanału %2").arg(i).arg(c);
            item.item_link = QStringLiteral("http://127.0.0.1/kanal/%1/%2").arg(c).arg(i);
            item.item_guid = item.item_link;
            item.item_pubdate = QStringLiteral("Sat, 07 Sep 2024 09:42:31 GMT");
            item.item_description =
                QStringLiteral("<p>Treść wiadomości <b>%1</b> &amp; krótki opis, jakich w "
                               "kanałach wiele.</p>")
                    .arg(i);
            item.item_author = QStringLiteral("Redakcja");
            item.item_category = QStringLiteral("Kraj");
            items.append(item);
        }
    }
    return items;
}

double rate(int count, qint64 ns) {
    return ns > 0 ? count * 1e9 / double(ns) : 0;
}

// Runs store(first, count) once per channel inside a write transaction.
template <typename Store> qint64 per_channel(QueryModule& db, const Size& size, Store store) {
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < size.channels; ++c) {
        db.begin_write();
        store(qsizetype(c) * size.items, qsizetype(size.items));
        db.commit();
    }
    return timer.nsecsElapsed();
}

// The same rows through one prepared plain INSERT into tb_item (same indexes),
// removed again afterwards.
double plain_insert_rate(QueryModule& db, const Size& size, const QList<TItem>& items) {
    QSqlQuery query(db.data().ADOConnection1());
    query.prepare(QStringLiteral("INSERT INTO tb_item(") + item_columns() +
                  QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    bool ok = true;
    const qint64 ns = per_channel(db, size, [&](qsizetype first, qsizetype count) {
        for (qsizetype i = first; i < first + count && ok; ++i) {
            const QVariantList values = item_row_values(items[i]);
            for (int v = 0; v < values.size(); ++v)
                query.bindValue(v, values[v]);
            ok = query.exec();
        }
    });
    if (!ok) {
        std::fprintf(stderr, "plain insert: %s\n", qPrintable(query.lastError().text()));
        return 0;
    }
    db.exec_sql(QStringLiteral("DELETE FROM tb_item WHERE item_id > 1"));
    return rate(items.size(), ns);
}

// The rows as the store would write them (uid, dates, cleaned texts), without writing.
QList<TItem> prepared_items(QueryModule& db, QList<TItem> items) {
    for (TItem& item : items)
        save_item(db, item, SaveMode::prepare_only);
    return items;
}

// Stores every item one by one; returns items per second and how many were stored.
double single_rate(QueryModule& db, const Size& size, const QList<TItem>& parsed, int& stored) {
    QList<TItem> items = parsed;
    stored = 0;
    const qint64 ns = per_channel(db, size, [&](qsizetype first, qsizetype count) {
        for (qsizetype i = first; i < first + count; ++i)
            stored += save_item(db, items[i], SaveMode::primary) ? 1 : 0;
    });
    return rate(items.size(), ns);
}

// Stores each channel's items as one list through the batched store.
double batch_rate(QueryModule& db, const Size& size, const QList<TItem>& items, int& stored) {
    stored = 0;
    const qint64 ns = per_channel(db, size, [&](qsizetype first, qsizetype count) {
        QList<TItem> channel = items.mid(first, count);
        for (const StoreOutcome outcome : save_new_items(db, channel))
            stored += outcome == StoreOutcome::stored ? 1 : 0;
    });
    return rate(items.size(), ns);
}

// The best rates of a store path over the rounds: new items, then the same
// items again (all duplicates).
struct PathRates {
    double fresh = 0;
    double again = 0;
    int stored = 0;
    int stored_again = 0;
};

using StorePath = double (*)(QueryModule&, const Size&, const QList<TItem>&, int&);

void measure(QueryModule& db, const Size& size, const QList<TItem>& items, StorePath path,
             PathRates& best) {
    int stored = 0;
    best.fresh = std::max(best.fresh, path(db, size, items, stored));
    best.stored = stored;
    best.again = std::max(best.again, path(db, size, items, stored));
    best.stored_again = stored;
    db.exec_sql(QStringLiteral("DELETE FROM tb_item WHERE item_id > 1"));
}

void print_rates(const char* engine, const char* path, double plain, const PathRates& r) {
    std::printf("%-8s %-12s new %9.0f/s (%d stored) | duplicates %9.0f/s (%d stored) | "
                "new / plain INSERT = %.2f\n",
                engine, path, r.fresh, r.stored, r.again, r.stored_again,
                plain > 0 ? r.fresh / plain : 0);
}

// The three paths take turns, so a passing load on the machine meets each of
// them; each keeps its best round.
void run_engine(const char* name, const Size& size, int rounds) {
    Connections data;
    QueryModule db(data, QueryModuleRole::reader);
    const QList<TItem> items = parsed_items(size);
    const QList<TItem> rows = prepared_items(db, items);
    double plain = 0;
    PathRates batched;
    PathRates single;
    for (int round = 0; round < rounds; ++round) {
        plain = std::max(plain, plain_insert_rate(db, size, rows));
        measure(db, size, items, batch_rate, batched);
        measure(db, size, items, single_rate, single);
    }
    std::printf("%-8s items %d in %d channels, best of %d rounds: plain INSERT loop %9.0f/s\n",
                name, size.total(), size.channels, rounds, plain);
    print_rates(name, "batched", plain, batched);
    print_rates(name, "item by item", plain, single);
    std::printf("%-8s batched new / plain = %.2f (goal >= 0.50); duplicates / new = %.2f "
                "(goal >= 1.00); batched / item by item = %.2f\n",
                name, plain > 0 ? batched.fresh / plain : 0,
                batched.fresh > 0 ? batched.again / batched.fresh : 0,
                single.fresh > 0 ? batched.fresh / single.fresh : 0);
    std::fflush(stdout);
}

void write_ini(const QTemporaryDir& home, const QByteArray& db_section) {
    QFile ini(home.filePath(QStringLiteral("sys.ini")));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write(db_section);
}

bool admin(const QString& sql) {
    QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), "bench-admin");
    server.setHostName(QStringLiteral("127.0.0.1"));
    server.setPort(qEnvironmentVariableIntValue("NEWSVANE_TEST_MYSQL_PORT"));
    server.setUserName(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_USER"));
    server.setPassword(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PASSWORD"));
    bool ok = server.open() && QSqlQuery(server).exec(sql);
    server.close();
    server = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench-admin");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Size size;
    if (argc > 2) {
        size.channels = QString::fromLocal8Bit(argv[1]).toInt();
        size.items = QString::fromLocal8Bit(argv[2]).toInt();
    }
    const int rounds = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 3;
    QTemporaryDir home;
    qputenv("NEWSVANE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));

    write_ini(home, "[db]\ndbtype=0\n");
    run_engine("SQLite", size, rounds);

    if (qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PORT").isEmpty()) {
        std::printf("MariaDB  skipped: NEWSVANE_TEST_MYSQL_PORT is not set\n");
        return 0;
    }
    const QString database = QStringLiteral("nvbench_%1").arg(QCoreApplication::applicationPid());
    if (!admin(QStringLiteral("CREATE DATABASE ") + database +
               QStringLiteral(" CHARACTER SET utf8mb4"))) {
        std::fprintf(stderr, "cannot create the MariaDB database\n");
        return 1;
    }
    write_ini(home, QStringLiteral("[db]\ndbtype=1\nhostname=127.0.0.1:%1\ndatabase=%2\nuser=%3\n"
                                   "password=%4\n")
                        .arg(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PORT"), database,
                             qEnvironmentVariable("NEWSVANE_TEST_MYSQL_USER"),
                             qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PASSWORD"))
                        .toUtf8());
    run_engine("MariaDB", size, rounds);
    admin(QStringLiteral("DROP DATABASE ") + database);
    return 0;
}
