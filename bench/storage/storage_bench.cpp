// Stores channels x items parsed items (all new), then the same again (all
// duplicates), on SQLite and on MariaDB, next to a plain INSERT loop of the
// same rows on the same engine, and prints items per second and the ratios.
//
// storage_bench [channels] [items per channel]   (default 100 1000)
// MariaDB comes from NEWSVANE_TEST_MYSQL_PORT / _USER / _PASSWORD (127.0.0.1,
// a database of its own, dropped afterwards); without them only SQLite runs.
#include "storage/connections.h"
#include "storage/db_values.h"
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

#include <cstdio>

using namespace newsvane;

namespace {

struct Size {
    int channels = 100;
    int items = 1000;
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

// The same rows through one prepared plain INSERT into tb_item (same indexes),
// removed again afterwards.
double plain_insert_rate(QueryModule& db, const QList<TItem>& items) {
    QSqlQuery query(db.data().ADOConnection1());
    query.prepare(QStringLiteral(
        "INSERT INTO tb_item(item_chanel_id,item_title,item_link,item_guidispermalink,"
        "item_guid,item_pubdate,item_pubdate_data,item_description,item_category,item_author,"
        "item_category_domain,item_comments,item_source,item_przeczytana,item_pobrano,"
        "item_zakladka,item_lowca,item_uid,item_nowy,item_source_url)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    QElapsedTimer timer;
    timer.start();
    for (const TItem& r : items) {
        const QVariantList values{r.item_chanel_id,
                                  r.item_title,
                                  r.item_link,
                                  r.item_guidispermalink ? 1 : 0,
                                  r.item_guid,
                                  r.item_pubdate,
                                  db_datetime(r.item_pubdate_data),
                                  r.item_description,
                                  r.item_category,
                                  r.item_author,
                                  QStringLiteral(""),
                                  QStringLiteral(""),
                                  QStringLiteral(""),
                                  0,
                                  db_datetime(r.item_pobrano),
                                  0,
                                  0,
                                  r.item_uid,
                                  0,
                                  QStringLiteral("")};
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec()) {
            std::fprintf(stderr, "plain insert: %s\n", qPrintable(query.lastError().text()));
            return 0;
        }
    }
    const double result = rate(items.size(), timer.nsecsElapsed());
    db.exec_sql(QStringLiteral("DELETE FROM tb_item WHERE item_id > 1"));
    return result;
}

// The rows as the store would write them (uid, dates, cleaned texts), without writing.
QList<TItem> prepared_items(QueryModule& db, QList<TItem> items) {
    for (TItem& item : items)
        save_item(db, item, SaveMode::prepare_only);
    return items;
}

// Stores every item; returns items per second and how many were stored.
double store_rate(QueryModule& db, QList<TItem> items, int& stored) {
    stored = 0;
    QElapsedTimer timer;
    timer.start();
    for (TItem& item : items)
        stored += save_item(db, item, SaveMode::secondary) ? 1 : 0;
    return rate(items.size(), timer.nsecsElapsed());
}

void run_engine(const char* name, const Size& size) {
    Connections data;
    QueryModule db(data, QueryModuleRole::reader);
    const QList<TItem> items = parsed_items(size);
    int stored_new = 0;
    int stored_again = 0;
    const double plain_rate = plain_insert_rate(db, prepared_items(db, items));
    const double new_rate = store_rate(db, items, stored_new);
    const double duplicate_rate = store_rate(db, items, stored_again);
    std::printf("%-8s items %d: plain INSERT %9.0f/s | new %9.0f/s (%d stored) | duplicates "
                "%9.0f/s (%d stored)\n",
                name, size.total(), plain_rate, new_rate, stored_new, duplicate_rate, stored_again);
    std::printf("%-8s new / plain = %.2f (goal >= 0.50); duplicates / new = %.2f (goal >= 1.00)\n",
                name, plain_rate > 0 ? new_rate / plain_rate : 0,
                new_rate > 0 ? duplicate_rate / new_rate : 0);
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
    QTemporaryDir home;
    qputenv("NEWSVANE_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));

    write_ini(home, "[db]\ndbtype=0\n");
    run_engine("SQLite", size);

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
    run_engine("MariaDB", size);
    admin(QStringLiteral("DROP DATABASE ") + database);
    return 0;
}
