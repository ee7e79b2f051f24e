/*
 * Runs each storage test against SQLite or MariaDB, chosen by the test parameter. TestDatabase
 * writes the [db] section of sys.ini into the temporary home. For MariaDB it first creates a
 * database of its own through a MariaDbAdmin connection, and drops it again on destruction.
 * StorageTest installs a failure reporter that collects messages and builds that database in
 * SetUp; tests then call open() to build Connections and a QueryModule on top of it. TearDown
 * undoes these steps in reverse order.
 */
#pragma once

#include "storage/connections.h"
#include "storage/dialect.h"
#include "storage/query_module.h"
#include "support/services.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

// Every storage test runs on both engines: SQLite in a temporary installation
// folder and the real MariaDB server, in a database of its own that is dropped
// afterwards.
namespace newsvane::test {

// Names each instantiated case for gtest: Engine::mysql becomes "MariaDB", and any other value
// becomes "SQLite".
inline std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::mysql ? "MariaDB" : "SQLite";
}

// A connection to the test server's own database, used to create and drop the
// per-test databases.
class MariaDbAdmin {
  public:
    // Opens a QMYSQL connection to the server's own database. A failed open is only a non-fatal
    // failure, so construction goes on and each later run() reports its own error.
    MariaDbAdmin() {
        const MariaDbServer server = mariadb_server();
        // The shared counter keeps connection names distinct in Qt's registry within the process.
        name_ = QStringLiteral("nvtest-admin-%1").arg(++counter());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(server.database);
        if (!db.open())
            ADD_FAILURE() << "MariaDB: " << db.lastError().text().toStdString();
    }
    ~MariaDbAdmin() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Executes one statement on the admin connection. On failure it records the SQL text with the
    // server's error and returns false.
    bool run(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        const bool ok = query.exec(sql);
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }
    // Shared by MariaDbAdmin and TestDatabase. It only grows, so no name built from it repeats
    // within one process.
    static int& counter() {
        static int value = 0;
        return value;
    }

  private:
    QString name_;
};

// The [db] section that points a program at the database of one test.
class TestDatabase {
  public:
    // For SQLite, only dbtype=0 is written and no admin exists, so the destructor drops nothing.
    // For MariaDB, the process id in the name keeps concurrent test processes apart.
    TestDatabase(Engine engine, const TempHome& home) {
        if (engine == Engine::sqlite) {
            home.write(QStringLiteral("sys.ini"), "[db]\ndbtype=0\n");
            return;
        }
        const MariaDbServer server = mariadb_server();
        database_ = QStringLiteral("nvs_%1_%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++MariaDbAdmin::counter());
        // The admin constructor bumps the counter again after the name is taken. In a process's
        // first test the database is nvs_<pid>_1 and the admin connection is nvtest-admin-2.
        admin_ = std::make_unique<MariaDbAdmin>();
        admin_->run(QStringLiteral("CREATE DATABASE ") + database_ +
                    QStringLiteral(" CHARACTER SET utf8mb4"));
        // The host and the numeric port are filled by separate arg calls. The three-string arg
        // then fills %3 to %5 in one pass.
        home.write(QStringLiteral("sys.ini"),
                   QStringLiteral("[db]\ndbtype=1\nhostname=%1:%2\ndatabase=%3\nuser=%4\n"
                                  "password=%5\n")
                       .arg(server.host)
                       .arg(server.port)
                       .arg(database_, server.user, server.password)
                       .toUtf8());
    }
    // Only a MariaDB database has an admin. IF EXISTS keeps the drop quiet when the CREATE had
    // failed.
    ~TestDatabase() {
        if (admin_)
            admin_->run(QStringLiteral("DROP DATABASE IF EXISTS ") + database_);
    }
    // Stays empty for SQLite.
    QString database() const { return database_; }

  private:
    QString database_;
    std::unique_ptr<MariaDbAdmin> admin_;
};

class StorageTest : public ::testing::TestWithParam<Engine> {
  protected:
    // The reporter is installed before anything can open a connection. Its lambda captures this,
    // which is why TearDown clears it.
    void SetUp() override {
        Connections::set_failure_reporter(
            [this](const QString& message) { reported_.append(message); });
        database_ = std::make_unique<TestDatabase>(GetParam(), home_);
    }

    // Closes the program's modules before the database is dropped, so no program connection is
    // still open on it. The reporter is reset last, so the lambda never outlives the fixture.
    void TearDown() override {
        close();
        database_.reset();
        Connections::set_failure_reporter({});
    }

    // The connection module and the query module of a program.
    QueryModule& open(QueryModuleRole role = QueryModuleRole::reader) {
        // Any earlier pair is closed first, so a second open() acts like a program restarting on
        // the same database.
        close();
        data_ = std::make_unique<Connections>();
        // The QueryModule holds a reference to *data_, so it must always go first; close() keeps
        // that order.
        query_ = std::make_unique<QueryModule>(*data_, role);
        return *query_;
    }
    // Only the connection module: the delivered database, not yet upgraded.
    Connections& open_connection_only() {
        close();
        data_ = std::make_unique<Connections>();
        return *data_;
    }
    void close() {
        query_.reset();
        data_.reset();
    }
    // Needs a prior open(). After close() or open_connection_only(), query_ is null.
    QueryModule& db() { return *query_; }

    // Runs a statement on a connection of its own and returns the first value.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query = db().open_query(sql, values);
        // Returns a null QVariant when the statement yields no row.
        return query.next() ? query.value(0) : QVariant();
    }
    int count(const QString& sql, const QVariantList& values = {}) {
        // A null value converts to 0, so a query without rows counts as 0.
        return scalar(sql, values).toInt();
    }
    void exec(const QString& sql, const QVariantList& values = {}) {
        // exec_sql must return zero or more. The SQL text is attached to the failure message.
        EXPECT_GE(db().exec_sql(sql, values), 0) << sql.toStdString();
    }

    TempHome home_;
    // Messages delivered by the Connections failure reporter during the test.
    QStringList reported_;
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<Connections> data_;
    std::unique_ptr<QueryModule> query_;
};

// Instantiates the suite once per engine, with case names from engine_name.
#define NEWSVANE_BOTH_ENGINES(suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                       \
                             ::testing::Values(newsvane::Engine::sqlite, newsvane::Engine::mysql), \
                             newsvane::test::engine_name)

} // namespace newsvane::test
