/*
 * Builds connection parameters from the [db] settings and manages three named Qt SQL connections
 * for each Connections object. Every name carries a per-instance number, so several objects do not
 * collide in Qt's process-wide connection registry. Opening a connection replaces it, records the
 * engine, runs the dialect's session statements, adds the connection functions, ensures the
 * delivered database and only then counts a new generation. A failed connect is passed to a
 * process-wide reporter; by default it prints the message to standard error once.
 */
#include "storage/connections.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/secrets.h"
#include "integration/settings_file.h"
#include "storage/delivered_database.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace newsvane {

namespace {

// A function-local static, so the whole process shares one reporter, and set_failure_reporter
// replaces it for every instance.
Connections::FailureReporter& reporter() {
    // Printed once: a background program retrying the connection statement
    // by statement does not repeat it.
    static Connections::FailureReporter instance = [](const QString& message) {
        // The once_flag belongs to the default lambda, so only the first message it receives is
        // printed; a reporter set later is called every time.
        static std::once_flag printed;
        std::call_once(printed,
                       [&] { std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData()); });
    };
    return instance;
}

QString db_key(const char* key, const QString& fallback = {}) {
    return read_setting(QStringLiteral("db"), QString::fromLatin1(key), fallback);
}

// "host", "host:port"; a part after the last colon that is no number stays in the host.
void split_host(const QString& hostname, ConnectionParams& params) {
    const QString trimmed = hostname.trimmed();
    const int colon = trimmed.lastIndexOf(QLatin1Char(':'));
    bool numeric = false;
    // A colon at position 0 or a non-numeric tail keeps the whole text as the host. For example,
    // "host:3307" gives host "host" and port 3307, while "host:abc" gives host "host:abc" and port
    // 0.
    const int port = colon > 0 ? trimmed.mid(colon + 1).toInt(&numeric) : 0;
    params.host = numeric ? trimmed.left(colon) : trimmed;
    params.port = numeric ? port : 0;
}

// A busy timeout well above any write of another program, so the reader, the
// fetcher and vanechan wait for each other's locks instead of failing.
constexpr int kSqliteBusyTimeoutMs = 15000;

} // namespace

ConnectionParams build_connection_string() {
    ConnectionParams params;
    const std::optional<int> dbtype =
        read_setting_int(QStringLiteral("db"), QStringLiteral("dbtype"), 0);
    // A dbtype that cannot be read as a number returns the default parameters with valid false.
    if (!dbtype)
        return params;
    params.dbtype = *dbtype;
    if (*dbtype == 0) {
        params.valid = true;
        params.engine = Engine::sqlite;
        params.driver = QStringLiteral("QSQLITE");
        params.database = QDir(data_folder()).filePath(QStringLiteral("rssDB.sqlite"));
        params.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs);
    } else if (*dbtype == 1) {
        params.valid = true;
        params.engine = Engine::mysql;
        params.driver = QStringLiteral("QMYSQL");
        split_host(db_key("hostname"), params);
        params.database = db_key("database");
        params.user = db_key("user");
        // The password is stored in its protected form and unprotected here.
        params.password = unprotect(db_key("password"));
    }
    // Any dbtype other than 0 or 1 returns with dbtype set but valid still false.
    return params;
}

void Connections::set_failure_reporter(FailureReporter reporter_fn) {
    reporter() = std::move(reporter_fn);
}

Connections::Connections() {
    static std::atomic<int> instances{0};
    prefix_ = QStringLiteral("newsvane-%1-").arg(++instances);
    // Closed placeholder connections are registered so that connection() has a handle under each
    // name before the first open.
    for (Connection which :
         {Connection::ADOConnection1, Connection::ADOConnection2, Connection::ADOConnection3})
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_of(which));
    connect_database(Connection::ADOConnection1);
}

Connections::~Connections() {
    for (Connection which :
         {Connection::ADOConnection1, Connection::ADOConnection2, Connection::ADOConnection3}) {
        const QString name = name_of(which);
        {
            // The handle is scoped so it is destroyed before removeDatabase; Qt expects no live
            // copies of a connection being removed.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString Connections::name_of(Connection which) const {
    return prefix_ + QString::number(static_cast<int>(which) + 1);
}

QSqlDatabase Connections::connection(Connection which) const {
    return QSqlDatabase::database(name_of(which), false);
}

int Connections::generation(Connection which) const {
    return generations_[static_cast<int>(which)];
}

bool Connections::open(Connection which, const ConnectionParams& params) {
    const QString name = name_of(which);
    {
        QSqlDatabase old = QSqlDatabase::database(name, false);
        old.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Re-added with the configured driver, which may differ from the SQLite placeholder.
    QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, name);
    db.setDatabaseName(params.database);
    if (params.engine == Engine::mysql) {
        db.setHostName(params.host);
        if (params.port > 0)
            db.setPort(params.port);
        db.setUserName(params.user);
        db.setPassword(params.password);
    }
    db.setConnectOptions(params.options);
    if (!db.open()) {
        qCWarning(lcStorage) << "cannot open the database:" << db.lastError().text();
        return false;
    }
    // Recorded only after a successful open; dialect() below already uses the new engine.
    engine_ = params.engine;
    for (const QString& statement : dialect().session_setup()) {
        QSqlQuery query(db);
        // A failing session statement is only logged and does not fail the open.
        if (!query.exec(statement))
            qCWarning(lcStorage) << statement << query.lastError().text();
    }
    if (!dialect().add_functions(db))
        qCWarning(lcStorage) << "connection functions missing: searches match letters exactly";
    // A failure here closes the connection and returns false without raising the generation.
    if (!ensure_delivered_database(db, dialect())) {
        db.close();
        return false;
    }
    ++generations_[static_cast<int>(which)];
    return true;
}

bool Connections::connect_database(Connection which) {
    const ConnectionParams params = build_connection_string();
    if (params.valid && open(which, params))
        return true;
    // The reporter can be empty if an empty function was set; the message is then dropped.
    if (reporter())
        reporter()(QString::fromUtf8(kConnectionFailedMessage));
    return false;
}

bool Connections::ensure_connected(Connection which) {
    // An open connection is kept as it is, without re-reading the settings.
    if (connection(which).isOpen())
        return true;
    return connect_database(which);
}

} // namespace newsvane
