// newsvanereader over 200 feeds of 50 items spread over the 50 loopback
// addresses 127.0.0.1 to 127.0.0.50 (one port, so the per-host limit applies
// as on the internet), into a database of 200 channels, next to newsboat
// reloading the same feeds into its own cache with reload-threads 1 (its
// default) and 8, in the same run. Two variants: answers at once, and every
// answer (a 304 too) delayed by 200 ms. Each program makes two passes: the
// first stores everything, the second meets unchanged feeds, which answer 304
// to a request that names their ETag or Last-Modified. Prints the whole-run
// time and peak resident memory of each pass, and the ratios.
//
// fetcher_bench [RUNS] [mariadb]  (mariadb: also passes against the MariaDB
// server named by NEWSVANE_TEST_MYSQL_* as exported by /work/svc/env.sh)

#include "feeds/feed_downloads.h"
#include "storage/channel_store.h"
#include "storage/connections.h"
#include "storage/query_module.h"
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// feed_url spreads feeds over hosts by feed % kHosts + 1. With these counts each address serves
// four feeds, e.g. feeds 0, 50, 100 and 150 on the first address.
constexpr int kFeeds = 200;
constexpr int kItems = 50;
constexpr int kHosts = 50; // 127.0.0.1 to 127.0.0.50
// Sent on every answer and compared byte for byte with If-Modified-Since. A client therefore gets
// 304 only when it sends back this exact text.
constexpr const char* kLastModified = "Tue, 15 Dec 2026 08:00:00 GMT";

// Builds the whole RSS document of one feed: a channel titled with its number and kItems items.
// The "feed-item" number makes links and guids unique across all feeds. Documents are built once
// in main and served unchanged, so every second pass meets identical content.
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

// Outcome of one child process; status keeps its -1 when the spawn failed.
struct ChildRun {
    double seconds = 0;
    long max_rss_kb = 0;
    int status = -1;
};

// Runs one program to its end and reports its wall time, peak resident size and raw wait status.
// The QByteArray vectors own the bytes that argv and envp point into, so they must stay untouched
// until the spawn. The child gets this process's environment with extra_environment appended.
// arguments[0] must be a path, since posix_spawn does not search PATH.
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
    // wait4 reaps the child and returns the child's own resource use; on Linux ru_maxrss is in
    // kilobytes.
    wait4(pid, &run.status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

// For example, feed 137 goes to the 38th loopback address, since 137 % 50 + 1 is 38.
QString feed_url(int port, int feed) {
    return QStringLiteral("http://127.0.0.%1:%2/feed/%3")
        .arg(feed % kHosts + 1)
        .arg(port)
        .arg(feed);
}

// answer compares If-None-Match against exactly this quoted string. A list of tags or a weak form
// of it is not treated as unchanged.
std::string etag_of(int feed) {
    return "\"feed-" + std::to_string(feed) + "\"";
}

// The same feeds on each of the 50 loopback addresses, all on one port. Every
// answer carries an ETag and a Last-Modified date; a request naming either
// gets 304.
class FeedServers {
  public:
    // Binds all kHosts servers before any of them listens. The first takes a free port from the
    // system and every other one must get that same port, or the program stops. Only a reference
    // to documents is kept, so the vector must outlive the servers.
    explicit FeedServers(const std::vector<std::string>& documents) : documents_(documents) {
        for (int host = 1; host <= kHosts; ++host) {
            auto server = std::make_unique<httplib::Server>();
            // Without it the header and body writes of each answer meet the
            // client's delayed acknowledgement, and every feed costs some 40 ms.
            server->set_tcp_nodelay(true);
            server->set_keep_alive_timeout(1);
            // All servers share one handler, so a feed number gets the same answer on any address;
            // the regex captures the number into req.matches[1].
            server->Get(R"(/feed/(\d+))", [this](const httplib::Request& req,
                                                 httplib::Response& res) { answer(req, res); });
            const std::string address = "127.0.0." + std::to_string(host);
            if (host == 1)
                port_ = server->bind_to_any_port(address);
            else if (!server->bind_to_port(address, port_))
                qFatal("cannot listen on %s:%d", address.c_str(), port_);
            servers_.push_back(std::move(server));
        }
        // Threads start only once servers_ is complete, because each lambda holds a reference to
        // an element of servers_. A later push_back could move those elements.
        for (auto& server : servers_)
            threads_.emplace_back([&server] { server->listen_after_bind(); });
    }
    // stop makes each listen_after_bind return, which lets the joins below finish.
    ~FeedServers() {
        for (auto& server : servers_)
            server->stop();
        for (std::thread& thread : threads_)
            thread.join();
    }
    int port() const { return port_; }
    // Read by the server threads on each request, hence atomic. The new value applies to requests
    // that reach the sleep after the call.
    void set_delay(std::chrono::milliseconds delay) { delay_ms_ = int(delay.count()); }

  private:
    // Runs on a server thread. Feed numbers outside 0..kFeeds-1 get 404 at once; every other
    // answer, 304 included, first waits the set delay.
    void answer(const httplib::Request& req, httplib::Response& res) {
        const int feed = std::stoi(req.matches[1]);
        if (feed < 0 || feed >= kFeeds) {
            res.status = 404;
            return;
        }
        if (const int delay = delay_ms_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const std::string etag = etag_of(feed);
        res.set_header("ETag", etag);
        res.set_header("Last-Modified", kLastModified);
        // If-None-Match decides whenever it is present, whatever If-Modified-Since says. Only
        // without it is the date compared, and then as exact text rather than as a date.
        const bool unchanged = req.has_header("If-None-Match")
                                   ? req.get_header_value("If-None-Match") == etag
                                   : req.get_header_value("If-Modified-Since") == kLastModified;
        if (unchanged) {
            res.status = 304;
            return;
        }
        // ETag and Last-Modified, set above, go out with both the 200 and the 304; only the 200
        // carries the document.
        res.set_content(documents_[size_t(feed)], "application/rss+xml");
    }

    const std::vector<std::string>& documents_;
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::thread> threads_;
    int port_ = 0;
    std::atomic<int> delay_ms_{0};
};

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
    // The connection name "admin" keeps it apart from the default connection. It opens with no
    // database selected, so CREATE and DROP DATABASE work even when the benchmark database is
    // absent.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("admin"));
    db.setHostName(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1")));
    db.setPort(qEnvironmentVariableIntValue("NEWSVANE_TEST_MYSQL_PORT"));
    db.setUserName(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_USER"));
    db.setPassword(qEnvironmentVariable("NEWSVANE_TEST_MYSQL_PASSWORD"));
    bool ok = db.open() && QSqlQuery(db).exec(sql);
    db.close();
    // The handle is released before removeDatabase, because Qt warns when a QSqlDatabase copy of
    // the connection is still alive.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ok;
}

// A fresh installation folder whose database holds the 200 channels, all due.
void prepare_installation(const QString& home, const QByteArray& settings, int port) {
    QDir().mkpath(home);
    QFile ini(QDir(home).filePath(QStringLiteral("sys.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write sys.ini");
    ini.write(settings);
    ini.close();
    // Set before Connections is constructed below, so that object sees this installation's
    // NEWSVANE_HOME.
    qputenv("NEWSVANE_HOME", QFile::encodeName(home));
    newsvane::Connections data;
    newsvane::QueryModule db(data, newsvane::QueryModuleRole::reader);
    for (int feed = 0; feed < kFeeds; ++feed) {
        TChannel channel;
        channel.chnl_title = QStringLiteral("Kanał %1").arg(feed);
        newsvane::save_channel(db, channel);
        newsvane::TKanalTree node;
        node.kanal_nazwa = channel.chnl_title;
        node.kanal_typ = newsvane::kKindChannel;
        node.kanal_parent = newsvane::kTreeRootId;
        node.kanal_channel_id = channel.chnl_id;
        // Each tree row carries its feed's address, spread over the loopback hosts by feed_url.
        node.kanal_channel_link = feed_url(port, feed);
        node.kanal_uakt_okres = 0;
        newsvane::save_tree_row(db, node);
    }
}

// Counts items through the reader's own storage code, so it works for SQLite and MariaDB alike. It
// returns -1 when the count returns no row.
int stored_items(const QString& home) {
    qputenv("NEWSVANE_HOME", QFile::encodeName(home));
    newsvane::Connections data;
    newsvane::QueryModule db(data, newsvane::QueryModuleRole::popup);
    QSqlQuery query = db.open_query(QStringLiteral("SELECT count(*) FROM tb_item"));
    return query.next() ? query.value(0).toInt() - 1 : -1; // less the welcome item
}

int newsboat_items(const QString& cache) {
    int items = -1;
    {
        // Scoped so that db and query are destroyed before removeDatabase, since the name "nb" is
        // reused on every call. items stays -1 when the cache cannot be opened or counted.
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

// seconds starts at 1e9, so the first keep_best always takes that run's time.
struct Result {
    double seconds = 1e9;
    long max_rss_kb = 0;
    int items = 0;
};

// Keeps the shortest time and the largest peak over runs. items is just the count after the latest
// run, not a best.
void keep_best(Result& best, const ChildRun& run, int items) {
    best.seconds = std::min(best.seconds, run.seconds);
    best.max_rss_kb = std::max(best.max_rss_kb, run.max_rss_kb);
    best.items = items;
}

// The first pass over fresh storage, and the second over unchanged feeds.
struct TwoPasses {
    Result first;
    Result second;
};

// Each run gets a fresh installation, and for MariaDB a freshly created database. It then runs
// newsvanereader twice in it: the first pass stores all feeds, the second finds them stored and
// should be answered 304. An empty mariadb_database means SQLite and skips the server steps.
TwoPasses newsvane_passes(const QString& root, const QByteArray& settings, int port, int runs,
                          const QString& mariadb_database) {
    TwoPasses best;
    // Static so folder names stay unique across all calls, which share one root. For example, the
    // third installation made by the process is root/newsvane-3.
    static int installation = 0;
    for (int run = 0; run < runs; ++run) {
        if (!mariadb_database.isEmpty()) {
            mariadb_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + mariadb_database);
            mariadb_admin(QStringLiteral("CREATE DATABASE ") + mariadb_database +
                          QStringLiteral(" CHARACTER SET utf8mb4"));
        }
        const QString home = QStringLiteral("%1/newsvane-%2").arg(root).arg(++installation);
        prepare_installation(home, settings, port);
        // Both passes use the same home, so the second sees what the first stored.
        for (Result* pass : {&best.first, &best.second}) {
            const ChildRun child = run_child({QStringLiteral(NEWSVANE_FETCHER_PATH)},
                                             {QStringLiteral("NEWSVANE_HOME=") + home});
            if (child.status != 0)
                qFatal("newsvanereader failed");
            keep_best(*pass, child, stored_items(home));
        }
    }
    if (!mariadb_database.isEmpty())
        mariadb_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + mariadb_database);
    return best;
}

// Follows the same scheme for newsboat. Each run gets a fresh folder with a urls file of all feeds
// and a config holding the given settings, then two reloads into one cache file.
TwoPasses newsboat_passes(const QString& newsboat, const QString& root, const QString& name,
                          const QByteArray& config, int port, int runs) {
    TwoPasses best;
    // Counts across both newsboat variants: with two runs the folders are nb-one-1, nb-one-2,
    // nb-eight-3 and nb-eight-4.
    static int folder = 0;
    for (int run = 0; run < runs; ++run) {
        const QDir dir(QStringLiteral("%1/%2-%3").arg(root, name).arg(++folder));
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
        for (Result* pass : {&best.first, &best.second}) {
            // HOME and both XDG variables point at the run folder. Any file newsboat looks for
            // beyond the -u, -c and -C paths is sought there, not in the user's own folders.
            const ChildRun child =
                run_child({newsboat, QStringLiteral("-x"), QStringLiteral("reload"),
                           QStringLiteral("-u"), urls.fileName(), QStringLiteral("-c"), cache,
                           QStringLiteral("-C"), conf.fileName()},
                          {QStringLiteral("HOME=") + dir.path(),
                           QStringLiteral("XDG_CONFIG_HOME=") + dir.path(),
                           QStringLiteral("XDG_DATA_HOME=") + dir.path()});
            if (child.status != 0)
                qFatal("newsboat failed");
            keep_best(*pass, child, newsboat_items(cache));
        }
    }
    return best;
}

// Prints one table row: time, peak and item count of each pass, each time also as a ratio to the
// reference, and the first pass over the second. Against itself as reference, the ratios print as
// x1.00.
void print(const char* label, const TwoPasses& result, const TwoPasses& reference) {
    std::printf("%-42s %7.2f s %6.1f MB %6d items  x%.2f | %7.2f s %6.1f MB  x%.2f | "
                "first/second x%.1f\n",
                label, result.first.seconds, result.first.max_rss_kb / 1024.0, result.first.items,
                result.first.seconds / reference.first.seconds, result.second.seconds,
                result.second.max_rss_kb / 1024.0, result.second.seconds / reference.second.seconds,
                result.first.seconds / result.second.seconds);
}

// Appends an [ustawienia] section setting rownoleglepobieranie to the given sys.ini text.
QByteArray with_parallel(const QByteArray& db_section, int parallel) {
    return db_section + "[ustawienia]\nrownoleglepobieranie=" + QByteArray::number(parallel) + "\n";
}

QByteArray default_label(const char* engine) {
    return QByteArray("newsvanereader, ") + engine +
           " (default: " + QByteArray::number(newsvane::kDefaultParallelDownloads) + ")";
}

// goal: the largest first-pass ratio against newsboat with 8 threads.
void run_variant(const char* title, double goal, const QString& newsboat, const QString& root,
                 int port, int runs, bool with_mariadb) {
    // newsboat runs first, then newsvanereader with its default and with 8. All of them hit the
    // same servers under this variant's delay.
    const TwoPasses boat_one =
        newsboat_passes(newsboat, root, QStringLiteral("nb-one"), "reload-threads 1\n", port, runs);
    const TwoPasses boat_eight = newsboat_passes(newsboat, root, QStringLiteral("nb-eight"),
                                                 "reload-threads 8\n", port, runs);
    const QByteArray sqlite = "[db]\ndbtype=0\n";
    // An empty database name selects the SQLite path in newsvane_passes.
    const TwoPasses ours = newsvane_passes(root, sqlite, port, runs, {});
    const TwoPasses ours_eight = newsvane_passes(root, with_parallel(sqlite, 8), port, runs, {});

    std::printf("\n%s (best of %d runs, largest peak; x: time against newsboat with "
                "reload-threads 8)\n",
                title, runs);
    std::printf("%-42s %35s | %26s |\n", "", "first pass", "second pass, all 304");
    print("newsboat -x reload, reload-threads 1", boat_one, boat_eight);
    print("newsboat -x reload, reload-threads 8", boat_eight, boat_eight);
    print(default_label("SQLite").constData(), ours, boat_eight);
    print("newsvanereader, SQLite, rownoleglepobieranie 8", ours_eight, boat_eight);
    if (with_mariadb) {
        // The process id keeps the database name apart from other runs of the benchmark on the
        // same server.
        const QString database =
            QStringLiteral("nvbench_%1").arg(QCoreApplication::applicationPid());
        const TwoPasses server_pass =
            newsvane_passes(root, mariadb_section(database), port, runs, database);
        print(default_label("MariaDB").constData(), server_pass, boat_eight);
        std::printf("MariaDB / SQLite: first pass x%.2f (goal <= 1.5), second pass x%.2f\n",
                    server_pass.first.seconds / ours.first.seconds,
                    server_pass.second.seconds / ours.second.seconds);
    }
    // The first-pass goal comes from the caller: 0.5 without delay, 0.6 with it.
    std::printf("newsvanereader / newsboat-8: first pass x%.2f (goal <= %.1f), second pass x%.2f "
                "(goal < 1); newsvanereader first / second pass: x%.1f (goal >= 5)\n",
                ours.first.seconds / boat_eight.first.seconds, goal,
                ours.second.seconds / boat_eight.second.seconds,
                ours.first.seconds / ours.second.seconds);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // At least one run, even for 0 or text that is not a number, where atoi gives 0.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const bool with_mariadb = argc > 2 && QByteArray(argv[2]) == "mariadb";
    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    if (newsboat.isEmpty()) {
        std::fputs("newsboat not found (Debian package newsboat)\n", stderr);
        return 1;
    }

    // All documents are built before the servers start and kept for the servers' whole life, since
    // FeedServers holds them by reference.
    std::vector<std::string> documents;
    for (int feed = 0; feed < kFeeds; ++feed)
        documents.push_back(feed_document(feed));
    FeedServers servers(documents);

    // accumulate starts from 0.0 so the sum is computed as a double.
    std::printf("%d feeds x %d items over %d loopback addresses, %.1f MB in all\n", kFeeds, kItems,
                kHosts,
                std::accumulate(documents.begin(), documents.end(), 0.0,
                                [](double sum, const std::string& d) { return sum + d.size(); }) /
                    1e6);
    QTemporaryDir root;
    run_variant("Answers at once", 0.5, newsboat, root.path(), servers.port(), runs, with_mariadb);
    // Changes only the delay of the running servers. The second variant creates new installation
    // and newsboat folders under the same root, because the counters carry on.
    servers.set_delay(std::chrono::milliseconds(200));
    run_variant("Every answer delayed by 200 ms", 0.6, newsboat, root.path(), servers.port(), runs,
                with_mariadb);
    return 0;
}
