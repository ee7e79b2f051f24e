// QueryModule (formerly TGlAdoDs_mod)
#pragma once

#include "storage/connections.h"
#include "storage/tree_store.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <unordered_map>

// The query module: every statement of the stores runs through its four
// operations, always with its values bound. It also holds the run-time values
// the reader's windows share. Created right after the connection module.
namespace newsvane {

// What the module does at creation, per program.
enum class QueryModuleRole {
    reader,      // clean tmp/, upgrade the schema, load the cached channels
    maintenance, // vanechan: the same
    fetcher,     // load the keyword list only
    popup,       // load the cached channels only
};

class QueryModule {
  public:
    explicit QueryModule(Connections& data, QueryModuleRole role = QueryModuleRole::reader);
    ~QueryModule();
    QueryModule(const QueryModule&) = delete;
    QueryModule& operator=(const QueryModule&) = delete;

    // Runs a statement on ADOConnection1 once ensure_connected(ADOConnection1)
    // holds; engine errors are swallowed (and logged). Returns the number of
    // rows the statement changed, -1 when it was skipped or failed.
    int exec_sql(const QString& sql, const QVariantList& values = {});
    // The same, gated on ensure_connected(ADOConnection2).
    int exec_sql_secondary(const QString& sql, const QVariantList& values = {});
    // As exec_sql, but the statement is prepared for this one run and not
    // kept: for statements of many rows, whose text and bound values would
    // otherwise stay in memory with the prepared statements.
    int exec_sql_once(const QString& sql, const QVariantList& values);
    // An open result on ADOConnection1, owned by the caller; throws SqlError.
    // A forward-only result is read once, front to back, and keeps no copy of
    // the rows already read.
    QSqlQuery open_query(const QString& sql, const QVariantList& values = {},
                         bool forward_only = false);
    // A detached copy of the rows; empty when ADOConnection2 cannot be opened;
    // throws SqlError when the statement fails.
    QList<QSqlRecord> open_query_copy(const QString& sql, const QVariantList& values = {});

    // A write transaction on ADOConnection1 (the write lock is taken at once).
    void begin_write();
    void commit();
    void rollback();

    Connections& data() { return data_; }
    const SqlDialect& dialect() const { return data_.dialect(); }

    void reload_cached_channels();
    void update_cached_channel(const TKanalTree& channel);
    const QList<TKanalTree>& cached_channels() const { return cached_channels_; }

    QString installation_id() const { return installation_id_; }
    void set_installation_id(const QString& id) { installation_id_ = id; }
    qint16 startup_done() const { return startup_done_; }
    void set_startup_done(qint16 value) { startup_done_ = value; }
    qint16 catalog_refreshed() const { return catalog_refreshed_; }
    void set_catalog_refreshed(qint16 value) { catalog_refreshed_ = value; }
    qint16 version_checked() const { return version_checked_; }
    void set_version_checked(qint16 value) { version_checked_ = value; }

    // The keyword hunter's lines, loaded at creation of the fetcher's module.
    const QStringList& keywords() const { return keywords_; }

  private:
    QSqlQuery& prepared(const QString& sql);
    enum class Keep { prepared, once };
    int exec_on_primary(const QString& sql, const QVariantList& values, Keep keep);
    int run(const QString& sql, const QVariantList& values, Keep keep);
    int run_once(const QString& sql, const QVariantList& values, Keep keep, QSqlError& error);
    // After a statement failed because the server went away: forgets the
    // prepared statements and opens the connection anew. True when the
    // statement may run once more.
    bool reopen_after_lost_connection(const QSqlError& error);
    void forget_statements_if_closed();

    Connections& data_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements_;
    int statements_generation_ = 0;
    QSqlError prepare_error_; // why the last prepare failed
    QList<TKanalTree> cached_channels_;
    QString installation_id_;
    qint16 startup_done_ = 0;
    qint16 catalog_refreshed_ = 0;
    qint16 version_checked_ = 0;
    QStringList keywords_;
};

} // namespace newsvane
