// Connections (formerly Tado_data_mod)
#pragma once

#include "storage/dialect.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The connection module every program creates first. It owns the program's
// database connections, builds their parameters from the [db] section of
// sys.ini and opens them on demand. With an empty database (no SQLite file
// yet, or an empty MySQL database) the first connection creates the delivered
// database.
namespace newsvane {

inline constexpr char kConnectionFailedMessage[] = "Nie udało się uzyskać połączenia z bazą danych";

// What build_connection_string gives: the parameters of the configured engine.
struct ConnectionParams {
    bool valid = false; // false for an unknown or non-numeric dbtype
    int dbtype = 0;
    Engine engine = Engine::sqlite;
    QString driver;   // Qt SQL driver name
    QString database; // SQLite file path or MySQL database name
    QString host;     // MySQL only
    int port = 0;     // MySQL only; 0 = the driver's default
    QString user;     // MySQL only
    QString password; // MySQL only, plain
    QString options;  // driver connect options
};

// Reads the [db] keys anew: dbtype 0 is data/rssDB.sqlite under the data
// folder, dbtype 1 a MySQL server ("hostname" may carry ":port").
ConnectionParams build_connection_string();

class Connections {
  public:
    enum class Connection { ADOConnection1, ADOConnection2, ADOConnection3 };

    // How a failed connection is told to the user. Programs with windows set a
    // modal message box; the default writes the message to standard error.
    using FailureReporter = std::function<void(const QString& message)>;
    static void set_failure_reporter(FailureReporter reporter);

    // Opens ADOConnection1 at once (reporting a failure).
    Connections();
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // Closes the connection, builds its parameters anew and opens it; a failure
    // is reported and gives false.
    bool connect_database(Connection which);
    // True when the connection is open, else the result of connect_database.
    bool ensure_connected(Connection which);

    QSqlDatabase connection(Connection which) const;
    QSqlDatabase ADOConnection1() const { return connection(Connection::ADOConnection1); }
    QSqlDatabase ADOConnection2() const { return connection(Connection::ADOConnection2); }
    QSqlDatabase ADOConnection3() const { return connection(Connection::ADOConnection3); }

    // The engine of the last built parameters, and its dialect.
    Engine engine() const { return engine_; }
    const SqlDialect& dialect() const { return dialect_for(engine_); }
    // Counts successful opens of a connection, so callers holding prepared
    // statements know when to prepare them again.
    int generation(Connection which) const;

  private:
    QString name_of(Connection which) const;
    bool open(Connection which, const ConnectionParams& params);

    QString prefix_;
    Engine engine_ = Engine::sqlite;
    int generations_[3] = {0, 0, 0};
};

} // namespace newsvane
