// One newsvanereader pass over 200 feeds of 50 items served on 127.0.0.1 into
// a database of 200 channels, next to newsboat reloading the same 200 feeds
// into its own cache (its default settings, then reload-threads 1), in the
// same run. Prints the whole-run time and peak resident memory of each.
//
// fetcher_bench [RUNS] [mariadb]  (mariadb: also a pass against the MariaDB
// server named by NEWSVANE_TEST_MYSQL_* as exported by /work/svc/env.sh)

#include "storage/GlAdoDs.h"
#include "storage/ado_data_module.h"
#include "storage/channel_store.h"
#include "storage/tree_store.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kFeeds = 200;
constexpr int kItems = 50;

std::string feed_document(int feed) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Kanał " +
        std::to_string(feed) +
        "</title><link>http://127.0.0.1/</link><description>Benchmark</description>\n";
    for (int i = 0; i < kItems; ++i) {
        const std::string n = std::to_string(feed) + "-" + std::to_string(i);
        xml += "<item><title>Wiadomość " + n +
               " zażółć gęślą jaźń</title>"
               "<link>http://127.0.0.1/news/" +
               n +
               "</link>"
               "<guid isPermaLink=\"true\">http://127.0.0.1/news/" +
               n +
               "</guid>"
               "<description>&lt;p&gt;Akapit wiadomości " +
               n +
               ": treść, &lt;b&gt;pogrubienie&lt;/b&gt; i &lt;a href=\"http://127.0.0.1/x\"&gt;"
               "odnośnik&lt;/a&gt;. Dalszy ciąg opisu, żeby miał rozsądną długość.&lt;/p&gt;"
               "</description><pubDate>Tue, 15 Dec 2026 08:00:00 +0100</pubDate>"
               "<category>Kraj</category></item>\n";
    }
    return xml + "</channel></rss>\n";
}

struct ChildRun {
    double seconds = 0;
    long max_rss_kb = 0;
    int status = -1;
};

ChildRun run_child(const QStringList& arguments, const QStringList& extra_environment) {
    std::vector<QByteArray> args;
    for (const QString& argument : arguments)
        args.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const QString& entry : extra_environment)
        env.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return run;
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

QString feed_url(int port, int feed) {
    return QStringLiteral("http://127.0.0.1:%1/feed/%2").arg(port).arg(feed);
}

QByteArray mariadb_section(const QString& database) {
    return QStringLiteral("[db]\ndbtype=1\nhostname=%1:%2\ndatabase=%3\nuser=%4\npassword=%5\n")
        .arg(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1")),
             qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PORT"), database,
             qEnvironmentVariable("NEWSVANE_TEST_MYSQL_USER"),
             qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PASSWORD"))
        .toUtf8();
}

// Runs a statement on the MariaDB server outside any Newsvane database.
bool mariadb_admin(const QString& sql) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("admin"));
    db.setHostName(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1")));
    db.setPort(qEnvironmentVariableIntValue("NEWSVANE_TEST_MYSQL_PORT"));
    db.setUserName(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_USER"));
    db.setPassword(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PASSWORD"));
    bool ok = db.open() && QSqlQuery(db).exec(sql);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ok;
}

// A fresh installation folder whose database holds the 200 channels, all due.
void prepare_installation(const QString& home, const QByteArray& db_section, int port) {
    QDir().mkpath(home);
    QFile ini(QDir(home).filePath(QStringLiteral("sys.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write sys.ini");
    ini.write(db_section);
    ini.close();
    qputenv("NEWSVANE_HOME", QFile::encodeName(home));
    newsvane::Tado_data_mod data;
    newsvane::TGlAdoDs_mod db(data, newsvane::QueryModuleRole::reader);
    for (int feed = 0; feed < kFeeds; ++feed) {
        TChannel channel;
        channel.chnl_title = QStringLiteral("Kanał %1").arg(feed);
        newsvane::save_channel(db, channel);
        newsvane::TKanalTree node;
        node.kanal_nazwa = channel.chnl_title;
        node.kanal_typ = newsvane::kKindChannel;
        node.kanal_parent = newsvane::kTreeRootId;
        node.kanal_channel_id = channel.chnl_id;
        node.kanal_channel_link = feed_url(port, feed);
        node.kanal_uakt_okres = 0;
        newsvane::save_tree_row(db, node);
    }
}

int stored_items(const QString& home) {
    qputenv("NEWSVANE_HOME", QFile::encodeName(home));
    newsvane::Tado_data_mod data;
    newsvane::TGlAdoDs_mod db(data, newsvane::QueryModuleRole::popup);
    QSqlQuery query = db.open_query(QStringLiteral("SELECT count(*) FROM tb_item"));
    return query.next() ? query.value(0).toInt() - 1 : -1; // less the welcome item
}

int newsboat_items(const QString& cache) {
    int items = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nb"));
        db.setDatabaseName(cache);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT count(*) FROM rss_item")) &&
            query.next())
            items = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("nb"));
    return items;
}

struct Result {
    double seconds = 1e9;
    long max_rss_kb = 0;
    int items = 0;
};

void keep_best(Result& best, const ChildRun& run, int items) {
    best.seconds = std::min(best.seconds, run.seconds);
    best.max_rss_kb = std::max(best.max_rss_kb, run.max_rss_kb);
    best.items = items;
}

Result newsvane_pass(const QString& root, const QByteArray& db_section, int port, int runs,
                     const QString& mariadb_database) {
    Result best;
    for (int run = 0; run < runs; ++run) {
        if (!mariadb_database.isEmpty()) {
            mariadb_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + mariadb_database);
            mariadb_admin(QStringLiteral("CREATE DATABASE ") + mariadb_database +
                          QStringLiteral(" CHARACTER SET utf8mb4"));
        }
        const QString home = QStringLiteral("%1/newsvane-%2").arg(root).arg(run);
        prepare_installation(home, db_section, port);
        const ChildRun child = run_child({QStringLiteral(NEWSVANE_FETCHER_PATH)},
                                         {QStringLiteral("NEWSVANE_HOME=") + home});
        if (child.status != 0)
            qFatal("newsvanereader failed");
        keep_best(best, child, stored_items(home));
    }
    if (!mariadb_database.isEmpty())
        mariadb_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + mariadb_database);
    return best;
}

Result newsboat_pass(const QString& newsboat, const QString& root, const QString& name,
                     const QByteArray& config, int port, int runs) {
    Result best;
    for (int run = 0; run < runs; ++run) {
        const QDir dir(QStringLiteral("%1/%2-%3").arg(root, name).arg(run));
        QDir().mkpath(dir.path());
        QFile urls(dir.filePath(QStringLiteral("urls")));
        if (!urls.open(QIODevice::WriteOnly))
            qFatal("cannot write urls");
        for (int feed = 0; feed < kFeeds; ++feed)
            urls.write(feed_url(port, feed).toUtf8() + '\n');
        urls.close();
        QFile conf(dir.filePath(QStringLiteral("config")));
        if (!conf.open(QIODevice::WriteOnly))
            qFatal("cannot write config");
        conf.write(config);
        conf.close();
        const QString cache = dir.filePath(QStringLiteral("cache.db"));
        const ChildRun child = run_child(
            {newsboat, QStringLiteral("-x"), QStringLiteral("reload"), QStringLiteral("-u"),
             urls.fileName(), QStringLiteral("-c"), cache, QStringLiteral("-C"), conf.fileName()},
            {QStringLiteral("HOME=") + dir.path(), QStringLiteral("XDG_CONFIG_HOME=") + dir.path(),
             QStringLiteral("XDG_DATA_HOME=") + dir.path()});
        if (child.status != 0)
            qFatal("newsboat failed");
        keep_best(best, child, newsboat_items(cache));
    }
    return best;
}

void print(const char* label, const Result& result, const Result& reference) {
    std::printf("%-38s %7.2f s  %7.1f MB peak  %6d items  time x%.2f  memory x%.2f\n", label,
                result.seconds, result.max_rss_kb / 1024.0, result.items,
                result.seconds / reference.seconds,
                double(result.max_rss_kb) / double(reference.max_rss_kb));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool with_mariadb = argc > 2 && QByteArray(argv[2]) == "mariadb";
    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    if (newsboat.isEmpty()) {
        std::fputs("newsboat not found (Debian package newsboat)\n", stderr);
        return 1;
    }

    std::vector<std::string> documents;
    for (int feed = 0; feed < kFeeds; ++feed)
        documents.push_back(feed_document(feed));
    httplib::Server server;
    // Without it the header and body writes of each answer meet the client's
    // delayed acknowledgement, and every feed costs some 40 ms of waiting.
    server.set_tcp_nodelay(true);
    server.Get(R"(/feed/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        const int feed = std::stoi(req.matches[1]);
        if (feed < 0 || feed >= kFeeds) {
            res.status = 404;
            return;
        }
        res.set_content(documents[feed], "application/rss+xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });

    QTemporaryDir root;
    const Result boat_default =
        newsboat_pass(newsboat, root.path(), QStringLiteral("nb-default"), "", port, runs);
    const Result boat_one = newsboat_pass(newsboat, root.path(), QStringLiteral("nb-one"),
                                          "reload-threads 1\n", port, runs);
    const Result ours = newsvane_pass(root.path(), "[db]\ndbtype=0\n", port, runs, {});

    std::printf("%d feeds x %d items on 127.0.0.1, %.1f MB in all; best time of %d runs, "
                "largest peak\n",
                kFeeds, kItems,
                std::accumulate(documents.begin(), documents.end(), 0.0,
                                [](double sum, const std::string& d) { return sum + d.size(); }) /
                    1e6,
                runs);
    print("newsboat -x reload (defaults)", boat_default, boat_one);
    print("newsboat -x reload (reload-threads 1)", boat_one, boat_one);
    print("newsvanereader, SQLite", ours, boat_one);
    if (with_mariadb) {
        const QString database =
            QStringLiteral("nvbench_%1").arg(QCoreApplication::applicationPid());
        const Result server_pass =
            newsvane_pass(root.path(), mariadb_section(database), port, runs, database);
        print("newsvanereader, MariaDB", server_pass, boat_one);
    }
    std::printf("goal: newsvanereader time <= newsboat with reload-threads 1 (ratio <= 1.00)\n");

    server.stop();
    listener.join();
    return 0;
}
