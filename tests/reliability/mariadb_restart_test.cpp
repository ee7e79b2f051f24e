// The MariaDB server stopped and started again while the reader's modules are
// open: once it is back, the next operation reconnects. The test runs a
// private server of its own (its own folder and port), never the shared one.
#include "storage/connections.h"
#include "storage/counters.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <optional>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// Listening on port 0 lets the system pick an unused port; the probe closes on return, leaving
// that number for mariadbd to bind.
int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Owns one server process over a data folder and a port fixed at construction, so a stop followed
// by start brings back the same databases at the same address.
class PrivateMariaDb {
  public:
    explicit PrivateMariaDb(const QString& folder)
        : data_(folder + QStringLiteral("/mariadb")), port_(free_port()) {
        QDir().mkpath(data_);
        QProcess install;
        install.start(QStringLiteral("mariadb-install-db"),
                      {"--no-defaults", "--user=root", "--datadir=" + data_,
                       "--auth-root-authentication-method=normal", "--skip-test-db"});
        // The install may take up to 120 s; a failure is reported but the constructor still
        // returns.
        install.waitForFinished(120000);
        EXPECT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }
    ~PrivateMariaDb() { stop(); }

    bool start() {
        server_.start(QStringLiteral("mariadbd"),
                      {"--no-defaults", "--user=root", "--datadir=" + data_,
                       "--socket=" + data_ + "/sock", QStringLiteral("--port=%1").arg(port_),
                       "--bind-address=127.0.0.1", "--pid-file=" + data_ + "/pid",
                       "--character-set-server=utf8mb4", "--collation-server=utf8mb4_unicode_ci",
                       "--log-error=" + data_ + "/error.log"});
        // Up to 300 tries of a 100 ms connect plus a 100 ms sleep, so roughly 30 to 60 s before
        // start gives up and returns false.
        for (int i = 0; i < 300; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (probe.waitForConnected(100))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    void stop() {
        // Returning when nothing runs lets the destructor follow an explicit stop without acting
        // twice.
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        server_.waitForFinished(60000);
    }
    // Connects through the socket file rather than the port, as root; true only when the client
    // exits with 0.
    bool run_sql(const QString& sql) {
        QProcess client;
        client.start(QStringLiteral("mariadb"),
                     {"--no-defaults", "--socket=" + data_ + "/sock", "-uroot", "-e", sql});
        client.waitForFinished(30000);
        return client.exitCode() == 0;
    }
    int port() const { return port_; }

  private:
    QString data_;
    int port_;
    QProcess server_;
};

int user_folders(QueryModule& db) {
    QSqlQuery query = db.open_query(
        QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_nazwa LIKE ?"), {"Po %"});
    // -1 marks a query that gave no row, which no real count can equal.
    return query.next() ? query.value(0).toInt() : -1;
}

bool add_folder(QueryModule& db, const QString& name) {
    TKanalTree folder;
    folder.kanal_nazwa = name;
    folder.kanal_typ = kKindFolder;
    folder.kanal_parent = kTreeRootId;
    save_tree_row(db, folder);
    // An id above kLastCatalogId shows that save_tree_row gave the new row an id.
    return folder.kanal_id > kLastCatalogId;
}

} // namespace

TEST(MariaDbRestart, NextOperationAfterTheRestartReconnects) {
    TempHome home;
    PrivateMariaDb server(home.path());
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.run_sql(
        "CREATE USER 'nv'@'127.0.0.1' IDENTIFIED BY 'nvpw';"
        "GRANT ALL PRIVILEGES ON *.* TO 'nv'@'127.0.0.1';"
        "CREATE DATABASE newsvane CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"));
    // dbtype=1 with hostname host:port points the modules at the private server instead of the
    // shared one.
    home.write(QStringLiteral("sys.ini"),
               QStringLiteral("[db]\ndbtype=1\nhostname=127.0.0.1:%1\ndatabase=newsvane\nuser=nv\n"
                              "password=nvpw\n")
                   .arg(server.port())
                   .toUtf8());
    QStringList reported;
    // Every connection failure the modules report is collected, so the test also shows that the
    // reconnect happens without one.
    Connections::set_failure_reporter([&](const QString& m) { reported.append(m); });
    {
        Connections data;
        QueryModule db(data, QueryModuleRole::reader);
        ASSERT_TRUE(add_folder(db, QStringLiteral("Po 1")));
        ASSERT_EQ(user_folders(db), 1);

        // The same folder and port are reused, so the row written before the stop is still there
        // afterwards.
        server.stop();
        ASSERT_TRUE(server.start());

        // Reads and writes of every kind after the restart.
        EXPECT_EQ(user_folders(db), 1);
        EXPECT_TRUE(add_folder(db, QStringLiteral("Po 2")));
        EXPECT_EQ(user_folders(db), 2);
        EXPECT_GT(next_id(db, QStringLiteral("tb_kanaltree")), kLastCatalogId);
        db.reload_cached_channels();
        EXPECT_FALSE(db.cached_channels().isEmpty());
    }
    // The reporter is reset while reported still exists, since the lambda holds a reference to it.
    Connections::set_failure_reporter({});
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}
